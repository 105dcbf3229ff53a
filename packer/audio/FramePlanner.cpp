// Granule statistics and the shortest-path choice of frames.
#include "packer/audio/FramePlanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "codecs/audio/SampleArithmetic.h"
#include "packer/audio/VectorKernels.h"

namespace lbx {

namespace {

constexpr std::uint32_t kMaxFrame = 4608;
// The frame lengths tried, in granules of 96 (fine) or 192 samples: every
// one up to a third of the largest frame, then coarser steps.
constexpr std::uint32_t kFineGranule = 96;
constexpr std::uint32_t kFineSpans[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                        15, 16, 18, 20, 22, 24, 26, 28, 30, 32, 36, 40, 44, 48};
constexpr std::uint32_t kCoarseGranule = 192;
constexpr std::uint32_t kCoarseSpans[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24};
static_assert(kFineSpans[0] == 1 &&
              kFineSpans[sizeof kFineSpans / sizeof kFineSpans[0] - 1] * kFineGranule == kMaxFrame);
static_assert(kCoarseSpans[0] == 1 &&
              kCoarseSpans[sizeof kCoarseSpans / sizeof kCoarseSpans[0] - 1] * kCoarseGranule == kMaxFrame);

// Frames up to this long are estimated up to this order.
constexpr std::uint32_t kShortFrame = 768;
constexpr std::uint32_t kShortFrameOrder = 16;
constexpr std::uint32_t kFixedPredictors = 4;
// Bits of the fields around the residuals: predictor flag and choice, the
// Rice flag and parameter; a linear predictor adds order, width, shift and
// pre-filter flag, and its coefficients: counted wider than they are, since
// the error energies promise more of every further order than it gives.
constexpr double kFixedFieldBits = 1 + 3 + 1 + 4;
constexpr double kLpcFieldBits = 1 + 5 + 6 + 4 + 1 + 1 + 4;
constexpr double kCoefficientBits = 20;
// The mean magnitude of a residual per unit of its deviation, between a
// Laplacian's and a Gaussian's.
constexpr double kMagnitudePerDeviation = 0.7;
constexpr double kInversePowers[16] = {1.0,        1.0 / 2,    1.0 / 4,     1.0 / 8,     1.0 / 16,   1.0 / 32,
                                       1.0 / 64,   1.0 / 128,  1.0 / 256,   1.0 / 512,   1.0 / 1024, 1.0 / 2048,
                                       1.0 / 4096, 1.0 / 8192, 1.0 / 16384, 1.0 / 32768};

}  // namespace

double EstimateRiceBits(double sum, std::uint32_t n, std::uint32_t* parameter) {
  *parameter = 0;
  if (n == 0) return 0;
  // A parameter k costs 2 + k bits a value and the quotients; below the
  // mean, about half a unit of 2^k is lost to the floor of each quotient.
  // The cost is convex in k, least near log2 of the mean magnitude.
  const double mean = sum / n;
  const int guess = mean < 2 ? 0 : std::ilogb(mean);
  double best = 1e300;
  for (int k = std::max(0, guess - 1); k <= std::min(15, guess + 1); ++k) {
    const double scale = kInversePowers[k];
    const double lost = k == 0 ? 0 : n * (1 - scale) / 2;
    const double bits = static_cast<double>(n) * (2 + k) + std::max(0.0, sum * scale - lost);
    if (bits < best) {
      best = bits;
      *parameter = static_cast<std::uint32_t>(k);
    }
  }
  return best;
}

double EstimateRiceBits(double sum, std::uint32_t n) {
  std::uint32_t k;
  return EstimateRiceBits(sum, n, &k);
}

namespace {

// The bits of the first values of a frame, whose magnitudes sum to lead,
// after which the rest goes with parameter k: with k itself, or (the
// adaptive code) from its starting parameter of 9.
double LeadBits(double lead, std::uint32_t count, std::uint32_t k) {
  const double fixed = count * (2.0 + k) + lead * kInversePowers[k];
  const double adaptive = count * 11.0 + lead / 512;
  return std::min(fixed, adaptive);
}

// The bits of a residual and its parameter by the variance of the error, in
// steps of a sixteenth of an octave: the exponent and the top four mantissa
// bits of the variance pick the step.
class VarianceTable {
 public:
  struct Entry {
    double bits;
    std::uint32_t k;
  };

  VarianceTable() {
    for (std::uint32_t step = 0; step < kSteps; ++step) {
      const double variance = std::ldexp(1.0 + (step % 16 + 0.5) / 16, kLowestExponent + static_cast<int>(step / 16));
      constexpr std::uint32_t kCount = 1u << 20;
      const double sum = kMagnitudePerDeviation * std::sqrt(variance) * kCount;
      entries_[step].bits = EstimateRiceBits(sum, kCount, &entries_[step].k) / kCount;
    }
  }

