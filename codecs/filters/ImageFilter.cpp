// Per-pixel prediction of the image filter and its periodic choice of predictor.
//
// Why it is fast: the mode changes only when a period is over, every few
// thousand bytes in the packer's streams. So the chunk is cut into runs that
// end before the next choice, and each run is decoded in two passes: first
// the run's own prediction is undone (a copy; "up" sixteen bytes at a time;
// "left" as a running sum fifteen bytes at a time; average and Paeth a pixel at
// a time with the three channels side by side, Paeth with its bounds worked
// out a block ahead so that only a few byte operations lie on the chain from
// one pixel to the next), then the five costs are summed from the decoded
// bytes, sixteen at a time, the predictions (Paeth included) branch-free. The
// byte that makes a choice, the three bytes whose above-left pixel lies before
// the chunk, and pictures narrower than one pixel take the per-byte step of
// ImagePrediction.h, which is what the packer runs; the runs compute exactly
// the same values. Without SSE2 the same passes run a byte at a time.
#include "codecs/filters/ImageFilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codecs/filters/ImagePrediction.h"

namespace lbx {

namespace {

inline std::uint32_t Cost(std::uint32_t difference) {
  const int b = static_cast<std::int8_t>(static_cast<std::uint8_t>(difference));
  return static_cast<std::uint32_t>(b < 0 ? -b : b);
}

inline std::uint32_t BranchFreePaeth(std::uint32_t left, std::uint32_t up, std::uint32_t upLeft) {
  const int toLeft = static_cast<int>(up) - static_cast<int>(upLeft);    // |q - left|
  const int toUp = static_cast<int>(left) - static_cast<int>(upLeft);    // |q - up|
  const int dl = toLeft < 0 ? -toLeft : toLeft;
  const int du = toUp < 0 ? -toUp : toUp;
  const int sum = toLeft + toUp;                                         // |q - upLeft|
  const int dul = sum < 0 ? -sum : sum;
  const std::uint32_t upOrUpLeft = du <= dul ? up : upLeft;
  return (dl <= du && dl <= dul) ? left : upOrUpLeft;
}

// Each run is decoded in two passes. The first undoes the prediction of the
// run's mode; only "up" has no chain from byte to byte, the others depend on
// the byte three back, so three channels run side by side in registers. The
// second adds every predictor's cost from the decoded bytes alone, which have
// no such chain and go sixteen at a time.

// Bytes [i, end) predicted by the left pixel alone: a running sum with a step
// of three bytes. Fifteen bytes (five pixels) at a time, their sums within the
// vector by three shifted adds; the carry, the last pixel decoded so far
// repeated across the vector, is the only thing handed from one step to the
// next. Each step stores sixteen bytes, the last of which the next rewrites.
void LeftDecode(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end) {
#if defined(__SSE2__)
  if (end - i >= 16) {
    const auto repeatPixel = [](__m128i pixel) {  // bytes 0 to 2 set, the rest 0
      pixel = _mm_or_si128(pixel, _mm_slli_si128(pixel, 3));
      pixel = _mm_or_si128(pixel, _mm_slli_si128(pixel, 6));
      return _mm_or_si128(pixel, _mm_slli_si128(pixel, 12));
    };
    std::int32_t word;
    std::memcpy(&word, d + i - 3, 4);
    __m128i carry = repeatPixel(_mm_and_si128(_mm_cvtsi32_si128(word), _mm_cvtsi32_si128(0xFFFFFF)));
    for (; i + 16 <= end; i += 15) {
      __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 3));
      sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 6));
      sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 12));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(sum, carry));
      carry = _mm_add_epi8(carry, repeatPixel(_mm_srli_si128(_mm_slli_si128(sum, 1), 13)));
    }
  }
#endif
  std::uint32_t left0 = d[i - 3], left1 = d[i - 2], left2 = d[i - 1];
  for (; i < end; ++i) {
    const std::uint32_t v = (left0 + s[i]) & 0xFF;
    d[i] = static_cast<std::uint8_t>(v);
    left0 = left1;
    left1 = left2;
    left2 = v;
  }
}

// Bytes [i, end) of the first row: no row above, so every predictor is the
// left pixel.
template <int kMode>
void FirstRowDecode(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end) {
  if constexpr (kMode == 0) {
    std::memcpy(d + i, s + i, end - i);
  } else {
    LeftDecode(s, d, i, end);
  }
}

