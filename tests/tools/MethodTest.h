// What the tests of one packing method share: a source tree of prose that
// repeats itself, noise that does not shrink and files too small to pack, and
// a round trip that packs it, then tests, lists and extracts the archive.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ToolRunner.h"
#include "tests/packer/ContentSamples.h"

namespace lbx::test {

// Eight words drawn at random: text that packs well. The same words and size
// give the same text, so a shorter one is where a longer one begins.
inline std::string Prose(const char* const (&words)[8], std::size_t size) {
  std::string text;
  std::uint32_t seed = 3;
  while (text.size() < size) {
    seed = seed * 1103515245u + 12345u;
    text += words[(seed >> 16) % 8];
  }
  return text;
}

class MethodTest : public ToolTest {
 protected:
  // src/prose.txt and src/again/prose.txt (with src/short.txt after them when
  // shortSize is given), noise, a one-byte and an empty file.
  void WriteSources(const char* const (&words)[8], std::size_t proseSize, std::size_t againSize,
                    std::size_t shortSize = 0) {
    WriteText(Path("src/prose.txt"), Prose(words, proseSize));
    WriteText(Path("src/again/prose.txt"), Prose(words, againSize));
    if (shortSize != 0) WriteText(Path("src/short.txt"), Prose(words, shortSize));
    WriteText(Path("src/noise.bin"), samples::Noise(30000, 5));
    WriteText(Path("src/tiny.txt"), "x");
    WriteText(Path("src/empty.txt"), "");
    source_ = Tree(Path("src"));
  }

  // Packs src into arc.lbx with the method's switches and then these, and
  // checks the archive; extra goes to every later command (a password).
  void ExpectRoundTrip(const std::vector<std::string>& switches, const std::string& extra = {}) {
    std::vector<std::string> add = {"a", "arc.lbx", "src", "-y"};
    add.insert(add.end(), methodSwitches_.begin(), methodSwitches_.end());
    add.insert(add.end(), switches.begin(), switches.end());
    const ToolRun packed = Run(add);
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    Check("arc.lbx", extra);
  }

  // Tests the archive, extracts it again as it was packed and lists it.
  void Check(const std::string& archive, const std::string& extra = {}) {
    std::vector<std::string> test = {"t", archive};
    std::vector<std::string> extract = {"x", archive, "-oout", "-y"};
    std::vector<std::string> list = {"l", archive};
    if (!extra.empty()) {
      test.push_back(extra);
      extract.push_back(extra);
      list.push_back(extra);
    }
    const ToolRun tested = Run(test);
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    fs::remove_all(Path("out"));
    ASSERT_EQ(Run(extract).exitCode, 0);
    EXPECT_EQ(Tree(Path("out/src")), source_);
    listing_ = Run(list).out;
  }

  std::vector<std::string> methodSwitches_;  // before the switches of each round trip
  std::map<std::string, std::string> source_;
  std::string listing_;
};

}  // namespace lbx::test
