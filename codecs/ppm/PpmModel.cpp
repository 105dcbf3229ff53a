// Start, update and rescale of the PPM model: PPMd variant I, always
// restarting from scratch when its memory runs out.
#include "codecs/ppm/PpmModel.h"

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lbx {

namespace {

// Grows a tree of contexts inside one heap and keeps its frequencies current as symbols arrive.
// Start builds the tree or keeps it. After a symbol, UpdateModel raises it in the suffix, gets the
// next context from CreateSuccessors or ReduceOrder, and adds the symbol to the contexts between
// maxContext_ and the one it was found in. The helpers read the symbol through foundState_, which
// must be set first. Offset 0 means none: a step that returns 0 where it needed an object has run
// out of memory or set failed_, and only the former restarts the model.
constexpr std::uint16_t kInitialBinaryEscape[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};
constexpr std::uint32_t kUpFrequency = 5;         // frequencies below this have a quantisation class of their own
constexpr std::uint32_t kRaiseBelow = 31;         // the suffix's state is raised while the found one is below this
constexpr std::uint32_t kRaiseLimit = 115;        // multi-symbol states are raised only below this
constexpr std::uint32_t kBinaryRaiseLimit = 32;   // ... one-symbol states on the update path
constexpr std::uint32_t kChainRaiseLimit = 24;    // ... one-symbol states on the successor chain
constexpr std::uint32_t kPromoteDoubleBelow = 30;  // a one-symbol state promoted to an array doubles below this
constexpr std::uint32_t kPromoteCap = 120;         // ... and is set to this otherwise
constexpr std::uint32_t kSingleAfterRescaleCap = 41;
constexpr std::uint32_t kHighSymbol = 0x40;       // flag 0x08: the context holds a symbol of 0x40 or more
constexpr std::uint32_t kFlagRescaled = 0x04;
constexpr std::uint32_t kFlagHighSymbol = 0x08;
constexpr std::uint32_t kFlagHighLead = 0x10;     // the symbol that led into the context is 0x40 or more
constexpr std::uint32_t kDummySee = 0x84ACAF8Fu;  // sum 0xAF8F, shift 172, count 0x84: never adapts

}  // namespace

PpmModel::PpmModel() {
  binColumn_[0] = 0;
  binColumn_[1] = 2;
  for (std::uint32_t i = 2; i < 11; ++i) binColumn_[i] = 4;
  for (std::uint32_t i = 11; i < 256; ++i) binColumn_[i] = 6;

  std::uint32_t i = 0;
  for (; i < kUpFrequency; ++i) quantise_[i] = static_cast<std::uint8_t>(i);
  // Each class is one wider than the last: 5 takes 5, 6 takes 6 and 7, 7 takes 8 to 10.
  // MakeEscFreq looks up 256 at most, which gives 26, so its row after subtracting 3 stays below
  // 24.
  for (std::uint32_t value = kUpFrequency, run = 1, left = 1; i < 260; ++i) {
    quantise_[i] = static_cast<std::uint8_t>(value);
    if (--left == 0) {
      left = ++run;
      ++value;
    }
  }
  for (std::uint32_t f = 0; f < 256; ++f) binRow_[f] = static_cast<std::uint8_t>(quantise_[f] < 24 ? quantise_[f] : 24);
  OpenMask();
  // MakeEscFreq returns this one without calling Mean, and Hit leaves it alone because its shift
  // is not below 7.
  dummySee_.sum = static_cast<std::uint16_t>(kDummySee);
  dummySee_.shift = static_cast<std::uint8_t>(kDummySee >> 16);
  dummySee_.count = static_cast<std::uint8_t>(kDummySee >> 24);
}

ResultCode PpmModel::Start(std::uint32_t continueModel, std::uint32_t maxOrder, std::uint32_t memoryMiB) {
  if (continueModel != 0) {
    // Everything carries over, down to the character mask and the escape count.
    if (started_ == 0 || haveModel_ == 0 || failed_ != 0) return kResultCrcMismatch;
    return kResultOk;
  }
  started_ = 1;
  if (memoryMiB == 0) {
    heap_.Reserve(0);
    haveModel_ = 0;
    return kResultCrcMismatch;
  }
  const std::uint32_t size = memoryMiB << 20;
  if (heap_.Base() == nullptr || heap_.Size() != size) {
    // The tree lives in the block about to be replaced. Should the allocation fail, the flag stays
    // 0 and a later continuation is refused.
    haveModel_ = 0;
    if (!heap_.Reserve(size)) return kResultNoMemory;
  }
  // An order below 2 goes on with the model in the heap: there must be one.
  if (maxOrder < 2 && (haveModel_ == 0 || failed_ != 0)) return kResultCrcMismatch;
  failed_ = 0;
  StartModel(maxOrder);
  return kResultOk;
}

void PpmModel::StartModel(std::uint32_t order) {
  ClearMask();
  if (order < 2) {
    orderFall_ = maxOrder_;
    std::uint32_t depth = 0;
    // Each suffix step takes one off: with order 5 and a longest context 3 steps from the root,
    // orderFall_ becomes 2.
    for (std::uint32_t c = maxContext_; Suffix(c) != 0 && depth <= kMaxOrder; c = Suffix(c), ++depth) --orderFall_;
    return;
  }
  maxOrder_ = orderFall_ = static_cast<std::int32_t>(order);
  heap_.Init();
  // Order 5 gives -6, 12 or more gives -13. BinaryProbability adds 32 to its column while the run
  // length is negative, so successes must first bring it up to 0.
  initRL_ = runLength_ = -static_cast<std::int32_t>(order < 12 ? order : 12) - 1;

  const std::uint32_t root = heap_.AllocContext();
  SetNumStats(root, 255);
  SetFlags(root, 0);
  SetSummFreq(root, 257);
  SetSuffix(root, 0);
  const std::uint32_t stats = heap_.AllocUnits(256 / 2);
  SetStats(root, stats);
  for (std::uint32_t i = 0; i < 256; ++i) {
    const std::uint32_t s = stats + i * kStateSize;
    SetSymbol(s, i);
    SetFreq(s, 1);
    SetSuccessor(s, 0);
  }
  maxContext_ = root;
  foundState_ = 0;
  prevSuccess_ = 0;

  std::uint32_t i = 0;
  for (std::uint32_t m = 0; m < 25; ++m) {
    while (quantise_[i] == m) ++i;
    for (std::uint32_t k = 0; k < 8; ++k) {
      // i is now the highest frequency in row m's class, so rows of higher frequency start with a
      // likelier symbol. Row 0, column 0 has i = 1 and gets 16384 - 15581 / 2 = 8594.
      const std::uint16_t p = static_cast<std::uint16_t>(kBinaryScale - kInitialBinaryEscape[k] / (i + 1));
      for (std::uint32_t column = k; column < 64; column += 8) binSumm_[m][column] = p;
    }
  }
  i = 0;
  for (std::uint32_t m = 0; m < 24; ++m) {
    while (quantise_[i + 3] == m + 3) ++i;
    for (SeeContext& see : see_[m]) {
      // Mean shifts the 3 bits off again: row 0 has i = 1, a sum of 56 and a first prediction of
      // 7. After 7 hits the sum doubles, the shift becomes 4 and the next doubling takes 24 hits.
      see.sum = static_cast<std::uint16_t>((2 * i + 5) << 3);
      see.shift = 3;
      see.count = 7;
    }
  }
  haveModel_ = 1;
}

// Every context and state offset held by a caller is void after this, so callers return at once.
// maxOrder_ is only set from orders of 2 or more, so StartModel takes its rebuilding path.
void PpmModel::RestartModel() {
  ++restarts_;
  StartModel(static_cast<std::uint32_t>(maxOrder_));
  // The mask is cleared before the next symbol.
  escCount_ = 0;
}

std::uint32_t PpmModel::FindState(std::uint32_t c, std::uint32_t sym) {
  const std::uint32_t stats = Stats(c);
  const std::uint32_t count = NumStats(c) + 1;
  if (FailIf(!ValidStates(stats, count))) return 0;
  const std::uint8_t* const first = heap_.Base() + stats;
#if defined(__SSE2__)
  // Eight states (48 bytes) per step: every byte compared with the symbol,
  // the hits at symbol positions (every sixth byte) kept. The allocator's
  // slack covers the bytes read past the last state.
  const __m128i key = _mm_set1_epi8(static_cast<char>(sym));
  for (std::uint32_t i = 0; i < count; i += 8) {
    const std::uint8_t* const p = first + i * kStateSize;
    const auto hits = [&](std::uint32_t at) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, key))));
    };
    const std::uint64_t symbols = (hits(0) | hits(16) << 16 | hits(32) << 32) & 0x041041041041ull;
    if (symbols != 0) {
      const std::uint32_t k = i + static_cast<std::uint32_t>(std::countr_zero(symbols)) / kStateSize;
      // The lowest hit is taken, so one at or past count comes from bytes behind the array and
      // means that no real state matched. Bit 18 stands for the fourth state of the step.
      if (k < count) return stats + k * kStateSize;
      break;
    }
  }
