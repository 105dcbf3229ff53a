// Hash-chain and binary-tree match search.
#include "packer/lz/MatchFinder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace lbx {

namespace {

constexpr std::uint32_t kHead3Bits = 16;

std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

std::uint32_t Hash3(const std::uint8_t* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16);
  return (v * 2654435761u) >> (32 - kHead3Bits);
}

std::uint32_t Hash4(const std::uint8_t* p, std::uint32_t bits) { return (Load32(p) * 2246822519u) >> (32 - bits); }

void RebaseArray(std::uint32_t* values, std::size_t count, std::uint32_t delta) {
  for (std::size_t i = 0; i < count; ++i) values[i] = values[i] > delta ? values[i] - delta : 0;
}

}  // namespace

bool MatchFinder::Init(const MatchFinderConfig& config) {
  config_ = config;
  const std::uint32_t ring = std::bit_ceil(config.maxDistance + 1);
  ringMask_ = ring - 1;
  // About one head per two ring slots, within 2^12 to 2^22.
  hashBits_ = std::clamp<std::uint32_t>(static_cast<std::uint32_t>(std::countr_zero(ring)) - 1, 12, 22);
  const std::size_t linkCount = static_cast<std::size_t>(ring) * (config.binaryTree ? 2 : 1);
  head2_.reset(new (std::nothrow) std::uint32_t[65536]);
  head3_.reset(new (std::nothrow) std::uint32_t[1u << kHead3Bits]);
  head4_.reset(new (std::nothrow) std::uint32_t[1u << hashBits_]);
  links_.reset(new (std::nothrow) std::uint32_t[linkCount]);
  if (!head2_ || !head3_ || !head4_ || !links_) return false;
  Reset();
  return true;
}

void MatchFinder::Reset() {
  // The links need no clearing: a slot is always written when its position is
  // inserted, before anything can reach it through a head.
  std::memset(head2_.get(), 0, 65536 * sizeof(std::uint32_t));
  std::memset(head3_.get(), 0, (1u << kHead3Bits) * sizeof(std::uint32_t));
  std::memset(head4_.get(), 0, (std::size_t{1} << hashBits_) * sizeof(std::uint32_t));
}

void MatchFinder::Rebase(std::uint32_t delta) {
  RebaseArray(head2_.get(), 65536, delta);
  RebaseArray(head3_.get(), 1u << kHead3Bits, delta);
  RebaseArray(head4_.get(), std::size_t{1} << hashBits_, delta);
  RebaseArray(links_.get(), static_cast<std::size_t>(ringMask_ + 1) * (config_.binaryTree ? 2 : 1), delta);
}

std::uint32_t MatchFinder::Find(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end,
                                std::uint32_t lowest, LzMatch* out) {
  return Search<true>(data, pos, end, lowest, out);
}

void MatchFinder::Skip(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end, std::uint32_t lowest) {
  Search<false>(data, pos, end, lowest, nullptr);
}

template <bool kReport>
std::uint32_t MatchFinder::Search(const std::uint8_t* data, std::uint32_t pos, std::uint32_t end,
                                  std::uint32_t lowest, LzMatch* out) {
  const std::uint32_t available = end - pos;
  if (available < 2) return 0;
  const std::uint32_t limit = std::min<std::uint32_t>(available, 16640);
  const std::uint8_t* here = data + pos;
  const std::uint32_t maxDistance = config_.maxDistance;
  std::uint32_t count = 0;
  std::uint32_t best = 1;

  // Length 2 (distance up to 256): the last position of exactly these two bytes.
  const std::uint32_t key2 = static_cast<std::uint32_t>(here[0]) | (static_cast<std::uint32_t>(here[1]) << 8);
  std::uint32_t candidate = head2_[key2];
  head2_[key2] = pos + 1;
  if (kReport && candidate != 0 && candidate - 1 >= lowest) {
    const std::uint32_t distance = pos - (candidate - 1);
    if (distance <= 256 && distance <= maxDistance) {
      best = MatchLength(here, here - distance, 2, limit);
      out[count++] = {best, distance};
    }
  }
  if (available < 3) return count;

  // Length 3 (distance up to 32768), or longer if it goes on.
  const std::uint32_t key3 = Hash3(here);
  candidate = head3_[key3];
  head3_[key3] = pos + 1;
  if (kReport && candidate != 0 && candidate - 1 >= lowest) {
    const std::uint32_t distance = pos - (candidate - 1);
    if (distance <= maxDistance) {
      const std::uint8_t* there = here - distance;
      if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
        const std::uint32_t length = MatchLength(here, there, 3, limit);
        if (length > best && MatchIsCodable(length, distance)) {
          best = length;
          out[count++] = {length, distance};
        }
      }
    }
  }
  if (available < 4) return count;
  if (config_.binaryTree) return SearchTree<kReport>(data, pos, limit, lowest, best, count, out);
  return SearchChain<kReport>(data, pos, limit, lowest, best, count, out);
}

