// Allocation, freeing and gluing of 12-byte units in the PPM model's heap.
#include "codecs/ppm/PpmSubAllocator.h"

#include <cstddef>
#include <new>

namespace lbx {

PpmSubAllocator::PpmSubAllocator() {
  // 1 to 4 units in steps of 1, then four classes each in steps of 2 and 3,
  // then steps of 4 up to 128.
  std::uint32_t units = 0;
  for (std::uint32_t i = 0; i < kClassCount; ++i) {
    const std::uint32_t step = i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
    units += step;
    classUnits_[i] = static_cast<std::uint8_t>(units);
  }
  std::uint32_t index = 0;
  for (std::uint32_t k = 1; k <= kMaxUnits; ++k) {
    if (classUnits_[index] < k) ++index;
    unitsToClass_[k - 1] = static_cast<std::uint8_t>(index);
  }
}

PpmSubAllocator::~PpmSubAllocator() { delete[] base_; }

bool PpmSubAllocator::Reserve(std::uint32_t size) {
  if (base_ != nullptr && size == size_) return true;
  delete[] base_;
  base_ = nullptr;
  size_ = 0;
  if (size == 0) return false;
  base_ = new (std::nothrow) HeapByte[static_cast<std::size_t>(size) + kSlackBytes];
  if (base_ == nullptr) return false;
  std::memset(base_ + size, 0, kSlackBytes);
  size_ = size;
  return true;
}

void PpmSubAllocator::Init() {
  for (std::uint32_t i = 0; i < kClassCount; ++i) {
    freeHead_[i] = 0;
    freeCount_[i] = 0;
  }
  hiUnit_ = size_;
  text = 0;
  unitsStart = loUnit_ = hiUnit_ - (size_ / 96) * 84;
  glueCount_ = 0;
}

void PpmSubAllocator::InsertNode(std::uint32_t block, std::uint32_t index) {
  Store32(block, kFreeStamp);
  Store32(block + 4, freeHead_[index]);
  Store32(block + 8, classUnits_[index]);
  freeHead_[index] = block;
  ++freeCount_[index];
}

void PpmSubAllocator::SplitBlock(std::uint32_t block, std::uint32_t oldIndex, std::uint32_t newIndex) {
  std::uint32_t rest = classUnits_[oldIndex] - classUnits_[newIndex];
  std::uint32_t at = block + classUnits_[newIndex] * kUnitSize;
  std::uint32_t index = ClassOf(rest);
  if (classUnits_[index] != rest) {
    // No class of exactly that size: the largest smaller class, then the few
    // units left over (always a class of its own, 1 to 3 units).
    --index;
    InsertNode(at, index);
    at += classUnits_[index] * kUnitSize;
    rest -= classUnits_[index];
  }
  InsertNode(at, ClassOf(rest));
}

void PpmSubAllocator::GlueFreeBlocks() {
  glueCount_ = kGlueInterval;
  for (std::uint32_t& count : freeCount_) count = 0;
  // The gap between the two unit ends must not pass for a free block.
  if (loUnit_ != hiUnit_) base_[loUnit_] = HeapByte{0};

  // All free blocks into one list (class by class, each list from its head),
  // each swallowing the free blocks that follow it in memory. A swallowed
  // block keeps its place in whatever list it is in, with 0 units.
  std::uint32_t head = 0;
  std::uint32_t tail = 0;
  for (std::uint32_t i = 0; i < kClassCount; ++i) {
    std::uint32_t node = freeHead_[i];
    freeHead_[i] = 0;
    while (node != 0) {
      const std::uint32_t next = Load32(node + 4);
      std::uint32_t units = Load32(node + 8);
      if (units != 0) {
        if (tail == 0) {
          head = node;
        } else {
          Store32(tail + 4, node);
        }
        tail = node;
        for (;;) {
          const std::uint32_t after = node + units * kUnitSize;
          if (after > size_ - kUnitSize || Load32(after) != kFreeStamp) break;
          // A block already swallowed (0 units) here would never move the end on.
          const std::uint32_t more = Load32(after + 8);
          if (more == 0) break;
          units += more;
          Store32(after + 8, 0);
        }
        Store32(node + 8, units);
      }
      node = next;
    }
  }
  if (tail != 0) Store32(tail + 4, 0);

  // Back into the class lists, cut into class sizes.
  while (head != 0) {
    std::uint32_t node = head;
    head = Load32(node + 4);
    std::uint32_t units = Load32(node + 8);
    if (units == 0) continue;
    for (; units > kMaxUnits; units -= kMaxUnits, node += kMaxUnits * kUnitSize) InsertNode(node, kClassCount - 1);
    std::uint32_t index = ClassOf(units);
    if (classUnits_[index] != units) {
      const std::uint32_t k = classUnits_[--index];
      InsertNode(node + k * kUnitSize, units - k - 1);
    }
    InsertNode(node, index);
  }
}

std::uint32_t PpmSubAllocator::AllocUnitsRare(std::uint32_t index) {
  if (glueCount_ == 0) {
    GlueFreeBlocks();
    if (freeHead_[index] != 0) return RemoveNode(index);
  }
  std::uint32_t i = index;
  do {
    if (++i == kClassCount) {
      // Nothing larger is free either: take the units from the top of the text area.
      --glueCount_;
      const std::uint32_t bytes = classUnits_[index] * kUnitSize;
      if (unitsStart > text && unitsStart - text > bytes) return unitsStart -= bytes;
      return 0;
    }
  } while (freeHead_[i] == 0);
  const std::uint32_t block = RemoveNode(i);
  SplitBlock(block, i, index);
  return block;
}

std::uint32_t PpmSubAllocator::ExpandUnits(std::uint32_t block, std::uint32_t oldUnits) {
  const std::uint32_t oldIndex = ClassOf(oldUnits);
  if (oldIndex == ClassOf(oldUnits + 1)) return block;
  const std::uint32_t grown = AllocUnits(oldUnits + 1);
  if (grown != 0) {
    CopyUnits(grown, block, oldUnits);
    InsertNode(block, oldIndex);
  }
  return grown;
}

std::uint32_t PpmSubAllocator::ShrinkUnits(std::uint32_t block, std::uint32_t oldUnits, std::uint32_t newUnits) {
  const std::uint32_t oldIndex = ClassOf(oldUnits);
  const std::uint32_t newIndex = ClassOf(newUnits);
  if (oldIndex == newIndex) return block;
  if (freeHead_[newIndex] != 0) {
    const std::uint32_t moved = RemoveNode(newIndex);
    CopyUnits(moved, block, newUnits);
    InsertNode(block, oldIndex);
    return moved;
  }
  SplitBlock(block, oldIndex, newIndex);
  return block;
}

void PpmSubAllocator::FreeUnits(std::uint32_t block, std::uint32_t units) { InsertNode(block, ClassOf(units)); }

}  // namespace lbx
