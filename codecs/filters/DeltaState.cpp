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

}  // namespace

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

namespace {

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

// The byte step over `samples` bytes, `stride` apart.
template <std::uint32_t distances>
void ByteRun(DeltaState& state, std::uint8_t* data, std::uint32_t samples, std::uint32_t stride) {
  DeltaByteRun<distances> run(state);
  for (std::uint32_t i = 0; i < samples; ++i) run.Step(data + static_cast<std::size_t>(i) * stride);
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

#if defined(__SSE2__)
namespace {

// The carry-in of each lane from the group before: under distance k, lane j
// continues the chain of lane 8 - k + j % k there.
template <std::uint32_t k>
__m128i ChainCarry(__m128i before) {
  if constexpr (k == 1) {
    const __m128i last = _mm_shufflehi_epi16(before, 0xFF);  // lanes 4 to 7: lane 7
    return _mm_unpackhi_epi64(last, last);
  } else if constexpr (k == 2) {
    const __m128i last = _mm_shufflehi_epi16(before, 0xEE);  // lanes 4 to 7: 6, 7, 6, 7
    return _mm_unpackhi_epi64(last, last);
  } else {
    const __m128i a = _mm_shufflehi_epi16(before, 0x79);  // lanes 4 to 7: 5, 6, 7, 5
    const __m128i b = _mm_shufflehi_epi16(before, 0x9E);  // lanes 4 to 7: 6, 7, 5, 6
    return _mm_unpackhi_epi64(a, b);
  }
}

// out[j] = out[j - k] - x[j] for eight lanes at once: the sums of x along each
// chain (a prefix sum with stride k, in steps that double), taken from the
// carried-in outputs.
template <std::uint32_t k>
std::uint32_t Groups(DeltaState& state, std::uint8_t* data, std::uint32_t groups, std::uint64_t* prev) {
  std::uint8_t (*const histograms)[256] = state.wordHistograms;
  // Lanes 5, 6 and 7 hold prev3, prev2 and prev1.
  __m128i before = _mm_slli_si128(_mm_cvtsi64_si128(static_cast<long long>(*prev)), 8);
  before = _mm_shufflehi_epi16(before, 0x1B);  // prev1 .. prev3 reversed into lanes 7 .. 5
  const __m128i lowBytes = _mm_set1_epi16(0xFF);
  // High and low bytes of the residuals, each 8 a histogram's indexes: candidate
  // 0's and 1's high bytes, their low bytes, candidate 2's high and low bytes.
  alignas(16) std::uint8_t marks[3][16];
  for (std::uint32_t g = 0; g < groups; ++g) {
    std::uint8_t* const at = data + 16 * static_cast<std::size_t>(g);
    __m128i sums = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 2 * k));
    if constexpr (4 * k < 16) sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 4 * k));
    if constexpr (8 * k < 16) sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 8 * k));
    const __m128i out = _mm_sub_epi16(ChainCarry<k>(before), sums);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), out);
    // Residual under candidate t: the output t + 1 samples back minus this one.
    const __m128i back1 = _mm_or_si128(_mm_slli_si128(out, 2), _mm_srli_si128(before, 14));
    const __m128i back2 = _mm_or_si128(_mm_slli_si128(out, 4), _mm_srli_si128(before, 12));
    const __m128i back3 = _mm_or_si128(_mm_slli_si128(out, 6), _mm_srli_si128(before, 10));
    const __m128i r0 = _mm_sub_epi16(back1, out);
    const __m128i r1 = _mm_sub_epi16(back2, out);
    const __m128i r2 = _mm_sub_epi16(back3, out);
    _mm_store_si128(reinterpret_cast<__m128i*>(marks[0]),
                    _mm_packus_epi16(_mm_srli_epi16(r0, 8), _mm_srli_epi16(r1, 8)));
    _mm_store_si128(reinterpret_cast<__m128i*>(marks[1]),
                    _mm_packus_epi16(_mm_and_si128(r0, lowBytes), _mm_and_si128(r1, lowBytes)));
    _mm_store_si128(reinterpret_cast<__m128i*>(marks[2]),
                    _mm_packus_epi16(_mm_srli_epi16(r2, 8), _mm_and_si128(r2, lowBytes)));
    for (std::uint32_t j = 0; j < 8; ++j) {
      histograms[0][marks[0][j]] = 1;
      histograms[1][marks[1][j]] = 1;
      histograms[2][marks[0][8 + j]] = 1;
      histograms[3][marks[1][8 + j]] = 1;
      histograms[4][marks[2][j]] = 1;
      histograms[5][marks[2][8 + j]] = 1;
    }
    before = out;
  }
  // prev1 to prev3 from lanes 7, 6 and 5.
  alignas(16) std::uint16_t last[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(last), before);
  *prev = last[7] | (static_cast<std::uint64_t>(last[6]) << 16) | (static_cast<std::uint64_t>(last[5]) << 32);
  return groups;
}

}  // namespace
#endif

std::uint32_t DeltaWordRun::VectorGroups(DeltaState& state, std::uint32_t distance, std::uint8_t* data,
                                         std::uint32_t groups, std::uint64_t* prev) {
#if defined(__SSE2__)
  if constexpr (std::endian::native == std::endian::little) {
    switch (distance) {
      case 1: return Groups<1>(state, data, groups, prev);
      case 2: return Groups<2>(state, data, groups, prev);
      case 3: return Groups<3>(state, data, groups, prev);
      default: break;
    }
  }
#endif
  (void)state;
  (void)distance;
  (void)data;
  (void)groups;
  (void)prev;
  return 0;
}

void DeltaWords(DeltaState& state, std::uint8_t* data, std::uint32_t count) {
  DeltaWordRun run(state);
  run.Run(data, count / 2);
}

}  // namespace lbx
