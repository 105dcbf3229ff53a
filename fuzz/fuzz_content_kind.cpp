// The content classifier on arbitrary bytes: the headers it reads (PE, ELF,
// RIFF chunks, BMP) may claim offsets and sizes beyond the sample, and the
// result must be one kind, the same on a second look; a sample it is unsure
// of goes through the trial of the two methods.
//
// Input: the sample itself.
#include <cstdint>
#include <span>

#include "packer/choice/ContentKind.h"
#include "packer/choice/MethodChooser.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> sample(data, size);
  const lbx::ContentClass first = lbx::ClassifyContent(sample);
  const lbx::ContentClass again = lbx::ClassifyContent(sample);
  Check(first.kind == again.kind && first.certain == again.certain);
  Check(first.kind >= lbx::ContentKind::Code && first.kind <= lbx::ContentKind::Binary);
  const int method = lbx::ChooseMethod(first, sample, size, 1);
  Check(lbx::HasEncoderFor(method));
  Check(size != 0 || method == 0);
  return 0;
}
