// The decoder of method 7: LZ77 over a sliding window of 32 KiB to 1 GiB in
// which every decision is range-coded with adaptive models instead of prefix
// codes. Each step is one of four kinds, and the kinds of the last two steps
// (with the output position modulo 4 and the previous byte) select the models
// of the next one:
//
//   0  literal                 is-match 0, a byte from the literal models
//   1  new match               is-match 1, is-repeat 0, length, distance slot
//   2  repeat match            is-match 1, is-repeat 1, repeat code 0-3 (one of
//                              the four repeat distances, with a new length)
//                              or 5 (the last repeat match again)
//   3  single repeated byte    is-match 1, is-repeat 1, repeat code 4 (one byte
//                              from the last distance)
//
// Unlike the LZ method, a solid entry keeps not only the window but every
// model's statistics; the step state and the repeat distances start afresh in
// every entry. Damaged streams end with 28080 through DamagedIf and never read
// or write outside the window or the models.
#pragma once

#include <cstdint>

#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "codecs/RangeDecoder.h"
#include "codecs/WindowOutput.h"
#include "codecs/method7/Method7Models.h"
#include "codecs/method7/Method7Tables.h"
#include "startup/ResultCode.h"

namespace lbx {

class Method7Decoder final : public EntryDecoder {
 public:
  enum StepKind : std::uint32_t { kLiteral = 0, kNewMatch = 1, kRepeatMatch = 2, kRepeatedByte = 3 };

  // Allocates the literal models and binds every model to the range decoder;
  // the context must outlive the decoder.
  ResultCode Setup(DecodeContext& context) override;
  void DecodeFile(const DecodeRequest& request) override;

  // For tests: the step state after the last entry.
  struct StepState {
    std::uint32_t prevKind;
    std::uint32_t lastKind;
    std::uint32_t contextByte;
    std::uint32_t lastRepLength;
    std::uint32_t lastRepDistance;  // minus 1
    std::uint32_t repDistances[4];  // minus 1, most recent first
    std::uint32_t lastDistance;
    std::uint32_t positionCounter;
  };
  const StepState& State() const { return state_; }
  const WindowOutput& Output() const { return output_; }

  // The step loop has two forms with the same results. DecodeStep decodes
  // through the models' own out-of-line decoding and is small; the fast loop
  // (Method7FastSteps.cpp) inlines every model decoding and keeps the coder,
  // the window position and the step state in registers, which makes it a
  // quarter to a third faster and several times the size (some 11 KB). The
  // stub, whose size is budgeted, keeps DecodeStep; a program that wants the
  // fast loop (the archiver, the tests) calls UseFastSteps before decoding,
  // which also links it in. For every decoder of the process.
  static void UseFastSteps(bool use);

 private:
  // A run of steps that copy nothing longer than this is damaged data (see
  // DecodeStep).
  static constexpr std::uint32_t kMaxEmptyStepRun = 64;

  // One step; returns its length and leaves its kind in *kind.
  std::uint32_t DecodeStep(std::uint32_t* kind);
  std::uint32_t DecodeLength(AdaptiveFrequencyModel& rows, AdaptiveFrequencyModel* extras);
  std::uint32_t DecodeDistance(std::uint32_t length);
  void Match(std::uint32_t length, std::uint32_t distance);
  // The fast loop: the steps of an entry of size bytes; returns the bytes decoded.
  std::uint64_t DecodeStepsFast(std::uint64_t size);

  static std::uint64_t (Method7Decoder::*fastSteps_)(std::uint64_t size);

  DecodeContext* context_ = nullptr;
  WindowOutput output_;
  RangeDecoder coder_;
  std::uint32_t started_ = 0;
  StepState state_ = {};
  std::uint32_t emptyStepRun_ = 0;

  Method7Models models_;
};

}  // namespace lbx
