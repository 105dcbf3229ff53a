#include "startup/BoundedText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "startup/PathHelpers.h"

namespace lbx {
namespace {

// Every operation's destination sits inside a guarded buffer, so a write past
// the size handed over is caught.
struct Guarded {
  static constexpr std::uint32_t kSlack = 8;
  char bytes[64 + kSlack];
  // The filler holds no zero byte, so a terminator found later was written by the operation or by
  // the test itself.
  Guarded() { std::memset(bytes, '#', sizeof bytes); }
  // Pass the same size that the operation got: for size 4, bytes 4 to 71 must still be filler,
  // while bytes 0 to 3 may hold anything.
  bool IntactFrom(std::uint32_t size) const {
    for (std::uint32_t i = size; i < sizeof bytes; ++i) {
      if (bytes[i] != '#') return false;
    }
    return true;
  }
};

// With size 1 only the terminator fits, so "a" counts as cut, while "" loses nothing and is
// kTextOk.
TEST(BoundedTextTest, CopyCutsAndTerminatesWithinSize) {
  const struct {
    std::uint32_t size;
    const char* source;
    const char* expected;
    std::uint32_t status;
  } cases[] = {
      {4, "abc", "abc", kTextOk},
      {4, "abcd", "abc", kTextTruncated},
      {1, "a", "", kTextTruncated},
      {1, "", "", kTextOk},
      {10, "", "", kTextOk},
  };
  for (const auto& c : cases) {
    Guarded g;
    EXPECT_EQ(BoundedCopy(g.bytes, c.size, c.source), c.status) << c.source << " in " << c.size;
    EXPECT_STREQ(g.bytes, c.expected);
    EXPECT_TRUE(g.IntactFrom(c.size));
  }
}

// The status depends on whether the shorter of n and the source length fits with its terminator.
// Three characters need 4 bytes, so size 4 succeeds and size 3 keeps "ab" and reports a cut.
TEST(BoundedTextTest, CopyNTakesAtMostNCharacters) {
  const struct {
    std::uint32_t size;
    const char* source;
    std::uint32_t n;
    const char* expected;
    std::uint32_t status;
  } cases[] = {
      {10, "abcdef", 3, "abc", kTextOk},
      {4, "abcdef", 3, "abc", kTextOk},  // exactly n characters fill the buffer
      {3, "abcdef", 3, "ab", kTextTruncated},
      {10, "ab", 5, "ab", kTextOk},  // the terminator ends the copy first
      {3, "ab", 5, "ab", kTextOk},
      {10, "abc", 0, "", kTextOk},
  };
  for (const auto& c : cases) {
    Guarded g;
    EXPECT_EQ(BoundedCopyN(g.bytes, c.size, c.source, c.n), c.status) << c.source << " n " << c.n;
    EXPECT_STREQ(g.bytes, c.expected);
    EXPECT_TRUE(g.IntactFrom(c.size));
  }
}

// The size is that of the whole destination, not of the room left: "ab" in size 4 has space for
// one more character and the terminator, so adding "cd" gives "abc".
TEST(BoundedTextTest, AppendCutsAtTheDestinationSize) {
  const struct {
    const char* start;
    std::uint32_t size;
    const char* source;
    const char* expected;
    std::uint32_t status;
  } cases[] = {
      {"ab", 5, "cd", "abcd", kTextOk},
      {"ab", 4, "cd", "abc", kTextTruncated},
      {"abc", 4, "", "abc", kTextOk},
      {"abc", 4, "d", "abc", kTextTruncated},
      {"", 3, "xyz", "xy", kTextTruncated},
  };
  for (const auto& c : cases) {
    Guarded g;
    // Append continues at the existing terminator, so each start text must be shorter than the
    // case's size.
    std::strcpy(g.bytes, c.start);
    EXPECT_EQ(BoundedAppend(g.bytes, c.size, c.source), c.status) << c.start << " + " << c.source;
    EXPECT_STREQ(g.bytes, c.expected);
    EXPECT_TRUE(g.IntactFrom(c.size));
  }
}

TEST(BoundedTextTest, AppendToAnUnterminatedDestinationChangesNothing) {
  Guarded g;
  // Only the four characters are copied, without a terminator. No zero lies within size 4, so
  // there is no end to append to.
  std::memcpy(g.bytes, "abcd", 4);
  EXPECT_EQ(BoundedAppend(g.bytes, 4, "e"), kTextInvalidArgument);
  EXPECT_EQ(std::memcmp(g.bytes, "abcd", 4), 0);
  EXPECT_TRUE(g.IntactFrom(4));
}

TEST(BoundedTextTest, InvalidSizesLeaveTheDestinationAsItIs) {
  // Wrapping the calls in one signature runs each operation through the same sizes.
  const std::function<std::uint32_t(char*, std::uint32_t)> operations[] = {
      [](char* d, std::uint32_t s) { return BoundedCopy(d, s, "new"); },
      [](char* d, std::uint32_t s) { return BoundedCopyN(d, s, "new", 2); },
      [](char* d, std::uint32_t s) { return BoundedAppend(d, s, "new"); },
      [](char* d, std::uint32_t s) { return BoundedFormat(d, s, "%s", "new"); },
  };
  // 2147483648 is one more than the largest accepted size, 2147483647.
  const std::uint32_t sizes[] = {0, 2147483648u, 0xFFFFFFFFu};
  for (const auto& operation : operations) {
    for (std::uint32_t size : sizes) {
      char destination[8] = "old";
      EXPECT_EQ(operation(destination, size), kTextInvalidArgument) << size;
      EXPECT_STREQ(destination, "old");
    }
  }
  // The largest accepted size works like any other.
  char destination[8] = "old";
  // The claimed size far exceeds the 8-byte array. This works only because the copy writes just
  // the 4 bytes of "new" and does not pad the rest.
  EXPECT_EQ(BoundedCopy(destination, 2147483647u, "new"), kTextOk);
  EXPECT_STREQ(destination, "new");
}

TEST(BoundedTextTest, CopyNRefusesACountBeyondAnyText) {
  char destination[8] = "old";
  EXPECT_EQ(BoundedCopyN(destination, sizeof destination, "new", 2147483648u), kTextInvalidArgument);
  // Unlike a bad size, a bad count with a usable size empties the destination instead of keeping
  // "old".
  EXPECT_STREQ(destination, "");
}

TEST(BoundedTextTest, FormatOfALongTextKeepsItsFirstCharactersInAPathBuffer) {
  std::string text(300, 'x');
  // The letters cycle through the alphabet, so text taken from a wrong position would differ from
  // the expected prefix.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  char path[kPathSize + 8];
  std::memset(path, '#', sizeof path);
  EXPECT_EQ(BoundedFormat(path, kPathSize, "%s", text.c_str()), kTextTruncated);
  EXPECT_EQ(std::string(path), text.substr(0, kPathSize - 1));
  // This is the first byte past the size handed over; the 8 extra bytes exist to make such a write
  // visible.
  EXPECT_EQ(path[kPathSize], '#');
}

TEST(BoundedTextTest, FormatExactFitIsNotACut) {
  char out[4];
  EXPECT_EQ(BoundedFormat(out, sizeof out, "%s", "abc"), kTextOk);
  EXPECT_STREQ(out, "abc");
  // "1234" needs 5 bytes with its terminator, so size 4 keeps "123".
  EXPECT_EQ(BoundedFormat(out, sizeof out, "%u", 1234u), kTextTruncated);
  EXPECT_STREQ(out, "123");
  EXPECT_EQ(BoundedFormat(out, 1, "%s", ""), kTextOk);
  EXPECT_STREQ(out, "");
}

TEST(BoundedTextTest, FormatConversions) {
  char out[128];
  const struct {
    std::string produced;
    const char* expected;
  } cases[] = {
      {(BoundedFormat(out, sizeof out, "%s=%u%%", "size", 42u), out), "size=42%"},
      {(BoundedFormat(out, sizeof out, "%lu", 4294967295ul), out), "4294967295"},
      {(BoundedFormat(out, sizeof out, "%ld|%ld", -2147483647l - 1, 7l), out), "-2147483648|7"},
      {(BoundedFormat(out, sizeof out, "%d %i", -5, INT_MIN), out), "-5 -2147483648"},
      {(BoundedFormat(out, sizeof out, "%lld %llu", -9223372036854775807ll - 1, 18446744073709551615ull), out),
       "-9223372036854775808 18446744073709551615"},
      {(BoundedFormat(out, sizeof out, "[%5d][%-5d][%05d][%+d][% d]", 42, 42, -42, 3, 3), out),
       "[   42][42   ][-0042][+3][ 3]"},
      {(BoundedFormat(out, sizeof out, "[%.3d][%8.3d][%.0d]", 7, -7, 0), out), "[007][    -007][]"},
      {(BoundedFormat(out, sizeof out, "%x %X %08x %#x %#o %o", 0xbeefu, 0xbeefu, 0x1fu, 255u, 8u, 0u), out),
       "beef BEEF 0000001f 0xff 010 0"},
      {(BoundedFormat(out, sizeof out, "[%.2s][%6s][%-6s][%*s][%-*d]", "abc", "ab", "ab", 4, "x", 3, 1), out),
       "[ab][    ab][ab    ][   x][1  ]"},
      {(BoundedFormat(out, sizeof out, "%c%c%3c", 'o', 'k', '!'), out), "ok  !"},
// An int passed for "%h": the value is cut to a short, as printf does (Clang warns of the mismatch).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat"
#endif
      {(BoundedFormat(out, sizeof out, "%hu %hd", 65537u, 65535), out), "1 -1"},
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
      {(BoundedFormat(out, sizeof out, "100%%"), out), "100%"},
      {(BoundedFormat(out, sizeof out, "%s", "\xE4\xF6\xFC"), out), "\xE4\xF6\xFC"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.produced, c.expected);
}

TEST(BoundedTextTest, BytesEqual) {
  EXPECT_EQ(BytesEqual("LB5SFXab", "LB5SFXcd", 6), 1);
  EXPECT_EQ(BytesEqual("LB5SFXab", "LB5SFXcd", 7), 0);
  // The arrays start with a zero byte, so a comparison that stopped there like a text comparison
  // would miss the difference in the third byte.
  const unsigned char a[] = {0, 1, 0xFF};
  const unsigned char b[] = {0, 1, 0xFE};
  EXPECT_EQ(BytesEqual(a, b, 2), 1);
  EXPECT_EQ(BytesEqual(a, b, 3), 0);
}

TEST(BoundedTextTest, CaseRulesOfTheAnsiCodePage) {
  char text[] = "setup.exe \xE4\xF6\xFC";  // a-umlaut, o-umlaut, u-umlaut in Windows-1252
  UpperCase(text);
  EXPECT_STREQ(text, "SETUP.EXE \xC4\xD6\xDC");
  // A null pointer must be accepted; the call passes by returning.
  UpperCase(nullptr);

  EXPECT_EQ(CompareNoCase("Setup.EXE", "setup.exe"), 0);
  EXPECT_EQ(CompareNoCase("\xE4", "\xC4"), 0);
  // Only the sign of the result is checked. By raw bytes 'a' (0x61) would sort after 'A' (0x41),
  // so this order holds only if case is folded before comparing.
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("abd", "ABC"), 0);
  EXPECT_LT(CompareNoCase("ab", "abc"), 0);
}

}  // namespace
}  // namespace lbx
