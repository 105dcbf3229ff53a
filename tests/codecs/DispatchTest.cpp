// DecodeEntry: version and method checks, the stored method, and the CRC
// verdict that decides each entry's outcome.
#include "codecs/Dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BitWriter.h"
#include "LzStreamWriter.h"
#include "Method7StreamWriter.h"
#include "RangeEncoder.h"
#include "codecs/BitReader.h"
#include "codecs/ReportProgress.h"
#include "crypto/Crc32.h"
#include "platform/System.h"
#include "startup/FileHelpers.h"

namespace lbx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The CRC register as it stands after the bytes, without the final inversion. No bytes leave the
// starting value 0xFFFFFFFF, and the early return avoids handing over the data pointer of an empty
// vector, which may be null.
std::uint32_t RawCrc(const Bytes& bytes) {
  return bytes.empty() ? 0xFFFFFFFFu : Crc32Update(0xFFFFFFFFu, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// Packed bytes from memory that count against packedRemaining as the archive's
// packed input does; optionally "moves to the next volume" after its bytes by
// replacing the continuation record.
class Source final : public PackedSource {
 public:
  std::int64_t ReadPacked(void* destination, std::uint32_t count) override {
    std::int64_t remaining = unpack->packedRemaining;
    // The smallest of three limits counts: the request, the bytes left and packedRemaining. A
    // negative remainder is taken as 0, since the cast to an unsigned size would make it huge.
    std::size_t n = std::min<std::size_t>({count, bytes.size() - position, static_cast<std::size_t>(remaining > 0 ? remaining : 0)});
    if (n != 0) std::memcpy(destination, bytes.data() + position, n);
    position += n;
    unpack->packedRemaining -= static_cast<std::int64_t>(n);
    // The swap happens during the read that hands out the last byte, so the new record is in place
    // before the decoder can see the end of the data.
    if (nextPart != nullptr && position == bytes.size()) *continuation = *nextPart;
    return static_cast<std::int64_t>(n);
  }
  Bytes bytes;
  std::size_t position = 0;
  UnpackRecord* unpack = nullptr;
  EntryContinuation* continuation = nullptr;
  const EntryContinuation* nextPart = nullptr;
};

// Globals because the callback is a plain function without access to the fixture; SetUp resets
// both for each test.
std::int32_t gProgressReply = 1;
std::vector<std::uint32_t> gPercents;
std::int32_t Progress(std::uint32_t, std::uint32_t percent, std::uint32_t) {
  gPercents.push_back(percent);
  return gProgressReply;
}

class Dispatch : public testing::Test {
 protected:
  void SetUp() override {
    char folder[272];
    platform::GetTempPath(sizeof(folder), folder);
    path = std::string(folder) + "lbx-dispatch-" + std::to_string(std::random_device{}());
    output = FileOpen(path.c_str(), "w");
    ASSERT_NE(output, platform::kInvalidFileHandle);
    bits.Attach(&source);
    source.unpack = &unpack;
    source.continuation = &continuation;
    // The values go by position: result, record, input, bit reader, discard flag, output file,
    // callback and its user value.
    context = DecodeContext{&result, &unpack, &source, &bits, &discard, &output, &Progress, 0};
    gProgressReply = 1;
    gPercents.clear();
  }
  void TearDown() override {
    DestroyDecoders(slots);
    ReleaseStoredCopyBuffer(slots);
    // Written may have closed the file already and marked the handle invalid.
    if (output != platform::kInvalidFileHandle) FileClose(output);
    FileDelete(path.c_str());
  }

  // The result is not reset here, so a test that decodes more than once sets it back to kResultOk
  // in between. The decoder slots also carry over from call to call.
  ResultCode Decode(const Bytes& data, EntryCoding entry) {
    source.bytes = data;
    source.position = 0;
    DecodeEntry(context, slots, entry, continuation);
    return result;
  }
  static EntryCoding Stored(const Bytes& data, std::uint32_t crc) {
    return EntryCoding{20, 0, 0, data.size(), data.size(), crc, 0, 0};
  }
  // Closes the output for good: a later entry that is to write needs the file opened again first.
  Bytes Written() {
    FileClose(output);
    output = platform::kInvalidFileHandle;
    Bytes bytes;
    FileHandle in = FileOpen(path.c_str(), "r");
    std::uint8_t buffer[65536];
    for (;;) {
      std::int64_t n = FileRead(in, buffer, sizeof(buffer));
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    FileClose(in);
    return bytes;
  }

  std::string path;
  platform::FileHandle output = platform::kInvalidFileHandle;
  ResultCode result = kResultOk;
  UnpackRecord unpack{};
  Source source;
  BitReader bits;
  std::int32_t discard = 0;
  DecodeContext context{};
  DecoderSlots slots{};
  EntryContinuation continuation{};
};

// A wrong CRC reads as a wrong password when the entry has a cipher, else as damaged data. Method
// 8 shows the order of the checks: with no data the untouched register matches 0xFFFFFFFF and the
// unknown method stands, while with "abc" the register does not match and the mismatch replaces
// it.
TEST_F(Dispatch, VerdictTable) {
  const Bytes abc = {'a', 'b', 'c'};
  struct Case {
    std::uint32_t version;
    std::uint32_t method;
    Bytes data;
    std::uint32_t crc;
    std::uint32_t cipher;
    std::uint32_t continues;
    ResultCode result;
  } cases[] = {
      {20, 0, abc, RawCrc(abc), 0, 0, kResultOk},
      {20, 0, abc, RawCrc(abc) ^ 1, 0, 0, kResultCrcMismatch},
      {20, 0, abc, RawCrc(abc) ^ 1, 1, 0, kResultWrongPassword},
      {20, 0, abc, RawCrc(abc) ^ 1, 2, 0, kResultWrongPassword},
      {20, 0, abc, RawCrc(abc) ^ 1, 0, 1, kResultOk},  // data go on in another volume: not checked
      {20, 0, {}, 0xFFFFFFFFu, 0, 0, kResultOk},
      {20, 8, {}, 0xFFFFFFFFu, 0, 0, kResultUnknownMethod},
      {20, 8, abc, RawCrc(abc), 0, 0, kResultCrcMismatch},
      {20, 200, abc, RawCrc(abc), 1, 0, kResultWrongPassword},
      {11, 0, abc, RawCrc(abc), 0, 0, kResultUnsupportedVersion},
      {21, 0, abc, RawCrc(abc), 0, 0, kResultUnsupportedVersion},
  };
  for (const Case& c : cases) {
    result = kResultOk;
    continuation.entryContinues = c.continues;
    EntryCoding entry{c.version, c.method, 0, c.data.size(), c.data.size(), c.crc, c.cipher, 0};
    EXPECT_EQ(Decode(c.data, entry), c.result) << c.version << "/" << c.method << "/" << c.cipher;
  }
}

TEST_F(Dispatch, StoredCopyWritesAtMostTheUnpackedSize) {
  Bytes data(150000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // The CRC covers only these 140000 bytes, so counting any of the last 10000 packed bytes would
  // fail the verdict.
  const Bytes kept(data.begin(), data.begin() + 140000);
  EntryCoding entry = Stored(data, RawCrc(kept));
  entry.unpackedSize = kept.size();
  EXPECT_EQ(Decode(data, entry), kResultOk);
  EXPECT_EQ(Written(), kept);
  EXPECT_EQ(unpack.producedBytes, kept.size());
  // One report per 65536 bytes, rounded down: 65536 of 140000 is 46 percent, 131072 is 93, and the
  // short last piece makes 100.
  EXPECT_EQ(gPercents, (std::vector<std::uint32_t>{46, 93, 100}));
}

TEST_F(Dispatch, DiscardedOutputIsStillChecked) {
  const Bytes data = {'x', 'y'};
  discard = 1;
  EXPECT_EQ(Decode(data, Stored(data, RawCrc(data))), kResultOk);
  EXPECT_TRUE(Written().empty());
  result = kResultOk;
  // The file is closed by now, which does no harm as long as output is discarded. The wrong CRC
  // shows that the bytes still went through the register.
  EXPECT_EQ(Decode(data, Stored(data, 0)), kResultCrcMismatch);
}

TEST_F(Dispatch, CancelMemoryAndDiskFullSurviveTheVerdict) {
  const Bytes data = {'x', 'y'};
  gProgressReply = 0;
  // The CRC is wrong as well, yet the cancel must not turn into a mismatch.
  EXPECT_EQ(Decode(data, Stored(data, 0x1234)), kResultCancelled);
  gProgressReply = 1;
  result = kResultOk;
  FileClose(output);
  output = platform::kInvalidFileHandle;  // nothing can be written
  // Here the CRC is right, so a matching check must not clear the disk error either.
  EXPECT_EQ(Decode(data, Stored(data, RawCrc(data))), kResultDiskFull);
}

TEST_F(Dispatch, TruncatedStoredDataEndWithoutLooping) {
  const Bytes data = {'a', 'b'};
  EntryCoding entry = Stored(data, RawCrc(data) ^ 1);
  // After two bytes the source returns 0 while packedRemaining is still 8. A copy loop that
  // watched only the counters would never end.
  entry.packedSize = 10;  // more than the source holds
  entry.unpackedSize = 10;
  EXPECT_EQ(Decode(data, entry), kResultCrcMismatch);
}

TEST_F(Dispatch, TheLastPartsValuesDecide) {
  const Bytes data = {'p', 'a', 'r', 't'};
  // The header's CRC 0x1111 is wrong. Reading the last byte replaces the record with one that no
  // longer continues, so the check does take place, and it passes only with the CRC from this new
  // record.
  const EntryContinuation last{0, RawCrc(data)};
  source.nextPart = &last;
  continuation.entryContinues = 1;
  EXPECT_EQ(Decode(data, Stored(data, 0x1111)), kResultOk);
}

TEST_F(Dispatch, DecoderObjectsStayFromEntryToEntry) {
  const Bytes garbage(64, 0xFF);
  EntryCoding entry{20, 1, 0, garbage.size(), 100, 0, 0, 0};
  Decode(garbage, entry);
  EntryDecoder* first = slots.decoders[kDecoderLz];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(result, kResultCrcMismatch);  // a damaged stream ends in the verdict
  result = kResultOk;
  // Methods 1 and 4 share one slot, so the second entry must find the same object, even after the
  // first one ended in damaged data.
  entry.method = 4;
  Decode(garbage, entry);
  EXPECT_EQ(slots.decoders[kDecoderLz], first);
  DestroyDecoders(slots);
  EXPECT_EQ(slots.decoders[kDecoderLz], nullptr);
}

// The packed form of `original` for one method, as small as each writer makes it.
Bytes PackedFor(std::uint32_t method, const Bytes& original) {
  switch (method) {
    case 0:
      return original;
    case 1: {
      test::LzStreamWriter w(1u << 15);
      if (!original.empty()) {
        w.BeginCodeBlock({});
        for (std::uint8_t b : original) w.Literal(b);
        w.EndBlock();
      }
      return w.Bytes();
    }
    case 6: {
      // Order 6 in 1 MiB; at most one symbol, coded in the fresh root context.
      test::RangeEncoder coder;
      coder.EncodeDirectBits(0, 1);
      coder.EncodeDirectBits(6, 8);
      coder.EncodeDirectBits(1, 10);
      // In a fresh context each of the 256 byte values has frequency 1 out of 257, so 'A' takes
      // the range from 65 to 66. Coding a symbol changes the model, so these numbers hold for the
      // first one only.
      for (std::uint8_t b : original) coder.Encode(b, 1, 257);
      coder.Finish();
      test::BitWriter bits;
      coder.WriteTo(bits);
      return bits.Bytes();
    }
    // Takes any method not listed above; the test below comes here with 7.
    default: {
      test::Method7StreamWriter w(1u << 15);
      w.BeginEntry(false);
      for (std::uint8_t b : original) w.Literal(b);
      return w.Finish();
    }
  }
}

// An entry whose header claims more than its packed data hold: once the data
// (and the few bytes a coder may read ahead) are used up, the entry ends as
// damaged data, after little output, whatever the claim; a claim of 2^63 or
// more is a size like any other. The CRC is the original's, so a decoder that
// stopped quietly would pass the check.
TEST_F(Dispatch, EntriesEndWhereTheirPackedDataEnd) {
  const Bytes text = {'a', 'b', 'r', 'a', 'c', 'a', 'd', 'a', 'b', 'r', 'a'};
  // The claims lie around the limits of 32-bit and signed 64-bit sizes: 2^63 and 2^64 - 1 would
  // turn negative in a signed variable.
  const std::uint64_t claims[] = {1ull << 26, (1ull << 32) - 1, 1ull << 63, ~0ull};
  for (const std::uint32_t method : {0u, 1u, 6u, 7u}) {
    for (const Bytes& original : {Bytes{}, method == 6 ? Bytes{'A'} : text}) {
      const Bytes packed = PackedFor(method, original);
      EntryCoding entry{20, method, 0, packed.size(), original.size(), RawCrc(original), 0, 0};
      // Written closes the file, so each run opens it anew, which also empties it. The entry is
      // captured by reference, so the claims set below take effect.
      const auto decode = [&] {
        if (output == platform::kInvalidFileHandle) output = FileOpen(path.c_str(), "w");
        result = kResultOk;
        return Decode(packed, entry);
      };
      // Decoding with the true size first proves the packed data good; what fails afterwards comes
      // from the claim alone.
      ASSERT_EQ(decode(), kResultOk) << "method " << method << ", as packed";
      ASSERT_EQ(Written(), original);
      for (const std::uint64_t claim : claims) {
        SCOPED_TRACE(testing::Message() << "method " << method << ", " << original.size() << " bytes claiming "
                                        << claim);
        // Only the unpacked size is changed; packedSize stays true.
        entry.unpackedSize = claim;
        const ResultCode verdict = decode();
        EXPECT_TRUE(verdict == kResultInvalidData || verdict == kResultCrcMismatch) << verdict;
        // The smallest claim is 2^26 bytes, so staying under 2^20 shows that the end of the data
        // stopped the output, not the claimed size.
        EXPECT_LT(Written().size(), 1u << 20);
      }
    }
  }
}

TEST(ReportProgressTest, PercentOfTheEntryCappedAt100) {
  struct Case {
    std::uint64_t produced;
    std::uint64_t size;
    std::uint32_t percent;
  } cases[] = {{0, 0, 0}, {5, 0, 0}, {1, 3, 33}, {3, 3, 100}, {7, 3, 100}, {1ull << 40, 1ull << 41, 50}};
  for (const Case& c : cases) {
    ResultCode result = kResultOk;
    UnpackRecord unpack{};
    unpack.producedBytes = c.produced;
    unpack.unpackedSize = c.size;
    DecodeContext context{&result, &unpack, nullptr, nullptr, nullptr, nullptr, &Progress, 0};
    gPercents.clear();
    gProgressReply = 1;
    EXPECT_EQ(ReportProgress(context), 1);
    ASSERT_EQ(gPercents.size(), 1u);
    EXPECT_EQ(gPercents[0], c.percent) << c.produced << "/" << c.size;
  }
  ResultCode result = kResultOk;
  UnpackRecord unpack{};
  DecodeContext silent{&result, &unpack, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
  // Without a callback there is nobody to ask, so decoding goes on.
  EXPECT_EQ(ReportProgress(silent), 1);
  // A reply of 2 cancels just as 0 does in the fixture test above, so a nonzero reply is not
  // enough to go on.
  gProgressReply = 2;
  DecodeContext cancelled{&result, &unpack, nullptr, nullptr, nullptr, nullptr, &Progress, 0};
  EXPECT_EQ(ReportProgress(cancelled), 0);
  EXPECT_EQ(result, kResultCancelled);
}

}  // namespace
}  // namespace lbx
