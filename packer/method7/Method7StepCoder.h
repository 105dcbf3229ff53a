// The steps of method 7 from the encoding side: each step writes the decisions
// the decoder reads for it through the decoder's own model set
// (codecs/method7/Method7Models.h) and moves the step state on exactly as the
// decoder does, so the state here is always the decoder's at the same point.
//
// Steps take the entry's bytes as data with pos at the first byte of the step
// (the bytes before pos are the window the decoder holds): the context byte
// that follows a match is read there. Counts of every decision are kept for
// tests and reports.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/method7/Method7Models.h"
#include "packer/lz/RangeEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

enum Method7Kind : std::uint32_t { kM7Literal = 0, kM7NewMatch = 1, kM7RepeatMatch = 2, kM7RepeatedByte = 3 };

inline constexpr std::uint32_t kM7MinLength = 2;
inline constexpr std::uint32_t kM7MaxLength = kLengthEscape + (1u << kLengthEscapeBits) - 1;  // 16640
inline constexpr std::uint32_t kM7MaxDistance = 1u << 25;

// The decoder's step state (distances as distances, not minus 1).
struct Method7State {
  std::uint32_t prevKind = 0;
  std::uint32_t lastKind = 0;
  std::uint32_t contextByte = 0;
  std::uint32_t lastRepLength = 0;
  std::uint32_t lastRepDistance = 1;
  std::uint32_t reps[4] = {1, 1, 1, 1};
  std::uint32_t lastDistance = 1;
  std::uint32_t position = 0;  // bytes of the entry so far

  void EndStep(std::uint32_t kind, std::uint32_t length) {
    prevKind = lastKind;
    lastKind = kind;
    position += length;
  }
  // The state after each kind of step; end is the position after the step in data.
  void ApplyLiteral(std::uint8_t byte) {
    contextByte = byte;
    EndStep(kM7Literal, 1);
  }
  void ApplyRepeatedByte(const std::uint8_t* data, std::uint32_t end) {
    contextByte = data[end - lastDistance];
    EndStep(kM7RepeatedByte, 1);
  }
  void ApplyNewMatch(const std::uint8_t* data, std::uint32_t end, std::uint32_t length, std::uint32_t distance) {
    reps[3] = reps[2];
    reps[2] = reps[1];
    reps[1] = reps[0];
    reps[0] = distance;
    lastDistance = distance;
    contextByte = data[end - distance];
    EndStep(kM7NewMatch, length);
  }
  void ApplyRepeat(const std::uint8_t* data, std::uint32_t end, std::uint32_t q, std::uint32_t length) {
    const std::uint32_t d = reps[q];
    for (std::uint32_t i = q; i != 0; --i) reps[i] = reps[i - 1];
    reps[0] = d;
    lastRepLength = length;
    lastRepDistance = d;
    lastDistance = d;
    contextByte = data[end - d];
    EndStep(kM7RepeatMatch, length);
  }
  void ApplyLastRepeat(const std::uint8_t* data, std::uint32_t end) {
    lastDistance = lastRepDistance;
    contextByte = data[end - lastRepDistance];
    EndStep(kM7RepeatMatch, lastRepLength);
  }
};

// The slot of distance - 1 (the inverse of kDistanceSlotTable).
inline std::uint32_t Method7DistanceSlot(std::uint32_t d) {
  if (d < 4) return d;
  const std::uint32_t k = 31u - static_cast<std::uint32_t>(std::countl_zero(d));
  return 2 * k + ((d >> (k - 1)) & 1);
}

// The length row of a length 2 to 257.
inline std::uint32_t Method7LengthRow(std::uint32_t length) {
  if (length < 4) return length - 2;
  const std::uint32_t k = 31u - static_cast<std::uint32_t>(std::countl_zero(length - 2));
  return k + 1;
}

struct Method7Counts {
  std::uint64_t kinds[4] = {};
  std::uint64_t repeatCodes[kMethod7RepeatCodes] = {};
  std::uint64_t matchRows[kLengthRows] = {};
  std::uint64_t repeatRows[kLengthRows] = {};
  std::uint64_t escapes = 0;
  std::uint64_t literalSets[2] = {};  // A, B
};

class Method7StepCoder {
 public:
  // kResultOk or kResultNoMemory.
  ResultCode Setup();
  void ResetModels() { models_.Reset(); }

  // Starts an entry's coded run into out (the bytes in stream order); the step
  // state starts afresh, the models stay as they are.
  void BeginEntry(std::vector<std::uint8_t>* out);
  // Ends the coded run (the four bytes the decoder reads at its start).
  void Finish();

  void Literal(const std::uint8_t* data, std::uint32_t pos);
  void NewMatch(const std::uint8_t* data, std::uint32_t pos, std::uint32_t length, std::uint32_t distance);
  void Repeat(const std::uint8_t* data, std::uint32_t pos, std::uint32_t q, std::uint32_t length);
  void LastRepeat(const std::uint8_t* data, std::uint32_t pos);
  void RepeatedByte(const std::uint8_t* data, std::uint32_t pos);

  const Method7State& State() const { return state_; }
  const Method7Models& Models() const { return models_; }
  const Method7Counts& Counts() const { return counts_; }

 private:
  void Flags(std::uint32_t match, std::uint32_t repeat);
  void Length(AdaptiveFrequencyModel& rows, AdaptiveFrequencyModel* extras, std::uint32_t length,
              std::uint64_t* rowCounts);
  void Distance(std::uint32_t length, std::uint32_t d);  // d = distance - 1

  Method7Models models_;
  std::optional<RangeEncoder> coder_;
  Method7State state_;
  Method7Counts counts_;
};

}  // namespace lbx
