// The match candidates of a region of positions, found once by the match
// finder and read by the parsers from there, and the finder run that fills
// one region after the other, on its own thread when the packer may use one.
//
// Regions lie at fixed places (a short first one, then a fixed stride),
// whatever the parse does, and the finder visits every position of a region
// in order, so the candidates, and with them the packed bytes, are the same
// with and without the helper thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "packer/lz/CandidateFill.h"
#include "packer/lz/MatchFinder.h"

namespace lbx {

struct Method7MatchCache {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::vector<LzMatch> matches;
  std::vector<std::uint32_t> offsets;  // matches of position start + i: offsets[i] to offsets[i + 1]

  const LzMatch* At(std::uint32_t pos, std::uint32_t* count) const {
    if (pos < start || pos >= end) {
      *count = 0;
      return nullptr;
    }
    const std::uint32_t i = pos - start;
    *count = offsets[i + 1] - offsets[i];
    return matches.data() + offsets[i];
  }
};


// The regions of data[from, to) in order: filled by a thread of their own
// up to kAhead regions before the one the caller parses (threaded), or each
// when it is asked for. The buffer must not change while a run is on.
class Method7MatchRun {
 public:
  static constexpr std::uint32_t kRegionBytes = 1u << 16;
  // The first region is short: the parse waits for it.
  static constexpr std::uint32_t kFirstRegionBytes = 1u << 12;
  // Regions the finder may be ahead, so that the two threads rarely wait for
  // each other when the system schedules one of them late.
  static constexpr std::uint32_t kAhead = 4;

  Method7MatchRun(MatchFinder& finder, const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                  const CandidateRules& rules, bool threaded);
  // Stops the finder's thread.
  ~Method7MatchRun();
  Method7MatchRun(const Method7MatchRun&) = delete;
  Method7MatchRun& operator=(const Method7MatchRun&) = delete;

  // The next region's candidates, nullptr after the last; the one returned
  // before is done with. A failure of the finder's thread (no memory) is
  // thrown here.
  const Method7MatchCache* Next();

 private:
  void Fill(std::uint32_t region, Method7MatchCache& cache);
  std::uint32_t RegionStart(std::uint32_t region) const;
  void FinderLoop();

  MatchFinder& finder_;
  const std::uint8_t* data_;
  std::uint32_t from_;
  std::uint32_t to_;
  CandidateRules rules_;
  std::uint32_t regions_;
  std::uint32_t next_ = 0;  // regions handed to the caller
  Method7MatchCache caches_[kAhead + 1];

  // Threaded: the finder fills region r into caches_[r % (kAhead + 1)].
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint32_t filled_ = 0;  // regions the finder has finished
  bool stop_ = false;
  std::exception_ptr failure_;
};

}  // namespace lbx
