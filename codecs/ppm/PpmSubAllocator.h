// The memory of the PPM model: one heap block in which contexts, state arrays
// and the text of recent symbols live, addressed by 32-bit offsets from the
// block's base (0 is "none": no reference ever points at the first byte).
//
// Why offsets and this exact layout: the model restarts when its memory runs
// out, and the encoder and decoder must restart at the same symbol. That point
// depends on every detail of the accounting: 12-byte units, the 38 size
// classes, which end a block is cut from, when free blocks are glued. So the
// layout is kept byte for byte on every platform instead of using native
// pointers (which would make states 10 bytes on a 64-bit build).
//
//   base                      unitsStart        loUnit          hiUnit     base+size
//   | text (grows up) ...      | multi-unit blocks (up) ->  gap  <- contexts |
//
// The text area takes one eighth of the block (rounded to whole units); when
// the units area is full, blocks are also taken from the top of the text area.
//
// A free block starts with the stamp 0xFFFFFFFF (no context or state array can
// begin with that), then the link to the next free block of its class and its
// size in units. Free lists are LIFO; every 8192 allocations that find no block
// (and at the first one) the free blocks are glued into larger ones.
#pragma once

#include <cstdint>
#include <cstring>

namespace lbx {

// The heap's bytes. Deliberately not a character type: a store through a
// character type may change any object, so after every frequency update the
// compiler would reload each field of the model (and the range coder) from
// memory; a store of this type changes heap bytes only.
enum class HeapByte : std::uint8_t {};

class PpmSubAllocator {
 public:
  static constexpr std::uint32_t kUnitSize = 12;
  static constexpr std::uint32_t kClassCount = 38;
  static constexpr std::uint32_t kMaxUnits = 128;
  static constexpr std::uint32_t kFreeStamp = 0xFFFFFFFFu;
  static constexpr std::uint32_t kGlueInterval = 8192;
  // Bytes allocated behind the block's end and never handed out: a state
  // array of up to 256 states starting anywhere inside the block stays inside
  // the allocation, so the model's checks need test only where an array
  // starts, one comparison per reference; so do the 48 bytes a search step
  // reads at a time.
  static constexpr std::uint32_t kSlackBytes = 256 * 6 + 48;

  PpmSubAllocator();
  ~PpmSubAllocator();
  PpmSubAllocator(const PpmSubAllocator&) = delete;
  PpmSubAllocator& operator=(const PpmSubAllocator&) = delete;

  // Makes the block hold size bytes: keeps it when the size is the same,
  // otherwise frees it and allocates anew (contents undefined). False when the
  // allocation fails; the size is then 0.
  bool Reserve(std::uint32_t size);
  std::uint32_t Size() const { return size_; }
  std::uint8_t* Base() { return reinterpret_cast<std::uint8_t*>(base_); }
  const std::uint8_t* Base() const { return reinterpret_cast<const std::uint8_t*>(base_); }
  HeapByte* Bytes() { return base_; }
  const HeapByte* Bytes() const { return base_; }

  // Empties the block: text at the base, seven eighths for units.
  void Init();

  // Each returns the offset of the block, or 0 when there is no room. The
  // common cases (cut from the ends of the gap, or a free block of the class)
  // are inline.
  std::uint32_t AllocContext() {
    if (hiUnit_ != loUnit_) return hiUnit_ -= kUnitSize;
    if (freeHead_[0] != 0) return RemoveNode(0);
    return AllocUnitsRare(0);
  }
  std::uint32_t AllocUnits(std::uint32_t units) {
    const std::uint32_t index = ClassOf(units);
    if (freeHead_[index] != 0) return RemoveNode(index);
    const std::uint32_t bytes = classUnits_[index] * kUnitSize;
    if (bytes <= hiUnit_ - loUnit_) {
      const std::uint32_t block = loUnit_;
      loUnit_ += bytes;
      return block;
    }
    return AllocUnitsRare(index);
  }
  // Grows an array of oldUnits units by one unit (moving it when its class
  // changes); the old block is freed.
  std::uint32_t ExpandUnits(std::uint32_t block, std::uint32_t oldUnits);
  // Shrinks an array (moving it down to a free block of the smaller class
  // when one exists, else splitting off the rest).
  std::uint32_t ShrinkUnits(std::uint32_t block, std::uint32_t oldUnits, std::uint32_t newUnits);
  void FreeUnits(std::uint32_t block, std::uint32_t units);

  // The text area: the model appends one symbol per update.
  std::uint32_t text = 0;        // next free text byte
  std::uint32_t unitsStart = 0;  // offsets at or above this are units (contexts), below are text

  std::uint32_t LoUnit() const { return loUnit_; }
  std::uint32_t HiUnit() const { return hiUnit_; }
  std::uint32_t ClassUnits(std::uint32_t index) const { return classUnits_[index]; }
  std::uint32_t ClassOf(std::uint32_t units) const { return unitsToClass_[units - 1]; }

 private:
  std::uint32_t Load32(std::uint32_t at) const {
    std::uint32_t v;
    std::memcpy(&v, base_ + at, 4);
    return v;
  }
  void Store32(std::uint32_t at, std::uint32_t v) { std::memcpy(base_ + at, &v, 4); }

  void InsertNode(std::uint32_t block, std::uint32_t index);
  std::uint32_t RemoveNode(std::uint32_t index) {
    const std::uint32_t block = freeHead_[index];
    freeHead_[index] = Load32(block + 4);
    --freeCount_[index];
    return block;
  }
  void SplitBlock(std::uint32_t block, std::uint32_t oldIndex, std::uint32_t newIndex);
  void GlueFreeBlocks();
  std::uint32_t AllocUnitsRare(std::uint32_t index);
  void CopyUnits(std::uint32_t to, std::uint32_t from, std::uint32_t units) {
    std::memmove(base_ + to, base_ + from, units * kUnitSize);
  }

  HeapByte* base_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t loUnit_ = 0;
  std::uint32_t hiUnit_ = 0;
  std::uint32_t glueCount_ = 0;
  std::uint32_t freeHead_[kClassCount] = {};
  std::uint32_t freeCount_[kClassCount] = {};
  std::uint8_t classUnits_[kClassCount] = {};
  std::uint8_t unitsToClass_[kMaxUnits] = {};
};

}  // namespace lbx
