// Predictor search and writing of one 16-bit frame channel.
#include "packer/audio/ChannelCoder.h"

#include <algorithm>
#include <cmath>

#include "codecs/audio/ChannelFrame.h"
#include "codecs/audio/OrderSelector.h"
#include "codecs/audio/SampleArithmetic.h"

namespace lbx {

namespace {

using audio::Magnitude;
using audio::ToSigned;
using audio::ToUnsigned;

constexpr std::uint32_t kFixedPredictors = 5;  // 0 to 3 polynomial, 4 the per-sample choice
constexpr std::uint32_t kFixedFieldBits = 1 + 3;
constexpr std::uint32_t kLpcFieldBits = 1 + 5 + 6 + 4 + 1;  // flag, order, width, shift, pre-filter

constexpr AudioSearch kLevels[9] = {
    // lpc, max order, windows, order trials, shift trials, pre-filter, exhaustive Rice
    {false, 0, 0, 0, 0, false, false},
    {true, 8, 1, 1, 1, false, false},
    {true, 12, 1, 1, 1, false, false},
    {true, 12, 1, 2, 1, true, false},
    {true, 16, 2, 2, 1, true, false},
    {true, 20, 3, 2, 2, true, false},
    {true, 24, 4, 3, 2, true, false},
    {true, 32, 5, 3, 3, true, true},
    {true, 32, 6, 4, 4, true, true},
};

void FixedResiduals(std::uint32_t predictor, const std::int32_t* x, std::uint32_t n, std::int32_t* r) {
  std::uint32_t s1 = 0;
  std::uint32_t s2 = 0;
  std::uint32_t s3 = 0;
  if (predictor == 4) {
    audio::OrderSelector selector;
    for (std::uint32_t i = 0; i < n; ++i) {
      r[i] = ToSigned(ToUnsigned(x[i]) - selector.Prediction());
      selector.Update(i, ToUnsigned(x[i]));
    }
    return;
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t v = ToUnsigned(x[i]);
    std::uint32_t prediction = 0;
    switch (predictor) {
      case 1: prediction = s1; break;
      case 2: prediction = 2 * s1 - s2; break;
      case 3: prediction = 3 * s1 - 3 * s2 + s3; break;
      default: break;
    }
    r[i] = ToSigned(v - prediction);
    s3 = s2;
    s2 = s1;
    s1 = v;
  }
}

// The linear predictor's residuals of t: the first `order` are t itself.
void LpcResiduals(const std::int32_t* t, std::uint32_t n, const std::int32_t* coefficients, std::uint32_t order,
                  std::uint32_t shift, std::int32_t* r) {
  for (std::uint32_t i = 0; i < order && i < n; ++i) r[i] = t[i];
  for (std::uint32_t i = order; i < n; ++i) {
    r[i] = ToSigned(ToUnsigned(t[i]) - audio::LinearPrediction(coefficients, order, t + i, shift));
  }
}

}  // namespace

AudioSearch AudioSearchForLevel(std::uint32_t level) { return kLevels[(level < 1 ? 1 : level > 9 ? 9 : level) - 1]; }

ChannelCoder::ChannelCoder(const AudioSearch& search)
    : search_(search),
      trial_(ChannelFrame::kMaxSamples),
      filtered_(ChannelFrame::kMaxSamples),
      unfiltered_(ChannelFrame::kMaxSamples) {}

const double* ChannelCoder::Window(std::uint32_t index, std::uint32_t n) {
  if (windowLength_[index] != n) {
    windows_[index].resize(n);
    MakeLpcWindow(static_cast<LpcWindow>(index), n, windows_[index].data());
    windowLength_[index] = n;
  }
  return windows_[index].data();
}

void ChannelCoder::Consider(std::uint32_t n, std::uint64_t fieldBits, const ChannelCoding& fields,
                            ChannelCoding* best) {
  const RiceChoice rice = ChooseRice(trial_.data(), n, search_.exhaustiveRice);
  const std::uint64_t bits = fieldBits + rice.bits;
  if (bits >= best->bits) return;
  best->lpc = fields.lpc;
  best->fixedPredictor = fields.fixedPredictor;
  best->order = fields.order;
  best->coefficientBits = fields.coefficientBits;
  best->shift = fields.shift;
  best->preFilter = fields.preFilter;
  std::copy(fields.coefficients, fields.coefficients + kLpcMaxOrder, best->coefficients);
  best->rice = rice;
  best->bits = bits;
  best->residuals.swap(trial_);
  trial_.resize(ChannelFrame::kMaxSamples);
}

void ChannelCoder::Code(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best) {
  best->bits = UINT64_MAX;
  best->residuals.resize(ChannelFrame::kMaxSamples);
  ChannelCoding fields;
  for (std::uint32_t p = 0; p < kFixedPredictors; ++p) {
    FixedResiduals(p, samples, n, trial_.data());
    fields.fixedPredictor = p;
    Consider(n, kFixedFieldBits, fields, best);
  }
  if (!search_.lpc || n <= 2) return;

  // The linear predictor works on the samples before the decoder's post-filter.
  std::int32_t previous = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    previous = ToSigned(ToUnsigned(samples[i]) - audio::PostFilterShare(previous));
    unfiltered_[i] = previous;
  }
  for (std::uint32_t w = 0; w < search_.windows; ++w) TryLpc(n, Window(w, n), best);
}

void ChannelCoder::TryLpc(std::uint32_t n, const double* weights, ChannelCoding* best) {
  const std::int32_t* t = unfiltered_.data();
  const std::uint32_t maxOrder = std::min(search_.maxOrder, n - 1);
  AnalyseLpc(t, n, weights, maxOrder, &candidates_);
  const std::uint32_t orders = candidates_.maxOrder;
  if (orders == 0) return;

  double energy = 0;
  std::uint32_t largest = 1;
  for (std::uint32_t i = 0; i < n; ++i) {
    energy += static_cast<double>(t[i]) * t[i];
    largest = std::max(largest, Magnitude(t[i]));
  }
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
    estimates[p] = (n - p) * perSample + p * (16 + perSample) + leading / deviation;
  }
  std::uint32_t ranked[kLpcMaxOrder];
  for (std::uint32_t p = 1; p <= orders; ++p) ranked[p - 1] = p;
  const std::uint32_t trials = std::min(search_.orderTrials, orders);
  std::partial_sort(ranked, ranked + trials, ranked + orders,
                    [&](std::uint32_t a, std::uint32_t b) { return estimates[a] < estimates[b]; });

  ChannelCoding fields;
  fields.lpc = true;
  for (std::uint32_t o = 0; o < trials; ++o) {
    const std::uint32_t order = ranked[o];
    const double* a = candidates_.coefficients[order];
    // The largest shift at which the prediction sum cannot leave 31 bits.
    double gain = 0;
    for (std::uint32_t j = 0; j < order; ++j) gain += std::fabs(a[j]);
    std::uint32_t top = kLpcMaxShift;
    while (top > 0 && gain * largest * std::ldexp(1.0, static_cast<int>(top)) >= 1073741824.0) --top;
    for (std::uint32_t s = 0; s < search_.shiftTrials && s <= top; ++s) {
      const std::uint32_t shift = top >= 2 * s ? top - 2 * s : 0;
      fields.order = order;
      fields.shift = shift;
      if (!QuantiseLpc(a, order, shift, fields.coefficients, &fields.coefficientBits)) continue;
      const std::uint64_t fieldBits = kLpcFieldBits + static_cast<std::uint64_t>(order) * fields.coefficientBits;
      LpcResiduals(t, n, fields.coefficients, order, shift, filtered_.data());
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