  const Entry& Find(double variance) const {
    if (!(variance >= std::ldexp(1.0, kLowestExponent))) return entries_[0];
    std::uint64_t word;
    std::memcpy(&word, &variance, sizeof word);
    const std::int64_t step = static_cast<std::int64_t>(word >> 48) - ((1023 + kLowestExponent) << 4);
    return entries_[step < kSteps ? step : kSteps - 1];
  }

 private:
  static constexpr int kLowestExponent = -8;
  static constexpr std::int64_t kSteps = 16 * 56;
  Entry entries_[kSteps];
};

const VarianceTable kVarianceTable;

}  // namespace

double EstimateSignalBits(const double* errors, std::uint32_t maxOrder, const std::uint64_t* fixedSums,
                          const double* fixedLeads, const double* lpcLeads, std::uint32_t n) {
  // A frame starts from silence: its first residuals are about the samples
  // themselves, and they cost the unary quotient of the frame's parameter.
  double best = 1e300;
  const double inverseN = 1.0 / n;
  for (std::uint32_t p = 0; p < kFixedPredictors; ++p) {
    const std::uint32_t lead = std::min(p, n);
    // The table by the variance whose mean magnitude this is.
    const double mean = static_cast<double>(fixedSums[p]) * inverseN * (1 / kMagnitudePerDeviation);
    const VarianceTable::Entry& e = kVarianceTable.Find(mean * mean);
    const double bits = kFixedFieldBits + n * e.bits + LeadBits(fixedLeads[p], lead, e.k) - lead * (2.0 + e.k);
    best = std::min(best, bits);
  }
  if (maxOrder == 0 || !(errors[0] > 0)) return best;
  for (std::uint32_t p = 1; p <= maxOrder && p < n; p += p < 8 ? 1 : 2) {
    best = std::min(best, EstimateLpcBits(errors[p] * inverseN, p, lpcLeads[p], n));
  }
  return best;
}

double EstimateLpcBits(double variance, std::uint32_t order, double lead, std::uint32_t n) {
  const VarianceTable::Entry& e = kVarianceTable.Find(variance);
  return kLpcFieldBits + order * kCoefficientBits + LeadBits(lead, order, e.k) + (n - order) * e.bits;
}

FramePlanner::FramePlanner(std::uint32_t signals, bool stereo, std::uint32_t maxOrder, bool fine)
    : granule_(fine ? kFineGranule : kCoarseGranule),
      spans_(fine ? kFineSpans : kCoarseSpans),
      spanCount_(fine ? sizeof kFineSpans / sizeof kFineSpans[0] : sizeof kCoarseSpans / sizeof kCoarseSpans[0]),
      signals_(signals),
      stereo_(stereo),
      maxOrder_(std::min<std::uint32_t>(maxOrder, kLpcMaxOrder)),
      window_(kCoarseGranule) {}

void FramePlanner::Gather(const std::int32_t* y, std::uint32_t n, std::uint32_t signal) {
  const std::uint32_t lags = maxOrder_ + 1;
  double* correlation = correlations_.data() + static_cast<std::size_t>(signal) * (capacity_ + 1) * lags;
  std::uint64_t* fixed = fixedSums_.data() + static_cast<std::size_t>(signal) * (capacity_ + 1) * kFixedPredictors;
  std::int32_t* t = unfiltered_.data();
  std::int32_t previous = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    previous = audio::ToSigned(audio::ToUnsigned(y[i]) - audio::PostFilterShare(previous));
    t[i] = previous;
  }
  // Running sums: entry g holds the sums over the granules before g.
  for (std::uint32_t lag = 0; lag < lags; ++lag) correlation[lag] = 0;
  double* energies = energies_.data() + static_cast<std::size_t>(signal) * (capacity_ + 1);
  energies[0] = 0;
  for (std::uint32_t p = 0; p < kFixedPredictors; ++p) fixed[p] = 0;
  for (std::uint32_t g = 0; g < granules_; ++g) {
    const std::uint32_t begin = g * granule_;
    const std::uint32_t end = std::min(n, begin + granule_);
    const double* before = correlation + static_cast<std::size_t>(g) * lags;
    double* after = correlation + static_cast<std::size_t>(g + 1) * lags;
    // The granule under a tapered window: summed over granules, the
    // correlations are those of an averaged spectrum, which keeps the depth
    // that a plain sum over a long run would lose to its cut edges.
    const std::uint32_t length = end - begin;
    if (windowLength_ != length) {
      MakeLpcWindow(LpcWindow::Tukey50, length, window_.data());
      windowLength_ = length;
    }
    double x[kCoarseGranule];
    double energy = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
      const double v = t[begin + i];
      energy += v * v;
      x[i] = v * window_[i];
    }
    double r[kLpcMaxOrder + 1];
    Autocorrelate(x, length, maxOrder_, r);
    for (std::uint32_t lag = 0; lag < lags; ++lag) after[lag] = before[lag] + r[lag];
    energies[g + 1] = energies[g] + energy;
    std::uint64_t s[kFixedPredictors] = {};
    for (std::uint32_t i = begin; i < end; ++i) {
      const std::int32_t x1 = i >= 1 ? y[i - 1] : 0;
      const std::int32_t x2 = i >= 2 ? y[i - 2] : 0;
      const std::int32_t x3 = i >= 3 ? y[i - 3] : 0;
      const std::int32_t e0 = y[i];
      const std::int32_t e1 = e0 - x1;
      const std::int32_t e2 = e1 - (x1 - x2);
      const std::int32_t e3 = e2 - (x1 - 2 * x2 + x3);
      s[0] += audio::Magnitude(e0);
      s[1] += audio::Magnitude(e1);
      s[2] += audio::Magnitude(e2);
      s[3] += audio::Magnitude(e3);
    }
    for (std::uint32_t p = 0; p < kFixedPredictors; ++p) {
      fixed[(g + 1) * kFixedPredictors + p] = fixed[g * kFixedPredictors + p] + s[p];
    }
    // A frame starting here: the magnitudes of its first residuals.
    double* lpcLead = lpcLeads_.data() + (static_cast<std::size_t>(signal) * capacity_ + g) * lags;
    double* fixedLead = fixedLeads_.data() + (static_cast<std::size_t>(signal) * capacity_ + g) * kFixedPredictors;
    std::int32_t restarted = 0;
    lpcLead[0] = 0;
    for (std::uint32_t p = 1; p < lags; ++p) {
      const std::uint32_t i = begin + p - 1;
      if (i < n) restarted = audio::ToSigned(audio::ToUnsigned(y[i]) - audio::PostFilterShare(restarted));
      lpcLead[p] = lpcLead[p - 1] + (i < n ? audio::Magnitude(restarted) : 0);
    }
    const double y0 = begin < n ? y[begin] : 0;
    const double y1 = begin + 1 < n ? y[begin + 1] : 0;
    const double y2 = begin + 2 < n ? y[begin + 2] : 0;
    fixedLead[0] = 0;
    fixedLead[1] = std::fabs(y0);
    fixedLead[2] = std::fabs(y0) + std::fabs(y1 - 2 * y0);
    fixedLead[3] = std::fabs(y0) + std::fabs(y1 - 3 * y0) + std::fabs(y2 - 3 * y1 + 3 * y0);
  }
}

