// Package-merge over at most 512 symbols and 16 levels, and canonical codes.
#include "packer/lz/PrefixCodeBuilder.h"

#include <algorithm>
#include <cassert>
#include <vector>

namespace lbx {

namespace {

struct Node {
  std::uint64_t weight;
  std::int32_t leaf;   // symbol, or -1 for a package
  std::int32_t left;   // packages: the two items they were made of
  std::int32_t right;
};

}  // namespace

void BuildCodeLengths(const std::uint32_t* frequencies, std::uint32_t symbolCount, std::uint32_t limit,
                      std::uint8_t* lengths) {
  std::vector<std::int32_t> used;
  for (std::uint32_t s = 0; s < symbolCount; ++s) {
    lengths[s] = 0;
    if (frequencies[s] != 0) used.push_back(static_cast<std::int32_t>(s));
  }
  // A complete code needs two symbols at least; unused ones fill up.
  for (std::uint32_t s = 0; used.size() < 2 && s < symbolCount; ++s) {
    if (frequencies[s] == 0) used.push_back(static_cast<std::int32_t>(s));
  }
  if (used.size() == 2) {
    lengths[used[0]] = 1;
    lengths[used[1]] = 1;
    return;
  }
  assert((std::uint64_t{1} << limit) >= used.size());

  std::stable_sort(used.begin(), used.end(),
                   [&](std::int32_t a, std::int32_t b) { return frequencies[a] < frequencies[b]; });

  // Level `limit` holds the leaves alone; each level above merges the leaves
  // with the pairs of the level below. The first 2m - 2 items of the top level
  // pick the code: a leaf's length is how often it occurs in them.
  std::vector<Node> nodes;
  nodes.reserve(used.size() * (2 * limit + 1));
  std::vector<std::int32_t> leaves;
  for (std::int32_t s : used) {
    leaves.push_back(static_cast<std::int32_t>(nodes.size()));
    nodes.push_back({frequencies[s], s, -1, -1});
  }
  std::vector<std::int32_t> level = leaves;
  std::vector<std::int32_t> merged;
  for (std::uint32_t depth = 1; depth < limit; ++depth) {
    merged.clear();
    std::size_t leaf = 0;
    std::size_t pair = 0;
    const std::size_t pairs = level.size() / 2;
    while (leaf < leaves.size() || pair < pairs) {
      std::uint64_t pairWeight = 0;
      if (pair < pairs) pairWeight = nodes[level[2 * pair]].weight + nodes[level[2 * pair + 1]].weight;
      if (pair >= pairs || (leaf < leaves.size() && nodes[leaves[leaf]].weight <= pairWeight)) {
        merged.push_back(leaves[leaf++]);
      } else {
        merged.push_back(static_cast<std::int32_t>(nodes.size()));
        nodes.push_back({pairWeight, -1, level[2 * pair], level[2 * pair + 1]});
        ++pair;
      }
    }
    level.swap(merged);
  }

  std::vector<std::int32_t> stack;
  const std::size_t take = 2 * used.size() - 2;
  for (std::size_t i = 0; i < take; ++i) stack.push_back(level[i]);
  while (!stack.empty()) {
    const Node& node = nodes[stack.back()];
    stack.pop_back();
    if (node.leaf >= 0) {
      ++lengths[node.leaf];
    } else {
      stack.push_back(node.left);
      stack.push_back(node.right);
    }
  }
}

void CanonicalCodes(const std::uint8_t* lengths, std::uint32_t symbolCount, std::uint32_t* codes) {
  std::uint32_t count[33] = {};
  for (std::uint32_t s = 0; s < symbolCount; ++s) ++count[lengths[s]];
  count[0] = 0;
  std::uint32_t next[33] = {};
  std::uint32_t code = 0;
  for (std::uint32_t length = 1; length <= 32; ++length) {
    code = (code + count[length - 1]) << 1;
    next[length] = code;
  }
  for (std::uint32_t s = 0; s < symbolCount; ++s) codes[s] = lengths[s] != 0 ? next[lengths[s]]++ : 0;
}

std::uint64_t CodedBits(const std::uint32_t* frequencies, const std::uint8_t* lengths, std::uint32_t symbolCount) {
  std::uint64_t bits = 0;
  for (std::uint32_t s = 0; s < symbolCount; ++s) bits += std::uint64_t{frequencies[s]} * lengths[s];
  return bits;
}

}  // namespace lbx
