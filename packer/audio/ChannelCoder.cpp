// Predictor search and writing of one 16-bit frame channel.
#include "packer/audio/ChannelCoder.h"

#include <algorithm>
#include <cmath>

#include "codecs/audio/ChannelFrame.h"
#include "codecs/audio/OrderSelector.h"
#include "codecs/audio/SampleArithmetic.h"
#include "packer/audio/FramePlanner.h"
#include "packer/audio/VectorKernels.h"

namespace lbx {

namespace {

using audio::Magnitude;
using audio::ToSigned;
using audio::ToUnsigned;

constexpr std::uint32_t kPadding = 4;  // zero samples before a frame's first
constexpr std::uint32_t kFixedFieldBits = 1 + 3;
constexpr std::uint32_t kLpcFieldBits = 1 + 5 + 6 + 4 + 1;  // flag, order, width, shift, pre-filter

// Coarse coefficients win more often than not: a bit less of precision
// saves a bit on every coefficient of every frame, while the residuals hardly
// notice, so the shifts are tried from the first one down.
// Frames of a third of the largest do best on most sound; levels 6 to 9 plan
// the frames by estimate (FramePlanner) and prune the search (CodePruned),
// whose pre-filter never paid for its pass.
constexpr AudioSearch kLevels[9] = {
    // lpc, max order, windows, order trials, first shift, shift trials, pre-filter, exhaustive,
    // order selector, stereo trials, adaptive margin, frame lengths, pruned, candidates,
    // plan order, fine frames
    {false, 0, 0, 0, 0, 0, false, false, true, 4, -1, 1, {1536}},
    {true, 8, 1, 1, 9, 1, false, false, false, 1, -1, 1, {1536}},
    {true, 12, 1, 1, 9, 1, false, false, false, 1, -1, 1, {1536}},
    {true, 14, 1, 1, 9, 1, false, false, false, 1, -1, 1, {1536}},
    {true, 16, 1, 1, 9, 1, false, false, false, 1, -1, 1, {1536}},
    {true, 16, 1, 1, 10, 2, false, false, false, 1, 1.0, 1, {4608}, true, 1, 16, false},
    {true, 32, 3, 2, 10, 4, false, false, true, 1, 1.0, 1, {4608}, true, 2, 20, false},
    {true, 32, 2, 2, 10, 4, false, false, true, 1, 1.0, 1, {4608}, true, 2, 16, true},
    {true, 32, 5, 3, 10, 6, false, false, true, 1, 1.0, 1, {4608}, true, 3, 20, true},
};

// x[-3] to x[-1] are 0 (the frame starts from silence).
void FixedResiduals(std::uint32_t predictor, const std::int32_t* x, std::uint32_t n, std::int32_t* r) {
  const std::int32_t* x1 = x - 1;
  const std::int32_t* x2 = x - 2;
  const std::int32_t* x3 = x - 3;
  switch (predictor) {
    case 0:
      for (std::uint32_t i = 0; i < n; ++i) r[i] = x[i];
      break;
    case 1:
      for (std::uint32_t i = 0; i < n; ++i) r[i] = ToSigned(ToUnsigned(x[i]) - ToUnsigned(x1[i]));
      break;
    case 2:
      for (std::uint32_t i = 0; i < n; ++i) {
        r[i] = ToSigned(ToUnsigned(x[i]) - 2 * ToUnsigned(x1[i]) + ToUnsigned(x2[i]));
      }
      break;
    case 3:
      for (std::uint32_t i = 0; i < n; ++i) {
        r[i] = ToSigned(ToUnsigned(x[i]) - 3 * ToUnsigned(x1[i]) + 3 * ToUnsigned(x2[i]) - ToUnsigned(x3[i]));
      }
      break;
    default: {
      audio::OrderSelector selector;
      for (std::uint32_t i = 0; i < n; ++i) {
        r[i] = ToSigned(ToUnsigned(x[i]) - selector.Prediction());
        selector.Update(i, ToUnsigned(x[i]));
      }
      break;
    }
  }
}

// The magnitude sums of the residuals of predictors 0 to 3, in one pass.
void FixedMagnitudes(const std::int32_t* x, std::uint32_t n, std::uint64_t* sums) {
  const std::int32_t* x1 = x - 1;
  const std::int32_t* x2 = x - 2;
  const std::int32_t* x3 = x - 3;
  std::uint64_t s0 = 0;
  std::uint64_t s1 = 0;
  std::uint64_t s2 = 0;
  std::uint64_t s3 = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t e0 = x[i];
    const std::int32_t e1 = e0 - x1[i];
    const std::int32_t e2 = e1 - (x1[i] - x2[i]);
    const std::int32_t e3 = e2 - (x1[i] - 2 * x2[i] + x3[i]);
    s0 += Magnitude(e0);
    s1 += Magnitude(e1);
    s2 += Magnitude(e2);
    s3 += Magnitude(e3);
  }
  sums[0] = s0;
  sums[1] = s1;
  sums[2] = s2;
  sums[3] = s3;
}

}  // namespace