template <bool kReport>
std::uint32_t MatchFinder::SearchChain(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit,
                                       std::uint32_t lowest, std::uint32_t best, std::uint32_t count, LzMatch* out) {
  const std::uint8_t* here = data + pos;
  const std::uint32_t key = Hash4(here, hashBits_);
  std::uint32_t next = head4_[key];
  head4_[key] = pos + 1;
  if (limit >= 5) __builtin_prefetch(&head4_[Hash4(here + 1, hashBits_)]);
  links_[pos & ringMask_] = next;
  if (!kReport) return 0;

  const std::uint32_t nice = std::min(config_.niceLength, limit);
  if (best >= nice) return count;  // also keeps there[best] inside the data
  for (std::uint32_t depth = config_.depth; next != 0 && depth != 0; --depth) {
    const std::uint32_t at = next - 1;
    if (at < lowest || pos - at > config_.maxDistance) break;
    const std::uint8_t* there = data + at;
    next = links_[at & ringMask_];
    // The byte that would make it longer than the best decides most candidates.
    if (there[best] != here[best] || Load32(there) != Load32(here)) continue;
    const std::uint32_t length = MatchLength(here, there, 4, limit);
    if (length > best) {
      best = length;
      out[count++] = {length, pos - at};
      if (length >= nice || count == kMaxMatches) break;
    }
  }
  return count;
}

template <bool kReport>
std::uint32_t MatchFinder::SearchTree(const std::uint8_t* data, std::uint32_t pos, std::uint32_t limit,
                                      std::uint32_t lowest, std::uint32_t best, std::uint32_t count, LzMatch* out) {
  // Every position is a node of the tree of its 4-byte hash, ordered by the
  // strings that start there; the search walks down from the root, which is
  // the newest position, and re-links the nodes it passes below the new one.
  // lengthSmaller and lengthLarger are how far the strings on either side are
  // known to agree with the new one, so the comparison starts there.
  const std::uint8_t* here = data + pos;
  const std::uint32_t key = Hash4(here, hashBits_);
  std::uint32_t node = head4_[key];
  head4_[key] = pos + 1;
  // Positions come in order: the next one's root is a cache miss to start now.
  if (limit >= 5) __builtin_prefetch(&head4_[Hash4(here + 1, hashBits_)]);
  std::uint32_t* smaller = &links_[2 * (pos & ringMask_)];
  std::uint32_t* larger = smaller + 1;
  std::uint32_t lengthSmaller = 0;
  std::uint32_t lengthLarger = 0;
  const std::uint32_t nice = std::min(config_.niceLength, limit);

  for (std::uint32_t depth = config_.depth;; --depth) {
    const std::uint32_t at = node - 1;
    if (node == 0 || depth == 0 || at < lowest || pos - at > config_.maxDistance) {
      *smaller = 0;
      *larger = 0;
      return count;
    }
    const std::uint8_t* there = data + at;
    std::uint32_t* links = &links_[2 * (at & ringMask_)];
    // Inserting only, nothing beyond nice matters: on a long run a whole
    // comparison at every position would crawl.
    std::uint32_t length = MatchLength(here, there, std::min(lengthSmaller, lengthLarger), kReport ? limit : nice);
    if (kReport && length > best && count < kMaxMatches) {
      // The skipped prefix holds only while every node was inserted with the
      // whole comparison; nodes inserted near the end of the data known then
      // (a region, a slice, an entry of a solid run) were not, so a reported
      // match is measured again from its first byte.
      const std::uint32_t exact = MatchLength(here, there, 0, length);
      if (exact > best && MatchIsCodable(exact, pos - at)) {
        best = exact;
        out[count++] = {exact, pos - at};
      }
    }
    if (length >= nice) {
      // As good as it gets: the new node takes over this one's subtrees.
      *smaller = links[0];
      *larger = links[1];
      return count;
    }
    if (there[length] < here[length]) {
      *smaller = node;
      smaller = &links[1];
      node = *smaller;
      lengthSmaller = length;
    } else {
      *larger = node;
      larger = &links[0];
      node = *larger;
      lengthLarger = length;
    }
    // The next node and its bytes are far apart in memory: ask for both now.
    __builtin_prefetch(&links_[2 * ((node - 1) & ringMask_)]);
    __builtin_prefetch(data + (node - 1) + std::min(lengthSmaller, lengthLarger));
  }
}

}  // namespace lbx
