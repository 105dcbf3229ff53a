// One adaptive delta channel, shared by the channel filter of the output step
// and by the raw blocks of the LZ method.
//
// The packer stored, for each sample y, the residual x = prev(k) - y under a
// delta distance k that both sides choose from the data already decoded: every
// few hundred samples the distance whose residuals would have used the fewest
// distinct values wins. The residual convention is its own inverse, so the
// decoder's step is the same subtraction: y = prev(k) - x.
#pragma once

#include <cstdint>

namespace lbx {

struct DeltaState {
  // Evaluation masks: the first choice is made at sample 255; while the choice
  // stands the mask grows up to 0xFFF, a change of choice sets it to 511.
  static constexpr std::uint32_t kStartMask = 255;

  // 1 where a value occurred since the last choice, else 0 (the choice counts
  // distinct values only, so the entries need not be counts, and as bytes the
  // resets and the counting touch a quarter of the memory of 32-bit counters).
  alignas(16) std::uint8_t byteHistograms[10][256];  // 0: decoded values; k: residual with distance k
  alignas(16) std::uint8_t wordHistograms[8][256];   // for candidate j: [2j] high bytes, [2j + 1] low bytes
  std::uint8_t previousBytes[8];                     // previousBytes[0] is prev1, the most recent
  std::uint16_t previousWords[3];         // previousWords[0] is prev1
  std::int32_t mode;                      // the current delta distance choice
  std::uint32_t mask;                     // re-evaluate when (sampleCount & mask) == mask
  std::uint32_t sampleCount;

  void ByteReset(std::int32_t startMode, std::uint32_t startMask);
  void WordReset(std::int32_t startMode, std::uint32_t startMask);

  // One 8-bit sample with the four candidate distances (modes 0 to 4; mode 0
  // passes the byte). Modes 5 to 7 come only from a damaged raw-block header;
  // they give 0 until the first evaluation picks a real choice.
  std::uint8_t ByteStep4(std::uint8_t x);
  // One 8-bit sample with the eight candidate distances (modes 0 to 8).
  std::uint8_t ByteStep8(std::uint8_t x);
  // One 16-bit sample: every choice (modes 0 to 2) is a delta of distance mode + 1;
  // other modes give 0.
  std::uint16_t WordStep(std::uint16_t x);
};

// Buffer steps, in place.
// All bytes through one channel, four candidates.
void DeltaBytes(DeltaState& state, std::uint8_t* data, std::uint32_t count);
// Bytes interleaved over channelCount (2 to 4) channels: byte j of each whole
// group through states[j]; the last count % channelCount bytes stay as they are.
void DeltaInterleavedBytes(DeltaState* states, std::uint32_t channelCount, std::uint8_t* data, std::uint32_t count);
// All bytes through one channel, eight candidates.
void DeltaBytesWide(DeltaState& state, std::uint8_t* data, std::uint32_t count);
// count / 2 little-endian 16-bit samples of one channel; an odd last byte stays.
void DeltaWords(DeltaState& state, std::uint8_t* data, std::uint32_t count);

}  // namespace lbx
