// The content classifier on a sample of each kind and on look-alikes, the
// method each kind gets, and the ordered work that packs on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "packer/choice/ContentKind.h"
#include "packer/choice/MethodChooser.h"
#include "packer/choice/OrderedWork.h"
#include "tests/packer/ContentSamples.h"

namespace lbx {
namespace {

namespace samples = test::samples;

// The span only views the string's bytes, so the string has to outlive the call; an empty string
// gives an empty span.
ContentClass Classify(const std::string& bytes) {
  return ClassifyContent(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(ContentKindTest, EachKindIsToldFromItsContent) {
  std::string armElf = samples::Elf();
  // Offset 18 is the low byte of the machine field in a little-endian ELF header. Nothing else
  // changes, so this field alone must turn Code into Binary.
  armElf[18] = static_cast<char>(183);  // AArch64: no x86 calls to filter
  std::string stereo8 = samples::Wave();
  // In a WAV that opens with a plain format chunk, the bits per sample are at offset 34: the body
  // starts at 20 and the field is 14 bytes in. The cut at 30 bytes further down ends before this
  // field.
  stereo8[34] = 8;
  const struct {
    const char* name;
    std::string bytes;
    ContentKind kind;
  } cases[] = {
      {"PE x86-64", samples::Pe(), ContentKind::Code},
      {"ELF x86-64", samples::Elf(), ContentKind::Code},
      {"raw code", samples::CodeBody(20000), ContentKind::Code},
      {"ELF for another machine", armElf, ContentKind::Binary},
      {"WAV, 16-bit PCM", samples::Wave(), ContentKind::Wave},
      {"WAV, 8-bit PCM", stereo8, ContentKind::Wave},
      {"BMP, 24-bit", samples::Bitmap(), ContentKind::Bitmap},
      {"text with UTF-8", samples::Text(), ContentKind::Text},
      {"PNG", samples::Png(), ContentKind::Compressed},
      {"ZIP", samples::Zip(), ContentKind::Compressed},
      {"a tiny ZIP, on its signature", samples::Zip(100), ContentKind::Compressed},
      {"noise", samples::Noise(50000, 3), ContentKind::Compressed},
      // Look-alikes.
      {"text beginning with MZ", "MZ is no program here.\n" + samples::Text(), ContentKind::Text},
      {"a WAV cut inside its format chunk", samples::Wave().substr(0, 30), ContentKind::Binary},
      {"a ZIP signature on plain bytes", "PK\x03\x04" + std::string(20000, '\x01'), ContentKind::Binary},
      {"zeros", std::string(10000, '\0'), ContentKind::Binary},
      {"nothing", "", ContentKind::Binary},
  };
  for (const auto& c : cases) {
    // Kinds are compared by name so that a failure reads as words, and the std::string makes it a
    // comparison of text rather than of pointers.
    EXPECT_EQ(ContentKindName(Classify(c.bytes).kind), std::string(ContentKindName(c.kind))) << c.name;
  }
}

TEST(ContentKindTest, ProgramsOfThisMachineAreCode) {
  for (const char* path : {"/bin/true", "/usr/bin/env"}) {
    // Systems differ in which of these programs they have, so an absent one is passed over.
    if (!std::filesystem::exists(path)) continue;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Cut to the sample size; the min keeps a shorter program from being filled up with zeros.
    bytes.resize(std::min(bytes.size(), kContentSampleSize));
    EXPECT_EQ(Classify(bytes).kind, ContentKind::Code) << path;
  }
}

TEST(ContentKindTest, MostlyTextIsLeftToATrial) {
  std::string text = samples::Text();
  // One byte in twelve is spoiled, about 8 percent: few enough to remain Text, too many for the
  // classifier to be certain.
  for (std::size_t i = 0; i < text.size(); i += 12) text[i] = '\x9F';  // no UTF-8, no ASCII
  const ContentClass content = Classify(text);
  EXPECT_EQ(content.kind, ContentKind::Text);
  EXPECT_FALSE(content.certain);
  const int method = ChooseMethod(content, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                  text.size(), 5);
  // The trial on the sample decides between the text method and the level's LZ method. Either is
  // right here, so the test does not depend on which one packs this text better.
  EXPECT_TRUE(method == 6 || method == LzMethodForLevel(5)) << method;
}

TEST(MethodChooserTest, EachKindGetsItsMethod) {
  // Code, Binary and Bitmap follow the level: 1 gives method 1, 3 gives 2, 5 and 6 give 3, 7 and 9
  // give 7. Text, Wave and Compressed have one row each, with methods 6, 5 and 0.
  const struct {
    ContentKind kind;
    int level;
    int method;
  } cases[] = {
      {ContentKind::Code, 9, 7},   {ContentKind::Code, 6, 3},   {ContentKind::Code, 1, 1},
      {ContentKind::Text, 5, 6},   {ContentKind::Wave, 5, 5},   {ContentKind::Bitmap, 7, 7},
      {ContentKind::Compressed, 9, 0}, {ContentKind::Binary, 3, 2}, {ContentKind::Binary, 7, 7}, {ContentKind::Bitmap, 5, 3},
  };
  // Every row gets the same zero bytes and is marked certain, so kind and level must decide, not
  // the sample.
  const std::uint8_t sample[16] = {};
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseMethod({c.kind, true}, sample, 100, c.level), c.method)
        << ContentKindName(c.kind) << " at level " << c.level;
    EXPECT_TRUE(HasEncoderFor(ChooseMethod({c.kind, true}, sample, 100, c.level)));
  }
  // Certain text at level 5 would get method 6; the size of 0 overrides the kind.
  EXPECT_EQ(ChooseMethod({ContentKind::Text, true}, {}, 0, 5), 0) << "an empty file is stored";
}

TEST(MethodChooserTest, TextAtTheStrongestLevelGetsALongModelThatItDoesNotFill) {
  // For 5000000 bytes, 32 times that is 160000000, or 152.6 MiB, which rounds up to 153. For
  // 100000000 bytes the same sum passes 3000 MiB and is held at 256. Order and memory of 0 stand
  // for the level's own model.
  const struct {
    int level;
    std::uint64_t bytes;
    std::uint32_t order;
    std::uint32_t memoryMiB;
  } cases[] = {
      {9, 5000000, 24, 153},      // 32 bytes of heap per byte, rounded up to whole MiB
      {9, 1000, 24, 1},           // never less than 1 MiB
      {9, 100000000, 24, 256},    // never more than the level promises the extractor
      {8, 5000000, 0, 0},         // below -mx9 the level's own model
      {1, 5000000, 0, 0},
  };
  for (const auto& c : cases) {
    const TextModel model = TextModelFor(c.level, c.bytes);
    EXPECT_EQ(model.order, c.order) << c.level << " " << c.bytes;
    EXPECT_EQ(model.memoryMiB, c.memoryMiB) << c.level << " " << c.bytes;
  }
}

TEST(OrderedWorkTest, ResultsAreTakenInOrderWithBoundedLead) {
  // Eight threads are more than the lead of 4 allows to work at once, so some of them have to wait
  // for a take.
  for (const unsigned threads : {1u, 3u, 8u}) {
    constexpr std::size_t kCount = 300;
    constexpr std::size_t kAhead = 4;
    // Workers write separate elements without a lock, which vector<bool> with its shared bytes
    // would not allow. The plain reads in the take rely on RunInOrder finishing work on an item
    // before it is taken; order likewise relies on takes never overlapping.
    std::vector<int> done(kCount, 0);
    std::vector<std::size_t> order;
    std::atomic<std::size_t> started{0};
    std::atomic<std::size_t> taken{0};
    std::atomic<bool> leadKept{true};
    RunInOrder(
        kCount, threads, kAhead,
        [&](std::size_t i) {
          // With nothing taken, items 0 to 3 may start, and item 4 only after item 0 is taken. As
          // taken only grows, a late read can hide a breach but never report a false one.
          if (i >= taken.load() + kAhead) leadKept = false;
          ++started;
          done[i] = 1;
        },
        [&](std::size_t i) {
          EXPECT_EQ(done[i], 1);
          order.push_back(i);
          taken = i + 1;
          return true;
        });
    EXPECT_TRUE(leadKept) << threads;
    ASSERT_EQ(order.size(), kCount);
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(order[i], i);
  }
}

TEST(OrderedWorkTest, AFalseTakeStopsTheRun) {
  std::atomic<std::size_t> worked{0};
  std::size_t takes = 0;
  RunInOrder(
      1000, 4, 3, [&](std::size_t) { ++worked; },
      [&](std::size_t i) {
        ++takes;
        // Item 9 is the first to return false, so takes 0 to 9 make ten calls.
        return i < 9;
      });
  EXPECT_EQ(takes, 10u);
  // Beyond the ten items taken, at most the lead of 3 may have been worked on, out of 1000.
  EXPECT_LE(worked.load(), 10u + 3u);
}

}  // namespace
}  // namespace lbx
