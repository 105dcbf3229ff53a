// The coding of one channel of a 16-bit frame: every fixed predictor, and
// linear predictors from the windows and orders the search allows, each coded
// for real with the cheaper Rice code; the smallest wins.
//
// A linear predictor runs on the samples with the decoder's fixed post-filter
// taken out (the post-filter adds 3/4 of the sample before), and its first
// `order` residuals are those samples themselves, since every frame starts
// from silence. Orders are first ranked by the error the recursion predicts
// plus the cost of those leading samples; only the best few are coded.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/audio/LpcAnalysis.h"
#include "packer/audio/RiceCoder.h"
#include "packer/lz/LzBitWriter.h"

namespace lbx {

// How widely a level searches.
struct AudioSearch {
  bool lpc = true;
  std::uint32_t maxOrder = 12;
  std::uint32_t windows = 1;      // the first this many of LpcWindow
  std::uint32_t orderTrials = 2;  // estimated-best orders per window coded for real
  std::uint32_t firstShift = 10;  // the first shift tried (lowered when the samples are too loud for it)
  std::uint32_t shiftTrials = 1;  // shifts tried, firstShift and then one lower each
  bool preFilter = true;          // also try the residual pre-filter
  bool exhaustiveRice = false;    // every fixed Rice parameter (not just the three near the mean) and predictor
  bool orderSelector = true;      // also fixed predictor 4, the per-sample choice among orders 0 to 2
  std::uint32_t stereoTrials = 4;  // stereo modes (best by their fixed predictors) searched with linear ones
  // The adaptive code is counted for codings whose fixed code is within this
  // share of the best fixed code; below 0, only for the best by the fixed code.
  double adaptiveMargin = 0.04;
  // Frame lengths tried for each block of 4608 samples (each block is cut
  // into frames of one of them).
  std::uint32_t frameLengthCount = 1;
  std::uint32_t frameLengths[5] = {1536};
  // The higher levels: frames cut where the estimates say (FramePlanner),
  // stereo modes and predictors ranked by estimate or by their fixed Rice
  // code, and only the best few candidates coded in full (CodePruned).
  bool pruned = false;
  std::uint32_t candidates = 2;  // codings that get the adaptive walk
  std::uint32_t planOrder = 32;  // the largest order the frame estimates look at
  bool fineFrames = false;       // the planner cuts frames in steps of 96 samples, not 192
};

// Level 1 to 9.
AudioSearch AudioSearchForLevel(std::uint32_t level);

struct ChannelCoding {
  bool lpc = false;
  std::uint32_t fixedPredictor = 0;
  std::uint32_t order = 0;
  std::uint32_t coefficientBits = 0;
  std::uint32_t shift = 0;
  bool preFilter = false;
  std::int32_t coefficients[kLpcMaxOrder] = {};
  RiceChoice rice;
  std::uint64_t bits = 0;  // the channel's whole share of the frame
  std::uint64_t fixedCodeBits = 0;  // the smallest coding with a fixed Rice parameter seen
  bool settled = true;              // the adaptive code has been counted for the residuals
  std::vector<std::int32_t> residuals;
};

class ChannelCoder {
 public:
  explicit ChannelCoder(const AudioSearch& search);

  // The smallest coding found for n samples (1 to 4608) that fit 17 bits.
  void Code(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best);
  // The same in two steps: the fixed predictors, then the linear ones. At
  // the lower levels the bits after CodeFixed are those of the fixed Rice
  // code; AddLpc or Settle counts the adaptive one.
  void CodeFixed(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best);
  void AddLpc(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best);
  void Settle(std::uint32_t n, ChannelCoding* best);
  // The pruned search of the higher levels.
  void CodePruned(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best);

  static void Write(LzBitWriter& out, const ChannelCoding& coding, std::uint32_t n);

 private:
  // Copies the samples behind the padding that the predictors read before the
  // first, and ranks the four polynomial predictors by their magnitude sums,
  // smallest first, into ranked[0] to ranked[3]. Returns the copy.
  std::int32_t* RankPolynomials(const std::int32_t* samples, std::uint32_t n, std::uint32_t* ranked);
  void Consider(std::uint32_t n, std::uint64_t fieldBits, const ChannelCoding& fields, ChannelCoding* best);
  void Take(std::uint64_t fieldBits, const ChannelCoding& fields, const RiceChoice& rice, ChannelCoding* best);
  void TryLpcs(const std::int32_t* samples, std::uint32_t n, ChannelCoding* best);
  void TryLpc(std::uint32_t n, const double* weights, ChannelCoding* best);
  // The orders of candidates_ worth coding, best estimate first; their count.
  std::uint32_t RankOrders(std::uint32_t n, std::uint32_t* ranked, std::uint32_t* largest);
  std::uint32_t TopShift(std::uint32_t largest) const;

  // A coding found by the pruned search, with its fixed Rice code.
  struct Candidate {
    ChannelCoding fields;
    std::uint64_t fieldBits = 0;
    RiceChoice rice;
    // What it is ranked by: its fields and the smaller of the fixed Rice
    // code and the estimate of the adaptive one.
    std::uint64_t bits = UINT64_MAX;
    std::uint64_t fixedBits = UINT64_MAX;
    std::vector<std::int32_t> residuals;
  };
  // Ranks trial_ against the pool (the best few are kept, best first);
  // returns what it is ranked by.
  std::uint64_t Rank(std::uint32_t n, std::uint64_t fieldBits, const ChannelCoding& fields);
  std::uint64_t RankLpc(std::uint32_t n, const double* weights, std::uint32_t order, std::uint32_t shift,
                        bool preFilter, ChannelCoding* fields);
  std::vector<Candidate> pool_;
  const double* Window(std::uint32_t index, std::uint32_t n);

  AudioSearch search_;
  std::vector<std::int32_t> trial_;
  std::vector<std::int32_t> filtered_;
  std::vector<std::int32_t> unfiltered_;  // the samples without the post-filter
  std::vector<std::int32_t> padded_;      // the samples behind a few zeros
  struct CachedWindow {
    std::uint32_t n = 0;
    std::vector<double> weights;
  };
  static constexpr std::size_t kCachedWindows = 16;
  std::vector<CachedWindow> windows_[kLpcWindowCount];
  LpcCandidates candidates_;
};

}  // namespace lbx