#if defined(__SSE2__)

inline __m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

inline __m128i Load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// a <= b for unsigned bytes, as a mask.
inline __m128i AtMost(__m128i a, __m128i b) { return _mm_cmpeq_epi8(_mm_min_epu8(a, b), a); }

inline __m128i LoadPixel(const std::uint8_t* p) {
  std::int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128());
}

// Average and Paeth a pixel at a time: the three channels of a pixel in three
// 16-bit lanes (the fourth carries the next pixel's first byte along and is
// never used), the left pixel kept in a register. Each step reads four
// source bytes and writes four: the fourth is rewritten by the next step, so
// the loop stops while a whole pixel and one byte are left. Returns where it
// stopped. (Paeth runs on rows of 768 bytes or more go by PaethBlocks first.)
//
// Paeth here is not the three distances but where left lies against bounds
// made from up and upleft alone, which the processor works out ahead: with
// a = up - upleft, the choice is left outside the open interval between up
// and 3 upleft - 2 up; inside it, up on up's side of
// upleft - a / 2 (rounded away from up) and upleft on the other.
template <int kMode>
std::uint32_t InnerDecodePixels(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end,
                                std::uint32_t stride) {
  const __m128i byteMask = _mm_set1_epi16(0xFF);
  __m128i left = LoadPixel(d + i - 3);
  __m128i upLeft = LoadPixel(d + i - stride - 3);
  for (; i + 4 <= end; i += 3) {
    const __m128i residual = LoadPixel(s + i);
    __m128i prediction = left;
    const __m128i up = LoadPixel(d + i - stride);
    if constexpr (kMode == 3) prediction = _mm_srli_epi16(_mm_add_epi16(up, left), 1);
    if constexpr (kMode == 4) {
      const __m128i a = _mm_sub_epi16(up, upLeft);
      const __m128i mirror = _mm_sub_epi16(upLeft, _mm_add_epi16(a, a));
      const __m128i low = _mm_min_epi16(up, mirror);
      const __m128i high = _mm_max_epi16(up, mirror);
      const __m128i rising = _mm_cmpgt_epi16(a, _mm_setzero_si128());
      const __m128i split =
          _mm_sub_epi16(upLeft, _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), rising), 1));
      const __m128i above = Select(rising, up, upLeft);  // the choice when left lies above the split
      const __m128i below = Select(rising, upLeft, up);
      const __m128i inner = _mm_xor_si128(below, _mm_and_si128(_mm_cmpgt_epi16(left, split), _mm_xor_si128(above, below)));
      const __m128i inside = _mm_and_si128(_mm_cmpgt_epi16(left, low), _mm_cmpgt_epi16(high, left));
      prediction = _mm_xor_si128(left, _mm_and_si128(inside, _mm_xor_si128(inner, left)));
    }
    const __m128i v = _mm_and_si128(_mm_add_epi16(prediction, residual), byteMask);
    const std::int32_t word = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(d + i, &word, 4);
    left = v;
    upLeft = up;
  }
  return i;
}

// Paeth in blocks, each split into a pass over sixteen bytes at a time that
// turns up and upleft into byte bounds on left and the two other candidates
// with the residual already added, and a pixel-at-a-time step that is left
// with a few byte compares and selects on the chain from left to left. The
// first pass of the next block runs between the steps of this one, where the
// processor has room beside the chain; rows of two blocks or more have its row
// above decoded by then. Returns where it stopped: before the last block,
// which InnerDecodePixels takes.
struct PaethBlock {
  static constexpr std::uint32_t kBytes = 384;  // a multiple of 3 and 16
  static constexpr std::uint32_t kGroup = 48;   // 16 pixels; a multiple of 3 and 16
  // Per byte, all but `toBelow` biased by 0x80 so that one signed compare
  // orders them: left < lowPlusOne or left > highMinusOne (left outside the
  // open interval from low to high) takes left; otherwise left <
  // splitPlusOne takes the candidate "below", else "beyondSplit". Both candidates
  // carry the residual; `toBelow` is their XOR, 0 when left can never reach
  // the split.
  alignas(16) std::uint8_t lowPlusOne[kBytes + 4];
  alignas(16) std::uint8_t highMinusOne[kBytes + 4];
  alignas(16) std::uint8_t splitPlusOne[kBytes + 4];
  alignas(16) std::uint8_t beyondSplit[kBytes + 4];
  alignas(16) std::uint8_t toBelow[kBytes + 4];
};

