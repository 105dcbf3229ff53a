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
      threaded_(threaded),
      regions_(to - from <= kFirstRegionBytes ? (to > from ? 1 : 0)
                                              : 2 + (to - from - kFirstRegionBytes - 1) / kRegionBytes) {
  if (threaded_ && regions_ > 1) FillAhead(0);
}

void Method7MatchRun::FillAhead(std::uint32_t region) {
  try {
    ahead_ = std::async(std::launch::async, [this, region] { Fill(region, caches_[region & 1]); });
  } catch (const std::system_error&) {
    threaded_ = false;  // no thread to be had: the regions are filled when asked for
  }
}

Method7MatchRun::~Method7MatchRun() {
  if (ahead_.valid()) ahead_.wait();
}

std::uint32_t Method7MatchRun::RegionStart(std::uint32_t region) const {
  return region == 0 ? from_ : from_ + kFirstRegionBytes + (region - 1) * kRegionBytes;
}

void Method7MatchRun::Fill(std::uint32_t region, Method7MatchCache& cache) {
  FillMatchCache(finder_, data_, RegionStart(region), std::min(to_, RegionStart(region + 1)), to_, rules_, cache);
}

const Method7MatchCache* Method7MatchRun::Next() {
  if (next_ >= regions_) return nullptr;
  const std::uint32_t region = next_++;
  Method7MatchCache& cache = caches_[region & 1];
  if (ahead_.valid()) {
    ahead_.get();
  } else {
    Fill(region, cache);
  }
  // The other cache was read by the region before this one, which is done.
  if (threaded_ && next_ < regions_) FillAhead(next_);
  return &cache;
}

}  // namespace lbx