#else
  for (std::uint32_t k = 0; k < count; ++k) {
    if (first[k * kStateSize] == sym) return stats + k * kStateSize;
  }
#endif
  failed_ = 1;
  return 0;
}

void PpmModel::UpdateModel(std::uint32_t minContext) {
  const std::uint32_t found = foundState_;
  const std::uint32_t foundFreq = Freq(found);
  const std::uint32_t foundSymbol = Symbol(found);
  std::uint32_t foundSuccessor = Successor(found);

  // The same symbol in the suffix context gets a little more weight.
  std::uint32_t s = 0;
  const std::uint32_t suffix = Suffix(minContext);
  if (foundFreq < kRaiseBelow && suffix != 0) {
    if (FailIf(!ValidContext(suffix))) return;
    if (NumStats(suffix) != 0) {
      s = FindState(suffix, foundSymbol);
      if (s == 0) return;
      // A tie moves up too. s must follow its state, since CreateSuccessors and ReduceOrder go on
      // from it.
      if (s != Stats(suffix) && Freq(s) >= Freq(s - kStateSize)) {
        SwapStates(s, s - kStateSize);
        s -= kStateSize;
      }
      if (Freq(s) < kMaxFrequency - 9) {
        SetFreq(s, Freq(s) + 2);
        SetSummFreq(suffix, SummFreq(suffix) + 2);
      }
    } else {
      s = OneState(suffix);
      if (Freq(s) < kBinaryRaiseLimit) SetFreq(s, Freq(s) + 1);
    }
  }

  std::uint32_t c = maxContext_;
  // AfterSymbol has already followed real contexts when orderFall_ is 0, so this successor is a
  // text position that must become a context. The found state is linked here, hence skip is true.
  if (orderFall_ == 0 && foundSuccessor != 0) {
    const std::uint32_t created = CreateSuccessors(true, s, minContext);
    SetSuccessor(found, created);
    if (created == 0) {
      if (failed_ == 0) RestartModel();
      return;
    }
    maxContext_ = created;
    return;
  }

  if (FailIf(heap_.text >= heap_.unitsStart)) return;
  SetByte(heap_.text++, 0, foundSymbol);
  // This is where the next symbol's byte will land. CreateSuccessors later reads it there as the
  // symbol that followed.
  std::uint32_t successor = heap_.text;
  // A position equal to unitsStart would be taken for a context.
  if (heap_.text >= heap_.unitsStart) {
    RestartModel();
    return;
  }
  if (foundSuccessor != 0) {
    if (foundSuccessor < heap_.unitsStart) foundSuccessor = CreateSuccessors(false, s, minContext);
  } else {
    foundSuccessor = ReduceOrder(s, minContext);
  }
  if (foundSuccessor == 0) {
    if (failed_ == 0) RestartModel();
    return;
  }
  if (FailIf(!ValidContext(foundSuccessor))) return;
  // Back at full order, the added states link straight to the context instead of the text. If
  // there are contexts to add to, nothing needs the byte stored above and it is taken back.
  if (--orderFall_ == 0) {
    successor = foundSuccessor;
    heap_.text -= maxContext_ != minContext;
  }

  // Add the symbol to every context from the longest down to (not including)
  // the one it was found in, with a frequency guessed from that one.
  const std::uint32_t ns = NumStats(minContext);
  const std::uint32_t s0 = SummFreq(minContext) - ns - foundFreq;
  const std::uint32_t flag = foundSymbol >= kHighSymbol ? kFlagHighSymbol : 0;
  for (std::uint32_t guard = 0; c != minContext; c = Suffix(c), ++guard) {
    if (FailIf(!ValidContext(c) || guard > kMaxOrder)) return;
    const std::uint32_t ns1 = NumStats(c);
    if (FailIf(ns1 == 255)) return;
    if (ns1 != 0) {
      if (FailIf(!ValidStates(Stats(c), ns1 + 1))) return;
      // A unit holds two states, so an odd stored count means full units: a count of 3 is four
      // states in two units, and a fifth needs a third unit.
      if ((ns1 & 1) != 0) {
        const std::uint32_t grown = heap_.ExpandUnits(Stats(c), (ns1 + 1) >> 1);
        if (grown == 0) {
          RestartModel();
          return;
        }
        SetStats(c, grown);
      }
      SetSummFreq(c, SummFreq(c) + (3 * ns1 + 1 < ns));
    } else {
      const std::uint32_t array = heap_.AllocUnits(1);
      if (array == 0) {
        RestartModel();
        return;
      }
      // The inline state fills bytes 2 to 7, which the new total and array offset overwrite, so it
      // is copied out first.
      std::memcpy(heap_.Base() + array, heap_.Base() + OneState(c), kStateSize);
      SetStats(c, array);
      std::uint32_t f = Freq(array);
      f = f < kPromoteDoubleBelow ? f + f : kPromoteCap;
      SetFreq(array, f);
      SetSummFreq(c, f + static_cast<std::uint32_t>(initEsc_) + (ns > 2));
    }
    // The symbol's weight in minContext is scaled to the total of c. With foundFreq 3, s0 14 and a
    // total of 10, cf is 96 and sf 24: below 144, so the frequency becomes 3 and the total 14.
    // Commoner symbols get 4 to 7, added in full to the total.
    std::uint32_t cf = 2 * foundFreq * (SummFreq(c) + 6);
    const std::uint32_t sf = s0 + SummFreq(c);
    if (cf < 6 * sf) {
      cf = 1 + (cf > sf) + (cf >= 4 * sf);
      SetSummFreq(c, SummFreq(c) + 4);
    } else {
      cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
      SetSummFreq(c, SummFreq(c) + cf);
    }
    SetNumStats(c, ns1 + 1);
    const std::uint32_t added = Stats(c) + (ns1 + 1) * kStateSize;
    SetSymbol(added, foundSymbol);
    SetFreq(added, cf);
    SetSuccessor(added, successor);
    SetFlags(c, Flags(c) | flag);
  }
  maxContext_ = foundSuccessor;
}

