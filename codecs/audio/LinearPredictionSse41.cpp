// The coefficients are turned once per frame so that one sample's sum is a
// run of four-wide products over the history in memory order; the sum's four
// lanes are added at the end. Samples before order + padding go the scalar way.
#include "codecs/audio/LinearPredictionSse41.h"

#include "codecs/audio/SampleArithmetic.h"
#include "crypto/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define LBX_SSE41_TARGET __attribute__((target("sse4.1")))

namespace lbx {

bool CanPredictSse41() { return CpuHasSse41(); }

LBX_SSE41_TARGET void PredictSse41(const std::int32_t* coefficients, std::uint32_t order, std::uint32_t shift,
                                   const std::int32_t* r, std::int32_t* s, std::uint32_t n) {
  // turned[m] weighs the sample `padded - m` back; the leading zeros pad the
  // order to a multiple of four.
  const std::uint32_t padded = (order + 3) & ~3u;
  alignas(16) std::int32_t turned[32] = {};
  for (std::uint32_t j = 0; j < order; ++j) turned[padded - 1 - j] = coefficients[j];
  std::uint32_t i = order;
  for (; i < n && i < padded; ++i) {
    s[i] = audio::ToSigned(audio::LinearPrediction(coefficients, order, s + i, shift) + audio::ToUnsigned(r[i]));
  }
  if (i >= n) return;
  // The four newest samples stay in registers: they are what the next sum
  // waits for, and a load of a sample stored moments ago would wait longer.
  const std::uint32_t c0 = audio::ToUnsigned(coefficients[0]);
  const std::uint32_t c1 = audio::ToUnsigned(coefficients[1]);
  const std::uint32_t c2 = audio::ToUnsigned(coefficients[2]);
  const std::uint32_t c3 = audio::ToUnsigned(coefficients[3]);
  std::uint32_t a1 = audio::ToUnsigned(s[i - 1]);
  std::uint32_t a2 = audio::ToUnsigned(s[i - 2]);
  std::uint32_t a3 = audio::ToUnsigned(s[i - 3]);
  std::uint32_t a4 = audio::ToUnsigned(s[i - 4]);
  for (; i < n; ++i) {
    const std::int32_t* history = s + i - padded;
    __m128i sum = _mm_setzero_si128();
    for (std::uint32_t m = 0; m + 4 < padded; m += 4) {
      const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(turned + m));
      const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(history + m));
      sum = _mm_add_epi32(sum, _mm_mullo_epi32(c, h));
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    const std::uint32_t older = audio::ToUnsigned(_mm_cvtsi128_si32(sum)) + c3 * a4 + c2 * a3 + c1 * a2;
    const std::uint32_t v = audio::ToUnsigned(audio::ToSigned(older + c0 * a1) >> shift) + audio::ToUnsigned(r[i]);
    s[i] = audio::ToSigned(v);
    a4 = a3;
    a3 = a2;
    a2 = a1;
    a1 = v;
  }
}

}  // namespace lbx

#else

namespace lbx {

bool CanPredictSse41() { return false; }
void PredictSse41(const std::int32_t*, std::uint32_t, std::uint32_t, const std::int32_t*, std::int32_t*,
                  std::uint32_t) {}

}  // namespace lbx

#endif
