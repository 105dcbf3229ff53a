// Match finders of the LZ encoder: hash chains for the fast levels, binary
// trees for the strong ones. Both look for matches at one position of a
// buffer, insert that position, and report the matches they found with
// strictly increasing lengths (and so, for the nearest-first search order,
// increasing distances), which is what the parsers want: candidate k stands
// for every length above candidate k - 1's up to its own.
//
// Lengths 2 and 3 have their own symbols with short distances only (2 up to
// 256, 3 up to 32768), so two small tables beside the main structure remember
// the last position of every 2-byte value and of every hashed 3-byte value;
// the hash chain or the tree works on 4-byte hashes.
//
// Positions are buffer offsets stored plus one (0 is "none"), so Rebase can
// move every stored position down when the buffer slides. The chain and the
// tree are rings of a power-of-two size above the largest distance, indexed by
// the low bits of the position.
#pragma once

#include <cstdint>
#include <memory>

namespace lbx {

struct LzMatch {
  std::uint32_t length;
  std::uint32_t distance;
};

// Whether the format can code a match of this length at this distance
// without a repeat distance.
inline bool MatchIsCodable(std::uint32_t length, std::uint32_t distance) {
  return length >= 4 || (length == 3 && distance <= 32768) || (length == 2 && distance <= 256);
}

// Bytes that agree at a and b, from `from` up to limit.
inline std::uint32_t MatchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                                 std::uint32_t limit) {
  std::uint32_t n = from;
  while (n + 8 <= limit) {
    std::uint64_t x;
    std::uint64_t y;
    __builtin_memcpy(&x, a + n, 8);
    __builtin_memcpy(&y, b + n, 8);
    if (x != y) {
      // Little-endian hosts only for this shortcut; others count byte by byte.
      if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) return n + (__builtin_ctzll(x ^ y) >> 3);
      while (a[n] == b[n]) ++n;
      return n;
    }
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

// Inside a match at least this long the parsers' caches insert only every
// kSparseInsertStep-th position and the last kSparseInsertTail: later data
// that would match inside it finds the same bytes where the match copies
// them from, and a long run (zeros, a block repeated) packs at the speed of
// its few steps instead of one tree insertion per byte.
inline constexpr std::uint32_t kSparseInsertLength = 512;
inline constexpr std::uint32_t kSparseInsertStep = 64;
inline constexpr std::uint32_t kSparseInsertTail = 32;

// Whether a cache inserts pos, inside a match of length `length` from start.
inline bool InsertInsideMatch(std::uint32_t pos, std::uint32_t start, std::uint32_t length) {
  if (length < kSparseInsertLength) return true;
  const std::uint32_t offset = pos - start;
  return offset % kSparseInsertStep == 0 || offset + kSparseInsertTail >= length;
}

struct MatchFinderConfig {
  std::uint32_t maxDistance;  // largest distance reported
  std::uint32_t depth;        // candidates looked at per position
  std::uint32_t niceLength;   // a match this long ends the search
  bool binaryTree;
};

class MatchFinder {
 public:
  static constexpr std::uint32_t kMaxMatches = 64;

  // Allocates the tables: false when memory runs out.
  bool Init(const MatchFinderConfig& config);
  // Forgets every position (a new run of data that never refers back).
  void Reset();
  // The buffer moved down by delta bytes: positions below delta are dropped.
  void Rebase(std::uint32_t delta);

  // Matches at data[pos] not reaching data[end] and not starting before
  // data[lowest]; pos is inserted. Returns the number written to out (at most
  // kMaxMatches).
  std::uint32_t Find(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end, std::uint32_t lowest,
                     LzMatch* out);
  // Inserts pos without reporting matches.
  void Skip(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end, std::uint32_t lowest);

  std::uint32_t MaxDistance() const { return config_.maxDistance; }

 private:
  template <bool kReport>
  std::uint32_t Search(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end, std::uint32_t lowest,
                       LzMatch* out);
  template <bool kReport>
  std::uint32_t SearchTree(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit, std::uint32_t lowest,
                           std::uint32_t best, std::uint32_t count, LzMatch* out);
  template <bool kReport>
  std::uint32_t SearchChain(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit, std::uint32_t lowest,
                            std::uint32_t best, std::uint32_t count, LzMatch* out);

  MatchFinderConfig config_{};
  std::uint32_t hashBits_ = 0;
  std::uint32_t ringMask_ = 0;
  std::unique_ptr<std::uint32_t[]> head2_;  // 65536: last position of each 2-byte value
  std::unique_ptr<std::uint32_t[]> head3_;  // hashed 3-byte values
  std::unique_ptr<std::uint32_t[]> head4_;  // hashed 4-byte values: chain heads or tree roots
  std::unique_ptr<std::uint32_t[]> links_;  // chain: one per ring slot; tree: two (smaller, larger)
};

}  // namespace lbx