// Turns a text position into contexts. It walks down the suffixes, collecting the states that
// share the found state's successor, until one leads to a real context or the root is reached;
// that context becomes the suffix of the shortest new one. The result is the longest context made,
// or the existing one if nothing was collected.
std::uint32_t PpmModel::CreateSuccessors(bool skip, std::uint32_t s, std::uint32_t c) {
  const std::uint32_t found = foundState_;
  const std::uint32_t upBranch = Successor(found);
  const std::uint32_t sym = Symbol(found);
  std::uint32_t chain[kMaxOrder + 1];
  std::uint32_t n = 0;

  bool walk = true;
  if (!skip) {
    chain[n++] = found;
    walk = Suffix(c) != 0;
  }
  if (walk) {
    c = Suffix(c);
    if (FailIf(!ValidContext(c))) return 0;
    // s, when given, is the state already raised in the first suffix.
    for (;;) {
      if (s == 0) {
        s = RaiseOnChain(c, sym);
        if (s == 0) return 0;
      }
      if (Successor(s) != upBranch) {
        c = Successor(s);
        if (FailIf(!ValidContext(c))) return 0;
        break;
      }
      if (FailIf(n > kMaxOrder)) return 0;
      chain[n++] = s;
      if (Suffix(c) == 0) break;
      c = Suffix(c);
      if (FailIf(!ValidContext(c))) return 0;
      s = 0;
    }
  }
  if (n == 0) return c;

  // The new contexts hold one symbol: the one that followed in the text.
  if (FailIf(upBranch == 0 || upBranch >= heap_.unitsStart)) return 0;
  const std::uint32_t newSymbol = heap_.Base()[upBranch];
  const std::uint32_t flags = (sym >= kHighSymbol ? kFlagHighLead : 0) | (newSymbol >= kHighSymbol ? kFlagHighSymbol : 0);
  std::uint32_t newFreq;
  if (NumStats(c) != 0) {
    const std::uint32_t t = FindState(c, newSymbol);
    if (t == 0) return 0;
    // Frequency 5, total 20 and stored count 3 give cf 4 and s0 13, hence 2. Frequency 11, total
    // 16 and stored count 1 give cf 10 and s0 5, hence 1 + 17 / 5 = 4.
    const std::uint32_t cf = Freq(t) - 1;
    const std::uint32_t s0 = SummFreq(c) - NumStats(c) - cf;
    if (2 * cf <= s0) {
      newFreq = 1 + (5 * cf > s0);
    } else {
      if (FailIf(s0 == 0)) return 0;
      newFreq = 1 + (cf + 2 * s0 - 3) / s0;
    }
  } else {
    newFreq = Freq(OneState(c));
  }
  // All of them alike but for the suffix: one symbol, its state inline. The
  // first eight bytes are built once (little-endian, as the layout is).
  const std::uint32_t successor = upBranch + 1;
  const std::uint8_t head[8] = {0,
                                static_cast<std::uint8_t>(flags),
                                static_cast<std::uint8_t>(newSymbol),
                                static_cast<std::uint8_t>(newFreq),
                                static_cast<std::uint8_t>(successor),
                                static_cast<std::uint8_t>(successor >> 8),
                                static_cast<std::uint8_t>(successor >> 16),
                                static_cast<std::uint8_t>(successor >> 24)};
  // The chain was filled from the longest context down, so taking it from the end makes each
  // suffix before the context that refers to it.
  do {
    const std::uint32_t created = heap_.AllocContext();
    if (created == 0) return 0;
    std::memcpy(heap_.Base() + created, head, sizeof head);
    SetSuffix(created, c);
    SetSuccessor(chain[--n], created);
    c = created;
  } while (n != 0);
  return c;
}

