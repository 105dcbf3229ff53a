// Parsing: which literals and matches stand for a stretch of the buffer.
//
// The match finder runs once over a region and leaves its candidates in a
// cache, so that a parse can be repeated under better prices (the strong
// levels parse each block again with the prices of their own first parse) and
// restarted at any point with another coder state (after a block turned out
// better as a raw block, which leaves the repeat distances as they were).
//
// Two parsers work from the cache:
//   - lazy: the best candidate by (bytes saved - price), taken unless one that
//     starts one or two bytes later is better (the fast levels);
//   - optimal: shortest path over positions, where every step (literal, byte
//     at the last distance, last repeat match, four repeat distances, every
//     length of every candidate) is priced and each node carries the coder
//     state of its best path, so repeat distances are priced as they will be
//     (the strong levels).
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/LzPrices.h"
#include "packer/lz/LzSymbols.h"
#include "packer/lz/MatchFinder.h"

namespace lbx {

struct LzParseRules {
  std::uint32_t allowed = kLzAllClasses;  // classes the parse may use (literals always)
  std::uint32_t niceLength = 32;          // a candidate this long is taken at once
  std::uint32_t lazySteps = 1;            // lazy parser: positions looked ahead (0 = greedy)
};

class LzParser {
 public:
  // Runs the finder over data[start, end) and keeps its candidates; matches
  // end at `end`. Positions inside a match of niceLength or more are only
  // inserted. lowest is the first byte a match may reach back to. After
  // accelerateAfter positions without a match of 4 or more, the finder looks
  // at every second position, then every third, and so on.
  void FillCache(MatchFinder& finder, const std::uint8_t* data, std::uint32_t start, std::uint32_t end,
                 std::uint32_t lowest, std::uint32_t niceLength, std::uint32_t accelerateAfter);

  // Parses from `from` (inside the cached region) on, at most maxItems items,
  // starting with and updating state. Returns where the items end.
  std::uint32_t ParseLazy(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                          const DistanceSlots& slots, const LzPrices& prices, const LzParseRules& rules,
                          std::uint32_t maxItems, LzCoderState& state, std::vector<LzItem>& items);
  std::uint32_t ParseOptimal(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                             const DistanceSlots& slots, const LzPrices& prices, const LzParseRules& rules,
                             std::uint32_t maxItems, LzCoderState& state, std::vector<LzItem>& items);

  std::uint32_t RegionEnd() const { return end_; }

 private:
  // A step of a parse: what stands at a position.
  enum StepKind : std::uint8_t { kLiteral, kLastDistanceByte, kLastRepeat, kRepeat, kMatch };
  struct Step {
    StepKind kind;
    std::uint8_t repeatIndex;
    std::uint32_t length;
    std::uint32_t distance;
  };
  struct Node {
    std::uint32_t price;
    std::uint32_t from;
    Step step;
    LzCoderState state;
  };

  const LzMatch* MatchesAt(std::uint32_t pos, std::uint32_t* count) const {
    const std::uint32_t i = pos - start_;
    *count = offsets_[i + 1] - offsets_[i];
    return matches_.data() + offsets_[i];
  }
  // Appends the item of a step and moves the state on.
  static void Emit(const Step& step, const DistanceSlots& slots, const std::uint8_t* data, std::uint32_t pos,
                   LzCoderState& state, std::vector<LzItem>& items);
  std::uint32_t OptimalSegment(const std::uint8_t* data, std::uint32_t from, std::uint32_t limit,
                               std::uint32_t lowest, const DistanceSlots& slots, const LzPrices& prices,
                               const LzParseRules& rules, LzCoderState& state, std::vector<LzItem>& items);

  std::uint32_t start_ = 0;
  std::uint32_t end_ = 0;
  std::vector<LzMatch> matches_;
  std::vector<std::uint32_t> offsets_;  // per position: first candidate; one more at the end
  std::vector<Node> nodes_;
  std::vector<Step> path_;
};

}  // namespace lbx
