// Filling match caches, in the caller's thread or one region ahead on another.
#include "packer/method7/Method7MatchCache.h"

#include <algorithm>
#include <system_error>

#include "packer/method7/Method7StepCoder.h"

namespace lbx {

Method7MatchRun::Method7MatchRun(MatchFinder& finder, const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                                 const CandidateRules& rules, bool threaded)
    : finder_(finder),
      data_(data),
      from_(from),
      to_(to),
      rules_(rules),
      regions_(to - from <= kFirstRegionBytes ? (to > from ? 1 : 0)
                                              : 2 + (to - from - kFirstRegionBytes - 1) / kRegionBytes) {
  if (!threaded || regions_ < 2) return;
  try {
    thread_ = std::thread([this] { FinderLoop(); });
  } catch (const std::system_error&) {
    // No thread to be had: the regions are filled when asked for.
  }
}

Method7MatchRun::~Method7MatchRun() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::uint32_t Method7MatchRun::RegionStart(std::uint32_t region) const {
  return region == 0 ? from_ : from_ + kFirstRegionBytes + (region - 1) * kRegionBytes;
}

void Method7MatchRun::Fill(std::uint32_t region, Method7MatchCache& cache) {
  cache.start = RegionStart(region);
  cache.end = std::min(to_, RegionStart(region + 1));
  // Matches reach to the end of the run; every distance the window holds is
  // codable, so a long candidate stands in while it keeps the shortest length.
  FillCandidates(
      finder_, data_, cache.start, cache.end, to_, 0, rules_,
      [](std::uint32_t length, std::uint32_t) { return length >= kM7MinLength; }, cache.matches, cache.offsets);
}

void Method7MatchRun::FinderLoop() {
  for (std::uint32_t region = 0; region < regions_; ++region) {
    {
      // The slot is free once the caller has moved past the region that used
      // it last (it holds the one it parses, plus kAhead).
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || region < next_ + kAhead; });
      if (stop_) return;
    }
    try {
      Fill(region, caches_[region % (kAhead + 1)]);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
      filled_ = regions_;
      changed_.notify_all();
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      filled_ = region + 1;
    }
    changed_.notify_all();
  }
}

const Method7MatchCache* Method7MatchRun::Next() {
  if (next_ >= regions_) return nullptr;
  const std::uint32_t region = next_;
  Method7MatchCache& cache = caches_[region % (kAhead + 1)];
  if (!thread_.joinable()) {
    ++next_;
    Fill(region, cache);
    return &cache;
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The region before this one is done with: its slot may be filled again.
    next_ = region + 1;
    changed_.notify_all();
    changed_.wait(lock, [&] { return filled_ > region; });
    if (failure_) std::rethrow_exception(failure_);
  }
  return &cache;
}

}  // namespace lbx
