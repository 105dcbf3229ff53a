// Decodes arbitrary bytes as the packed stream of a method-7 entry; the layout
// of the input is described in WindowDecoderFuzz.h. Each input is decoded by
// both forms of the step loop (the stub's small one and the archiver's fast
// one), which must agree on every entry's result, output (by its CRC) and
// step state.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "codecs/method7/Method7Decoder.h"
#include "fuzz/WindowDecoderFuzz.h"

namespace {

struct Outcome {
  lbx::ResultCode result;
  std::uint32_t crc;
  lbx::Method7Decoder::StepState state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<Outcome> outcomes[2];
  for (int fast = 0; fast < 2; ++fast) {
    lbx::Method7Decoder::UseFastSteps(fast != 0);
    lbx::fuzzing::FuzzWindowDecoder<lbx::Method7Decoder>(
        data, size, [&](const lbx::Method7Decoder& decoder, const lbx::UnpackRecord& record, lbx::ResultCode result) {
          outcomes[fast].push_back({result, record.crcRegister, decoder.State()});
        });
  }
  lbx::Method7Decoder::UseFastSteps(false);
  if (outcomes[0].size() != outcomes[1].size()) std::abort();
  for (std::size_t i = 0; i < outcomes[0].size(); ++i) {
    const Outcome& a = outcomes[0][i];
    const Outcome& b = outcomes[1][i];
    if (a.result != b.result || a.crc != b.crc || std::memcmp(&a.state, &b.state, sizeof a.state) != 0) std::abort();
  }
  return 0;
}
