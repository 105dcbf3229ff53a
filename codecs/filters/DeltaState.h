// One adaptive delta channel, shared by the channel filter of the output step
// and by the raw blocks of the LZ method.
//
// The packer stored, for each sample y, the residual x = prev(k) - y under a
// delta distance k that both sides choose from the data already decoded: every
// few hundred samples the distance whose residuals would have used the fewest
// distinct values wins. The residual convention is its own inverse, so the
// decoder's step is the same subtraction: y = prev(k) - x.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The choices, made when (sampleCount & mask) == mask: the byte steps' among
// histograms 0 to last (adjusting the mask), the 16-bit step's among its three
// candidates. Both clear the histograms they looked at.
void ChooseByteMode(DeltaState& state, std::uint32_t last);
void ChooseWordMode(DeltaState& state);

// The byte step with candidates 1 to `distances` (4 or 8), with the state's
// fields in locals for as long as the object lives: the previous bytes as one
// number (prev1 in the low byte), so that stores into the data, which may
// alias any field, do not make a loop reload them. The same values as
// ByteStep4 or ByteStep8, step for step; the state is written back at the end.
template <std::uint32_t distances>
class DeltaByteRun {
 public:
  explicit DeltaByteRun(DeltaState& state)
      : state_(state), mode_(state.mode), mask_(state.mask), sampleCount_(state.sampleCount) {
    for (std::uint32_t k = 0; k < distances; ++k) prev_ |= static_cast<std::uint64_t>(state.previousBytes[k]) << (8 * k);
  }
  ~DeltaByteRun() {
    for (std::uint32_t k = 0; k < distances; ++k) state_.previousBytes[k] = static_cast<std::uint8_t>(prev_ >> (8 * k));
    state_.mode = mode_;
    state_.mask = mask_;
    state_.sampleCount = sampleCount_;
  }
  DeltaByteRun(const DeltaByteRun&) = delete;
  DeltaByteRun& operator=(const DeltaByteRun&) = delete;

  // One sample, in place.
  void Step(std::uint8_t* at) {
    const std::uint8_t x = *at;
    std::uint8_t out;
    if (mode_ == 0) {
      out = x;
    } else if (mode_ > 0 && mode_ <= static_cast<std::int32_t>(distances)) {
      out = static_cast<std::uint8_t>((prev_ >> (8 * (mode_ - 1))) - x);
    } else {
      out = 0;
    }
    // Only whether a value occurred counts, so a histogram entry is set rather
    // than increased: no load waits for the store of the sample before, which
    // a run of equal residuals would otherwise chain.
    std::uint8_t (*const histograms)[256] = state_.byteHistograms;
    histograms[0][out] = 1;
    for (std::uint32_t k = 1; k <= distances; ++k) {
      histograms[k][static_cast<std::uint8_t>((prev_ >> (8 * (k - 1))) - out)] = 1;
    }
    prev_ = (prev_ << 8) | out;
    *at = out;
    if ((sampleCount_ & mask_) == mask_) [[unlikely]] {
      state_.mode = mode_;
      state_.mask = mask_;
      ChooseByteMode(state_, distances);
      mode_ = state_.mode;
      mask_ = state_.mask;
    }
    ++sampleCount_;
  }

 private:
  DeltaState& state_;
  std::uint64_t prev_ = 0;
  std::int32_t mode_;
  std::uint32_t mask_;
  std::uint32_t sampleCount_;
};

// The 16-bit step in the same way: prev1 to prev3 as one number (prev1 in the
// low 16 bits), and the choice of the previous word as a shift and a mask
// instead of a branch (a mode outside 0 to 2 gives 0). The same values as
// WordStep.
class DeltaWordRun {
 public:
  explicit DeltaWordRun(DeltaState& state)
      : state_(state),
        prev_(state.previousWords[0] | (static_cast<std::uint64_t>(state.previousWords[1]) << 16) |
              (static_cast<std::uint64_t>(state.previousWords[2]) << 32)),
        mask_(state.mask),
        sampleCount_(state.sampleCount) {
    TakeMode();
  }
  ~DeltaWordRun() {
    for (std::uint32_t k = 0; k < 3; ++k) state_.previousWords[k] = static_cast<std::uint16_t>(prev_ >> (16 * k));
    state_.sampleCount = sampleCount_;
  }
  DeltaWordRun(const DeltaWordRun&) = delete;
  DeltaWordRun& operator=(const DeltaWordRun&) = delete;

