// The match candidates of a region of positions, found once by the match
// finder and read by the parsers from there, and the finder run that fills
// one region after the other, on its own thread when the packer may use one.
//
// Regions lie at fixed places (a short first one, then a fixed stride),
// whatever the parse does, and the finder visits every position of a region
// in order, so the candidates, and with them the packed bytes, are the same
// with and without the helper thread.
#pragma once

#include <cstdint>
#include <future>
#include <vector>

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

struct Method7FinderRules {
  // Positions inside a candidate of niceLength or more are only inserted.
  std::uint32_t niceLength = 32;
  // After this many positions without a match of 4 or more the finder looks
  // at fewer and fewer positions.
  std::uint32_t accelerateAfter = 1024;
};

// Runs the finder over data[start, end), matches reaching to dataEnd at most.
void FillMatchCache(MatchFinder& finder, const std::uint8_t* data, std::uint32_t start, std::uint32_t end,
                    std::uint32_t dataEnd, const Method7FinderRules& rules, Method7MatchCache& cache);

// The regions of data[from, to) in order, each filled while the caller parses
// the one before (threaded) or when it is asked for (not threaded). The
// buffer must not change while a run is on.
class Method7MatchRun {
 public:
  static constexpr std::uint32_t kRegionBytes = 1u << 16;
  // The first region is short: the parse waits for it.
  static constexpr std::uint32_t kFirstRegionBytes = 1u << 12;

  Method7MatchRun(MatchFinder& finder, const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                  const Method7FinderRules& rules, bool threaded);
  // Waits for a region that is still being filled.
  ~Method7MatchRun();
  Method7MatchRun(const Method7MatchRun&) = delete;
  Method7MatchRun& operator=(const Method7MatchRun&) = delete;

  // The next region's candidates, nullptr after the last. A cache stays
  // valid until the call after next.
  const Method7MatchCache* Next();

 private:
  void FillAhead(std::uint32_t region);
  void Fill(std::uint32_t region, Method7MatchCache& cache);
  std::uint32_t RegionStart(std::uint32_t region) const;

  MatchFinder& finder_;
  const std::uint8_t* data_;
  std::uint32_t from_;
  std::uint32_t to_;
  Method7FinderRules rules_;
  bool threaded_;
  std::uint32_t regions_;
  std::uint32_t next_ = 0;
  Method7MatchCache caches_[2];
  std::future<void> ahead_;  // the fill of region next_, when threaded
};

}  // namespace lbx
