// The match cache, the greedy parser and the optimal parser of method 7.
#include "packer/method7/Method7Parser.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace lbx {

namespace {

// Chooses the steps that cover the input, either one at a time by the bytes each saves or as the
// cheapest path through a segment. Both ways read candidates from the current match cache and
// price them with models that stay fixed meanwhile, so a step's cost depends on the state it
// starts in. ApplyMethod7Step moves that state forward, and both parsers use it or the state's own
// methods to price what follows. The optimal parser keeps its nodes and path between calls, and a
// node holding kNoPrice has been passed over but not reached yet.
constexpr std::uint32_t kNoPrice = std::numeric_limits<std::uint32_t>::max();

// A repeat number whose distance an earlier number already has is never better.
bool RepeatIsDuplicate(const Method7State& s, std::uint32_t q) {
  // For q = 0 the loop does not run, so the first repeat distance is never skipped.
  for (std::uint32_t j = 0; j < q; ++j) {
    if (s.reps[j] == s.reps[q]) return true;
  }
  return false;
}

// How far the bytes at pos agree with those distance back; 0 when that lies
// before the first byte a match may reach.
std::uint32_t AgreeLength(const std::uint8_t* data, std::uint32_t pos, std::uint32_t distance, std::uint32_t limit,
                          std::uint32_t lowest) {
  // Needs pos >= lowest, since the subtraction is unsigned. With pos 100 and lowest 40, distance
  // 60 still reaches byte 40, while 61 gives 0.
  if (distance > pos - lowest) return 0;
  return MatchLength(data + pos, data + pos - distance, 0, limit);
}

}  // namespace

// Brings state from the start of a step to its end; pos is the step's first byte. The order is the
// leading literal, the main step, the gap literals, then the closing repeat, because each changes
// the state the next one builds on. With pos 100, length 10, gap 2 and then 5, the literals are
// bytes 110 and 111 and the repeat ends at 117.
void ApplyMethod7Step(const Method7Step& step, const std::uint8_t* data, std::uint32_t pos, Method7State& state) {
  if (step.literalFirst != 0) state.ApplyLiteral(data[pos++]);
  switch (step.kind) {
    case kM7StepLiteral: state.ApplyLiteral(data[pos]); break;
    case kM7StepMatch: state.ApplyNewMatch(data, pos + step.length, step.length, step.distance); break;
    case kM7StepRepeat: state.ApplyRepeat(data, pos + step.length, step.q, step.length); break;
    case kM7StepLastRepeat: state.ApplyLastRepeat(data, pos + state.lastRepLength); break;
    case kM7StepByte: state.ApplyRepeatedByte(data, pos + 1); break;
  }
  if (step.then != 0) {
    for (std::uint32_t i = 0; i < step.gap; ++i) state.ApplyLiteral(data[pos + step.length + i]);
    state.ApplyRepeat(data, pos + step.length + step.gap + step.then, 0, step.then);
  }
}