AudioSearch AudioSearchForLevel(std::uint32_t level) { return kLevels[(level < 1 ? 1 : level > 9 ? 9 : level) - 1]; }

ChannelCoder::ChannelCoder(const AudioSearch& search)
    : search_(search),
      trial_(ChannelFrame::kMaxSamples),
      filtered_(ChannelFrame::kMaxSamples),
      unfiltered_(ChannelFrame::kMaxSamples + kResidualReadPast),
      padded_(kPadding + ChannelFrame::kMaxSamples) {}

const double* ChannelCoder::Window(std::uint32_t index, std::uint32_t n) {
  // Frames come in a few lengths; each window is kept for the last few.
  std::vector<CachedWindow>& cache = windows_[index];
  for (CachedWindow& w : cache) {
    if (w.n == n) return w.weights.data();
  }
  if (cache.size() < kCachedWindows) cache.emplace_back();
  CachedWindow& w = cache[cache.size() < kCachedWindows ? cache.size() - 1 : n % kCachedWindows];
  w.n = n;
  w.weights.resize(n);
  MakeLpcWindow(static_cast<LpcWindow>(index), n, w.weights.data());
  return w.weights.data();
}

void ChannelCoder::Consider(std::uint32_t n, std::uint64_t fieldBits, const ChannelCoding& fields,
                            ChannelCoding* best) {
  RiceChoice rice = ChooseFixedRice(trial_.data(), n, search_.exhaustiveRice);
  const std::uint64_t fixedBits = fieldBits + rice.bits;
  if (search_.adaptiveMargin < 0) {
    // Ranked by the fixed code alone; Settle counts the adaptive code for
    // the winner.
    if (fixedBits >= best->fixedCodeBits) return;
    Take(fieldBits, fields, rice, best);
    best->fixedCodeBits = fixedBits;
    best->settled = false;
    return;
  }
  // The adaptive code is a serial walk, so only codings whose fixed code is
  // near the best fixed code get it.
  const bool nearBest =
      static_cast<double>(fixedBits) < static_cast<double>(best->fixedCodeBits) * (1 + search_.adaptiveMargin);
  if (fixedBits < best->fixedCodeBits) best->fixedCodeBits = fixedBits;
  if (nearBest) {
    const std::uint64_t adaptive = AdaptiveRiceBits(trial_.data(), n);
    if (adaptive < rice.bits) {
      rice.adaptive = true;
      rice.bits = adaptive;
    }
  }
  if (fieldBits + rice.bits >= best->bits) return;
  Take(fieldBits, fields, rice, best);
}

void ChannelCoder::Take(std::uint64_t fieldBits, const ChannelCoding& fields, const RiceChoice& rice,
                        ChannelCoding* best) {
  best->lpc = fields.lpc;
  best->fixedPredictor = fields.fixedPredictor;
  best->order = fields.order;
  best->coefficientBits = fields.coefficientBits;
  best->shift = fields.shift;
  best->preFilter = fields.preFilter;
  std::copy(fields.coefficients, fields.coefficients + kLpcMaxOrder, best->coefficients);
  best->rice = rice;
  best->bits = fieldBits + rice.bits;
  best->residuals.swap(trial_);
  trial_.resize(ChannelFrame::kMaxSamples);
}

void ChannelCoder::Settle(std::uint32_t n, ChannelCoding* best) {
  if (best->settled) return;
  best->settled = true;
  const std::uint64_t adaptive = AdaptiveRiceBits(best->residuals.data(), n);
  if (adaptive >= best->rice.bits) return;
  best->bits = best->bits - best->rice.bits + adaptive;
  best->rice.adaptive = true;
  best->rice.bits = adaptive;
}

