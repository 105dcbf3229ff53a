// The output step: the filter header, where filtering starts, which filter
// wins, E8 after the filters, CRC and writing.
#include "codecs/OutputStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BitWriter.h"
#include "DecodeHarness.h"
#include "codecs/filters/ChannelFilter.h"
#include "codecs/filters/E8Transform.h"
#include "codecs/filters/FilterHeader.h"
#include "crypto/Crc32.h"

namespace lbx {
namespace {

using test::BitWriter;
using test::DecodeHarness;

struct OutputFixture : ::testing::Test {
  DecodeHarness harness;
  OutputFilters filters{};
  std::vector<std::uint8_t> scratch = std::vector<std::uint8_t>(1 << 16);

  void Write(const std::vector<std::uint8_t>& bytes) {
    WriteOutput(harness.context, filters, bytes.data(), static_cast<std::uint32_t>(bytes.size()), scratch.data());
  }
  void ReadHeader(const BitWriter& header) {
    harness.BeginEntry(header.Bytes(), 1 << 20);
    harness.bits.Reset(harness.context.result);
    filters.Clear();
    ReadFilterHeader(harness.bits, harness.context.result, harness.record, filters);
  }
};

TEST_F(OutputFixture, FilterHeaderWithBothBlocks) {
  BitWriter header;
  header.PutLe(0x000E, 2);  // E8, channel and image
  header.PutByte(0);        // channel: sample kind
  header.PutByte(3);        //          channel count
  header.PutLe(1111, 4);    //          start
  header.PutLe(2222, 4);    // image:   start
  header.PutLe(640, 4);     //          width
  header.PutLe(0xFFFFFFF0u, 4);  //      period step -16
  header.PutLe(4096, 4);    //          period limit
  header.PutByte(1);        //          growth
  header.PutByte(0x77);
  ReadHeader(header);
  EXPECT_EQ(harness.record.unpackFlags, 0x000Eu);
  EXPECT_EQ(filters.sampleKind, 0u);
  EXPECT_EQ(filters.channelCount, 3u);
  EXPECT_EQ(filters.filterStart, 2222);  // the image block's start replaces the channel block's
  EXPECT_EQ(filters.filterActive, 1u);
  EXPECT_EQ(filters.filterPending, 1u);
  EXPECT_EQ(filters.image.stride, 1920u);
  EXPECT_EQ(filters.image.periodStep, -16);
  EXPECT_EQ(filters.image.period, -16);
  EXPECT_EQ(filters.image.periodLimit, 4096);
  EXPECT_EQ(filters.image.growth, 1u);
  EXPECT_EQ(harness.bits.ReadByte(), 0x77u);
}

TEST_F(OutputFixture, FilterHeaderStopsOnceTheResultIsSet) {
  BitWriter header;
  header.PutLe(0x0004, 2);
  header.PutByte(1);
  header.PutByte(2);
  header.PutLe(5, 4);
  harness.BeginEntry(header.Bytes(), 100);
  harness.bits.Reset(harness.context.result);
  filters.Clear();
  harness.result = kResultCancelled;
  ReadFilterHeader(harness.bits, harness.context.result, harness.record, filters);
  EXPECT_EQ(harness.record.unpackFlags, 0u);
  EXPECT_EQ(filters.filterActive, 0u);
}

TEST_F(OutputFixture, ChannelFilterStartsAfterFilterStartWithChannelZero) {
  // 16-bit samples: mode 0 is a delta from the first sample on, so the first
  // filtered byte and the sample pairing are visible.
  harness.BeginEntry({}, 8192);
  harness.record.unpackFlags = kUnpackChannelFilter;
  filters.Clear();
  filters.sampleKind = 1;
  filters.filterActive = 1;
  filters.filterPending = 1;
  filters.filterStart = 1001;
  ResetChannelFilter(filters.channels, 1);

  std::vector<std::uint8_t> chunk(4096);
  for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<std::uint8_t>(i * 7);
  Write(std::vector<std::uint8_t>(chunk.begin(), chunk.begin() + 600));  // 600 pass
  Write(std::vector<std::uint8_t>(chunk.begin() + 600, chunk.end()));     // 401 pass, then filtered
  EXPECT_EQ(filters.filterPending, 0u);

  std::vector<std::uint8_t> expected = chunk;
  std::uint16_t prev = 0;
  for (std::size_t i = 1001; i + 1 < 4096; i += 2) {
    const std::uint16_t x = static_cast<std::uint16_t>(chunk[i] | (chunk[i + 1] << 8));
    const std::uint16_t y = static_cast<std::uint16_t>(prev - x);
    expected[i] = static_cast<std::uint8_t>(y);
    expected[i + 1] = static_cast<std::uint8_t>(y >> 8);
    prev = y;
    if ((i - 1001) / 2 == 255) break;  // the first choice may change the mode
  }
  const std::vector<std::uint8_t> out = harness.Output();
  ASSERT_EQ(out.size(), 4096u);
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 1001 + 512),
            std::vector<std::uint8_t>(expected.begin(), expected.begin() + 1001 + 512));
  EXPECT_EQ(harness.record.crcRegister, Crc32Update(0xFFFFFFFFu, out.data(), 4096));
}