struct PaethHalf {
  __m128i low, high, split, reach;  // 16-bit: low + 1, high - 1, split + 1, split + 1 < 256
};

[[gnu::always_inline]] inline PaethHalf PaethBoundsHalf(__m128i up, __m128i upLeft) {
  const __m128i one = _mm_set1_epi16(1);
  const __m128i a = _mm_sub_epi16(up, upLeft);
  const __m128i mirror = _mm_sub_epi16(upLeft, _mm_add_epi16(a, a));
  const __m128i rising = _mm_cmpgt_epi16(a, _mm_setzero_si128());
  PaethHalf h;
  h.split = _mm_sub_epi16(_mm_add_epi16(upLeft, one),
                          _mm_srai_epi16(_mm_sub_epi16(_mm_add_epi16(a, one), rising), 1));
  h.low = _mm_add_epi16(_mm_min_epi16(up, mirror), one);
  h.high = _mm_sub_epi16(_mm_max_epi16(up, mirror), one);
  h.reach = _mm_cmpgt_epi16(_mm_set1_epi16(256), h.split);
  return h;
}

// The bounds of bytes [at, at + 16) of the block that starts at d + i.
[[gnu::always_inline]] inline void PaethBounds(const std::uint8_t* s, const std::uint8_t* d, std::uint32_t i, std::uint32_t at,
                        std::uint32_t stride, PaethBlock& block) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = Load16(d + i + at - stride);
  const __m128i upLeft = Load16(d + i + at - stride - 3);
  const PaethHalf lo = PaethBoundsHalf(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(upLeft, zero));
  const PaethHalf hi = PaethBoundsHalf(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(upLeft, zero));
  // Saturation keeps every bound that matters: a low bound below 0 or a high
  // bound above 255 holds for every left, and the only low bound of 256
  // (up = upleft = 255) meets a high bound of 254, an empty interval.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i rising = _mm_xor_si128(AtMost(up, upLeft), _mm_set1_epi8(-1));
  const __m128i residual = Load16(s + i + at);
  const __m128i above = _mm_add_epi8(Select(rising, up, upLeft), residual);
  const __m128i below = _mm_add_epi8(Select(rising, upLeft, up), residual);
  const __m128i reach = _mm_packs_epi16(lo.reach, hi.reach);
  const auto store = [&](std::uint8_t* to, __m128i value) {
    _mm_store_si128(reinterpret_cast<__m128i*>(to + at), _mm_xor_si128(value, bias));
  };
  store(block.lowPlusOne, _mm_packus_epi16(lo.low, hi.low));
  store(block.highMinusOne, _mm_packus_epi16(lo.high, hi.high));
  store(block.splitPlusOne, _mm_packus_epi16(lo.split, hi.split));
  store(block.beyondSplit, Select(reach, above, below));
  _mm_store_si128(reinterpret_cast<__m128i*>(block.toBelow + at), _mm_and_si128(reach, _mm_xor_si128(above, below)));
}

inline __m128i LoadPixelBytes(const std::uint8_t* p) {
  std::int32_t word;
  std::memcpy(&word, p, 4);
  return _mm_cvtsi32_si128(word);
}

