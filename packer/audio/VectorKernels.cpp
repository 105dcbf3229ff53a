// Autocorrelation and linear-prediction residuals, baseline and AVX2.
#include "packer/audio/VectorKernels.h"

#include "codecs/audio/SampleArithmetic.h"

namespace lbx {

namespace {

using audio::ToSigned;
using audio::ToUnsigned;

// Sixteen sums side by side: one long chain of additions would wait on
// every add's latency.
[[gnu::always_inline]] inline void AutocorrelateBody(const double* x, std::uint32_t n, std::uint32_t maxLag,
                                                     double* r) {
  constexpr std::uint32_t kLanes = 16;
  for (std::uint32_t lag = 0; lag <= maxLag; ++lag) {
    double sums[kLanes] = {};
    // Starting at lag keeps x[i - lag] inside the array; a lag of n or more simply sums to 0.
    std::uint32_t i = lag;
    for (; i + kLanes <= n; i += kLanes) {
      const double* now = x + i;
      const double* before = now - lag;
      for (std::uint32_t u = 0; u < kLanes; ++u) sums[u] += now[u] * before[u];
    }
    // The remaining products, fewer than sixteen, go one to each lane from lane 0 on.
    for (std::uint32_t u = 0; i < n; ++i, ++u) sums[u] += x[i] * x[i - lag];
    // Folds the upper half onto the lower, 16 lanes to 8, 4, 2 and 1. Floating-point sums depend
    // on their order, so changing this fold or the lane count can change the results and the
    // choices made from them.
    for (std::uint32_t width = kLanes / 2; width > 0; width /= 2) {
      for (std::uint32_t u = 0; u < width; ++u) sums[u] += sums[u + width];
    }
    r[lag] = sums[0];
  }
}

// The sums run over blocks of samples one coefficient at a time, which the
// vectoriser takes (a block may read past the frame's end); the wrapped
// 32-bit arithmetic is the decoder's.
[[gnu::always_inline]] inline void ResidualsBody(const std::int32_t* t, std::uint32_t n,
                                                 const std::int32_t* coefficients, std::uint32_t order,
                                                 std::uint32_t shift, std::int32_t* r) {
  constexpr std::uint32_t kBlock = kResidualReadPast;
  // These have too little history to predict, so they pass through; the second test covers a frame
  // shorter than the order.
  for (std::uint32_t i = 0; i < order && i < n; ++i) r[i] = t[i];
  // Starting at order means the oldest sample needed, t[start - order], is never before t[0]. r
  // must not overlap t, because later blocks still read the original samples as history.
  for (std::uint32_t start = order; start < n; start += kBlock) {
    const std::uint32_t count = n - start < kBlock ? n - start : kBlock;
    std::uint32_t sums[kBlock] = {};
    for (std::uint32_t j = 0; j < order; ++j) {
      // Unsigned, because the products and sums are meant to wrap, which signed overflow may not
      // do.
      const std::uint32_t c = ToUnsigned(coefficients[j]);
      const std::int32_t* history = t + start - 1 - j;
      // Runs the full block even when fewer samples remain, so the length is constant. The caller
      // must keep readable values after t[n - 1]; what they contribute is dropped, as only count
      // sums are used below.
      for (std::uint32_t b = 0; b < kBlock; ++b) sums[b] += c * ToUnsigned(history[b]);
    }
    for (std::uint32_t b = 0; b < count; ++b) {
      // The sum turns signed before the shift so that it rounds towards minus infinity: a sum of
      // -5 at shift 1 predicts -3, and a sample of 10 leaves 13.
      r[start + b] = ToSigned(ToUnsigned(t[start + b]) - ToUnsigned(ToSigned(sums[b]) >> shift));
    }
  }
}

// Each stage is a loop over the lanes without a chain: the divisions of many
// lanes overlap instead of waiting on each other.
[[gnu::always_inline]] inline void SchurBody(double* forward, double* backward, std::uint32_t lanes,
                                             std::uint32_t stride, std::uint32_t order, double* errors, double* k) {
  // k[l] is 1 while lane l lives, then 0; the steps go to the back half.
  double* step = k + lanes;
  for (std::uint32_t l = 0; l < lanes; ++l) {
    // Lag 0 is the energy, which is the error of order 0.
    errors[l] = backward[l];
    k[l] = 1;
  }
  for (std::uint32_t m = 0; m < order; ++m) {
    const double* next = forward + static_cast<std::size_t>(m + 1) * stride;
    for (std::uint32_t l = 0; l < lanes; ++l) {
      // A lane without energy divides by zero here; the infinity or NaN fails the range test
      // below, so no separate check is needed.
      const double reflection = -next[l] / backward[l];
      // The last condition makes failure permanent: a dead lane cannot come back at a later order.
      const bool valid = reflection > -1 && reflection < 1 && k[l] != 0;
      k[l] = valid ? 1.0 : 0.0;
      // A step of 0 turns the updates below into no-ops, so a dead lane repeats its last error for
      // the remaining orders without a branch in the inner loop.
      step[l] = valid ? reflection : 0.0;
    }
    // Each stage uses up one lag, so the range shrinks by one as m grows.
    for (std::uint32_t i = 0; i < order - m; ++i) {
      double* f = forward + static_cast<std::size_t>(m + 1 + i) * stride;
      double* b = backward + static_cast<std::size_t>(i) * stride;
      for (std::uint32_t l = 0; l < lanes; ++l) {
        // Both old values are read before either is written, as each update needs the other's old
        // value.
        const double high = f[l];
        const double low = b[l];
        f[l] = high + low * step[l];
        b[l] = low + high * step[l];
      }
    }
    double* e = errors + static_cast<std::size_t>(m + 1) * stride;
    // Backward lag 0 now holds the error of order m + 1. Correlations 1 and 0.5 give a reflection
    // of -0.5 and an error of 1 - 0.5 * 0.5 = 0.75.
    for (std::uint32_t l = 0; l < lanes; ++l) e[l] = backward[l];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LBX_AUDIO_AVX2 1
// The body is force-inlined, so it is compiled again here with AVX2 enabled. This target does not
// switch on fused multiply-adds, which would round differently from the baseline.
__attribute__((target("avx2"))) void AutocorrelateAvx2(const double* x, std::uint32_t n, std::uint32_t maxLag,
                                                        double* r) {
  AutocorrelateBody(x, n, maxLag, r);
}
__attribute__((target("avx2"))) void ResidualsAvx2(const std::int32_t* t, std::uint32_t n,
                                                    const std::int32_t* coefficients, std::uint32_t order,
                                                    std::uint32_t shift, std::int32_t* r) {
  ResidualsBody(t, n, coefficients, order, shift, r);
}
__attribute__((target("avx2"))) void SchurAvx2(double* forward, double* backward, std::uint32_t lanes,
                                                std::uint32_t stride, std::uint32_t order, double* errors,
                                                double* k) {
  SchurBody(forward, backward, lanes, stride, order, errors, k);
}
bool HasAvx2() {
  // Asked once and kept, since the answer cannot change while the program runs.
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void Autocorrelate(const double* x, std::uint32_t n, std::uint32_t maxLag, double* r) {
#ifdef LBX_AUDIO_AVX2
  if (HasAvx2()) return AutocorrelateAvx2(x, n, maxLag, r);
#endif
  AutocorrelateBody(x, n, maxLag, r);
}

void LinearResiduals(const std::int32_t* t, std::uint32_t n, const std::int32_t* coefficients, std::uint32_t order,
                     std::uint32_t shift, std::int32_t* r) {
#ifdef LBX_AUDIO_AVX2
  if (HasAvx2()) return ResidualsAvx2(t, n, coefficients, order, shift, r);
#endif
  ResidualsBody(t, n, coefficients, order, shift, r);
}

void SchurErrors(double* forward, double* backward, std::uint32_t lanes, std::uint32_t stride, std::uint32_t order,
                 double* errors, double* scratch) {
#ifdef LBX_AUDIO_AVX2
  if (HasAvx2()) return SchurAvx2(forward, backward, lanes, stride, order, errors, scratch);
#endif
  SchurBody(forward, backward, lanes, stride, order, errors, scratch);
}

}  // namespace lbx
