// Prefix-code tables: canonical assignment, completeness checks and the three
// ways of reading code lengths.
#include "codecs/PrefixTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "BitWriter.h"
#include "MemorySource.h"
#include "PrefixCodeWriter.h"

namespace lbx {
namespace {

using test::BitWriter;
using test::MemorySource;

// The bit reader is attached to the address of the member source, so a Reader has to stay where it
// was built. source is declared first, so it exists before bits and outlives it.
struct Reader {
  explicit Reader(const BitWriter& writer) : source(writer.Bytes()) {
    bits.Attach(&source);
    bits.Reset();
  }
  MemorySource source;
  BitReader bits;
};

// Fills in the lengths but leaves BuildTable to the caller, because some tests need it to succeed
// and others need it to fail. The check on Create is an EXPECT since gtest's ASSERT macros only
// work in functions that return void.
PrefixTable TableWith(std::uint32_t bitWidth, const std::vector<std::uint32_t>& lengths) {
  PrefixTable table;
  EXPECT_EQ(table.Create(static_cast<std::uint32_t>(lengths.size()), bitWidth), kResultOk);
  for (std::size_t s = 0; s < lengths.size(); ++s) table.Lengths()[s] = lengths[s];
  return table;
}

TEST(PrefixTableTest, AssignsCanonicalCodesShortestFirst) {
  struct Case {
    std::uint32_t bitWidth;
    std::vector<std::uint32_t> lengths;
    // (code, length) of each symbol, read back from a stream of those codes
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codes;
  };
  // For lengths {2, 1, 3, 3} symbol 1 has the shortest code and takes 0. The counter goes to 1 and
  // doubles to 0b10 for symbol 0, then goes to 3 and doubles to 0b110 for symbol 2, which leaves
  // 0b111 for symbol 3.
  const Case cases[] = {
      {1, {1, 1}, {{0b0, 1}, {0b1, 1}}},
      {3, {2, 1, 3, 3}, {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b111, 3}}},
      {15, {2, 1, 3, 3}, {{0b10, 2}, {0b0, 1}, {0b110, 3}, {0b111, 3}}},  // lookup wider than the codes
  };
  for (const Case& c : cases) {
    PrefixTable table = TableWith(c.bitWidth, c.lengths);
    ASSERT_TRUE(table.BuildTable());
    BitWriter writer;
    for (std::uint32_t s = 0; s < c.codes.size(); ++s) writer.Put(c.codes[s].first, c.codes[s].second);
    for (std::uint32_t s = c.codes.size(); s-- > 0;) writer.Put(c.codes[s].first, c.codes[s].second);
    writer.Put(0x3A5, 10);
    Reader reader(writer);
    for (std::uint32_t s = 0; s < c.codes.size(); ++s) EXPECT_EQ(table.ReadSymbol(reader.bits), s);
    for (std::uint32_t s = c.codes.size(); s-- > 0;) EXPECT_EQ(table.ReadSymbol(reader.bits), s);
    EXPECT_EQ(reader.bits.ReadBits(10), 0x3A5u) << "each code consumed exactly its length";
  }
}

TEST(PrefixTableTest, LongCodesDecodeThroughTheSecondLevel) {
  // Codes longer than the first level take a second lookup; a long code must
  // come out the same as a short one, consume exactly its length, and a table
  // rebuilt with other lengths must forget the old links.
  struct Case {
    std::uint32_t symbols;
    std::uint32_t longest;
  };
  // SkewedLengths needs more symbols than the longest length, since its first chain alone makes
  // longest + 1 leaves. {16, 15} is that bare chain: lengths 1 to 14 once and 15 twice.
  const Case cases[] = {{311, 11}, {311, 12}, {311, 15}, {54, 15}, {25, 13}, {16, 15}};
  std::mt19937 random(11);
  for (const Case& c : cases) {
    PrefixTable table;
    // Created once per case and rebuilt for three seeds, so links left from an earlier build would
    // show up as wrong symbols.
    ASSERT_EQ(table.Create(c.symbols, 15), kResultOk);
    for (std::uint32_t seed = 0; seed < 3; ++seed) {
      const std::vector<std::uint32_t> lengths = test::SkewedLengths(c.symbols, c.longest, seed);
      for (std::uint32_t s = 0; s < c.symbols; ++s) table.Lengths()[s] = lengths[s];
      ASSERT_TRUE(table.BuildTable());
      const test::PrefixCodeWriter code(lengths);
      std::vector<std::uint32_t> sent;
      for (std::uint32_t s = 0; s < c.symbols; ++s) sent.push_back(s);  // every symbol once
      for (int i = 0; i < 2000; ++i) sent.push_back(random() % c.symbols);
      BitWriter writer;
      for (std::uint32_t s : sent) code.Put(writer, s);
      writer.Put(0x1B7, 9);
      Reader reader(writer);
      for (std::size_t i = 0; i < sent.size(); ++i) {
        // Stops at the first mismatch, since a code of the wrong length shifts everything read
        // after it.
        ASSERT_EQ(table.ReadSymbol(reader.bits), sent[i]) << c.symbols << " symbols, longest " << c.longest << ", at " << i;
      }
      EXPECT_EQ(reader.bits.ReadBits(9), 0x1B7u);
    }
  }
}

TEST(PrefixTableTest, RejectsCodesThatAreNotComplete) {
  struct Case {
    const char* what;
    std::uint32_t bitWidth;
    std::vector<std::uint32_t> lengths;
  };
  // A code is complete when 2^-length summed over the used symbols is exactly 1: {1, 2} gives 3/4
  // and {1, 1, 1} gives 3/2. In {1, 17, 1} the two codes of length 1 already fill the space, so
  // the middle length is what has to be refused. 0xFFFFFFFF is what 0 - 1 becomes in 32 unsigned
  // bits.
  const Case cases[] = {
      {"incomplete", 3, {1, 2}},
      {"over-full", 3, {1, 1, 1}},
      {"no symbol at all", 7, {0, 0, 0, 0}},
      {"a single symbol of length 1", 7, {1, 0, 0}},
      {"a length above the lookup width", 3, {1, 2, 3, 3, 4}},
      {"a length above 16", 15, {1, 17, 1}},
      {"a wrapped length", 15, {1, 0xFFFFFFFFu, 1}},
  };
  for (const Case& c : cases) {
    PrefixTable table = TableWith(c.bitWidth, c.lengths);
    EXPECT_FALSE(table.BuildTable()) << c.what;
  }
  // 311 symbols need up to 9 bits: 201 get length 8 and 110 get length 9, and 201 * 2 + 110 = 512
  // fills the code exactly.
  PrefixTable table = TableWith(15, test::FlatLengths(311));
  EXPECT_TRUE(table.BuildTable());
}

TEST(PrefixTableTest, ReadsDeltaCodedLengths) {
  // 4 (first), then: same, +1, -1, +2, set 9, -1.
  BitWriter writer;
  writer.Put(4, 4);
  writer.Put(0b0, 1);
  writer.Put(0b10, 2);
  writer.Put(0b1100, 4);
  writer.Put(0b1101, 4);
  writer.Put(0b111, 3);
  writer.Put(9, 4);
  writer.Put(0b1100, 4);
  writer.Put(0x15, 5);
  Reader reader(writer);
  PrefixTable table;
  ASSERT_EQ(table.Create(7, 15), kResultOk);
  EXPECT_FALSE(table.ReadLengthsDelta(reader.bits));  // not a complete code, but the lengths are read
  const std::vector<std::uint32_t> lengths(table.Lengths(), table.Lengths() + 7);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{4, 4, 5, 4, 6, 9, 8}));
  EXPECT_EQ(reader.bits.ReadBits(5), 0x15u);
}