void FramePlanner::EstimateEnd(std::uint32_t end, std::uint32_t n) {
  const std::uint32_t lags = maxOrder_ + 1;
  std::uint32_t starts = 0;
  while (starts < spanCount_ && spans_[starts] <= end) ++starts;
  const std::uint32_t lanes = starts * signals_;
  const std::uint32_t stop = std::min(n, end * granule_);
  // Every segment shares the last granule: the shortest bounds the order.
  const std::uint32_t shortest = stop - (end - 1) * granule_;
  const std::uint32_t order = std::min(maxOrder_, shortest > 1 ? shortest - 1 : 0);
  const std::size_t size = static_cast<std::size_t>(lags) * lanes;
  if (forward_.size() < size) {
    forward_.resize(size);
    backward_.resize(size);
    errors_.resize(size);
    reflections_.resize(2 * static_cast<std::size_t>(lanes));
  }
  for (std::uint32_t span = 0; span < starts; ++span) {
    const std::uint32_t start = end - spans_[span];
    for (std::uint32_t s = 0; s < signals_; ++s) {
      const std::uint32_t lane = span * signals_ + s;
      const double* correlation = correlations_.data() + static_cast<std::size_t>(s) * (capacity_ + 1) * lags;
      for (std::uint32_t lag = 0; lag <= order; ++lag) {
        const double r = correlation[end * lags + lag] - correlation[start * lags + lag];
        forward_[static_cast<std::size_t>(lag) * lanes + lane] = r;
        backward_[static_cast<std::size_t>(lag) * lanes + lane] = r;
      }
      // A touch of white noise keeps the recursion stable on tones.
      backward_[lane] *= 1.0 + 1e-9;
    }
  }
  // Short frames cannot pay for many coefficients: their lanes (the first)
  // stop at a lower order.
  std::uint32_t shortLanes = 0;
  while (shortLanes < starts && spans_[shortLanes] * granule_ <= kShortFrame) ++shortLanes;
  shortLanes *= signals_;
  const std::uint32_t shortOrder = std::min(order, kShortFrameOrder);
  SchurErrors(forward_.data(), backward_.data(), shortLanes, lanes, shortOrder, errors_.data(), reflections_.data());
  SchurErrors(forward_.data() + shortLanes, backward_.data() + shortLanes, lanes - shortLanes, lanes, order,
              errors_.data() + shortLanes, reflections_.data() + 2 * shortLanes);

  segments_.resize(starts);
  for (std::uint32_t span = 0; span < starts; ++span) {
    const std::uint32_t start = end - spans_[span];
    const std::uint32_t length = stop - start * granule_;
    Frame& frame = segments_[span].frame;
    frame.n = length;
    double bits[4] = {};
    double sum = 0;
    for (std::uint32_t s = 0; s < signals_; ++s) {
      const std::uint32_t lane = span * signals_ + s;
      const std::uint64_t* fixed =
          fixedSums_.data() + static_cast<std::size_t>(s) * (capacity_ + 1) * kFixedPredictors;
      std::uint64_t sums[kFixedPredictors];
      for (std::uint32_t p = 0; p < kFixedPredictors; ++p) {
        sums[p] = fixed[end * kFixedPredictors + p] - fixed[start * kFixedPredictors + p];
      }
      // The windowed errors relative to the windowed energy, scaled to the
      // plain energy of the samples.
      const double* energies = energies_.data() + static_cast<std::size_t>(s) * (capacity_ + 1);
      const double energy = energies[end] - energies[start];
      const double r0 = errors_[lane];
      double errors[kLpcMaxOrder + 1];
      std::uint32_t reached = 0;
      errors[0] = energy;
      if (r0 > 0) {
        reached = lane < shortLanes ? shortOrder : order;
        const double scale = energy / r0;
        for (std::uint32_t p = 1; p <= reached; ++p) {
          errors[p] = errors_[static_cast<std::size_t>(p) * lanes + lane] * scale;
        }
      }
      const double* lpcLead = lpcLeads_.data() + (static_cast<std::size_t>(s) * capacity_ + start) * lags;
      const double* fixedLead =
          fixedLeads_.data() + (static_cast<std::size_t>(s) * capacity_ + start) * kFixedPredictors;
      const double value = EstimateSignalBits(errors, reached, sums, fixedLead, lpcLead, length);
      sum += value;
      if (stereo_) bits[s] = value;
    }
    double total = 3 + (length != kMaxFrame ? 13 : 0);
    if (!stereo_) {
      total += sum;
    } else {
      std::uint32_t* modes = frame.modes;
      for (std::uint32_t m = 0; m < 4; ++m) {
        modes[m] = m;
        frame.modeBits[m] = bits[kStereoPairs[m][0]] + bits[kStereoPairs[m][1]];
      }
      std::sort(modes, modes + 4,
                [&](std::uint32_t x, std::uint32_t y) { return frame.modeBits[x] < frame.modeBits[y]; });
      total += frame.modeBits[modes[0]];
    }
    segments_[span].bits = total;
  }
}

