// A small, independent reading of plain archive files for the writer's tests:
// it splits the bytes into blocks and entry groups by the format's own rules
// (sizes, chain flag, comment flag, packed size) and checks every block's check.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Crc32.h"

namespace lbx::test {

// Reads without a bounds check, so the caller must know that both bytes exist. Bytes 34 12 give
// 0x1234.
inline std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // The upper half is widened before the shift; as a promoted int, a value of 0x8000 or more would
  // not fit after moving up 16 bits.
  return static_cast<std::uint32_t>(Le16(b, at)) | (static_cast<std::uint32_t>(Le16(b, at + 2)) << 16);
}

struct WalkedBlock {
  std::size_t offset = 0;
  std::uint8_t type = 0;
  std::uint16_t flags = 0;
  std::vector<std::uint8_t> bytes;  // the whole block
};

// One entry in file order: head block, chained blocks, optional comment block, then the data area.
// dataOffset is a position in the file, while Field32 counts from the start of the head block, its
// two check bytes included.
struct WalkedGroup {
  WalkedBlock head;
  std::vector<WalkedBlock> chained;
  std::optional<WalkedBlock> comment;
  std::size_t dataOffset = 0;
  std::uint64_t dataSize = 0;  // packed data of a file header, data area of an auxiliary block
  std::string name;            // of a file or folder header

  std::uint32_t Field32(std::size_t at) const { return Le32(head.bytes, at); }
  std::uint64_t PackedSize() const { return dataSize; }
  // Meaningful only for a 'D' head. Flag 0x0080 marks 64-bit sizes, whose upper half for this size
  // sits at 37; without the flag those bytes belong to something else and must not be read.
  std::uint64_t UnpackedSize() const {
    std::uint64_t size = Field32(29);
    if (head.flags & 0x0080) size |= static_cast<std::uint64_t>(Field32(37)) << 32;
    return size;
  }
};

struct WalkedArchive {
  std::string error;  // empty when the whole file was walked
  WalkedBlock main;
  std::optional<WalkedBlock> comment;
  std::vector<WalkedGroup> groups;
  bool endBlock = false;
  // Set only when the walk succeeds; after an error it stays 0.
  std::size_t endOffset = 0;  // behind the last block read
};

inline bool ReadWalkedBlock(const std::vector<std::uint8_t>& file, std::size_t at, WalkedBlock* block,
                            std::string* error) {
  // The fixed head is 2 bytes of check, 1 of type, 2 of flags and 2 of size. All seven must be
  // present before the size can be read.
  if (at + 7 > file.size()) {
    *error = "block head cut short at " + std::to_string(at);
    return false;
  }
  const std::uint16_t size = Le16(file, at + 5);
  // The size counts the head itself, so less than 7 is impossible. Refusing it also guarantees
  // that the walk moves forward with every block.
  if (size < 7 || at + size > file.size()) {
    *error = "block size " + std::to_string(size) + " at " + std::to_string(at);
    return false;
  }
  // Starts behind the stored check, which cannot cover itself, and keeps just the low 16 bits of
  // the raw register, with no final inversion.
  const std::uint32_t crc = Crc32Update(0xFFFFFFFFu, file.data() + at + 2, size - 2u);
  if (static_cast<std::uint16_t>(crc) != Le16(file, at)) {
    *error = "check mismatch at " + std::to_string(at);
    return false;
  }
  // Filled in only after all checks have passed, so a failed read leaves the caller's block
  // untouched.
  block->offset = at;
  block->type = file[at + 2];
  block->flags = Le16(file, at + 3);
  block->bytes.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

// Walks from the main header to the 'S' block or the end of the file. On an error it returns at
// once with the groups finished so far; the group being read is dropped. mainOffset lets the main
// header start further into the file, and offsets still count from the file's first byte.
inline WalkedArchive WalkArchive(const std::vector<std::uint8_t>& file, std::size_t mainOffset = 0) {
  WalkedArchive archive;
  std::string& error = archive.error;
  if (!ReadWalkedBlock(file, mainOffset, &archive.main, &error)) return archive;
  if (archive.main.type != 'R' || std::string(archive.main.bytes.begin() + 7, archive.main.bytes.begin() + 12) != "-lbx-") {
    error = "no main header";
    return archive;
  }
  std::size_t at = mainOffset + archive.main.bytes.size();
  if (archive.main.flags & 0x0020) {
    WalkedBlock comment;
    if (!ReadWalkedBlock(file, at, &comment, &error)) return archive;
    archive.comment = comment;
    at += comment.bytes.size();
  }
  while (at < file.size()) {
    WalkedGroup group;
    if (!ReadWalkedBlock(file, at, &group.head, &error)) return archive;
    at += group.head.bytes.size();
    const std::uint8_t type = group.head.type;
    // Stops the walk without adding a group, so bytes behind this block are not looked at. A file
    // that ends without it is no error; endBlock just stays false.
    if (type == 'S') {
      archive.endBlock = true;
      break;
    }
    if (type == 'D' || type == 'V') {
      const bool large = type == 'D' && (group.head.flags & 0x0080);
      // In a 'D' head the two upper size halves take 8 bytes at 33, which pushes the name length
      // from 33 to 41.
      const std::size_t lengthAt = type == 'V' ? 11 : (large ? 41 : 33);
      const std::uint16_t length = Le16(group.head.bytes, lengthAt);
      group.name.assign(group.head.bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2),
                        group.head.bytes.begin() + static_cast<std::ptrdiff_t>(lengthAt + 2 + length));
      std::uint16_t last = group.head.flags;
      // The flag in each block tells whether another follows, so after the head it is the latest
      // chained block that decides. The comment block can be found only once this chain has ended.
      while (last & 0x8000) {
        WalkedBlock chained;
        if (!ReadWalkedBlock(file, at, &chained, &error)) return archive;
        at += chained.bytes.size();
        last = chained.flags;
        group.chained.push_back(chained);
      }
      if (group.head.flags & 0x0020) {
        WalkedBlock comment;
        if (!ReadWalkedBlock(file, at, &comment, &error)) return archive;
        at += comment.bytes.size();
        group.comment = comment;
      }
      if (type == 'D') {
        group.dataSize = Le32(group.head.bytes, 25);
        if (large) group.dataSize |= static_cast<std::uint64_t>(Le32(group.head.bytes, 33)) << 32;
      }
    } else if (type == 'X') {
      // Widened to 64 bits before the shift, as the upper half would otherwise be lost.
      const std::uint64_t countB = Le32(group.head.bytes, 16) | (std::uint64_t{Le32(group.head.bytes, 20)} << 32);
      const std::uint64_t countA = Le32(group.head.bytes, 24) | (std::uint64_t{Le32(group.head.bytes, 28)} << 32);
      // The counts are in two-byte units, with countA in steps of 256: countA 1 and countB 3 give
      // 2 * 259 = 518 bytes.
      group.dataSize = 2 * (256 * countA + countB);
    }
    group.dataOffset = at;
    // Checked before the position moves, so a group is recorded only if its data lies wholly
    // inside the file. Other block types arrive here with a data size of 0 and are kept as groups
    // too.
    if (at + group.dataSize > file.size()) {
      error = "data beyond the end at " + std::to_string(at);
      return archive;
    }
    at += static_cast<std::size_t>(group.dataSize);
    archive.groups.push_back(std::move(group));
  }
  archive.endOffset = at;
  return archive;
}

}  // namespace lbx::test