inline std::uint32_t PpmModel::RaiseOnChain(std::uint32_t c, std::uint32_t sym) {
  if (NumStats(c) != 0) {
    const std::uint32_t s = FindState(c, sym);
    if (s != 0 && Freq(s) < kRaiseLimit) {
      SetFreq(s, Freq(s) + 1);
      SetSummFreq(c, SummFreq(c) + 1);
    }
    return s;
  }
  const std::uint32_t s = OneState(c);
  const std::uint32_t suffix = Suffix(c);
  if (FailIf(!ValidContext(suffix))) return 0;
  // A one-symbol context stores no total, so only the frequency changes, and only while its suffix
  // has one symbol as well.
  if (NumStats(suffix) == 0 && Freq(s) < kChainRaiseLimit) SetFreq(s, Freq(s) + 1);
  return s;
}

// Handles a found state without a successor. It points that state, and the same symbol's states
// down the suffixes, at the current text position until one already has a successor, and counts
// each in orderFall_. If the root is passed first, the root is the next context.
std::uint32_t PpmModel::ReduceOrder(std::uint32_t s, std::uint32_t c) {
  const std::uint32_t first = c;
  const std::uint32_t found = foundState_;
  const std::uint32_t sym = Symbol(found);
  const std::uint32_t upBranch = heap_.text;
  SetSuccessor(found, upBranch);
  ++orderFall_;
  // UpdateModel has already raised s in the first suffix, so the first round must not raise it
  // again.
  bool entered = s != 0;
  if (entered) {
    c = Suffix(c);
    if (FailIf(!ValidContext(c))) return 0;
  }
  for (std::uint32_t guard = 0;; ++guard) {
    if (FailIf(guard > kMaxOrder + 1)) return 0;
    if (!entered) {
      if (Suffix(c) == 0) return c;
      c = Suffix(c);
      if (FailIf(!ValidContext(c))) return 0;
      if (NumStats(c) != 0) {
        s = FindState(c, sym);
        if (s == 0) return 0;
        if (Freq(s) < kRaiseLimit) {
          SetFreq(s, Freq(s) + 2);
          SetSummFreq(c, SummFreq(c) + 2);
        }
      } else {
        s = OneState(c);
        if (Freq(s) < kBinaryRaiseLimit) SetFreq(s, Freq(s) + 1);
      }
    }
    entered = false;
    if (Successor(s) != 0) break;
    SetSuccessor(s, upBranch);
    ++orderFall_;
  }
  // The successor is still a text position. CreateSuccessors works on foundState_, so s stands in
  // for it during the call.
  if (Successor(s) <= upBranch) {
    foundState_ = s;
    const std::uint32_t created = CreateSuccessors(false, 0, c);
    SetSuccessor(s, created);
    foundState_ = found;
  }
  // Only the found state was redirected, so it can take the successor directly and the text byte
  // is returned. UpdateModel does not take it back twice, because maxContext_ equals minContext
  // there.
  if (orderFall_ == 1 && first == maxContext_) {
    SetSuccessor(found, Successor(s));
    --heap_.text;
  }
  return Successor(s);
}

