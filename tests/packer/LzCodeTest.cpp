// The encoder's prefix codes and length transmissions against the decoder's
// tables: package-merge lengths are complete, within their limit and as short
// as an unlimited Huffman code when the limit does not bind; canonical codes,
// delta lists and pre-coded lists written here read back through
// codecs/PrefixTable exactly, in the bits they were priced at.
#include <algorithm>
#include <queue>

#include "LzTestSupport.h"
#include "codecs/PrefixTable.h"
#include "packer/lz/LengthLists.h"
#include "packer/lz/LzBitWriter.h"
#include "packer/lz/PrefixCodeBuilder.h"
#include "tests/codecs/MemorySource.h"

namespace lbx::test {
namespace {

// Bits of an optimal code without a length limit (plain Huffman merging); a
// lone symbol still needs its one bit.
std::uint64_t HuffmanBits(const std::vector<std::uint32_t>& frequencies) {
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> queue;
  for (std::uint32_t f : frequencies) {
    if (f != 0) queue.push(f);
  }
  if (queue.size() == 1) return queue.top();
  std::uint64_t bits = 0;
  while (queue.size() > 1) {
    const std::uint64_t a = queue.top();
    queue.pop();
    const std::uint64_t b = queue.top();
    queue.pop();
    bits += a + b;
    queue.push(a + b);
  }
  return bits;
}

struct Histogram {
  const char* name;
  std::vector<std::uint32_t> frequencies;
  std::uint32_t limit;
};

std::vector<Histogram> Histograms() {
  std::vector<Histogram> cases;
  cases.push_back({"nothing used", std::vector<std::uint32_t>(311, 0), 15});
  std::vector<std::uint32_t> one(54, 0);
  one[40] = 9;
  cases.push_back({"one symbol", one, 15});
  std::vector<std::uint32_t> fibonacci(30);
  fibonacci[0] = fibonacci[1] = 1;
  for (std::size_t i = 2; i < fibonacci.size(); ++i) fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2];
  cases.push_back({"fibonacci, limit 15", fibonacci, 15});
  cases.push_back({"fibonacci, limit 7", std::vector<std::uint32_t>(fibonacci.begin(), fibonacci.begin() + 19), 7});
  std::mt19937 random(3);
  std::vector<std::uint32_t> skewed(311);
  for (std::uint32_t& f : skewed) f = random() % 3 == 0 ? 0 : 1u << (random() % 16);
  cases.push_back({"skewed", skewed, 15});
  std::vector<std::uint32_t> flat(256, 1000);
  cases.push_back({"flat", flat, 15});
  return cases;
}

// Reads codes back through the decoder's table.
std::vector<std::uint32_t> ReadBack(const std::vector<std::uint8_t>& stream, const std::uint8_t* lengths,
                                    std::uint32_t symbols, std::uint32_t bitWidth, std::size_t count) {
  PrefixTable table;
  EXPECT_EQ(table.Create(symbols, bitWidth), kResultOk);
  for (std::uint32_t s = 0; s < symbols; ++s) table.Lengths()[s] = lengths[s];
  EXPECT_TRUE(table.BuildTable());
  MemorySource source(stream);
  BitReader bits;
  bits.Attach(&source);
  bits.Reset();
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(table.ReadSymbol(bits));
  return out;
}

TEST(LzCodeTest, LengthsAreCompleteLimitedAndOptimal) {
  for (const Histogram& h : Histograms()) {
    SCOPED_TRACE(h.name);
    const std::uint32_t n = static_cast<std::uint32_t>(h.frequencies.size());
    std::vector<std::uint8_t> lengths(n);
    BuildCodeLengths(h.frequencies.data(), n, h.limit, lengths.data());
    std::uint64_t kraft = 0;  // in units of 2^-limit
    for (std::uint32_t s = 0; s < n; ++s) {
      EXPECT_LE(lengths[s], h.limit);
      if (h.frequencies[s] != 0) {
        EXPECT_GT(lengths[s], 0u);
      }
      if (lengths[s] != 0) kraft += std::uint64_t{1} << (h.limit - lengths[s]);
    }
    EXPECT_EQ(kraft, std::uint64_t{1} << h.limit);
    const std::uint64_t bits = CodedBits(h.frequencies.data(), lengths.data(), n);
    const std::uint32_t longest = *std::max_element(lengths.begin(), lengths.end());
    if (longest < h.limit) {
      EXPECT_EQ(bits, HuffmanBits(h.frequencies));
    } else {
      EXPECT_GE(bits, HuffmanBits(h.frequencies));
    }

    // Every symbol with a code, written canonically, reads back.
    std::vector<std::uint32_t> codes(n);
    CanonicalCodes(lengths.data(), n, codes.data());
    LzBitWriter writer;
    std::vector<std::uint32_t> sent;
    for (std::uint32_t s = 0; s < n; ++s) {
      if (lengths[s] == 0) continue;
      writer.Put(codes[s], lengths[s]);
      sent.push_back(s);
    }
    EXPECT_EQ(ReadBack(writer.Finish(), lengths.data(), n, std::max(h.limit, 1u), sent.size()), sent);
  }
}

TEST(LzCodeTest, LengthListsReadBackInTheirPricedBits) {
  // Lists with long zero runs at the end (one run longer than a single code
  // 18 can say), repeats of every length and steps of every delta.
  std::vector<std::vector<std::uint8_t>> lists;
  std::vector<std::uint8_t> sparse(311, 0);
  sparse[0] = 1;
  sparse[65] = 1;
  lists.push_back(sparse);
  std::vector<std::uint8_t> steps = {3, 3, 4, 6, 5, 5, 5, 5, 5, 5, 5, 5, 15, 1, 0, 0, 0, 2, 2, 2, 2};
  steps.resize(54, 0);
  lists.push_back(steps);
  std::vector<std::uint8_t> dense(311, 9);
  for (std::size_t i = 0; i < dense.size(); i += 7) dense[i] = static_cast<std::uint8_t>(i % 16);
  lists.push_back(dense);
  for (const std::vector<std::uint8_t>& lengths : lists) {
    const std::uint32_t n = static_cast<std::uint32_t>(lengths.size());
    std::vector<PreCodeToken> tokens;
    TokenizeLengths(lengths.data(), n, tokens);
    PreCode preCode;
    preCode.Build(tokens);
    LzBitWriter writer;
    WriteDeltaList(writer, lengths.data(), n);
    const std::uint64_t deltaBits = writer.BitCount();
    EXPECT_EQ(deltaBits, DeltaListBits(lengths.data(), n));
    preCode.WriteLengths(writer);
    preCode.WriteTokens(writer, tokens);
    EXPECT_EQ(writer.BitCount() - deltaBits, preCode.Bits(tokens));

    MemorySource source(writer.Finish());
    BitReader bits;
    bits.Attach(&source);
    bits.Reset();
    // The lists need not be complete codes here, so only the lengths are compared.
    PrefixTable delta;
    ASSERT_EQ(delta.Create(n, 15), kResultOk);
    (void)delta.ReadLengthsDelta(bits);
    PrefixTable pre;
    ASSERT_EQ(pre.Create(kPreCodeSymbols, 7), kResultOk);
    ASSERT_TRUE(pre.ReadLengthsFixed(bits, 4));
    PrefixTable coded;
    ASSERT_EQ(coded.Create(n, 15), kResultOk);
    (void)coded.ReadLengthsPreCoded(bits, pre);
    for (std::uint32_t s = 0; s < n; ++s) {
      EXPECT_EQ(delta.Lengths()[s], lengths[s]) << s;
      EXPECT_EQ(coded.Lengths()[s], lengths[s]) << s;
    }
  }
}

TEST(LzCodeTest, DistanceSlotsAgreeWithTheTables) {
  for (const DistanceSlots* slots : {&kDistanceSlots1M, &kDistanceSlots2M, &kDistanceSlots4M, &kDistanceSlots8M}) {
    for (std::uint32_t s = 0; s < slots->slotCount; ++s) {
      const std::uint32_t first = slots->base[s];
      const std::uint32_t last = first + (1u << slots->extraBits[s]) - 1;
      EXPECT_EQ(DistanceSlot(*slots, first), s);
      EXPECT_EQ(DistanceSlot(*slots, last), s);
    }
  }
}

}  // namespace
}  // namespace lbx::test
