// The PPM model of method 6: PPMd variant I (Shkarin's PPMII with secondary
// escape estimation, binary contexts and information inheritance), restarted
// from scratch whenever its memory runs out.
//
// The model is shared by the decoder (codecs/ppm) and the encoder
// (packer/ppm): both call the same steps below, in the same order, so the
// statistics, the allocator and the restart points evolve identically. Only
// the range coding of each step differs; it lives with each side.
//
// Heap objects (in the PpmSubAllocator's block, addressed by offsets):
//   context, 12 bytes: stored count (symbols - 1; 255 for all 256), flags,
//     total frequency (u16), state array (u32), suffix (u32). A context with
//     one symbol keeps its state inline in bytes 2..7.
//   state, 6 bytes: symbol, frequency, successor (u32: a context at or above
//     unitsStart, or a position in the text area below it).
// Multi-byte fields are little-endian, as the layout is part of the format.
//
// Damaged input cannot break the model's structure (it only picks other
// paths), but every walk over a state array and every reference the steps
// follow is checked anyway; a failed check sets failed() and the caller ends
// the file with 28063.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "codecs/ppm/PpmSubAllocator.h"
#include "startup/ResultCode.h"

namespace lbx {

class PpmRangeDecoder;

class PpmModel {
 public:
  static constexpr std::uint32_t kMaxFrequency = 124;
  static constexpr std::uint32_t kBinaryScaleBits = 14;  // binary contexts: probabilities of 16384
  static constexpr std::uint32_t kBinaryScale = 1u << kBinaryScaleBits;
  static constexpr std::uint32_t kMaxOrder = 255;
  static constexpr std::uint32_t kStateSize = 6;

  struct SeeContext {
    std::uint16_t sum;
    std::uint8_t shift;
    std::uint8_t count;
    // The escape frequency it predicts; the sum gives up that much.
    std::uint32_t Mean() {
      const std::uint32_t m = sum >> shift;
      sum = static_cast<std::uint16_t>(sum - m);
      return m + (m == 0);
    }
    void Hit() {
      if (shift < 7 && --count == 0) {
        sum = static_cast<std::uint16_t>(sum * 2);
        count = static_cast<std::uint8_t>(3 << shift++);
      }
    }
  };

  PpmModel();

  // Per file: continue (continueModel 1: nothing changes) or start with the
  // order and heap size. kResultOk, kResultNoMemory (heap allocation), or
  // kResultCrcMismatch for a start that has no model to work on (a
  // continuation before any model, order below 2 without a model in an
  // unchanged heap, a heap of 0 MiB).
  ResultCode Start(std::uint32_t continueModel, std::uint32_t maxOrder, std::uint32_t memoryMiB);

  // Decodes count bytes into out (an escape out of order 0 gives 255). False
  // when the model found itself inconsistent; out is then partly written.
  bool DecodeSymbols(PpmRangeDecoder& coder, std::uint8_t* out, std::uint32_t count);

  bool Failed() const { return failed_ != 0; }
  // For tests: how often the memory ran out, and where the heap is.
  std::uint32_t Restarts() const { return restarts_; }
  const std::uint8_t* HeapBase() const { return heap_.Base(); }

  // ---- The coder-independent steps, for the decoder and the encoder. ----

  // Heap access.
  std::uint8_t* Heap() { return heap_.Base(); }
  // A hint that the object at offset at will be read soon (any offset will do).
  void Prefetch(std::uint32_t at) const { __builtin_prefetch(heap_.Base() + at); }
  std::uint32_t HeapSize() const { return heap_.Size(); }
  std::uint32_t NumStats(std::uint32_t c) const { return Byte(c, 0); }
  std::uint32_t Flags(std::uint32_t c) const { return Byte(c, 1); }
  std::uint32_t SummFreq(std::uint32_t c) const { return Load16(c, 2); }
  void SetSummFreq(std::uint32_t c, std::uint32_t v) { Store16(c, 2, v); }
  std::uint32_t Stats(std::uint32_t c) const { return Load32(c, 4); }
  std::uint32_t Suffix(std::uint32_t c) const { return Load32(c, 8); }
  static std::uint32_t OneState(std::uint32_t c) { return c + 2; }
  std::uint32_t Symbol(std::uint32_t s) const { return Byte(s, 0); }
  std::uint32_t Freq(std::uint32_t s) const { return Byte(s, 1); }
  void SetFreq(std::uint32_t s, std::uint32_t v) { SetByte(s, 1, v); }
  std::uint32_t Successor(std::uint32_t s) const { return Load32(s, 2); }

