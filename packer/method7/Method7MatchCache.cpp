// Filling match caches, in the caller's thread or one region ahead on another.
#include "packer/method7/Method7MatchCache.h"

#include <algorithm>
#include <system_error>

#include "packer/method7/Method7StepCoder.h"

namespace lbx {

void FillMatchCache(MatchFinder& finder, const std::uint8_t* data, std::uint32_t start, std::uint32_t end,
                    std::uint32_t dataEnd, const Method7FinderRules& rules, Method7MatchCache& cache) {
  cache.start = start;
  cache.end = end;
  cache.matches.clear();
  cache.offsets.assign(end - start + 1, 0);
  LzMatch found[MatchFinder::kMaxMatches];
  std::uint32_t skipUntil = start;
  LzMatch inherited{0, 0};
  std::uint32_t inheritedFrom = 0;
  std::uint32_t inheritedLength = 0;
  std::uint32_t misses = 0;
  for (std::uint32_t pos = start; pos < end; ++pos) {
    cache.offsets[pos - start] = static_cast<std::uint32_t>(cache.matches.size());
    if (pos < skipUntil) {
      // Inside a long match the finder only inserts; the rest of that match
      // stands in as the candidate.
      if (InsertInsideMatch(pos, inheritedFrom, inheritedLength)) finder.Skip(data, pos, dataEnd, 0);
      if (--inherited.length >= kM7MinLength) cache.matches.push_back(inherited);
      continue;
    }
    if (misses >= rules.accelerateAfter) {
      const std::uint32_t step = 1 + ((misses - rules.accelerateAfter) >> 6);
      if ((pos - start) % step != 0) {
        ++misses;
        continue;
      }
    }
    const std::uint32_t count = finder.Find(data, pos, dataEnd, 0, found);
    cache.matches.insert(cache.matches.end(), found, found + count);
    misses = count == 0 || found[count - 1].length < 4 ? misses + 1 : 0;
    if (count != 0 && found[count - 1].length >= rules.niceLength) {
      inherited = found[count - 1];
      skipUntil = pos + inherited.length;
      inheritedFrom = pos;
      inheritedLength = inherited.length;
    }
  }
  cache.offsets[end - start] = static_cast<std::uint32_t>(cache.matches.size());
}

Method7MatchRun::Method7MatchRun(MatchFinder& finder, const std::uint8_t* data, std::uint32_t from, std::uint32_t to,
                                 const Method7FinderRules& rules, bool threaded)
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
  FillMatchCache(finder_, data_, RegionStart(region), std::min(to_, RegionStart(region + 1)), to_, rules_, cache);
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