TEST(PrefixTableTest, DeltaStepBelowZeroIsInvalid) {
  BitWriter writer;
  writer.Put(0, 4);
  writer.Put(0b1100, 4);  // 0 - 1
  Reader reader(writer);
  PrefixTable table;
  ASSERT_EQ(table.Create(2, 7), kResultOk);
  EXPECT_FALSE(table.ReadLengthsDelta(reader.bits));
}

TEST(PrefixTableTest, ReadsPreCodedLengthsWithRuns) {
  const test::PrefixCodeWriter preCode(test::TestPreCodeLengths());
  PrefixTable pre = TableWith(7, test::TestPreCodeLengths());
  // Sixteen lengths of 5, one of 2 and two of 3 sum to 1/2 + 1/4 + 1/4, so this pre-code is
  // complete and has to build.
  ASSERT_TRUE(pre.BuildTable());

  // 2, then 16 (n = 1: 4 repeats), 17 (n = 2: 5 zeros), 3, 3, then 18 with
  // n = 127 (138 zeros) where only 3 symbols are left.
  BitWriter writer;
  preCode.Put(writer, 2);
  preCode.Put(writer, 16);
  writer.Put(1, 2);
  preCode.Put(writer, 17);
  writer.Put(2, 3);
  preCode.Put(writer, 3);
  preCode.Put(writer, 3);
  preCode.Put(writer, 18);
  // 1 + 4 + 5 + 2 = 12 of the 16 lengths are set by now, so the run of 127 + 11 zeros is cut to
  // four.
  writer.Put(127, 7);
  writer.Put(0x2A, 6);
  Reader reader(writer);

  PrefixTable table;
  ASSERT_EQ(table.Create(16, 15), kResultOk);
  // The result is left unchecked because these lengths sum to 5/4 + 2/8 and over-fill a code; what
  // counts here is the lengths themselves and the reader's position.
  table.ReadLengthsPreCoded(reader.bits, pre);
  const std::vector<std::uint32_t> lengths(table.Lengths(), table.Lengths() + 16);
  EXPECT_EQ(lengths, (std::vector<std::uint32_t>{2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0, 0}));
  EXPECT_EQ(reader.bits.ReadBits(6), 0x2Au) << "the run's field is read, the rest of the run dropped";
}

TEST(PrefixTableTest, PreCodedRepeatWithoutAPreviousLengthIsInvalid) {
  const test::PrefixCodeWriter preCode(test::TestPreCodeLengths());
  PrefixTable pre = TableWith(7, test::TestPreCodeLengths());
  ASSERT_TRUE(pre.BuildTable());
  BitWriter writer;
  preCode.Put(writer, 16);
  writer.Put(0, 2);
  // Four lengths of 2 make a complete code by themselves, so the failure has to come from the
  // leading repeat and not from what follows it.
  for (int i = 0; i < 4; ++i) preCode.Put(writer, 2);
  Reader reader(writer);
  PrefixTable table;
  ASSERT_EQ(table.Create(4, 15), kResultOk);
  EXPECT_FALSE(table.ReadLengthsPreCoded(reader.bits, pre));
}

TEST(PrefixTableTest, PreCodeLengthAboveItsWidthIsInvalid) {
  std::vector<std::uint32_t> lengths = test::TestPreCodeLengths();
  lengths[0] = 8;  // the pre-code table is 7 bits wide
  PrefixTable pre = TableWith(7, lengths);
  EXPECT_FALSE(pre.BuildTable());
}

}  // namespace
}  // namespace lbx
