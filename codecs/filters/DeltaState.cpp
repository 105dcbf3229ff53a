// The adaptive delta steps and their periodic choice of distance.
#include "codecs/filters/DeltaState.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lbx {

namespace {

constexpr std::uint32_t kUsedWordHistograms = 6;  // high and low bytes of three candidates

// The entries are 0 or 1, so their sum is the number of distinct values.
std::uint32_t DistinctValues(const std::uint8_t* histogram) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  for (std::uint32_t i = 0; i < 256; i += 16) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(histogram + i));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
  }
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
#else
  std::uint32_t distinct = 0;
  for (std::uint32_t i = 0; i < 256; ++i) distinct += histogram[i];
  return distinct;
#endif
}

// The word step's choice: the candidate whose residual high and low bytes took
// the fewest distinct values (the earliest on ties); the mask stays.
void ChooseWordMode(DeltaState& state) {
  std::int32_t best = 0;
  std::uint32_t bestScore = 0;
  for (std::uint32_t j = 0; j < 3; ++j) {
    const std::uint32_t score = DistinctValues(state.wordHistograms[2 * j]) + DistinctValues(state.wordHistograms[2 * j + 1]);
    if (j == 0 || score < bestScore) {
      bestScore = score;
      best = static_cast<std::int32_t>(j);
    }
  }
  state.mode = best;
  std::memset(state.wordHistograms, 0, kUsedWordHistograms * sizeof(state.wordHistograms[0]));
}

// Picks the histogram with the fewest distinct values among 0 to last (the
// earliest on ties) and adjusts the evaluation mask. Shared by both byte steps.
void ChooseByteMode(DeltaState& state, std::uint32_t last) {
  std::int32_t best = 0;
  std::uint32_t bestDistinct = DistinctValues(state.byteHistograms[0]);
  for (std::uint32_t k = 1; k <= last; ++k) {
    std::uint32_t distinct = DistinctValues(state.byteHistograms[k]);
    if (distinct < bestDistinct) {
      bestDistinct = distinct;
      best = static_cast<std::int32_t>(k);
    }
  }
  state.mask = best == state.mode ? ((2 * state.mask + 1) & 0xFFF) : 511;
  state.mode = best;
  std::memset(state.byteHistograms, 0, (last + 1) * sizeof(state.byteHistograms[0]));
}

// The byte step with candidates 1 to `distances`.
template <std::uint32_t distances>
std::uint8_t ByteStep(DeltaState& state, std::uint8_t x) {
  std::uint8_t* prev = state.previousBytes;
  std::uint8_t out;
  if (state.mode == 0) {
    out = x;
  } else if (state.mode > 0 && state.mode <= static_cast<std::int32_t>(distances)) {
    out = static_cast<std::uint8_t>(prev[state.mode - 1] - x);
  } else {
    out = 0;
  }
  // Only whether a value occurred counts (DistinctValues), so a histogram
  // entry is set rather than increased: no load waits for the store of the
  // sample before, which a run of equal residuals would otherwise chain.
  state.byteHistograms[0][out] = 1;
  for (std::uint32_t k = 1; k <= distances; ++k) {
    state.byteHistograms[k][static_cast<std::uint8_t>(prev[k - 1] - out)] = 1;
  }
  for (std::uint32_t k = distances - 1; k > 0; --k) prev[k] = prev[k - 1];
  prev[0] = out;
  if ((state.sampleCount & state.mask) == state.mask) ChooseByteMode(state, distances);
  ++state.sampleCount;
  return out;
}

// The byte step over `samples` bytes, `stride` apart, with the state's fields
// in locals: the previous bytes as one number (prev1 in the low byte), so that
// the buffer's byte stores, which may alias any field, do not make the loop
// reload them. The same values as ByteStep, step for step; the previous
// bytes beyond the candidates stay as they were.
template <std::uint32_t distances>
void ByteRun(DeltaState& state, std::uint8_t* data, std::uint32_t samples, std::uint32_t stride) {
  std::uint64_t prev = 0;
  for (std::uint32_t k = 0; k < distances; ++k) prev |= static_cast<std::uint64_t>(state.previousBytes[k]) << (8 * k);
  std::int32_t mode = state.mode;
  std::uint32_t mask = state.mask;
  std::uint32_t sampleCount = state.sampleCount;
  std::uint8_t (*const histograms)[256] = state.byteHistograms;
  for (std::uint32_t i = 0; i < samples; ++i) {
    std::uint8_t* const at = data + static_cast<std::size_t>(i) * stride;
    const std::uint8_t x = *at;
    std::uint8_t out;
    if (mode == 0) {
      out = x;
    } else if (mode > 0 && mode <= static_cast<std::int32_t>(distances)) {
      out = static_cast<std::uint8_t>((prev >> (8 * (mode - 1))) - x);
    } else {
      out = 0;
    }
    histograms[0][out] = 1;
    for (std::uint32_t k = 1; k <= distances; ++k) {
      histograms[k][static_cast<std::uint8_t>((prev >> (8 * (k - 1))) - out)] = 1;
    }
    prev = (prev << 8) | out;
    *at = out;
    if ((sampleCount & mask) == mask) {
      state.mode = mode;
      state.mask = mask;
      ChooseByteMode(state, distances);
      mode = state.mode;
      mask = state.mask;
    }
    ++sampleCount;
  }
  for (std::uint32_t k = 0; k < distances; ++k) state.previousBytes[k] = static_cast<std::uint8_t>(prev >> (8 * k));
  state.mode = mode;
  state.mask = mask;
  state.sampleCount = sampleCount;
}

}  // namespace

