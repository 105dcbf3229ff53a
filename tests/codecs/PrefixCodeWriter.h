// Canonical prefix codes and the three ways a block header sends code lengths,
// from the writing side, for building test streams.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "BitWriter.h"

namespace lbx::test {

// Canonical codes: shorter codes first, one length in increasing symbol order.
class PrefixCodeWriter {
 public:
  PrefixCodeWriter() = default;
  explicit PrefixCodeWriter(std::vector<std::uint32_t> lengths) : lengths_(std::move(lengths)) {
    codes_.assign(lengths_.size(), 0);
    std::uint32_t code = 0;
    for (std::uint32_t length = 1; length <= 16; ++length) {
      for (std::size_t s = 0; s < lengths_.size(); ++s) {
        if (lengths_[s] == length) codes_[s] = code++;
      }
      code <<= 1;
    }
  }
  void Put(BitWriter& bits, std::uint32_t symbol) const { bits.Put(codes_.at(symbol), lengths_.at(symbol)); }
  const std::vector<std::uint32_t>& Lengths() const { return lengths_; }

 private:
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint32_t> codes_;
};

// A complete code over all n symbols (n >= 2) with lengths L - 1 and L.
inline std::vector<std::uint32_t> FlatLengths(std::uint32_t n) {
  std::uint32_t length = 1;
  while ((1u << length) < n) ++length;
  std::vector<std::uint32_t> lengths(n, length);
  std::uint32_t shorter = (1u << length) - n;  // each shorter code frees one slot of length L
  for (std::uint32_t s = 0; s < shorter; ++s) lengths[s] = length - 1;
  return lengths;
}

// A complete code over n symbols (n > longest) whose longest code is exactly
// `longest` bits, with many different lengths in between, in a shuffled
// symbol order: codes of every length on both sides of the decoder's
// first-level width. The seed picks the code.
inline std::vector<std::uint32_t> SkewedLengths(std::uint32_t n, std::uint32_t longest, std::uint32_t seed) {
  std::mt19937 random(seed);
  // Split leaves of a code tree: first a chain down to `longest`, then random
  // leaves above it, until there are n.
  std::vector<std::uint32_t> lengths = {1, 1};
  while (lengths.back() < longest) {
    lengths.back() += 1;
    lengths.push_back(lengths.back());
  }
  while (lengths.size() < n) {
    const std::size_t pick = random() % lengths.size();
    if (lengths[pick] >= longest) continue;
    lengths[pick] += 1;
    lengths.push_back(lengths[pick]);
  }
  std::shuffle(lengths.begin(), lengths.end(), random);
  return lengths;
}

inline void PutLengthsFixed(BitWriter& bits, const std::vector<std::uint32_t>& lengths, std::uint32_t fieldBits) {
  for (std::uint32_t length : lengths) bits.Put(length, fieldBits);
}

inline void PutLengthsDelta(BitWriter& bits, const std::vector<std::uint32_t>& lengths) {
  bits.Put(lengths[0], 4);
  for (std::size_t s = 1; s < lengths.size(); ++s) {
    const std::uint32_t previous = lengths[s - 1];
    const std::uint32_t length = lengths[s];
    if (length == previous) {
      bits.Put(0, 1);
    } else if (length == previous + 1) {
      bits.Put(0b10, 2);
    } else if (length + 1 == previous) {
      bits.Put(0b1100, 4);
    } else if (length == previous + 2) {
      bits.Put(0b1101, 4);
    } else {
      bits.Put(0b111, 3);
      bits.Put(length, 4);
    }
  }
}

// The pre-code every test stream uses: lengths 5 for 0 to 15, 2 for the repeat
// code 16, 3 for the zero runs 17 and 18.
inline std::vector<std::uint32_t> TestPreCodeLengths() {
  std::vector<std::uint32_t> lengths(19, 5);
  lengths[16] = 2;
  lengths[17] = 3;
  lengths[18] = 3;
  return lengths;
}

// Lengths through the pre-code, with runs: 18 for 11 or more zeros, 17 for 3
// to 10, 16 for 3 to 6 repeats of the previous length.
inline void PutLengthsPreCoded(BitWriter& bits, const std::vector<std::uint32_t>& lengths,
                               const PrefixCodeWriter& preCode) {
  std::size_t s = 0;
  while (s < lengths.size()) {
    std::size_t run = 1;
    while (s + run < lengths.size() && lengths[s + run] == lengths[s]) ++run;
    if (lengths[s] == 0 && run >= 11) {
      std::size_t n = run > 138 ? 138 : run;
      preCode.Put(bits, 18);
      bits.Put(static_cast<std::uint32_t>(n - 11), 7);
      s += n;
    } else if (lengths[s] == 0 && run >= 3) {
      preCode.Put(bits, 17);
      bits.Put(static_cast<std::uint32_t>(run - 3), 3);
      s += run;
    } else if (s > 0 && lengths[s] == lengths[s - 1] && run >= 3) {
      std::size_t n = run > 6 ? 6 : run;
      preCode.Put(bits, 16);
      bits.Put(static_cast<std::uint32_t>(n - 3), 2);
      s += n;
    } else {
      preCode.Put(bits, lengths[s]);
      ++s;
    }
  }
}

}  // namespace lbx::test