  // Whether a context reference (or a state array of n states) starts inside
  // the heap; everything the steps follow is checked with these. The
  // allocator's slack behind the block holds whatever part of a (damaged)
  // reference lies past its end, so where it starts is all that counts: one
  // comparison. (A sound model's references all lie in the units area; the
  // coded data only choose among its paths and cannot make it unsound, so the
  // checks are there to keep a fault inside the heap, not to judge data.)
  bool ValidContext(std::uint32_t c) const { return c < heap_.Size(); }
  bool ValidStates(std::uint32_t s, std::uint32_t) const { return ValidContext(s); }
  // Records an inconsistency; returns the condition.
  bool FailIf(bool condition) {
    if (condition) [[unlikely]] failed_ = 1;
    return condition;
  }

  std::uint32_t MaxContext() const { return maxContext_; }
  std::uint32_t FoundState() const { return foundState_; }
  // 0xFF for a symbol still open in this symbol's escapes, 0 for one masked
  // (a context above offered it and escaped): a state's frequency AND its
  // symbol's entry is what it adds to a masked context's total. Variant I
  // marks masked symbols with the escape count and opens them all by counting
  // on; this keeps the same sets, opening all at the same points (a masked
  // hit, the count's wrap, a restart).
  const std::uint8_t* CharMask() const { return reinterpret_cast<const std::uint8_t*>(charMask_); }
  // As variant I keeps it: the stored count (symbols - 1) of the context that
  // escaped last, all of whose symbols are masked; a suffix with the same
  // stored count has nothing left to offer and is skipped.
  std::uint32_t NumMasked() const { return numMasked_; }
  std::int32_t OrderFall() const { return orderFall_; }
  std::int32_t RunLength() const { return runLength_; }
  std::uint32_t PrevSuccess() const { return prevSuccess_; }

  // The probability of the symbol of binary context c (that is, the chance
  // that it comes again), or null when c has no suffix.
  std::uint16_t* BinaryProbability(std::uint32_t c) {
    const std::uint32_t suffix = Suffix(c);
    if (FailIf(!ValidContext(suffix))) return nullptr;
    // A sound model's flags and frequencies keep the column below 64 and the
    // row below 25; the masks and the clamped row table keep damaged ones in
    // the table without a test.
    const std::uint32_t column = (binColumn_[NumStats(suffix)] + prevSuccess_ + Flags(c) +
                                  ((static_cast<std::uint32_t>(runLength_ >> 26)) & 0x20)) & 63;
    return &binSumm_[binRow_[(Freq(OneState(c)) - 1) & 255]][column];
  }
  // The symbol of binary context c came; p is its probability.
  void BinaryHit(std::uint32_t c, std::uint16_t* p) {
    const std::uint32_t s = OneState(c);
    foundState_ = s;
    if (Freq(s) < 196) SetFreq(s, Freq(s) + 1);
    *p = static_cast<std::uint16_t>(*p + 128 - ((*p + 32) >> 7));
    prevSuccess_ = 1;
    ++runLength_;
  }
  void BinaryMiss(std::uint32_t c, std::uint16_t* p) {
    *p = static_cast<std::uint16_t>(*p - ((*p + 32) >> 7));
    initEsc_ = kExpEscape[*p >> 10];
    charMask_[Symbol(OneState(c))] = HeapByte{0};
    numMasked_ = 0;
    prevSuccess_ = 0;
    foundState_ = 0;
  }

