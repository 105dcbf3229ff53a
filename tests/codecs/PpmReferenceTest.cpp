// The PPM model against an independent PPMd variant I encoder: 7zz writes
// ZIP entries of compression method 98 (PPMd version I, revision 1), and our
// PpmModel decodes them through a coder with the constants of the published
// variant-I range coder. Every byte must match; one deviation in the model's
// statistics, its SEE or binary tables, or its memory accounting (which decides
// where the model restarts) shows as a mismatch and is reported with its
// position.
//
// The inputs are made at test time in a scratch folder; 7zz runs as a separate
// program. Without 7zz (or under Wine, where the Linux program cannot run) the
// tests are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "codecs/ppm/PpmModel.h"
#include "codecs/ppm/PpmSymbolDecoding.h"

namespace lbx::test {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The published variant-I range decoder (Subbotin's carry-less coder with a
// bottom value of 2^15, where method 6 uses 2^16) over a byte buffer; past the
// end it reads zeros. The member functions are those the model's symbol steps
// call on PpmRangeDecoder.
class ReferenceRangeDecoder {
 public:
  static constexpr std::uint32_t kTop = 1u << 24;
  static constexpr std::uint32_t kBottom = 1u << 15;

  ReferenceRangeDecoder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {
    for (int i = 0; i < 4; ++i) code_ = (code_ << 8) | NextByte();
  }

  void ScaleRange(std::uint32_t total) { range_ /= total; }
  bool Below(std::uint32_t count) const { return code_ - low_ < count * range_; }
  std::uint32_t Target(std::uint32_t) const { return (code_ - low_) / range_; }
  bool BelowShift(std::uint32_t shift, std::uint32_t count) {
    range_ >>= shift;
    return code_ - low_ < count * range_;
  }
  void Decode(std::uint32_t lowCount, std::uint32_t highCount) {
    low_ += lowCount * range_;
    range_ *= highCount - lowCount;
  }
  void Normalize() {
    for (;;) {
      if ((low_ ^ (low_ + range_)) >= kTop) {
        if (range_ >= kBottom) return;
        range_ = (0u - low_) & (kBottom - 1);
      }
      code_ = (code_ << 8) | NextByte();
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  // Bytes taken so far (the four of the start included).
  std::size_t Consumed() const { return pos_; }

 private:
  std::uint32_t NextByte() { return pos_ < size_ ? data_[pos_++] : (++pos_, 0u); }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint32_t low_ = 0;
  std::uint32_t code_ = 0;
  std::uint32_t range_ = 0xFFFFFFFFu;
};

// The first entry of a ZIP archive as its local header describes it.
struct ZipEntry {
  std::uint32_t method = 0;
  std::uint32_t flags = 0;
  std::uint32_t crc = 0;
  Bytes data;  // the entry's packed bytes
  std::uint64_t unpackedSize = 0;
};

std::uint32_t Le16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t Le32(const Bytes& b, std::size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// False (with a note in *why) when the archive has no plain local header with
// known sizes.
bool ReadFirstEntry(const Bytes& zip, ZipEntry* entry, std::string* why) {
  constexpr std::size_t kHeader = 30;
  if (zip.size() < kHeader || Le32(zip, 0) != 0x04034B50u) {
    *why = "no local header at the start";
    return false;
  }
  entry->flags = Le16(zip, 6);
  entry->method = Le16(zip, 8);
  entry->crc = Le32(zip, 14);
  std::uint64_t packed = Le32(zip, 18);
  entry->unpackedSize = Le32(zip, 22);
  const std::size_t nameLength = Le16(zip, 26);
  const std::size_t extraLength = Le16(zip, 28);
  const std::size_t dataStart = kHeader + nameLength + extraLength;
  if ((entry->flags & 0x0008) != 0 || packed == 0xFFFFFFFFu || entry->unpackedSize == 0xFFFFFFFFu) {
    *why = "sizes not in the local header (data descriptor or ZIP64)";
    return false;
  }
  if (dataStart > zip.size() || packed > zip.size() - dataStart) {
    *why = "entry runs past the archive's end";
    return false;
  }
  entry->data.assign(zip.begin() + static_cast<std::ptrdiff_t>(dataStart),
                     zip.begin() + static_cast<std::ptrdiff_t>(dataStart + packed));
  return true;
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool HavePeer() {
#if defined(_WIN32)
  return false;
#else
  return std::system("command -v 7zz >/dev/null 2>&1") == 0;
#endif
}

// ---- Inputs ----

// The project's own sources, concatenated in a fixed order.
const Bytes& SourceText() {
  static const Bytes text = [] {
    const fs::path root = fs::path(LBX_TEST_DATA_DIR).parent_path().parent_path();
    std::vector<fs::path> files;
    for (const char* folder : {"codecs", "archive", "crypto", "startup", "packer", "tests", "tools"}) {
      if (!fs::is_directory(root / folder)) continue;
      for (const auto& item : fs::recursive_directory_iterator(root / folder)) {
        const fs::path& p = item.path();
        if (item.is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".h")) files.push_back(p);
      }
    }
    std::sort(files.begin(), files.end());
    Bytes all;
    for (const fs::path& p : files) {
      const Bytes one = ReadFile(p);
      all.insert(all.end(), one.begin(), one.end());
    }
    return all;
  }();
  return text;
}

// Machine code and data: this test program itself.
const Bytes& ProgramBinary() {
  static const Bytes binary = ReadFile("/proc/self/exe");
  return binary;
}

Bytes Prefix(const Bytes& from, std::size_t size) {
  return Bytes(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(size, from.size())));
}

// Random bytes, every value possible but low ones far more likely, so that the
// stream still compresses (7zz stores what does not) while order-0 escapes,
// masking and SEE see all 256 symbols.
Bytes SkewedRandom(std::size_t size, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes out(size);
  for (auto& b : out) {
    const std::uint32_t r = rng();
    b = static_cast<std::uint8_t>((r & 0xFF) >> ((r >> 8) % 8));
  }
  return out;
}

// Every byte value in rising order, repeated, then in a shuffled order.
Bytes AllByteValues() {
  Bytes out;
  for (int round = 0; round < 64; ++round) {
    for (int v = 0; v < 256; ++v) out.push_back(static_cast<std::uint8_t>(v));
  }
  Bytes shuffled(256);
  for (int v = 0; v < 256; ++v) shuffled[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
  std::mt19937 rng(7);
  for (int round = 0; round < 64; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    out.insert(out.end(), shuffled.begin(), shuffled.end());
  }
  return out;
}

// Text, machine code and random stretches in turn: the model keeps meeting
// new contexts, so a small heap fills again and again.
Bytes Mixed(std::size_t size) {
  const Bytes& text = SourceText();
  const Bytes& binary = ProgramBinary();
  const Bytes noise = SkewedRandom(1u << 20, 99);
  Bytes out;
  std::size_t t = 0;
  std::size_t b = 0;
  std::size_t r = 0;
  auto take = [&out](const Bytes& from, std::size_t* at, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      out.push_back(from[*at]);
      *at = (*at + 1) % from.size();
    }
  };
  while (out.size() < size) {
    take(text, &t, 96 * 1024);
    take(binary, &b, 64 * 1024);
    take(noise, &r, 16 * 1024);
  }
  out.resize(size);
  return out;
}

// ---- The cross-check ----

struct Case {
  const char* name;
  Bytes (*input)();
  std::uint32_t order;
  std::uint32_t memoryMiB;
  bool mustRestart;  // the input fills the heap: the restart points are on trial
};

// Failures name the case, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PpmReferenceTest : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    if (!HavePeer()) return;
    scratch_ = fs::path(::testing::TempDir()) / ("lbx-ppm-reference-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch_);
  }
  static void TearDownTestSuite() {
    if (!scratch_.empty()) {
      std::error_code ignored;
      fs::remove_all(scratch_, ignored);
    }
  }

  static fs::path scratch_;
};

fs::path PpmReferenceTest::scratch_;

TEST_P(PpmReferenceTest, OurModelDecodesThePeersStream) {
  if (!HavePeer()) GTEST_SKIP() << "7zz (Debian package 7zip) is not installed or cannot run here";
  const Case& c = GetParam();
  const Bytes input = c.input();
  ASSERT_FALSE(input.empty());

  const fs::path in = scratch_ / (std::string(c.name) + ".bin");
  const fs::path zip = scratch_ / (std::string(c.name) + ".zip");
  WriteFile(in, input);
  fs::remove(zip);
  const std::string command = "7zz a -tzip -mm=PPMd -mo=" + std::to_string(c.order) +
                              " -mmem=" + std::to_string(c.memoryMiB) + "m -bd -y '" + zip.string() + "' '" +
                              in.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  ZipEntry entry;
  std::string why;
  ASSERT_TRUE(ReadFirstEntry(ReadFile(zip), &entry, &why)) << why;
  ASSERT_EQ(entry.method, 98u) << "the peer did not write a PPMd entry";
  ASSERT_EQ(entry.unpackedSize, input.size());
  ASSERT_GE(entry.data.size(), 2u);

  // The parameter word: order - 1, memory in MiB - 1, restoration method.
  const std::uint32_t word = Le16(entry.data, 0);
  const std::uint32_t order = (word & 0x0F) + 1;
  const std::uint32_t memoryMiB = ((word >> 4) & 0xFF) + 1;
  const std::uint32_t restoration = word >> 12;
  ASSERT_EQ(order, c.order);
  // The peer lowers the memory for inputs that cannot fill it; the stream's
  // value is the one to decode with.
  ASSERT_LE(memoryMiB, c.memoryMiB);
  ASSERT_EQ(restoration, 0u) << "only restart is implemented; the peer chose another restoration method";

  PpmModel model;
  ASSERT_EQ(model.Start(0, order, memoryMiB), kResultOk);
  ReferenceRangeDecoder coder(entry.data.data() + 2, entry.data.size() - 2);
  // Symbol by symbol, so that a model that fails still tells where.
  Bytes output(input.size());
  std::size_t decoded = 0;
  while (decoded < output.size() && PpmDecodeSymbols(model, coder, &output[decoded], 1)) ++decoded;
  const auto [ours, theirs] = std::mismatch(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(decoded),
                                            input.begin());
  ASSERT_TRUE(ours == output.begin() + static_cast<std::ptrdiff_t>(decoded))
      << "first wrong byte at " << (ours - output.begin()) << " of " << input.size()
      << " (restarts so far: " << model.Restarts() << ")";
  ASSERT_EQ(decoded, output.size()) << "the model found itself inconsistent at byte " << decoded
                                    << " (restarts so far: " << model.Restarts() << ")";
  // Decoding ended where the peer's bytes end: it never read past them, and
  // left at most the four of the encoder's flush unread (they are still
  // on their way through the code register).
  const std::size_t coded = entry.data.size() - 2;
  EXPECT_LE(coder.Consumed(), coded);
  EXPECT_GE(coder.Consumed() + 4, coded);
  RecordProperty("restarts", static_cast<int>(model.Restarts()));
  if (c.mustRestart) {
    EXPECT_GT(model.Restarts(), 0u);
  }
}

Bytes SourceTextInput() { return SourceText(); }
Bytes SmallText() { return Prefix(SourceText(), 40000); }
Bytes BinaryInput() { return Prefix(ProgramBinary(), 3u << 20); }
Bytes SkewedRandomInput() { return SkewedRandom(1u << 20, 1); }
Bytes LongRun() { return Bytes(1u << 20, 'a'); }
Bytes AllValues() { return AllByteValues(); }
Bytes MixedLarge() { return Mixed(5u << 20); }

// 7zz allows orders 2 to 16 for ZIP (the parameter word has four bits for it).
const Case kCases[] = {
    {"text_order2", SourceTextInput, 2, 16, false},
    {"text_order4", SourceTextInput, 4, 16, false},
    {"text_order6", SourceTextInput, 6, 16, false},
    {"text_order8", SourceTextInput, 8, 16, false},
    {"text_order16", SourceTextInput, 16, 16, false},
    {"text_order8_1MiB", SourceTextInput, 8, 1, true},
    {"small_text_order6", SmallText, 6, 16, false},
    {"binary_order4_2MiB", BinaryInput, 4, 2, true},
    {"binary_order16_8MiB", BinaryInput, 16, 8, true},
    {"skewed_random_order2", SkewedRandomInput, 2, 4, false},
    {"skewed_random_order6_1MiB", SkewedRandomInput, 6, 1, true},
    {"long_run_order16", LongRun, 16, 4, false},
    {"long_run_order2", LongRun, 2, 1, false},
    {"all_values_order3", AllValues, 3, 1, false},
    {"all_values_order12", AllValues, 12, 1, false},
    {"mixed_5MiB_order6_1MiB", MixedLarge, 6, 1, true},
    {"mixed_5MiB_order16_3MiB", MixedLarge, 16, 3, true},
};

INSTANTIATE_TEST_SUITE_P(Peer, PpmReferenceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lbx::test