// Halves a context's frequencies so that they stay within a byte and recent symbols weigh more.
// The caller's state offsets are stale afterwards; foundState_ is set to the symbol's new place.
void PpmModel::Rescale(std::uint32_t c) {
  const std::uint32_t stats = Stats(c);
  const std::uint32_t n = NumStats(c);
  if (FailIf(!ValidStates(stats, n + 1) || foundState_ < stats || foundState_ > stats + n * kStateSize)) return;

  // The found state moves to the front, then every frequency is halved.
  for (std::uint32_t s = foundState_; s != stats; s -= kStateSize) SwapStates(s, s - kStateSize);
  SetFreq(stats, Freq(stats) + 4);
  SetSummFreq(c, SummFreq(c) + 4);
  std::uint32_t escFreq = SummFreq(c) - Freq(stats);
  // Below full order halving rounds up, so a frequency of 1 stays 1 and its state survives. With
  // orderFall_ at 0 it becomes 0 and the state is dropped.
  const std::uint32_t adder = orderFall_ != 0;
  std::uint32_t f = (Freq(stats) + adder) >> 1;
  SetFreq(stats, f);
  std::uint32_t summ = f;
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t s = stats + i * kStateSize;
    escFreq -= Freq(s);
    f = (Freq(s) + adder) >> 1;
    SetFreq(s, f);
    summ += f;
    if (f > Freq(s - kStateSize)) {
      // Keep the array sorted by falling frequency.
      std::uint8_t moving[kStateSize];
      std::memcpy(moving, heap_.Base() + s, kStateSize);
      std::uint32_t at = s;
      do {
        std::memcpy(heap_.Base() + at, heap_.Base() + at - kStateSize, kStateSize);
        at -= kStateSize;
      } while (at != stats && f > Freq(at - kStateSize));
      std::memcpy(heap_.Base() + at, moving, kStateSize);
    }
  }

  std::uint32_t last = stats + n * kStateSize;
  if (Freq(last) == 0) {
    // Symbols that fell to 0 are dropped; the first state always stays.
    std::uint32_t zeros = 0;
    do {
      ++zeros;
      last -= kStateSize;
    } while (Freq(last) == 0);
    // Each dropped symbol adds 1 to the escape share, as it must now be reached through an escape.
    escFreq += zeros;
    const std::uint32_t oldUnits = (n + 2) >> 1;
    const std::uint32_t left = n - zeros;
    SetNumStats(c, left);
    if (left == 0) {
      std::uint8_t single[kStateSize];
      std::memcpy(single, heap_.Base() + stats, kStateSize);
      if (FailIf(escFreq == 0)) return;
      // The frequency is set against the escape share, rounding up: 60 with an escape share of 7
      // gives (120 + 6) / 7 = 18.
      std::uint32_t freq = (2 * single[1] + escFreq - 1) / escFreq;
      if (freq > kSingleAfterRescaleCap) freq = kSingleAfterRescaleCap;
      single[1] = static_cast<std::uint8_t>(freq);
      heap_.FreeUnits(stats, oldUnits);
      std::memcpy(heap_.Base() + OneState(c), single, kStateSize);
      SetFlags(c, (Flags(c) & kFlagHighLead) + (single[0] >= kHighSymbol ? kFlagHighSymbol : 0));
      foundState_ = OneState(c);
      return;
    }
    // The array may move, so the flags are read from the returned offset.
    const std::uint32_t shrunk = heap_.ShrinkUnits(stats, oldUnits, (left + 2) >> 1);
    SetStats(c, shrunk);
    std::uint32_t flags = Flags(c) & ~kFlagHighSymbol;
    for (std::uint32_t i = 0; i <= left; ++i) {
      if (Symbol(shrunk + i * kStateSize) >= kHighSymbol) flags |= kFlagHighSymbol;
    }
    SetFlags(c, flags);
  }
  // The escape share is halved as well, rounding up: 7 becomes 4.
  escFreq -= escFreq >> 1;
  SetSummFreq(c, summ + escFreq);
  SetFlags(c, Flags(c) | kFlagRescaled);
  // The found symbol was moved to the front, and AfterSymbol reads its successor through this
  // offset next.
  foundState_ = Stats(c);
}

}  // namespace lbx
