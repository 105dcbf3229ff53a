// The parsers' match caches, filled the same way by the LZ packer and method
// 7: each position's candidates from the match finder, in one list, with the
// offset where every position's candidates begin.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/MatchFinder.h"

namespace lbx {

struct CandidateRules {
  // Positions inside a candidate of niceLength or more are only inserted.
  std::uint32_t niceLength;
  // After this many positions without a match of 4 or more the finder looks
  // at fewer and fewer positions.
  std::uint32_t accelerateAfter;
};

// Runs the finder over data[start, end), matches reaching to limit at most and
// back to lowest at least. offsets gets end - start + 1 entries: position
// pos's candidates are matches[offsets[pos - start], offsets[pos - start + 1]).
// Inside a long candidate the rest of it stands in at the later positions
// while codable(length, distance) holds, so that a parse that does not take
// the match where it began still finds it there.
template <class Codable>
void FillCandidates(MatchFinder& finder, const std::uint8_t* data, std::uint32_t start, std::uint32_t end,
                    std::uint32_t limit, std::uint32_t lowest, const CandidateRules& rules, Codable codable,
                    std::vector<LzMatch>& matches, std::vector<std::uint32_t>& offsets) {
  matches.clear();
  offsets.assign(end - start + 1, 0);
  LzMatch found[MatchFinder::kMaxMatches];
  std::uint32_t skipUntil = start;
  LzMatch inherited{0, 0};
  std::uint32_t inheritedFrom = 0;
  std::uint32_t inheritedLength = 0;
  std::uint32_t misses = 0;
  for (std::uint32_t pos = start; pos < end; ++pos) {
    offsets[pos - start] = static_cast<std::uint32_t>(matches.size());
    if (pos < skipUntil) {
      // Inside a long match the finder only inserts.
      if (InsertInsideMatch(pos, inheritedFrom, inheritedLength)) finder.Skip(data, pos, limit, lowest);
      --inherited.length;
      if (codable(inherited.length, inherited.distance)) matches.push_back(inherited);
      continue;
    }
    if (misses >= rules.accelerateAfter) {
      // Long without a match (packed or random data): look at fewer and
      // fewer positions, and insert only those.
      const std::uint32_t step = 1 + ((misses - rules.accelerateAfter) >> 6);
      if ((pos - start) % step != 0) {
        ++misses;
        continue;
      }
    }
    const std::uint32_t count = finder.Find(data, pos, limit, lowest, found);
    matches.insert(matches.end(), found, found + count);
    misses = count == 0 || found[count - 1].length < 4 ? misses + 1 : 0;
    if (count != 0 && found[count - 1].length >= rules.niceLength) {
      inherited = found[count - 1];
      skipUntil = pos + inherited.length;
      inheritedFrom = pos;
      inheritedLength = inherited.length;
    }
  }
  offsets[end - start] = static_cast<std::uint32_t>(matches.size());
}

}  // namespace lbx