void DeltaState::ByteReset(std::int32_t startMode, std::uint32_t startMask) {
  std::memset(byteHistograms, 0, sizeof(byteHistograms));
  std::memset(previousBytes, 0, sizeof(previousBytes));
  sampleCount = 0;
  mode = startMode;
  mask = startMask;
}

void DeltaState::WordReset(std::int32_t startMode, std::uint32_t startMask) {
  std::memset(wordHistograms, 0, sizeof(wordHistograms));
  std::memset(previousWords, 0, sizeof(previousWords));
  sampleCount = 0;
  mode = startMode;
  mask = startMask;
}

std::uint8_t DeltaState::ByteStep4(std::uint8_t x) { return ByteStep<4>(*this, x); }

std::uint8_t DeltaState::ByteStep8(std::uint8_t x) { return ByteStep<8>(*this, x); }

std::uint16_t DeltaState::WordStep(std::uint16_t x) {
  std::uint16_t out = 0;
  if (mode >= 0 && mode <= 2) out = static_cast<std::uint16_t>(previousWords[mode] - x);
  for (std::uint32_t j = 0; j < 3; ++j) {
    std::uint16_t residual = static_cast<std::uint16_t>(previousWords[j] - out);
    wordHistograms[2 * j][residual >> 8] = 1;  // occurred: see ByteStep
    wordHistograms[2 * j + 1][residual & 0xFF] = 1;
  }
  previousWords[2] = previousWords[1];
  previousWords[1] = previousWords[0];
  previousWords[0] = out;
  if ((sampleCount & mask) == mask) ChooseWordMode(*this);
  ++sampleCount;
  return out;
}

void DeltaBytes(DeltaState& state, std::uint8_t* data, std::uint32_t count) { ByteRun<4>(state, data, count, 1); }

void DeltaInterleavedBytes(DeltaState* states, std::uint32_t channelCount, std::uint8_t* data, std::uint32_t count) {
  // Each channel's state sees only its own bytes, so the channels may run one
  // after the other instead of byte by byte in turn.
  const std::uint32_t groups = count / channelCount;
  for (std::uint32_t j = 0; j < channelCount; ++j) ByteRun<4>(states[j], data + j, groups, channelCount);
}

void DeltaBytesWide(DeltaState& state, std::uint8_t* data, std::uint32_t count) { ByteRun<8>(state, data, count, 1); }

void DeltaWords(DeltaState& state, std::uint8_t* data, std::uint32_t count) {
  // WordStep with the state in locals, as in ByteRun: prev1 to prev3 as one
  // number (prev1 in the low 16 bits), and the choice of the previous word as
  // a shift and a mask instead of a branch (a mode outside 0 to 2 gives 0).
  std::uint64_t prev = state.previousWords[0] | (static_cast<std::uint64_t>(state.previousWords[1]) << 16) |
                       (static_cast<std::uint64_t>(state.previousWords[2]) << 32);
  std::uint32_t sampleCount = state.sampleCount;
  const std::uint32_t mask = state.mask;
  std::uint8_t (*const histograms)[256] = state.wordHistograms;
  std::uint32_t shift = 0;
  std::uint32_t keep = 0;
  auto takeMode = [&] {
    const bool known = state.mode >= 0 && state.mode <= 2;
    shift = known ? 16 * static_cast<std::uint32_t>(state.mode) : 0;
    keep = known ? 0xFFFFu : 0;
  };
  takeMode();
  for (std::uint32_t i = 0; i + 1 < count; i += 2) {
    const std::uint32_t x = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8);
    const std::uint32_t out = (static_cast<std::uint32_t>(prev >> shift) - x) & keep;
    const std::uint32_t r0 = (static_cast<std::uint32_t>(prev) - out) & 0xFFFF;
    const std::uint32_t r1 = (static_cast<std::uint32_t>(prev >> 16) - out) & 0xFFFF;
    const std::uint32_t r2 = (static_cast<std::uint32_t>(prev >> 32) - out) & 0xFFFF;
    histograms[0][r0 >> 8] = 1;
    histograms[1][r0 & 0xFF] = 1;
    histograms[2][r1 >> 8] = 1;
    histograms[3][r1 & 0xFF] = 1;
    histograms[4][r2 >> 8] = 1;
    histograms[5][r2 & 0xFF] = 1;
    prev = ((prev << 16) | out) & 0xFFFFFFFFFFFFu;
    data[i] = static_cast<std::uint8_t>(out);
    data[i + 1] = static_cast<std::uint8_t>(out >> 8);
    if ((sampleCount & mask) == mask) {
      ChooseWordMode(state);
      takeMode();
    }
    ++sampleCount;
  }
  for (std::uint32_t k = 0; k < 3; ++k) state.previousWords[k] = static_cast<std::uint16_t>(prev >> (16 * k));
  state.sampleCount = sampleCount;
}

}  // namespace lbx