std::uint32_t PaethBlocks(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end,
                          std::uint32_t stride) {
  // One more byte than the block: the step's fourth stored byte stays in the run.
  if (stride < 2 * PaethBlock::kBytes || end - i <= PaethBlock::kBytes) return i;
  PaethBlock blocks[2];
  // The last step of a block reads one byte past its bounds into a lane it never uses.
  std::memset(blocks, 0, sizeof(blocks));
  for (std::uint32_t at = 0; at < PaethBlock::kBytes; at += 16) PaethBounds(s, d, i, at, stride, blocks[0]);
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  __m128i left = _mm_xor_si128(LoadPixelBytes(d + i - 3), bias);  // biased like the bounds
  for (std::uint32_t n = 0; end - i > PaethBlock::kBytes; i += PaethBlock::kBytes, ++n) {
    const PaethBlock& block = blocks[n & 1];
    PaethBlock& next = blocks[(n + 1) & 1];
    const bool more = end - i - PaethBlock::kBytes > PaethBlock::kBytes;
    for (std::uint32_t group = 0; group < PaethBlock::kBytes; group += PaethBlock::kGroup) {
      if (more) {
        for (std::uint32_t at = group; at < group + PaethBlock::kGroup; at += 16) {
          PaethBounds(s, d, i + PaethBlock::kBytes, at, stride, next);
        }
      }
      for (std::uint32_t k = group; k < group + PaethBlock::kGroup; k += 3) {
        // Five dependent operations from left to left: a compare, then the
        // two halves of each select side by side.
        const __m128i withLeft = _mm_add_epi8(left, LoadPixelBytes(s + i + k));
        const __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(LoadPixelBytes(block.lowPlusOne + k), left),
                                             _mm_cmpgt_epi8(left, LoadPixelBytes(block.highMinusOne + k)));
        const __m128i beforeSplit = _mm_cmpgt_epi8(LoadPixelBytes(block.splitPlusOne + k), left);
        const __m128i inner = _mm_xor_si128(LoadPixelBytes(block.beyondSplit + k),
                                            _mm_and_si128(beforeSplit, LoadPixelBytes(block.toBelow + k)));
        left = _mm_or_si128(_mm_and_si128(outside, withLeft), _mm_andnot_si128(outside, inner));
        const std::int32_t word = _mm_cvtsi128_si32(_mm_xor_si128(left, bias));
        std::memcpy(d + i + k, &word, 4);
      }
    }
  }
  return i;
}

#endif

// Bytes [i, end) whose row above and above-left pixel both lie in the chunk.
// The three bytes before i and the three bytes above them travel in
// registers: the left neighbour of a byte is the value decoded three steps
// before, its above-left neighbour the "up" of three steps before, so each
// byte loads only its source and the byte above, and no step waits for a
// store of the step before to reach memory.
template <int kMode>
void InnerDecode(const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t stride) {
  if constexpr (kMode == 0) {
    std::memcpy(d + i, s + i, end - i);
  } else if constexpr (kMode == 1) {
#if defined(__SSE2__)
    // Sixteen bytes whose row above ends before the first of them.
    if (stride >= 16) {
      for (; i + 16 <= end; i += 16) {
        const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - stride));
        const __m128i residual = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(up, residual));
      }
    }
#endif
    for (; i < end; ++i) d[i] = static_cast<std::uint8_t>(d[i - stride] + s[i]);
  } else if constexpr (kMode == 2) {
    LeftDecode(s, d, i, end);
  } else {
#if defined(__SSE2__)
    if constexpr (kMode == 4) i = PaethBlocks(s, d, i, end, stride);
    i = InnerDecodePixels<kMode>(s, d, i, end, stride);
    if (i >= end) return;
#endif
    std::uint32_t left0 = d[i - 3], left1 = d[i - 2], left2 = d[i - 1];
    std::uint32_t above0 = d[i - stride - 3], above1 = d[i - stride - 2], above2 = d[i - stride - 1];
    for (; i < end; ++i) {
      const std::uint32_t left = left0;
      const std::uint32_t up = d[i - stride];
      const std::uint32_t prediction = kMode == 3 ? (up + left) >> 1 : BranchFreePaeth(left, up, above0);
      const std::uint32_t v = (prediction + s[i]) & 0xFF;
      d[i] = static_cast<std::uint8_t>(v);
      left0 = left1;
      left1 = left2;
      left2 = v;
      if constexpr (kMode == 4) {
        above0 = above1;
        above1 = above2;
        above2 = up;
      }
    }
  }
}

// The costs of decoded first-row bytes [i, end), one at a time: the portable
// form, and the tail of the vector form.
void FirstRowCostsScalar(const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint64_t& c0,
                         std::uint64_t& cLeft) {
  for (; i < end; ++i) {
    const std::uint32_t v = d[i];
    c0 += Cost(v);
    cLeft += Cost(v - d[i - 3]);
  }
}

void InnerCostsScalar(const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t stride,
                      std::uint64_t* c) {
  for (; i < end; ++i) {
    const std::uint32_t v = d[i];
    const std::uint32_t left = d[i - 3];
    const std::uint32_t up = d[i - stride];
    const std::uint32_t upLeft = d[i - stride - 3];
    c[0] += Cost(v);
    c[1] += Cost(v - up);
    c[2] += Cost(v - left);
    c[3] += Cost(v - ((up + left) >> 1));
    c[4] += Cost(v - BranchFreePaeth(left, up, upLeft));
  }
}