// Weighs each candidate by what it saves over coding its bytes at `literal` apiece: at 100 per
// literal, a match of 6 bytes costing 350 gains 250. The gain is signed because a step may cost
// more than it saves. Only a gain above 0 displaces the literal, and a tie keeps the earlier
// candidate, so repeats win over new matches.
Method7Step Method7Parser::BestStep(const std::uint8_t* data, std::uint32_t pos, std::uint32_t lowest,
                                    std::uint32_t dataEnd, const Method7Models& models, const Method7Prices& prices,
                                    const Method7State& s, std::int64_t literal, std::int64_t* gain) const {
  Method7Step best{kM7StepLiteral, 0, 1, 0};
  std::int64_t bestGain = 0;
  const std::uint32_t room = std::min(dataEnd - pos, kM7MaxLength);
  const std::uint32_t last = s.lastKind;
  // The flag's model is picked by the two latest kinds and the low two bits of the position:
  // prevKind 1, last 2 and position 7 give 16 + 8 + 3 = 27.
  const std::uint32_t matchFlag = prices.Bit(models.isMatch[16 * s.prevKind + 4 * last + (s.position & 3)], 1);
  const BinaryModel& isRepeat = models.isRepeat[4 * s.prevKind + last];
  const std::uint32_t repeatBase = matchFlag + prices.Bit(isRepeat, 1);
  auto consider = [&](const Method7Step& step, std::uint32_t price) {
    const std::int64_t g = literal * step.length - price;
    if (g > bestGain) {
      bestGain = g;
      best = step;
    }
  };
  for (std::uint32_t q = 0; q < 4; ++q) {
    if (RepeatIsDuplicate(s, q)) continue;
    const std::uint32_t length = AgreeLength(data, pos, s.reps[q], room, lowest);
    if (length < kM7MinLength) continue;
    consider({kM7StepRepeat, static_cast<std::uint8_t>(q), length, 0},
             repeatBase + prices.Of(models.repeatCode[last], q) + prices.Length(1, last, length));
  }
  // This step carries no length of its own, so it cannot be shortened: the whole previous length
  // must fit in room and agree.
  if (s.lastRepLength >= kM7MinLength && s.lastRepLength <= room &&
      AgreeLength(data, pos, s.lastRepDistance, s.lastRepLength, lowest) >= s.lastRepLength) {
    consider({kM7StepLastRepeat, 0, s.lastRepLength, 0},
             repeatBase + prices.Of(models.repeatCode[last], kMethod7LastRepeatCode));
  }
  std::uint32_t count;
  const LzMatch* matches = MatchesAt(pos, &count);
  const std::uint32_t newBase = matchFlag + prices.Bit(isRepeat, 0);
  for (std::uint32_t k = 0; k < count; ++k) {
    // A cached match may run past dataEnd or the longest codable length, so it is cut to room
    // before it is priced.
    const std::uint32_t length = std::min(matches[k].length, room);
    if (length < kM7MinLength) continue;
    consider({kM7StepMatch, 0, length, matches[k].distance},
             newBase + prices.Length(0, last, length) + prices.Distance(length, matches[k].distance));
  }
  // A repeated byte covers one byte like a literal, so it is tried only when nothing longer won,
  // and against the literal's actual price instead of the estimate. The gain stays 0 either way.
  if (best.kind == kM7StepLiteral && s.lastDistance <= pos - lowest && data[pos] == data[pos - s.lastDistance]) {
    const std::uint32_t byte = repeatBase + prices.Of(models.repeatCode[last], kMethod7RepeatByteCode);
    const std::uint32_t plain =
        prices.Bit(models.isMatch[16 * s.prevKind + 4 * last + (s.position & 3)], 0) + prices.Literal(models, s, data[pos]);
    if (byte < plain) best = {kM7StepByte, 0, 1, 0};
  }
  *gain = bestGain;
  return best;
}

Method7Step Method7Parser::ParseGreedy(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                                       std::uint32_t dataEnd, const Method7Models& models,
                                       const Method7Prices& prices, const Method7State& state,
                                       const Method7ParseRules& rules) {
  // The price of the byte at from, plus half of kM7Bit, stands for every byte a step could cover,
  // here and in the lookahead, so the two gains are comparable. There must be a byte at from.
  const std::int64_t literal = prices.Literal(models, state, data[from]) + kM7Bit / 2;
  std::int64_t gain;
  const Method7Step now = BestStep(data, from, lowest, dataEnd, models, prices, state, literal, &gain);
  // lazySteps only switches the lookahead on or off. It is also skipped for one-byte steps, for
  // matches already long enough, and where no next byte exists.
  if (rules.lazySteps == 0 || now.length < 2 || now.length >= rules.niceLength || from + 1 >= dataEnd) return now;
  // Waiting a byte pays when the step at the next position saves more than
  // this one after the literal it costs.
  Method7State next = state;
  // The lookahead works on a copy, so the caller's state still stands at from whichever step is
  // returned.
  next.ApplyLiteral(data[from]);
  std::int64_t laterGain;
  BestStep(data, from + 1, lowest, dataEnd, models, prices, next, literal, &laterGain);
  // The later step must win by more than kM7Bit. It is not returned itself: only the literal is,
  // and the next position has to be parsed again.
  if (laterGain > gain + kM7Bit) return {kM7StepLiteral, 0, 1, 0};
  return now;
}