void ChannelCoder::Code(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {
  CodeFixed(samples, n, best);
  AddLpc(samples, n, best);
}

void ChannelCoder::CodeFixed(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {
  best->bits = UINT64_MAX;
  best->fixedCodeBits = UINT64_MAX;
  best->settled = true;
  best->residuals.resize(ChannelFrame::kMaxSamples);
  // The polynomial predictors ranked by their magnitude sums; the best two
  // (all four in an exhaustive search) are coded, the best first, so that the
  // adaptive code is counted for the others only when they come close. Then
  // the per-sample choice, whose serial walk costs as much as the rest.
  std::uint32_t ranked[4];
  const std::int32_t* x = RankPolynomials(samples, n, ranked);
  ChannelCoding fields;
  const std::uint32_t polynomials = search_.exhaustiveRice ? 4 : 2;
  const std::uint32_t tried = polynomials + (search_.orderSelector ? 1 : 0);
  for (std::uint32_t t = 0; t < tried; ++t) {
    const std::uint32_t p = t < polynomials ? ranked[t] : 4;
    FixedResiduals(p, x, n, trial_.data());
    fields.fixedPredictor = p;
    Consider(n, kFixedFieldBits, fields, best);
  }
}

std::int32_t* ChannelCoder::RankPolynomials(const std::int32_t* samples, std::uint32_t n, std::uint32_t* ranked) {
  std::int32_t* x = padded_.data() + kPadding;
  std::copy(samples, samples + n, x);
  std::uint64_t sums[4];
  FixedMagnitudes(x, n, sums);
  for (std::uint32_t p = 0; p < 4; ++p) ranked[p] = p;
  std::sort(ranked, ranked + 4, [&](std::uint32_t a, std::uint32_t b) { return sums[a] < sums[b]; });
  return x;
}

void ChannelCoder::AddLpc(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {
  if (search_.lpc && n > 2) TryLpcs(samples, n, best);
  Settle(n, best);
}

void ChannelCoder::TryLpcs(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {

  // The linear predictor works on the samples before the decoder's post-filter.
  std::int32_t previous = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    previous = ToSigned(ToUnsigned(samples[i]) - audio::PostFilterShare(previous));
    unfiltered_[i] = previous;
  }
  for (std::uint32_t w = 0; w < search_.windows; ++w) TryLpc(n, Window(w, n), best);
}

std::uint32_t ChannelCoder::RankOrders(std::uint32_t n, std::uint32_t* ranked, std::uint32_t* largestOut) {
  const std::int32_t* t = unfiltered_.data();
  const std::uint32_t orders = candidates_.maxOrder;
  double energy = 0;
  std::uint32_t largest = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    energy += static_cast<double>(t[i]) * t[i];
    largest = std::max(largest, Magnitude(t[i]));
  }
  *largestOut = largest;
  const double meanSquare = energy / n;

  // Estimated bits of each order: the residuals at the entropy of a Laplacian
  // of the predicted error, the coefficients, and the leading samples that go
  // out as residuals.
  double estimates[kLpcMaxOrder + 1];
  double leading = 0;
  for (std::uint32_t p = 1; p <= orders; ++p) {
    leading += Magnitude(t[p - 1]);
    const double variance = std::max(candidates_.errors[p] / candidates_.errors[0] * meanSquare, 0.25);
    const double deviation = std::sqrt(variance);
    const double perSample = 0.5 * std::log2(variance) + 1.5;
    estimates[p] = search_.pruned ? EstimateLpcBits(variance, p, leading, n)
                                  : (n - p) * perSample + p * (16 + perSample) + leading / deviation;
  }
  for (std::uint32_t p = 1; p <= orders; ++p) ranked[p - 1] = p;
  const std::uint32_t trials = std::min(search_.orderTrials, orders);
  std::partial_sort(ranked, ranked + trials, ranked + orders,
                    [&](std::uint32_t a, std::uint32_t b) { return estimates[a] < estimates[b]; });
  return trials;
}

// The first shift tried: the decoder sums the products in 32 bits, about the
// prediction times 2^shift, so the shift must leave room for the loudest sample.
std::uint32_t ChannelCoder::TopShift(std::uint32_t largest) const {
  std::uint32_t top = std::min(search_.firstShift, kLpcMaxShift);
  while (top > 0 && 2.0 * largest * std::ldexp(1.0, static_cast<int>(top)) >= 2147483648.0) --top;
  return top;
}

void ChannelCoder::TryLpc(std::uint32_t n, const double* weights, ChannelCoding* best) {
  const std::int32_t* t = unfiltered_.data();
  const std::uint32_t maxOrder = std::min(search_.maxOrder, n - 1);
  AnalyseLpc(t, n, weights, maxOrder, &candidates_);
  if (candidates_.maxOrder == 0) return;
  std::uint32_t ranked[kLpcMaxOrder];
  std::uint32_t largest = 1;
  const std::uint32_t trials = RankOrders(n, ranked, &largest);

  ChannelCoding fields;
  fields.lpc = true;
  for (std::uint32_t o = 0; o < trials; ++o) {
    const std::uint32_t order = ranked[o];
    const double* a = candidates_.coefficients[order];
    const std::uint32_t top = TopShift(largest);
    for (std::uint32_t s = 0; s < search_.shiftTrials && s <= top; ++s) {
      const std::uint32_t shift = top - s;
      fields.order = order;
      fields.shift = shift;
      if (!QuantiseLpc(a, order, shift, fields.coefficients, &fields.coefficientBits)) continue;
      const std::uint64_t fieldBits = kLpcFieldBits + static_cast<std::uint64_t>(order) * fields.coefficientBits;
      LinearResiduals(t, n, fields.coefficients, order, shift, filtered_.data());
      std::copy(filtered_.begin(), filtered_.begin() + n, trial_.begin());
      fields.preFilter = false;
      Consider(n, fieldBits, fields, best);
      if (search_.preFilter) {
        // The decoder adds half the coded residual before; take it out again.
        std::int32_t coded = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
          coded = ToSigned(ToUnsigned(filtered_[i]) - audio::PreFilterShare(coded));
          trial_[i] = coded;
        }
        fields.preFilter = true;
        Consider(n, fieldBits, fields, best);
      }
      if (shift == 0) break;
    }
  }
}

std::uint64_t ChannelCoder::Rank(std::uint32_t n, std::uint64_t fieldBits, const ChannelCoding& fields) {
  // Ranked by the smaller of the fixed code and the estimate of the
  // adaptive one, which follows the magnitudes as they change.
  std::uint64_t adaptive;
  const RiceChoice rice = RankRice(trial_.data(), n, &adaptive);
  const std::uint64_t bits = fieldBits + std::min(rice.bits, adaptive);
  Candidate& worst = pool_.back();
  if (bits >= worst.bits) return bits;
  worst.fields.lpc = fields.lpc;
  worst.fields.fixedPredictor = fields.fixedPredictor;
  worst.fields.order = fields.order;
  worst.fields.coefficientBits = fields.coefficientBits;
  worst.fields.shift = fields.shift;
  worst.fields.preFilter = fields.preFilter;
  std::copy(fields.coefficients, fields.coefficients + kLpcMaxOrder, worst.fields.coefficients);
  worst.fieldBits = fieldBits;
  worst.rice = rice;
  worst.bits = bits;
  worst.fixedBits = fieldBits + rice.bits;
  worst.residuals.swap(trial_);
  trial_.resize(ChannelFrame::kMaxSamples);
  for (std::size_t c = pool_.size() - 1; c > 0 && pool_[c].bits < pool_[c - 1].bits; --c) {
    std::swap(pool_[c], pool_[c - 1]);
  }
  return bits;
}

std::uint64_t ChannelCoder::RankLpc(std::uint32_t n, const double* weights, std::uint32_t order, std::uint32_t shift,
                                    bool preFilter, ChannelCoding* fields) {
  fields->lpc = true;
  fields->order = order;
  fields->shift = shift;
  fields->preFilter = preFilter;
  if (!QuantiseLpc(weights, order, shift, fields->coefficients, &fields->coefficientBits)) return UINT64_MAX;
  const std::uint64_t fieldBits = kLpcFieldBits + static_cast<std::uint64_t>(order) * fields->coefficientBits;
  LinearResiduals(unfiltered_.data(), n, fields->coefficients, order, shift, filtered_.data());
  if (preFilter) {
    // The decoder adds half the coded residual before; take it out again.
    std::int32_t coded = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      coded = ToSigned(ToUnsigned(filtered_[i]) - audio::PreFilterShare(coded));
      trial_[i] = coded;
    }
  } else {
    std::copy(filtered_.begin(), filtered_.begin() + n, trial_.begin());
  }
  return Rank(n, fieldBits, *fields);
}