#if defined(__SSE2__)

// Sum over sixteen bytes of min(x, 256 - x), the distance of each byte
// difference from 0 on the circle of 256, as two 64-bit halves.
inline __m128i CostSum(__m128i difference) {
  const __m128i magnitude = _mm_min_epu8(difference, _mm_sub_epi8(_mm_setzero_si128(), difference));
  return _mm_sad_epu8(magnitude, _mm_setzero_si128());
}

// The Paeth choice in bytes. With a = up - upLeft and b = left - upLeft the
// three distances are |a|, |b| and |a + b|. |a| and |b| fit a byte; |a + b| is
// |a| + |b| when a and b have the same sign, where it is never the smallest
// and a saturated sum still compares the same, and ||a| - |b|| otherwise.
inline __m128i PaethBytes(__m128i left, __m128i up, __m128i upLeft) {
  const __m128i dl = _mm_sub_epi8(_mm_max_epu8(up, upLeft), _mm_min_epu8(up, upLeft));
  const __m128i du = _mm_sub_epi8(_mm_max_epu8(left, upLeft), _mm_min_epu8(left, upLeft));
  const __m128i upBelow = AtMost(upLeft, up);      // a >= 0
  const __m128i leftBelow = AtMost(upLeft, left);  // b >= 0
  const __m128i sameSign = _mm_cmpeq_epi8(upBelow, leftBelow);
  const __m128i apart = _mm_sub_epi8(_mm_max_epu8(dl, du), _mm_min_epu8(dl, du));
  const __m128i dul = Select(sameSign, _mm_adds_epu8(dl, du), apart);
  const __m128i takeLeft = _mm_and_si128(AtMost(dl, du), AtMost(dl, dul));
  return Select(takeLeft, left, Select(AtMost(du, dul), up, upLeft));
}

inline std::uint64_t Halves(__m128i sums) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

void FirstRowCosts(const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint64_t& c0,
                   std::uint64_t& cLeft) {
  __m128i sum0 = _mm_setzero_si128(), sumLeft = _mm_setzero_si128();
  for (; i + 16 <= end; i += 16) {
    const __m128i v = Load16(d + i);
    sum0 = _mm_add_epi64(sum0, CostSum(v));
    sumLeft = _mm_add_epi64(sumLeft, CostSum(_mm_sub_epi8(v, Load16(d + i - 3))));
  }
  c0 += Halves(sum0);
  cLeft += Halves(sumLeft);
  FirstRowCostsScalar(d, i, end, c0, cLeft);
}

// A Paeth run needs no Paeth prediction for its costs: the decoded byte less
// it is the residual. (The other predictors are cheap enough to keep one
// copy of the loop for them.)
template <bool kPaethRun>
void InnerCosts(const std::uint8_t* s, const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t stride,
                std::uint64_t* c) {
  __m128i sums[5] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                     _mm_setzero_si128()};
  const __m128i one = _mm_set1_epi8(1);
  for (; i + 16 <= end; i += 16) {
    const __m128i v = Load16(d + i);
    const __m128i left = Load16(d + i - 3);
    const __m128i up = Load16(d + i - stride);
    // pavgb rounds up; the format's average rounds down.
    const __m128i average = _mm_sub_epi8(_mm_avg_epu8(up, left), _mm_and_si128(_mm_xor_si128(up, left), one));
    sums[0] = _mm_add_epi64(sums[0], CostSum(v));
    sums[1] = _mm_add_epi64(sums[1], CostSum(_mm_sub_epi8(v, up)));
    sums[2] = _mm_add_epi64(sums[2], CostSum(_mm_sub_epi8(v, left)));
    sums[3] = _mm_add_epi64(sums[3], CostSum(_mm_sub_epi8(v, average)));
    if constexpr (kPaethRun) {
      sums[4] = _mm_add_epi64(sums[4], CostSum(Load16(s + i)));
    } else {
      const __m128i upLeft = Load16(d + i - stride - 3);
      sums[4] = _mm_add_epi64(sums[4], CostSum(_mm_sub_epi8(v, PaethBytes(left, up, upLeft))));
    }
  }
  for (int m = 0; m < 5; ++m) c[m] += Halves(sums[m]);
  InnerCostsScalar(d, i, end, stride, c);
}