  // `samples` little-endian samples from `data` on, in place. The loop keeps
  // everything in locals; only a choice of distance goes through the state.
  // It runs in stretches that end at a choice point, so that the samples
  // between need no test for one; within a stretch the distance is fixed and
  // whole groups of eight samples go through VectorGroups where it is built.
  void Run(std::uint8_t* data, std::uint32_t samples) {
    std::uint64_t prev = prev_;
    std::uint32_t sampleCount = sampleCount_;
    const std::uint32_t mask = mask_;
    std::uint8_t (*const histograms)[256] = state_.wordHistograms;
    std::uint8_t* at = data;
    std::uint32_t left = samples;
    while (left != 0) {
      // The next choice comes after the sample whose count has every mask bit set.
      const std::uint64_t toChoice = static_cast<std::uint64_t>(sampleCount | mask) - sampleCount + 1;
      const auto stretch = static_cast<std::uint32_t>(toChoice < left ? toChoice : left);
      const std::uint32_t shift = shift_;
      const std::uint32_t keep = keep_;
      std::uint32_t grouped = 0;
      if (keep != 0) grouped = VectorGroups(state_, shift / 16 + 1, at, stretch / 8, &prev) * 8;
      for (std::uint8_t* const end = at + 2 * static_cast<std::size_t>(stretch), *p = at + 2 * grouped; p != end;
           p += 2) {
        const std::uint32_t x = LoadSample(p);
        const std::uint32_t out = (static_cast<std::uint32_t>(prev >> shift) - x) & keep;
        const std::uint32_t r0 = (static_cast<std::uint32_t>(prev) - out) & 0xFFFF;
        const std::uint32_t r1 = (static_cast<std::uint32_t>(prev >> 16) - out) & 0xFFFF;
        const std::uint32_t r2 = (static_cast<std::uint32_t>(prev >> 32) - out) & 0xFFFF;
        histograms[0][r0 >> 8] = 1;  // occurred: see DeltaByteRun
        histograms[1][r0 & 0xFF] = 1;
        histograms[2][r1 >> 8] = 1;
        histograms[3][r1 & 0xFF] = 1;
        histograms[4][r2 >> 8] = 1;
        histograms[5][r2 & 0xFF] = 1;
        prev = ((prev << 16) | out) & 0xFFFFFFFFFFFFu;
        StoreSample(p, out);
      }
      at += 2 * static_cast<std::size_t>(stretch);
      left -= stretch;
      sampleCount += stretch;
      if (stretch == toChoice) {
        ChooseWordMode(state_);
        TakeMode();
      }
    }
    prev_ = prev;
    sampleCount_ = sampleCount;
  }

 private:
  // `groups` groups of eight samples under delta distance `distance` (1 to 3),
  // with the same results and histogram marks as the loop in Run; `prev` as
  // there. Returns the groups done: all of them, or 0 where the processor
  // lacks the vector instructions.
  static std::uint32_t VectorGroups(DeltaState& state, std::uint32_t distance, std::uint8_t* data,
                                    std::uint32_t groups, std::uint64_t* prev);

  static std::uint32_t LoadSample(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
      std::uint16_t v;
      std::memcpy(&v, at, 2);
      return v;
    } else {
      return at[0] | (static_cast<std::uint32_t>(at[1]) << 8);
    }
  }
  static void StoreSample(std::uint8_t* at, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
      const auto w = static_cast<std::uint16_t>(v);
      std::memcpy(at, &w, 2);
    } else {
      at[0] = static_cast<std::uint8_t>(v);
      at[1] = static_cast<std::uint8_t>(v >> 8);
    }
  }

  void TakeMode() {
    const bool known = state_.mode >= 0 && state_.mode <= 2;
    shift_ = known ? 16 * static_cast<std::uint32_t>(state_.mode) : 0;
    keep_ = known ? 0xFFFFu : 0;
  }

  DeltaState& state_;
  std::uint64_t prev_;
  std::uint32_t mask_;
  std::uint32_t sampleCount_;
  std::uint32_t shift_ = 0;
  std::uint32_t keep_ = 0;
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
