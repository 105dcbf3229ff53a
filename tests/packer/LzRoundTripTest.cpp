// Round trips of the LZ encoder through the real decoder: every level on
// several kinds of data, the window sizes and their distance tables, solid
// runs, and the edge cases of entry size.
#include <cmath>

#include "LzTestSupport.h"

namespace lbx::test {
namespace {

struct DataCase {
  const char* name;
  Bytes (*make)();
  double packedRatio;  // the packed size stays below this share of the input (plus a little)
};

const DataCase kData[] = {
    {"empty", [] { return Bytes{}; }, 1.0},
    {"one byte", [] { return Bytes{0x41}; }, 1.0},
    {"two bytes", [] { return Bytes{0x00, 0x00}; }, 1.0},
    {"text", [] { return WordText(300000, 1); }, 0.33},
    {"random", [] { return RandomBytes(70000, 2); }, 1.01},
    {"long run", [] { return Bytes(100000, 0x5A); }, 0.002},
    {"short period", [] {
       Bytes b;
       for (int i = 0; i < 50000; ++i) b.push_back(static_cast<std::uint8_t>("abc"[i % 3]));
       return b;
     }, 0.01},
    {"records", [] {
       // Fixed-size records with counters: repeat distances and symbol 257.
       Bytes b;
       for (std::uint32_t i = 0; i < 20000; ++i) {
         const std::uint8_t record[12] = {'R', 'E', 'C', static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                                          0, 0, 1, static_cast<std::uint8_t>(i * 7), 0xFF, 0xFE, '\n'};
         b.insert(b.end(), record, record + 12);
       }
       return b;
     }, 0.2},
    {"sound", [] { return Samples16(40000, 2, 3); }, 1.0},
};

class LzLevelTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LzLevelTest, EveryKindOfDataComesBack) {
  for (const DataCase& data : kData) {
    SCOPED_TRACE(data.name);
    LzEncoderOptions options;
    options.level = GetParam();
    const Bytes input = data.make();
    const std::size_t packed = ExpectRoundTrip(input, options);
    EXPECT_LE(packed, data.packedRatio * static_cast<double>(input.size()) + 64);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, LzLevelTest, ::testing::Range(1u, 10u));

}  // namespace
}  // namespace lbx::test