// Finds the cheapest path over nodes, where node i stands for position from + i. Every step leads
// forward, so once the loop arrives at a node no cheaper way to it can turn up. The chosen steps
// are appended to `steps`, and the position after them is returned. A match cache must be set and
// from must lie before dataEnd.
std::uint32_t Method7Parser::ParseOptimal(const std::uint8_t* data, std::uint32_t from, std::uint32_t lowest,
                                          std::uint32_t dataEnd, const Method7Models& models,
                                          const Method7Prices& prices, const Method7State& state,
                                          const Method7ParseRules& rules, std::vector<Method7Step>& steps) {
  const std::uint32_t reach = dataEnd - from;
  // Positions are settled only as far as the cache has candidates: a segment of 4096 with 3000
  // bytes left and 500 in the cache settles 500. Past the cache's end a single position is
  // settled.
  const std::uint32_t settle = std::min({rules.segment, reach, cache_->end > from ? cache_->end - from : 1u});
  const std::uint32_t nice = std::max<std::uint32_t>(rules.niceLength, 3);
  // Steps may start before settle and end beyond it, so two full lengths are added for a match
  // with a repeat after it. None passes dataEnd, hence the cap by reach; the last 1 is for node 0.
  const std::uint32_t nodeCount = std::min(reach, settle + 2 * kM7MaxLength + 1) + 1;
  if (nodes_.size() < nodeCount) nodes_.resize(nodeCount);
  nodes_[0].price = 0;
  nodes_[0].from = 0;
  nodes_[0].state = state;
  std::uint32_t last = 0;  // furthest node reached

  // The nodes still hold values from earlier calls, so each is reset when it first comes within
  // range. With last at 3 and to at 7, nodes 4 to 7 get kNoPrice before 7 is priced. Skipping this
  // would let stale prices win.
  auto relax = [&](std::uint32_t cur, std::uint32_t to, std::uint32_t price, const Method7Step& step) {
    while (last < to) nodes_[++last].price = kNoPrice;
    Node& node = nodes_[to];
    if (price < node.price) {
      node.price = price;
      node.from = cur;
      node.step = step;
    }
  };

  std::uint32_t stop = 0;
  for (std::uint32_t cur = 0;; ++cur) {
    // The path ends exactly here. Steps that jumped over this node are dropped: with settle at
    // 100, one from 90 to 120 is not used, and the bytes from 100 on are left to the next call.
    if (cur == settle) {
      stop = cur;
      break;
    }
    Node& node = nodes_[cur];
    if (cur != 0) {
      // The best path to this node is final now: its state follows.
      node.state = nodes_[node.from].state;
      // Only the cheapest path's state is kept per node, so a slightly dearer path with better
      // repeat distances is lost. Waiting until now also saves working out states for steps that
      // are later beaten.
      ApplyMethod7Step(node.step, data, from + node.from, node.state);
    }
    const Method7State& s = node.state;
    const std::uint32_t pos = from + cur;
    const std::uint32_t room = std::min(dataEnd - pos, kM7MaxLength);
    const std::uint32_t base = node.price;
    const std::uint32_t kind = s.lastKind;
    const BinaryModel& isMatch = models.isMatch[16 * s.prevKind + 4 * kind + (s.position & 3)];
    const BinaryModel& isRepeat = models.isRepeat[4 * s.prevKind + kind];
    const AdaptiveFrequencyModel& codes = models.repeatCode[kind];

    // This is done at every node, so the next node always has a price and a predecessor when the
    // loop gets there.
    relax(cur, cur + 1, base + prices.Bit(isMatch, 0) + prices.Literal(models, s, data[pos]),
          {kM7StepLiteral, 0, 1, 0});
    const std::uint32_t matchBase = base + prices.Bit(isMatch, 1);
    const std::uint32_t repeatBase = matchBase + prices.Bit(isRepeat, 1);
    const std::uint32_t newBase = matchBase + prices.Bit(isRepeat, 0);
    if (s.lastDistance <= pos - lowest && data[pos] == data[pos - s.lastDistance]) {
      relax(cur, cur + 1, repeatBase + prices.Of(codes, kMethod7RepeatByteCode), {kM7StepByte, 0, 1, 0});
    }

    // After a match of `length` at distance d ending at pos + length: a few
    // literals, then the match at d again.
    auto relaxThen = [&](const Method7Step& step, std::uint32_t price, std::uint32_t d) {
      const std::uint32_t end = pos + step.length;
      // If the byte after the match agrees too, the match was merely cut short and a gap makes no
      // sense. The bounds test comes first so that data[end] is not read past dataEnd.
      if (end + 1 + kM7MinLength > dataEnd || data[end] == data[end - d]) return;
      // Most matches have no such sequel: look for one before pricing anything.
      std::uint32_t lastGap = 0;
      for (std::uint32_t gap = 1; gap <= rules.thenGap && end + gap + kM7MinLength <= dataEnd; ++gap) {
        const std::uint8_t* again = data + end + gap;
        // The distance is made signed before it is negated; as an unsigned 32-bit value, minus 5
        // would be an offset of 4294967291.
        if (again[0] == again[-static_cast<std::ptrdiff_t>(d)] && again[1] == again[1 - static_cast<std::ptrdiff_t>(d)]) {
          lastGap = gap;
        }
      }
      if (lastGap == 0) return;
      // What follows is priced from the state after the first step, whose distance is by then
      // repeat number 0.
      Method7State t = s;
      ApplyMethod7Step(step, data, pos, t);
      std::uint32_t literals = 0;
      for (std::uint32_t gap = 1; gap <= lastGap; ++gap) {
        const std::uint32_t at = end + gap - 1;
        // The sum runs on from gap to gap, so the price for gap 2 includes the literal of gap 1,
        // and t moves along with it.
        literals += prices.Bit(models.isMatch[16 * t.prevKind + 4 * t.lastKind + (t.position & 3)], 0) +
                    prices.Literal(models, t, data[at]);
        t.ApplyLiteral(data[at]);
        const std::uint32_t again = end + gap;
        if (data[again] != data[again - d]) continue;
        const std::uint32_t then =
            MatchLength(data + again, data + again - d, 0, std::min(dataEnd - again, std::min(nice, kM7MaxLength)));
        if (then < kM7MinLength) continue;
        const std::uint32_t repeat = prices.Bit(models.isMatch[16 * t.prevKind + 4 * t.lastKind + (t.position & 3)], 1) +
                                     prices.Bit(models.isRepeat[4 * t.prevKind + t.lastKind], 1) +
                                     prices.Of(models.repeatCode[t.lastKind], 0) + prices.Length(1, t.lastKind, then);
        // The node records the whole chain as one step, so the positions inside it need no nodes
        // of their own. A length of 8, gap 2 and then 5 cover 15 bytes.
        Method7Step compound = step;
        compound.then = then;
        compound.gap = static_cast<std::uint8_t>(gap);
        relax(cur, cur + compound.Span(), price + literals + repeat, compound);
      }
    };

    // A literal, then a match at repeat distance 0 from the next byte on.
    if (rules.combined) {
      // Where the byte at pos agrees as well, a plain repeat can start at pos itself, so only a
      // differing byte is worth this step.
      const std::uint32_t d = s.reps[0];
      if (d <= pos - lowest && data[pos] != data[pos - d] && pos + 1 + kM7MinLength <= dataEnd) {
        const std::uint32_t length =
            MatchLength(data + pos + 1, data + pos + 1 - d, 0, std::min(dataEnd - pos - 1, std::min(nice, kM7MaxLength)));
        if (length >= kM7MinLength) {
          Method7State t = s;
          t.ApplyLiteral(data[pos]);
          const std::uint32_t price =
              base + prices.Bit(isMatch, 0) + prices.Literal(models, s, data[pos]) +
              prices.Bit(models.isMatch[16 * t.prevKind + 4 * t.lastKind + (t.position & 3)], 1) +
              prices.Bit(models.isRepeat[4 * t.prevKind + t.lastKind], 1) + prices.Of(models.repeatCode[t.lastKind], 0) +
              prices.Length(1, t.lastKind, length);
          // length counts the repeat alone; literalFirst adds the byte before it.
          Method7Step step{kM7StepRepeat, 0, length, 0};
          step.literalFirst = 1;
          relax(cur, cur + step.Span(), price, step);
        }
      }
    }

    // Holds the longest step of at least nice bytes found at this node; a length of 0 means there
    // is none.
    Method7Step longest{kM7StepLiteral, 0, 0, 0};
    std::uint32_t longestPrice = 0;
    if (s.lastRepLength >= kM7MinLength && s.lastRepLength <= room &&
        AgreeLength(data, pos, s.lastRepDistance, s.lastRepLength, lowest) >= s.lastRepLength) {
      const std::uint32_t price = repeatBase + prices.Of(codes, kMethod7LastRepeatCode);
      const Method7Step step{kM7StepLastRepeat, 0, s.lastRepLength, 0};
      relax(cur, cur + s.lastRepLength, price, step);
      if (s.lastRepLength >= nice) {
        longest = step;
        longestPrice = price;
      }
    }
    std::uint32_t longestRepeat = 0;
    for (std::uint32_t q = 0; q < 4; ++q) {
      if (RepeatIsDuplicate(s, q)) continue;
      const std::uint32_t length = AgreeLength(data, pos, s.reps[q], room, lowest);
      if (length < kM7MinLength) continue;
      longestRepeat = std::max(longestRepeat, length);
      const std::uint32_t code = repeatBase + prices.Of(codes, q);
      // A long repeat is not tried at its shorter lengths. The comparison is strict, so equal
      // lengths keep the earlier find.
      if (length >= nice) {
        if (length > longest.length) {
          longest = {kM7StepRepeat, static_cast<std::uint8_t>(q), length, 0};
          longestPrice = code + prices.Length(1, kind, length);
        }
        continue;
      }
      // Shorter lengths are tried too, since ending early may put a cheaper step within reach.
      for (std::uint32_t l = kM7MinLength; l <= length; ++l) {
        relax(cur, cur + l, code + prices.Length(1, kind, l), {kM7StepRepeat, static_cast<std::uint8_t>(q), l, 0});
      }
      if (rules.combined) {
        relaxThen({kM7StepRepeat, static_cast<std::uint8_t>(q), length, 0}, code + prices.Length(1, kind, length),
                  s.reps[q]);
      }
    }

    std::uint32_t count;
    const LzMatch* matches = MatchesAt(pos, &count);
    // Lengths up to this are already covered by an earlier match, so each length is priced with
    // the first match in the list that reaches it. With nice at 32, a match of 4 followed by one
    // of 9 leaves lengths 5 to 9 to the second.
    std::uint32_t shorter = 1;
    for (std::uint32_t k = 0; k < count; ++k) {
      const std::uint32_t length = std::min(matches[k].length, room);
      const std::uint32_t d = matches[k].distance;
      if (length <= shorter) continue;
      if (length >= nice && length > longest.length) {
        longest = {kM7StepMatch, 0, length, d};
        longestPrice = newBase + prices.Length(0, kind, length) + prices.Distance(length, d);
      }
      // The distance costs the same from length 5 on (one slot model for all).
      const std::uint32_t top = std::min(length, nice - 1);
      std::uint32_t l = std::max(shorter + 1, kM7MinLength);
      for (; l <= top && l < 5; ++l) {
        relax(cur, cur + l, newBase + prices.Length(0, kind, l) + prices.Distance(l, d), {kM7StepMatch, 0, l, d});
      }
      if (l <= top) {
        const std::uint32_t far = newBase + prices.Distance(5, d);
        for (; l <= top; ++l) relax(cur, cur + l, far + prices.Length(0, kind, l), {kM7StepMatch, 0, l, d});
      }
      if (rules.combined && length < nice) {
        relaxThen({kM7StepMatch, 0, length, d}, newBase + prices.Length(0, kind, length) + prices.Distance(length, d), d);
      }
      shorter = std::max(shorter, length);
    }

    // A long step ends the segment at once, even beyond settle: from node 90 with length 64 the
    // path stops at 154. The nodes it jumps over are not expanded. If an earlier step reached that
    // end more cheaply, relax keeps it.
    if (longest.length != 0) {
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

  path_.clear();
  // The links lead from the end back to node 0, so the path comes out last step first and is
  // reversed below.
  for (std::uint32_t at = stop; at != 0; at = nodes_[at].from) path_.push_back(nodes_[at].step);
  std::uint32_t pos = from;
  for (std::size_t i = path_.size(); i-- > 0;) {
    steps.push_back(path_[i]);
    // Span counts the literals and the second repeat of a combined step, so pos ends at from +
    // stop.
    pos += path_[i].Span();
  }
  return pos;
}

}  // namespace lbx