#else

void FirstRowCosts(const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint64_t& c0,
                   std::uint64_t& cLeft) {
  FirstRowCostsScalar(d, i, end, c0, cLeft);
}

template <bool kPaethRun>
void InnerCosts(const std::uint8_t*, const std::uint8_t* d, std::uint32_t i, std::uint32_t end, std::uint32_t stride,
                std::uint64_t* c) {
  InnerCostsScalar(d, i, end, stride, c);
}

#endif

// The costs are 32-bit counters that wrap; sums taken wider and cut back to
// 32 bits give the same values.
template <int kMode>
void Run(bool firstRow, const std::uint8_t* s, std::uint8_t* d, std::uint32_t i, std::uint32_t end,
         std::uint32_t stride, std::uint32_t* costs) {
  if (firstRow) {
    FirstRowDecode<kMode>(s, d, i, end);
    std::uint64_t c0 = 0, cLeft = 0;
    FirstRowCosts(d, i, end, c0, cLeft);
    costs[0] += static_cast<std::uint32_t>(c0);
    for (int m = 1; m < 5; ++m) costs[m] += static_cast<std::uint32_t>(cLeft);
  } else {
    InnerDecode<kMode>(s, d, i, end, stride);
    std::uint64_t c[5] = {};
    InnerCosts<kMode == 4>(s, d, i, end, stride, c);
    for (int m = 0; m < 5; ++m) costs[m] += static_cast<std::uint32_t>(c[m]);
  }
}

void OneByte(ImageFilterState& state, const std::uint8_t* source, std::uint8_t* d, std::uint32_t i) {
  const ImagePredictions p = PredictImageByte(d, i, state.stride);
  d[i] = static_cast<std::uint8_t>(ImagePrediction(state, p) + source[i]);
  UpdateImageState(state, d[i], p);
}

}  // namespace

void ImageFilterState::Reset(std::uint32_t width, std::int32_t step, std::int32_t limit, std::uint32_t growthFlag) {
  std::memset(costs, 0, sizeof(costs));
  mode = 0;
  stride = width * 3;
  periodStep = step;
  periodLimit = limit;
  growth = growthFlag;
  period = step;
  counter = 0;
}

void ImageFilter(ImageFilterState& state, const std::uint8_t* source, std::uint8_t* destination,
                 std::uint32_t count) {
  std::uint8_t* d = destination;
  std::uint32_t head = count < 3 ? count : 3;
  std::memcpy(d, source, head);
  const std::uint32_t stride = state.stride;
  if (stride < 3) {
    // Narrower than a pixel (only from a damaged header): the row above is not
    // a pixel row, which the runs do not cover.
    for (std::uint32_t i = 3; i < count; ++i) OneByte(state, source, d, i);
    return;
  }

  // The first row ends at the stride; the three bytes after it have a row
  // above but no above-left pixel yet. Both may lie beyond the chunk.
  const std::uint32_t firstRowEnd = stride < count ? stride : count;
  const std::uint32_t innerStart = stride <= count - 3 ? stride + 3 : count;
  std::uint32_t i = 3;
  while (i < count) {
    if (state.period <= state.counter || (i >= firstRowEnd && i < innerStart)) {
      OneByte(state, source, d, i);
      ++i;
      continue;
    }
    // Bytes before the one that makes the next choice: the counter runs from
    // its value up to the period, which a run of this length cannot pass.
    const std::uint64_t untilChoice =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(state.period) - state.counter);
    const bool firstRow = i < firstRowEnd;
    const std::uint32_t regionEnd = firstRow ? firstRowEnd : count;
    const std::uint32_t n = untilChoice < regionEnd - i ? static_cast<std::uint32_t>(untilChoice) : regionEnd - i;
    switch (state.mode) {
      case 0: Run<0>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 1: Run<1>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 2: Run<2>(firstRow, source, d, i, i + n, stride, state.costs); break;
      case 3: Run<3>(firstRow, source, d, i, i + n, stride, state.costs); break;
      default: Run<4>(firstRow, source, d, i, i + n, stride, state.costs); break;
    }
    state.counter += static_cast<std::int32_t>(n);
    i += n;
  }
}

}  // namespace lbx