TEST_F(OutputFixture, ChannelFilterWinsOverImageAndE8RunsLast) {
  harness.BeginEntry({}, 1000);
  harness.record.unpackFlags = kUnpackE8Transform | kUnpackChannelFilter | kUnpackImageFilter;
  harness.record.callFileSize = 1000;
  harness.record.callPosition = 10;
  filters.Clear();
  filters.sampleKind = 1;
  filters.filterActive = 1;
  ResetChannelFilter(filters.channels, 1);
  filters.image.Reset(1, 1, 1, 0);
  filters.image.mode = 2;

  // 16-bit deltas: x = prev - y with y = 0xE8 0x64 0x00 0x00 0x00 ... (a call
  // to 100 at entry position 10 once decoded), then zeros.
  std::vector<std::uint8_t> y(300, 0);
  y[0] = 0xE8;
  y[1] = 100;
  std::vector<std::uint8_t> x(300, 0);
  std::uint16_t prev = 0;
  for (std::size_t i = 0; i < 300; i += 2) {
    const std::uint16_t sample = static_cast<std::uint16_t>(y[i] | (y[i + 1] << 8));
    const std::uint16_t residual = static_cast<std::uint16_t>(prev - sample);
    x[i] = static_cast<std::uint8_t>(residual);
    x[i + 1] = static_cast<std::uint8_t>(residual >> 8);
    prev = sample;
  }
  const std::vector<std::uint8_t> source = x;
  Write(x);
  EXPECT_EQ(x, source) << "the decoded bytes themselves stay unfiltered";
  const std::vector<std::uint8_t> out = harness.Output();
  ASSERT_EQ(out.size(), 300u);
  EXPECT_EQ(out[0], 0xE8);
  EXPECT_EQ(out[1], 90);  // 100 - 10: the E8 rule saw the channel-filtered bytes
  EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + 2, out.end()), std::vector<std::uint8_t>(298, 0));
  EXPECT_EQ(harness.record.callPosition, 310u);
}

