// Parsing for method 7: which steps stand for a stretch of the buffer.
//
// The match finder runs once over a region and leaves its candidates in a
// cache (Method7MatchCache). Two parsers work from it, both pricing every
// step by what the models would make of it now (Method7Prices):
//   - greedy (the fast levels): at each position the step that saves most
//     against literals, optionally put off by one byte when the next position
//     offers more;
//   - optimal (the strong levels): a shortest path over a segment of
//     positions, in which every node carries the decoder's step state of its
//     best path, so that the kinds of the last two steps (which choose the
//     models), the context byte, the four repeat distances, the last repeat
//     match and the last distance are priced as they will be. Each node weighs
//     a literal, a single byte from the last distance, the last repeat match,
//     every length at the four repeat distances and every length of every
//     candidate match, and after the longest of each match one or a few
//     literals and the match that goes on at the same distance, and a literal
//     followed by a match at repeat distance 0.
// A parse returns the steps of one segment; the encoder codes them (which
// moves the models on) before the next segment is priced.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/MatchFinder.h"
#include "packer/method7/Method7MatchCache.h"
#include "packer/method7/Method7Prices.h"
#include "packer/method7/Method7StepCoder.h"

namespace lbx {

enum Method7StepKind : std::uint8_t { kM7StepLiteral, kM7StepMatch, kM7StepRepeat, kM7StepLastRepeat, kM7StepByte };

struct Method7Step {
  Method7StepKind kind;
  std::uint8_t q;  // repeat distance number
  std::uint32_t length;
  std::uint32_t distance;  // new matches
  // A match or repeat match may be followed by a few literals and a match of
  // this length at the same distance (repeat 0), weighed as one step: the
  // shortest path keeps one state per position, and this is the path through
  // mismatching bytes that it would otherwise lose.
  std::uint32_t then = 0;
  std::uint8_t gap = 1;  // literals between the match and `then`
  // A repeat match may come after one literal in the same way.
  std::uint8_t literalFirst = 0;

  std::uint32_t Span() const { return literalFirst + length + (then != 0 ? gap + then : 0); }
};

struct Method7ParseRules {
  std::uint32_t niceLength = 32;  // a candidate this long is taken at once
  std::uint32_t segment = 2048;   // positions an optimal segment settles before it is coded
  std::uint32_t lazySteps = 0;    // greedy parser: 1 to wait a byte when that pays
  bool combined = false;          // optimal parser: weigh match, literal, repeat 0 as one step
  std::uint32_t thenGap = 1;      // with up to this many literals between the two
};

class Method7Parser {
 public:
  // The candidates the parses read from now on.
  void UseCache(const Method7MatchCache* cache) { cache_ = cache; }

  // One segment from `from` (inside the cached region) under state; matches
  // reach back to lowest at most and end at dataEnd. Returns where the steps
  // end (at least from + 1).
  std::uint32_t ParseOptimal(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                             std::uint32_t dataEnd, const Method7Models& models, const Method7Prices& prices,
                             const Method7State& state, const Method7ParseRules& rules,
                             std::vector<Method7Step>& steps);
  // One step from `from`.
  Method7Step ParseGreedy(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest, std::uint32_t dataEnd,
                          const Method7Models& models, const Method7Prices& prices, const Method7State& state,
                          const Method7ParseRules& rules);

 private:
  struct Node {
    std::uint32_t price;
    std::uint32_t from;
    Method7Step step;
    Method7State state;
  };

  const LzMatch* MatchesAt(std::uint32_t pos, std::uint32_t* count) const { return cache_->At(pos, count); }
  // The best single step at pos by bytes saved against literals of `literal` each.
  Method7Step BestStep(const std::uint8_t* data, std::uint32_t pos, std::uint32_t lowest, std::uint32_t dataEnd,
                       const Method7Models& models, const Method7Prices& prices, const Method7State& s,
                       std::int64_t literal, std::int64_t* gain) const;

  const Method7MatchCache* cache_ = nullptr;
  std::vector<Node> nodes_;
  std::vector<Method7Step> path_;
};

// The decoder's state after step at data[pos].
void ApplyMethod7Step(const Method7Step& step, const std::uint8_t* data, std::uint32_t pos, Method7State& state);

}  // namespace lbx
