// The match cache, the lazy parser and the optimal parser.
#include "packer/lz/LzParser.h"

#include <algorithm>
#include <limits>

#include "packer/lz/CandidateFill.h"

namespace lbx {

namespace {

// Turns a stretch of the buffer into LZ items in two stages: a match finder fills a cache of
// candidates per position, then a parser picks steps from it by price. FillCache has to run before
// either parse, since it sets the region end and the offsets that both read. Repeats are looked
// for during the parse instead, because they depend on the coder state at that point. Each chosen
// step goes through Emit, which appends the item and moves the state, so a later call can go on
// where the items end.
constexpr std::uint32_t kSegment = 4096;  // positions an optimal segment looks at before it settles
constexpr std::uint32_t kNoPrice = std::numeric_limits<std::uint32_t>::max();

// Follows the symbol ranges of the alphabet. Length 3 at distance 40000 is refused whatever the
// classes, since no symbol covers it, and lengths from 260 on pass only with the escape class.
bool MatchAllowed(std::uint32_t length, std::uint32_t distance, std::uint32_t allowed) {
  if (length == 2) return distance <= kLzShort2MaxDistance && (allowed & kLzClassShort2) != 0;
  if (length == 3 && distance <= kLzShort3MaxDistance) return (allowed & kLzClassShort3) != 0;
  if (length < 4) return false;
  if (length <= 259 && (allowed & kLzClassLong) != 0) return true;
  return length >= kLzEscapeLengthBase && (allowed & kLzClassLongEscape) != 0;
}

// How far the bytes at pos agree with those distance back; 0 when that lies
// before the first byte a match may reach.
std::uint32_t RepeatLength(const std::uint8_t* data, std::uint32_t pos, std::uint32_t distance, std::uint32_t limit,
                           std::uint32_t lowest) {
  // Needs pos >= lowest, or the unsigned difference wraps. With lowest 40 and pos 100, distance 60
  // still reaches byte 40, while 61 gives 0. Distance 0 is a repeat slot not yet filled.
  if (distance == 0 || distance > pos - lowest) return 0;
  return MatchLength(data + pos, data + pos - distance, 0, limit);
}

// Far repeats are coded as length - 3, so a length of 2 would wrap below zero in RepeatItem.
std::uint32_t RepeatMinLength(std::uint32_t distance) { return distance > kLzLongRepeatDistance ? 3 : 2; }

// A repeat index whose distance an earlier index already has is never better.
bool RepeatIsDuplicate(const LzCoderState& state, std::uint32_t index) {
  // Duplicates are common, because a repeat is shifted in without removing its old place: taking
  // index 2 of {10, 20, 30, 40} leaves {30, 10, 20, 30}, and index 3 is then skipped.
  for (std::uint32_t j = 0; j < index; ++j) {
    if (state.repDistances[j] == state.repDistances[index]) return true;
  }
  return false;
}

}  // namespace

void LzParser::FillCache(MatchFinder& finder, const std::uint8_t* data, std::uint32_t start, std::uint32_t end,
                         std::uint32_t lowest, std::uint32_t niceLength, std::uint32_t accelerateAfter) {
  start_ = start;
  end_ = end;
  FillCandidates(finder, data, start, end, end, lowest, {niceLength, accelerateAfter}, MatchIsCodable, matches_,
                 offsets_);
}

void LzParser::Emit(const Step& step, const DistanceSlots& slots, const std::uint8_t* data, std::uint32_t pos,
                    LzCoderState& state, std::vector<LzItem>& items) {
  switch (step.kind) {
    case kLiteral:
      items.push_back(LiteralItem(data[pos]));
      break;
    case kLastDistanceByte:
      items.push_back(LastDistanceByteItem());
      break;
    case kLastRepeat:
      items.push_back(LastRepeatItem(state.lastRepLength));
      state.PushMatch(state.lastRepDistance);
      break;
    case kRepeat: {
      // Read before PushMatch, which moves another distance under this index. Only this case sets
      // the lastRep fields: symbol 256 repeats the latest repeat-distance match, not the latest
      // match of any kind.
      const std::uint32_t distance = state.repDistances[step.repeatIndex];
      items.push_back(RepeatItem(step.repeatIndex, step.length, distance));
      state.lastRepDistance = distance;
      state.lastRepLength = step.length;
      state.PushMatch(distance);
      break;
    }
    case kMatch:
      items.push_back(MatchItem(step.length, step.distance, slots));
      state.PushMatch(step.distance);
      break;
  }
}

std::uint32_t LzParser::ParseLazy(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                                  const DistanceSlots& slots, const LzPrices& prices, const LzParseRules& rules,
                                  std::uint32_t maxItems, LzCoderState& state, std::vector<LzItem>& items) {
  const std::int64_t average = prices.AverageLiteral();
  struct Choice {
    std::int64_t gain;
    Step step;
  };
  // The candidate at pos that saves most against literals, or a gain of 0.
  auto best = [&](std::uint32_t pos) {
    Choice choice{0, {kLiteral, 0, 1, 0}};
    const std::uint32_t limit = std::min(end_ - pos, kLzMaxMatch);
    auto consider = [&](std::uint32_t length, std::uint32_t price, Step step) {
      // Signed, as a match can cost more than the literals it replaces. With an average of 96 (6
      // bits), length 5 at price 320 gains 480 - 320 = 160, or 10 bits. Ties keep the earlier
      // candidate, so repeats win over cached matches.
      const std::int64_t gain = average * length - price;
      if (gain > choice.gain) choice = {gain, step};
    };
    if ((rules.allowed & kLzClassRepeat) != 0) {
      for (std::uint32_t r = 0; r < 4; ++r) {
        const std::uint32_t d = state.repDistances[r];
        if (d == 0 || RepeatIsDuplicate(state, r)) continue;
        const std::uint32_t length = RepeatLength(data, pos, d, limit, lowest);
        if (length >= RepeatMinLength(d)) {
          consider(length, prices.Repeat(r, length, d), {kRepeat, static_cast<std::uint8_t>(r), length, d});
        }
      }
    }
    // Symbol 256 carries no length, so the match counts only if it holds for the whole previous
    // length; it cannot be cut short.
    if ((rules.allowed & kLzClassLastRepeat) != 0 && state.lastRepLength != 0 && state.lastRepLength <= limit &&
        RepeatLength(data, pos, state.lastRepDistance, limit, lowest) >= state.lastRepLength) {
      consider(state.lastRepLength, prices.Main(kLzLastRepeatMatch),
               {kLastRepeat, 0, state.lastRepLength, state.lastRepDistance});
    }
    std::uint32_t count;
    const LzMatch* matches = MatchesAt(pos, &count);
    for (std::uint32_t k = 0; k < count; ++k) {
      std::uint32_t length = matches[k].length;
      const std::uint32_t d = matches[k].distance;
      // A length the rules forbid may still be cut to one they allow.
      while (length >= 2 && !MatchAllowed(length, d, rules.allowed)) {
        // Above 259 only the escape form exists, so without it a length of 300 drops straight to
        // 259. If the long class is off too, it counts down to 3 or 2, or to 1, which means no
        // match.
        length = length > 259 && (rules.allowed & kLzClassLong) != 0 ? 259 : length - 1;
      }
      if (length >= 2) consider(length, prices.Match(length, d), {kMatch, 0, length, d});
    }
    return choice;
  };

  std::uint32_t pos = from;
  while (pos < end_ && items.size() < maxItems) {
    Choice now = best(pos);
    if (now.step.kind != kLiteral && rules.lazySteps != 0) {
      // Waiting a byte pays when the later candidate saves more than the
      // literal it costs.
      for (std::uint32_t k = 1; k <= rules.lazySteps && pos + k < end_; ++k) {
        // Looking ahead with the present state is exact for repeats, since the literals in between
        // would not change it.
        const Choice later = best(pos + k);
        // How much dearer than average the skipped byte is. For k = 1 with average 96, literal 112
        // and a later gain of 200, the later candidate counts as 184 and must beat now.gain with
        // that.
        const std::int64_t extra = static_cast<std::int64_t>(prices.Literal(data[pos + k - 1])) - average;
        if (later.gain - extra * static_cast<std::int64_t>(k) > now.gain) {
          // Only one literal is taken; the later candidate is not kept but searched for again from
          // the next position.
          now = Choice{0, {kLiteral, 0, 1, 0}};
          break;
        }
      }
    }
    // Swapping the kind is enough, as this step also covers one byte and leaves the state alone.
    if (now.step.kind == kLiteral && (rules.allowed & kLzClassLastDistanceByte) != 0 && state.lastDistance != 0 &&
        state.lastDistance <= pos - lowest && data[pos] == data[pos - state.lastDistance] &&
        prices.Main(kLzLastDistanceByte) < prices.Literal(data[pos])) {
      now.step.kind = kLastDistanceByte;
    }
    Emit(now.step, slots, data, pos, state, items);
    pos += now.step.length;
  }
  return pos;
}

std::uint32_t LzParser::ParseOptimal(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                                     const DistanceSlots& slots, const LzPrices& prices, const LzParseRules& rules,
                                     std::uint32_t maxItems, LzCoderState& state, std::vector<LzItem>& items) {
  std::uint32_t pos = from;
  while (pos < end_ && items.size() < maxItems) {
    const std::uint32_t room = maxItems - static_cast<std::uint32_t>(items.size());
    // Each step covers at least one byte and starts before the limit, so a segment of at most room
    // positions cannot yield more than room items.
    pos = OptimalSegment(data, pos, std::min(room, kSegment), lowest, slots, prices, rules, state, items);
  }
  return pos;
}

std::uint32_t LzParser::OptimalSegment(const std::uint8_t* data, std::uint32_t from, std::uint32_t limit,
                                       std::uint32_t lowest, const DistanceSlots& slots, const LzPrices& prices,
                                       const LzParseRules& rules, LzCoderState& state, std::vector<LzItem>& items) {
  const std::uint32_t reach = end_ - from;           // nodes 0 to reach
  const std::uint32_t settle = std::min(limit, reach);  // positions looked at
  // The last position looked at is settle - 1, and a match from there may run kLzMaxMatch further,
  // so the nodes must extend past settle.
  const std::uint32_t nodeCount = std::min(reach, settle + kLzMaxMatch) + 1;
  if (nodes_.size() < nodeCount) nodes_.resize(nodeCount);
  nodes_[0].price = 0;
  nodes_[0].from = 0;
  nodes_[0].state = state;
  std::uint32_t last = 0;  // furthest node reached

  // Offers a step to node `to`. Nodes keep stale prices from earlier segments, so they are reset
  // one by one as the frontier advances. On equal price the step offered first stays.
  auto relax = [&](std::uint32_t cur, std::uint32_t to, std::uint32_t price, const Step& step) {
    while (last < to) nodes_[++last].price = kNoPrice;
    Node& node = nodes_[to];
    if (price < node.price) {
      node.price = price;
      node.from = cur;
      node.step = step;
    }
  };

  const std::uint32_t nice = rules.niceLength;
  std::uint32_t cur = 0;
  std::uint32_t stop = 0;  // where the path ends
  for (;; ++cur) {
    // Steps that reach past this node are dropped; the next segment starts here with the state
    // that Emit leaves.
    if (cur == settle) {
      stop = cur;
      break;
    }
    Node& node = nodes_[cur];
    if (cur != 0) {
      // The best path to this node is final now: its coder state follows.
      node.state = nodes_[node.from].state;
      LzCoderState& s = node.state;
      switch (node.step.kind) {
        case kLastRepeat: s.PushMatch(s.lastRepDistance); break;
        case kRepeat: {
          const std::uint32_t d = s.repDistances[node.step.repeatIndex];
          s.lastRepDistance = d;
          s.lastRepLength = node.step.length;
          s.PushMatch(d);
          break;
        }
        case kMatch: s.PushMatch(node.step.distance); break;
        default: break;
      }
    }
    const LzCoderState& s = node.state;
    const std::uint32_t pos = from + cur;
    const std::uint32_t room = std::min(end_ - pos, kLzMaxMatch);
    const std::uint32_t base = node.price;

    relax(cur, cur + 1, base + prices.Literal(data[pos]), {kLiteral, 0, 1, 0});
    if ((rules.allowed & kLzClassLastDistanceByte) != 0 && s.lastDistance != 0 && s.lastDistance <= pos - lowest &&
        data[pos] == data[pos - s.lastDistance]) {
      relax(cur, cur + 1, base + prices.Main(kLzLastDistanceByte), {kLastDistanceByte, 0, 1, 0});
    }

    // Length 0 means no candidate has reached nice. Later ones replace it only when strictly
    // longer, so at equal length a repeat stays ahead of a match with its own distance.
    Step longest{kLiteral, 0, 0, 0};
    std::uint32_t longestPrice = 0;
    if ((rules.allowed & kLzClassLastRepeat) != 0 && s.lastRepLength != 0 && s.lastRepLength <= room &&
        RepeatLength(data, pos, s.lastRepDistance, s.lastRepLength, lowest) >= s.lastRepLength) {
      const Step step{kLastRepeat, 0, s.lastRepLength, s.lastRepDistance};
      const std::uint32_t price = base + prices.Main(kLzLastRepeatMatch);
      relax(cur, cur + s.lastRepLength, price, step);
      if (s.lastRepLength >= nice) {
        longest = step;
        longestPrice = price;
      }
    }
    if ((rules.allowed & kLzClassRepeat) != 0) {
      for (std::uint32_t r = 0; r < 4; ++r) {
        const std::uint32_t d = s.repDistances[r];
        if (d == 0 || RepeatIsDuplicate(s, r)) continue;
        const std::uint32_t length = RepeatLength(data, pos, d, room, lowest);
        if (length < RepeatMinLength(d)) continue;
        const std::uint32_t symbol = base + prices.Main(kLzFirstRepeat + r);
        if (length >= nice) {
          if (length > longest.length) {
            longest = {kRepeat, static_cast<std::uint8_t>(r), length, d};
            longestPrice = symbol + prices.RepeatLength(length, d);
          }
          continue;
        }
        // Shorter lengths are offered too, since stopping early may let a cheaper step follow.
        for (std::uint32_t l = RepeatMinLength(d); l <= length; ++l) {
          relax(cur, cur + l, symbol + prices.RepeatLength(l, d), {kRepeat, static_cast<std::uint8_t>(r), l, d});
        }
      }
    }

    std::uint32_t count;
    const LzMatch* matches = MatchesAt(pos, &count);
    // The longest length covered so far. Each length is tried only with the first candidate that
    // reaches it: after {3, 10} and {6, 500} as length and distance, lengths 2 and 3 use distance
    // 10, and 4 to 6 use 500.
    std::uint32_t shorter = 1;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t length = matches[k].length;
      const std::uint32_t d = matches[k].distance;
      if (length >= nice) {
        if (length > longest.length && MatchAllowed(length, d, rules.allowed)) {
          longest = {kMatch, 0, length, d};
          longestPrice = base + prices.Match(length, d);
        }
        // The lengths below nice still compete as ordinary steps.
      }
      // Assumes nice is at least 1. With nice 32, a candidate of 40 offers lengths up to 31 here,
      // and its full length goes through longest.
      const std::uint32_t top = std::min(length, nice - 1);
      for (std::uint32_t l = shorter + 1; l <= top; ++l) {
        if (MatchAllowed(l, d, rules.allowed)) relax(cur, cur + l, base + prices.Match(l, d), {kMatch, 0, l, d});
      }
      shorter = std::max(shorter, length);
    }

    if (longest.length != 0) {
      // A long candidate is taken as it is; the path ends behind it.
      relax(cur, cur + longest.length, longestPrice, longest);
      stop = cur + longest.length;
      break;
    }
    if (cur + 1 > last) {
      stop = cur + 1;
      break;
    }
  }
  if (stop == 0) stop = 1;

  // Walk back from the end, then emit in order.
  path_.clear();
  // Each from is below its own node, so the walk ends at node 0, with the steps collected last to
  // first.
  for (std::uint32_t at = stop; at != 0; at = nodes_[at].from) path_.push_back(nodes_[at].step);
  std::uint32_t pos = from;
  for (std::size_t i = path_.size(); i-- > 0;) {
    // Order matters: a repeat index means the distance held there after the steps before it. The
    // caller's state changes only here, not during the search.
    Emit(path_[i], slots, data, pos, state, items);
    pos += path_[i].length;
  }
  return pos;
}

}  // namespace lbx