TEST_F(OutputFixture, StartAboveTwoGigabytesFiltersFromTheFirstByte) {
  harness.BeginEntry({}, 100);
  harness.record.unpackFlags = kUnpackChannelFilter;
  filters.Clear();
  filters.sampleKind = 1;
  filters.filterActive = 1;
  filters.filterPending = 1;
  filters.filterStart = static_cast<std::int32_t>(0x80000010u);
  ResetChannelFilter(filters.channels, 1);
  Write({0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(harness.Output(), (std::vector<std::uint8_t>{1, 0, 2, 0}));
}

TEST_F(OutputFixture, DiscardKeepsTheCrcAndAFailedWriteDoesNot) {
  harness.BeginEntry({}, 8);
  harness.discard = 1;
  Write({1, 2, 3, 4});
  EXPECT_EQ(harness.record.crcRegister, Crc32Update(0xFFFFFFFFu, "\x01\x02\x03\x04", 4));
  EXPECT_TRUE(harness.Output().empty());
  EXPECT_EQ(harness.result, kResultOk);

  harness.discard = 0;
  const std::uint32_t crc = harness.record.crcRegister;
  Write({5, 6});  // the file was closed by Output(): the write fails
  EXPECT_EQ(harness.result, kResultDiskFull);
  EXPECT_EQ(harness.record.crcRegister, crc);
}

TEST_F(OutputFixture, LargeChunksComeOutAsTheyWouldWhole) {
  // Chunks of a window's size are filtered a piece at a time; the result must
  // be that of the filter on the whole chunk, with calls whose operands cross
  // a piece boundary at every offset.
  constexpr std::uint32_t kPiece = 65532;
  constexpr std::uint32_t kCount = 7 * kPiece + 1000;
  std::vector<std::uint8_t> chunk(kCount);
  std::uint32_t seed = 9;
  for (std::uint8_t& b : chunk) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  // Before the k-th boundary, a call k - 1 bytes ahead of it: its operand
  // (4660, which the transform changes) lies after, across or before it.
  for (std::uint32_t k = 1; k <= 6; ++k) {
    const std::uint32_t at = k * kPiece - (k - 1);
    const std::uint8_t call[5] = {0xE8, 0x34, 0x12, 0, 0};
    std::copy(call, call + 5, chunk.begin() + at);
  }
  chunk[kCount - 8] = 0xE8;  // the last position the transform looks at
  const struct {
    std::uint32_t flags;
    std::uint32_t sampleKind;
    std::uint32_t channels;
  } cases[] = {{kUnpackE8Transform, 0, 0},
               {kUnpackChannelFilter, 1, 1},
               {kUnpackChannelFilter, 0, 3},
               {kUnpackChannelFilter, 0, 1},
               {kUnpackChannelFilter, 2, 1},
               {kUnpackChannelFilter | kUnpackE8Transform, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags * 100 + c.sampleKind * 10 + c.channels);
    std::vector<std::uint8_t> expected = chunk;
    UnpackRecord reference{};
    reference.callFileSize = 1u << 20;
    reference.callPosition = 77;
    OutputFilters whole{};
    whole.Clear();
    ResetChannelFilter(whole.channels, c.sampleKind);
    if ((c.flags & kUnpackChannelFilter) != 0) {
      ChannelFilter(whole.channels, c.sampleKind, c.channels, expected.data(), kCount);
    }
    if ((c.flags & kUnpackE8Transform) != 0) E8Transform(expected.data(), kCount, reference);

    harness.BeginEntry({}, kCount);
    harness.record.unpackFlags = c.flags;
    harness.record.callFileSize = 1u << 20;
    harness.record.callPosition = 77;
    filters.Clear();
    filters.sampleKind = c.sampleKind;
    filters.channelCount = c.channels;
    filters.filterActive = (c.flags & kUnpackChannelFilter) != 0 ? 1 : 0;
    ResetChannelFilter(filters.channels, c.sampleKind);
    std::vector<std::uint8_t> big(kCount);
    WriteOutput(harness.context, filters, chunk.data(), kCount, big.data());
    const std::vector<std::uint8_t> out = harness.Output();
    ASSERT_EQ(out.size(), static_cast<std::size_t>(kCount));
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(harness.record.crcRegister, Crc32Update(0xFFFFFFFFu, expected.data(), kCount));
    EXPECT_EQ(harness.record.callPosition, 77u + ((c.flags & kUnpackE8Transform) != 0 ? kCount : 0));
  }
}

}  // namespace
}  // namespace lbx
