// Where the higher levels cut a run of 16-bit samples into frames, chosen by
// estimate instead of by coding every cut for real.
//
// The run is seen in granules of 96 or 192 samples. Per signal and granule,
// one pass gathers the autocorrelation of the samples without the decoder's
// post-filter (the linear predictor's input), under a tapered window, and the
// magnitude sums of the fixed predictors' residuals. Both add up over
// granules, so any run of granules gets its prediction errors (Schur's
// recursion) and fixed costs without another pass over the samples; a
// shortest-path search over the granule boundaries then picks the frames
// whose estimated bits are fewest. A frame may start on any granule, not only
// every 4608 samples. With stereo signals, each frame also ranks the four
// decorrelations.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/audio/LpcAnalysis.h"

namespace lbx {


// Channel A and B of each stereo mode among the signals left, right, side and
// mid: left right, left side, right side, mid side.
inline constexpr std::uint32_t kStereoPairs[4][2] = {{0, 1}, {0, 2}, {1, 2}, {3, 2}};

// The estimated bits of one signal coded alone over n samples, from its
// error energies (errors[0] the energy, errors[p] after order p, for orders
// up to maxOrder), the magnitude sums of fixed predictors 0 to 3, and the
// magnitude sums of the first p residuals of each that start from silence.
double EstimateSignalBits(const double* errors, std::uint32_t maxOrder, const std::uint64_t* fixedSums,
                          const double* fixedLeads, const double* lpcLeads, std::uint32_t n);

// The estimated bits of a linear predictor of this order over n samples whose
// error has this variance, and whose first `order` samples (the residuals
// that start from silence) have magnitudes summing to lead.
double EstimateLpcBits(double variance, std::uint32_t order, double lead, std::uint32_t n);

// The estimated bits of Rice-coded residuals whose magnitudes sum to sum over
// n, and the parameter.
double EstimateRiceBits(double sum, std::uint32_t n, std::uint32_t* parameter);
double EstimateRiceBits(double sum, std::uint32_t n);

class FramePlanner {
 public:
  // signals: 4 (left, right, side, mid) when stereo, else the channels;
  // fine: granules of 96 samples and more frame lengths, else of 192.
  FramePlanner(std::uint32_t signals, bool stereo, std::uint32_t maxOrder, bool fine);

  // Plans a run of n samples of every signal (at least 1): fills Frames()
  // with the lengths, in order, none longer than 4608.
  void Plan(const std::vector<std::vector<std::int32_t>>& samples, std::uint32_t n);

  struct Frame {
    std::uint32_t n = 0;
    // Stereo: the decorrelations ranked by estimate, best first, and their
    // estimated bits.
    std::uint32_t modes[4] = {0, 1, 2, 3};
    double modeBits[4] = {};
  };
  const std::vector<Frame>& Frames() const { return frames_; }

 private:
  void Gather(const std::int32_t* samples, std::uint32_t n, std::uint32_t signal);
  // The estimated bits of every frame that ends at granule boundary end
  // (and is at most 4608 long) into segments_, by its start.
  void EstimateEnd(std::uint32_t end, std::uint32_t n);

  std::uint32_t granule_;
  const std::uint32_t* spans_;  // the frame lengths tried, in granules
  std::uint32_t spanCount_;
  std::uint32_t signals_;
  bool stereo_;
  std::uint32_t maxOrder_;
  std::uint32_t granules_ = 0;
  std::uint32_t capacity_ = 0;  // granules the buffers hold
  std::vector<std::int32_t> unfiltered_;
  // [signal][granule][lag]: autocorrelation sums; [signal][granule][p]: fixed sums.
  std::vector<double> correlations_;
  std::vector<std::uint64_t> fixedSums_;
  std::vector<double> energies_;  // [signal][granule]: running sums of the plain energy
  std::vector<double> window_;
  std::uint32_t windowLength_ = 0;
  // [signal][granule][p]: lead magnitudes of a frame starting at the granule.
  std::vector<double> lpcLeads_;
  std::vector<double> fixedLeads_;
  std::vector<Frame> frames_;
  // The shortest path: the fewest bits up to each granule boundary, where its
  // last frame starts, and that frame.
  std::vector<double> best_;
  std::vector<std::uint32_t> from_;
  std::vector<Frame> candidates_;
  struct Segment {
    Frame frame;
    double bits = 0;
  };
  std::vector<Segment> segments_;
  // Schur's recursion for all segments and signals of one end side by side.
  std::vector<double> forward_;
  std::vector<double> backward_;
  std::vector<double> errors_;
  std::vector<double> reflections_;
};

}  // namespace lbx