void FramePlanner::Plan(const std::vector<std::vector<std::int32_t>>& samples, std::uint32_t n) {
  granules_ = (n + granule_ - 1) / granule_;
  if (granules_ > capacity_) {
    capacity_ = granules_;
    const std::size_t lags = kLpcMaxOrder + 1;
    unfiltered_.resize(static_cast<std::size_t>(capacity_) * granule_);
    correlations_.resize(static_cast<std::size_t>(signals_) * (capacity_ + 1) * lags);
    fixedSums_.resize(static_cast<std::size_t>(signals_) * (capacity_ + 1) * kFixedPredictors);
    energies_.resize(static_cast<std::size_t>(signals_) * (capacity_ + 1));
    lpcLeads_.resize(static_cast<std::size_t>(signals_) * capacity_ * lags);
    fixedLeads_.resize(static_cast<std::size_t>(signals_) * capacity_ * kFixedPredictors);
    best_.resize(capacity_ + 1);
    from_.resize(capacity_ + 1);
    frames_.reserve(capacity_);
    candidates_.resize(capacity_ + 1);
  }
  for (std::uint32_t s = 0; s < signals_; ++s) Gather(samples[s].data(), n, s);
  std::vector<double>& best = best_;
  std::vector<std::uint32_t>& from = from_;
  std::vector<Frame>& frames = candidates_;
  best[0] = 0;
  for (std::uint32_t end = 1; end <= granules_; ++end) {
    best[end] = 1e300;
    EstimateEnd(end, n);
    for (std::uint32_t span = 0; span < segments_.size(); ++span) {
      const std::uint32_t start = end - spans_[span];
      const double bits = best[start] + segments_[span].bits;
      if (bits < best[end]) {
        best[end] = bits;
        from[end] = start;
        frames[end] = segments_[span].frame;
      }
    }
  }
  frames_.clear();
  for (std::uint32_t end = granules_; end > 0; end = from[end]) frames_.push_back(frames[end]);
  std::reverse(frames_.begin(), frames_.end());
}

}  // namespace lbx