void ChannelCoder::CodePruned(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {
  pool_.resize(std::max<std::uint32_t>(1, search_.candidates));
  for (Candidate& c : pool_) {
    c.bits = UINT64_MAX;
    c.residuals.resize(ChannelFrame::kMaxSamples);
  }
  // The fixed predictors by their magnitude sums: the best polynomial (the
  // best two in an exhaustive search), then the per-sample choice.
  std::uint32_t ranked[kLpcMaxOrder];  // the linear predictors' orders below reuse it
  const std::int32_t* x = RankPolynomials(samples, n, ranked);
  ChannelCoding fields;
  const std::uint32_t polynomials = search_.exhaustiveRice ? 2 : 1;
  const std::uint32_t tried = polynomials + (search_.orderSelector ? 1 : 0);
  for (std::uint32_t t = 0; t < tried; ++t) {
    const std::uint32_t p = t < polynomials ? ranked[t] : 4;
    FixedResiduals(p, x, n, trial_.data());
    fields.fixedPredictor = p;
    Rank(n, kFixedFieldBits, fields);
  }

  // Linear predictors: each window's best orders by estimate at the first
  // shift, then the best of them at lower shifts and with the pre-filter.
  if (search_.lpc && n > 2) {
    std::int32_t previous = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      previous = ToSigned(ToUnsigned(samples[i]) - audio::PostFilterShare(previous));
      unfiltered_[i] = previous;
    }
    const std::uint32_t maxOrder = std::min(search_.maxOrder, n - 1);
    double weights[kLpcMaxOrder];
    std::uint32_t bestOrder = 0;
    std::uint64_t bestBits = UINT64_MAX;
    std::uint32_t top = 0;
    for (std::uint32_t w = 0; w < search_.windows; ++w) {
      AnalyseLpc(unfiltered_.data(), n, Window(w, n), maxOrder, &candidates_);
      if (candidates_.maxOrder == 0) continue;
      std::uint32_t largest = 1;
      const std::uint32_t trials = RankOrders(n, ranked, &largest);
      top = TopShift(largest);
      for (std::uint32_t o = 0; o < trials; ++o) {
        const std::uint32_t order = ranked[o];
        const std::uint64_t bits = RankLpc(n, candidates_.coefficients[order], order, top, false, &fields);
        if (bits < bestBits) {
          bestBits = bits;
          bestOrder = order;
          std::copy(candidates_.coefficients[order], candidates_.coefficients[order] + order, weights);
        }
      }
    }
    if (bestOrder != 0) {
      std::uint32_t bestShift = top;
      for (std::uint32_t s = 1; s < search_.shiftTrials && s <= top; ++s) {
        const std::uint64_t bits = RankLpc(n, weights, bestOrder, top - s, false, &fields);
        if (bits >= bestBits) break;
        bestBits = bits;
        bestShift = top - s;
      }
      if (search_.preFilter) RankLpc(n, weights, bestOrder, bestShift, true, &fields);
    }
  }

  // The adaptive code for the best few.
  best->bits = UINT64_MAX;
  best->settled = true;
  best->fixedCodeBits = pool_[0].fixedBits;
  best->residuals.resize(ChannelFrame::kMaxSamples);
  for (Candidate& c : pool_) {
    if (c.bits == UINT64_MAX) break;
    RiceChoice rice = c.rice;
    if (static_cast<double>(c.bits) <= static_cast<double>(pool_[0].bits) * (1 + search_.adaptiveMargin)) {
      const std::uint64_t adaptive = AdaptiveRiceBits(c.residuals.data(), n);
      if (adaptive < rice.bits) {
        rice.adaptive = true;
        rice.bits = adaptive;
      }
    }
    if (c.fieldBits + rice.bits >= best->bits) continue;
    const ChannelCoding& f = c.fields;
    best->lpc = f.lpc;
    best->fixedPredictor = f.fixedPredictor;
    best->order = f.order;
    best->coefficientBits = f.coefficientBits;
    best->shift = f.shift;
    best->preFilter = f.preFilter;
    std::copy(f.coefficients, f.coefficients + kLpcMaxOrder, best->coefficients);
    best->rice = rice;
    best->bits = c.fieldBits + rice.bits;
    best->residuals.swap(c.residuals);
  }
}

void ChannelCoder::Write(LzBitWriter& out, const ChannelCoding& coding, std::uint32_t n) {
  out.PutBit(coding.lpc ? 1 : 0);
  if (coding.lpc) {
    out.Put(coding.order - 1, 5);
    out.Put(coding.coefficientBits, 6);
    for (std::uint32_t j = 0; j < coding.order; ++j) {
      const std::int32_t c = coding.coefficients[j];
      out.PutBit(c < 0 ? 1 : 0);
      out.Put(Magnitude(c), coding.coefficientBits - 1);
    }
    out.Put(coding.shift, 4);
    out.PutBit(coding.preFilter ? 1 : 0);
  } else {
    out.Put(coding.fixedPredictor, 3);
  }
  WriteResiduals(out, coding.residuals.data(), n, coding.rice);
}

}  // namespace lbx