  // A context with several symbols, nothing masked: its first state came.
  // A run of such hits (a first state that holds half the total or more)
  // counts towards the run length that the binary contexts look at.
  void FirstHit(std::uint32_t c, std::uint32_t s) {
    const std::uint32_t f = Freq(s);
    prevSuccess_ = 2 * f >= SummFreq(c);
    runLength_ += prevSuccess_;
    foundState_ = s;
    SetFreq(s, f + 4);
    SetSummFreq(c, SummFreq(c) + 4);
    if (f + 4 > kMaxFrequency) Rescale(c);
  }
  // The first state did not come: the walk over the others begins.
  void ClearPrevSuccess() { prevSuccess_ = 0; }
  // Another state s came (after ClearPrevSuccess).
  void LaterHit(std::uint32_t c, std::uint32_t s) {
    foundState_ = s;
    SetFreq(s, Freq(s) + 4);
    SetSummFreq(c, SummFreq(c) + 4);
    if (Freq(s) > Freq(s - kStateSize)) {
      SwapStates(s, s - kStateSize);
      foundState_ = s - kStateSize;
      if (Freq(foundState_) > kMaxFrequency) Rescale(c);
    }
  }
  // The escape from the first context: all of its symbols are masked.
  void FirstEscape(std::uint32_t c) {
    const std::uint32_t n = NumStats(c);
    const std::uint8_t* p = heap_.Base() + Stats(c);
    const std::uint8_t* const end = p + (n + 1) * kStateSize;
    for (; p != end; p += kStateSize) charMask_[*p] = HeapByte{0};
    numMasked_ = n;
    foundState_ = 0;
  }

  // After an escape: the next suffix with unmasked symbols, or 0 when the
  // escape left order 0. Counts the order fall.
  std::uint32_t NextSuffix(std::uint32_t c) {
    do {
      ++orderFall_;
      c = Suffix(c);
      if (c == 0) return 0;
      if (FailIf(!ValidContext(c))) return 0;
    } while (NumStats(c) == numMasked_);
    return c;
  }
  // The SEE context of a masked context and the escape frequency it gives.
  SeeContext* MakeEscFreq(std::uint32_t c, std::uint32_t* escFreq) {
    const std::uint32_t n = NumStats(c);
    if (n == 255) {
      *escFreq = 1;
      return &dummySee_;
    }
    const std::uint32_t suffix = Suffix(c);
    if (FailIf(!ValidContext(suffix))) {
      *escFreq = 1;
      return &dummySee_;
    }
    // The caller has n > the masked count >= 0, and a sound model's flags
    // are 0x04, 0x08 and 0x10 at most, so row and column are in the table.
    const std::uint32_t column =
        (SummFreq(c) > 11 * (n + 1)) + 2 * (2 * n < NumStats(suffix) + numMasked_) + (Flags(c) & 0x1C);
    SeeContext* see = &see_[quantise_[n + 2] - 3][column];
    *escFreq = see->Mean();
    return see;
  }
  // A masked context: state s came.
  void MaskedHit(std::uint32_t c, std::uint32_t s, SeeContext* see) {
    see->Hit();
    foundState_ = s;
    SetFreq(s, Freq(s) + 4);
    SetSummFreq(c, SummFreq(c) + 4);
    if (Freq(s) > kMaxFrequency) Rescale(c);
    escCount_ = (escCount_ + 1) & 0xFF;  // counts modulo 256
    OpenMask();
    runLength_ = initRL_;
  }
  // A masked context escaped: all of its states are masked now (those that
  // were already keep the same mark).
  void MaskedEscape(std::uint32_t c, SeeContext* see, std::uint32_t scale) {
    see->sum = static_cast<std::uint16_t>(see->sum + scale);
    const std::uint8_t* p = heap_.Base() + Stats(c);
    const std::uint8_t* const end = p + (NumStats(c) + 1) * kStateSize;
    for (; p != end; p += kStateSize) charMask_[*p] = HeapByte{0};
    numMasked_ = NumStats(c);
  }

  // After the symbol: follow the found state's successor, or update the model
  // (which may restart it). c is the context in which the symbol was found.
  void AfterSymbol(std::uint32_t c) {
    const std::uint32_t successor = Successor(foundState_);
    if (orderFall_ == 0 && successor >= heap_.unitsStart) {
      if (FailIf(!ValidContext(successor))) return;
      maxContext_ = successor;
    } else {
      UpdateModel(c);
      if (escCount_ == 0) ClearMask();
    }
  }

 private:
  static constexpr std::uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};

