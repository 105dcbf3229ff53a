// Linux starts the packager's program itself, so it splits the parameters the
// way a Windows program splits its command line.
#ifndef _WIN32

#include "platform/posix/CommandLineSplit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lbx::platform::posix {
namespace {

std::vector<std::string> Split(const char* text) {
  char storage[512];
  char* arguments[64];
  const int count = SplitCommandLine(text, storage, sizeof storage, arguments, 64);
  if (count < 0) return {"<overflow>"};
  return std::vector<std::string>(arguments, arguments + count);
}

TEST(CommandLineSplit, FollowsTheWindowsRules) {
  using Words = std::vector<std::string>;
  const struct {
    const char* text;
    Words arguments;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"  a\t b  ", {"a", "b"}},
      {"/S /D=C:\\Program Files", {"/S", "/D=C:\\Program", "Files"}},
      {"\"C:\\Program Files\\x\" y", {"C:\\Program Files\\x", "y"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"\"ab", {"ab"}},  // an open quotation runs to the end
      {"\"\"", {""}},    // an empty quoted argument is still one
      {"a\"\"b", {"ab"}},
      // Two quotation marks inside quotes: one literal mark, and the quotes end.
      {"\"a\"\"b c\" d", {"a\"b", "c d"}},
      {"\"a\"\"\"b c\" d", {"a\"b c", "d"}},
      {"\"\"\"\"", {"\""}},
      // Backslashes are literal unless a quotation mark follows them.
      {"a\\b c\\\\d", {"a\\b", "c\\\\d"}},
      {"\"a\\\\\" b", {"a\\", "b"}},          // 2n before a mark: n, and the mark quotes
      {"a\\\\\\\"b", {"a\\\"b"}},             // 2n + 1: n and a literal mark
      {"a\\\\\\\\\"b c\"", {"a\\\\b c"}},
      {"trailing\\", {"trailing\\"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.text), c.arguments) << c.text;
}

TEST(CommandLineSplit, RefusesWhatDoesNotFit) {
  char storage[8];
  char* arguments[2];
  EXPECT_EQ(SplitCommandLine("abcdefgh", storage, sizeof storage, arguments, 2), -1);
  EXPECT_EQ(SplitCommandLine("a b c", storage, sizeof storage, arguments, 2), -1);
  EXPECT_EQ(SplitCommandLine("a bcdef", storage, sizeof storage, arguments, 2), 2);
  EXPECT_STREQ(arguments[1], "bcdef");
}

}  // namespace
}  // namespace lbx::platform::posix

#endif