  // One load or store each (the layout is little-endian, as are the hosts
  // this runs on; a big-endian one swaps).
  static std::uint32_t FromLittle(std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
  }
  static std::uint16_t FromLittle16(std::uint16_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v;
  }
  // The field at byte d of the object at offset at (d added to the pointer,
  // so that it folds into the address).
  std::uint32_t Byte(std::uint32_t at, std::uint32_t d) const {
    return static_cast<std::uint32_t>(heap_.Bytes()[at + std::size_t{d}]);
  }
  void SetByte(std::uint32_t at, std::uint32_t d, std::uint32_t v) {
    heap_.Bytes()[at + std::size_t{d}] = static_cast<HeapByte>(v & 0xFF);
  }
  std::uint32_t Load16(std::uint32_t at, std::uint32_t d) const {
    std::uint16_t v;
    std::memcpy(&v, heap_.Base() + at + d, 2);
    return FromLittle16(v);
  }
  // Stores byte by byte, in the heap's own type (the compiler makes one store of them).
  void Store16(std::uint32_t at, std::uint32_t d, std::uint32_t v) {
    HeapByte* const p = heap_.Bytes() + at + d;
    p[0] = static_cast<HeapByte>(v & 0xFF);
    p[1] = static_cast<HeapByte>((v >> 8) & 0xFF);
  }
  std::uint32_t Load32(std::uint32_t at, std::uint32_t d) const {
    std::uint32_t v;
    std::memcpy(&v, heap_.Base() + at + d, 4);
    return FromLittle(v);
  }
  void Store32(std::uint32_t at, std::uint32_t d, std::uint32_t v) {
    HeapByte* const p = heap_.Bytes() + at + d;
    p[0] = static_cast<HeapByte>(v & 0xFF);
    p[1] = static_cast<HeapByte>((v >> 8) & 0xFF);
    p[2] = static_cast<HeapByte>((v >> 16) & 0xFF);
    p[3] = static_cast<HeapByte>(v >> 24);
  }
  void SetNumStats(std::uint32_t c, std::uint32_t v) { SetByte(c, 0, v); }
  void SetFlags(std::uint32_t c, std::uint32_t v) { SetByte(c, 1, v); }
  void SetStats(std::uint32_t c, std::uint32_t v) { Store32(c, 4, v); }
  void SetSuffix(std::uint32_t c, std::uint32_t v) { Store32(c, 8, v); }
  void SetSymbol(std::uint32_t s, std::uint32_t v) { SetByte(s, 0, v); }
  void SetSuccessor(std::uint32_t s, std::uint32_t v) { Store32(s, 2, v); }
  void SwapStates(std::uint32_t a, std::uint32_t b) {
    std::uint8_t t[kStateSize];
    std::memcpy(t, heap_.Base() + a, kStateSize);
    std::memcpy(heap_.Base() + a, heap_.Base() + b, kStateSize);
    std::memcpy(heap_.Base() + b, t, kStateSize);
  }
  // The state s of a context's array whose symbol is sym, searching at most
  // n + 1 states; 0 (and failed) when it is not there.
  std::uint32_t FindState(std::uint32_t c, std::uint32_t sym);

  void OpenMask() { std::memset(charMask_, 0xFF, sizeof charMask_); }
  void ClearMask() {
    OpenMask();
    escCount_ = 1;
  }
  void StartModel(std::uint32_t order);
  void RestartModel();
  void UpdateModel(std::uint32_t minContext);
  std::uint32_t CreateSuccessors(bool skip, std::uint32_t s, std::uint32_t c);
  // The state of sym in suffix context c on the successor chain, raised a little.
  std::uint32_t RaiseOnChain(std::uint32_t c, std::uint32_t sym);
  std::uint32_t ReduceOrder(std::uint32_t s, std::uint32_t c);
  void Rescale(std::uint32_t c);

  PpmSubAllocator heap_;
  std::uint32_t started_ = 0;
  std::uint32_t haveModel_ = 0;  // a model is built in the current heap
  std::uint32_t failed_ = 0;
  std::uint32_t restarts_ = 0;

  SeeContext see_[24][32] = {};
  SeeContext dummySee_ = {};
  std::uint8_t binColumn_[256] = {};
  std::uint8_t quantise_[260] = {};
  std::uint8_t binRow_[256] = {};  // quantise_ for a binary state's frequency - 1, at most the last row

  std::uint32_t foundState_ = 0;
  std::int32_t initEsc_ = 0;
  std::int32_t orderFall_ = 0;
  std::int32_t runLength_ = 0;
  std::int32_t initRL_ = 0;
  std::int32_t maxOrder_ = 0;
  // The mask and the small counters are not of a character type either (see HeapByte).
  HeapByte charMask_[256] = {};
  std::uint32_t numMasked_ = 0;
  std::uint32_t prevSuccess_ = 0;
  std::uint32_t escCount_ = 0;  // 0 to 255
  std::uint16_t binSumm_[25][64] = {};
  std::uint32_t maxContext_ = 0;  // where the next symbol starts
};

}  // namespace lbx
