// The ANSI code page (Windows-1252 on both builds' test systems): case rules,
// stepping, OEM conversion, and the conversions at the system's edges.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::WriteWholeFile;

TEST(CharUpper, FollowsTheWindows1252Letters) {
  const struct {
    const char* label;
    const char* in;
    const char* out;
  } cases[] = {
      {"ASCII", "abcXYZ09-_", "ABCXYZ09-_"},
      {"accented", "\xE0\xE9\xF1\xF6\xFE", "\xC0\xC9\xD1\xD6\xDE"},  // àéñöþ
      {"1252 pairs", "\x9A\x9C\x9E\xFF", "\x8A\x8C\x8E\x9F"},         // šœžÿ
      {"no upper case", "\xDF\xB5\xF7\x83", "\xDF\xB5\xF7\x83"},      // ß µ ÷ ƒ
      {"already upper", "\xC0\x8A\x9F", "\xC0\x8A\x9F"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char text[32];
    std::strcpy(text, c.in);
    CharUpper(text);
    EXPECT_STREQ(text, c.out);
  }
}

TEST(CompareTextNoCase, EqualButForCase) {
  EXPECT_EQ(CompareTextNoCase("Setup.EXE", "setup.exe"), 0);
  EXPECT_EQ(CompareTextNoCase("caf\xE9", "CAF\xC9"), 0);
  EXPECT_EQ(CompareTextNoCase("\x9A", "\x8A"), 0);
  EXPECT_LT(CompareTextNoCase("apple", "Banana"), 0);
  EXPECT_GT(CompareTextNoCase("b", "A"), 0);
  EXPECT_LT(CompareTextNoCase("abc", "abcd"), 0);
}

TEST(CharSteps, SingleCharactersAndTheEnds) {
  const char text[] = "a\xE9z";
  EXPECT_EQ(CharNext(text), text + 1);
  EXPECT_EQ(CharNext(text + 1), text + 2);
  EXPECT_EQ(CharNext(text + 3), text + 3);  // stays on the terminator
  EXPECT_EQ(CharPrev(text, text + 2), text + 1);
  EXPECT_EQ(CharPrev(text, text), text);  // never before the start
}

TEST(OemToAnsi, LettersKeepTheirMeaning) {
  // CP437: Ç ü é ä Ä É æ ö Ü ñ ß, then plain ASCII.
  const char oem[] = "\x80\x81\x82\x84\x8E\x90\x91\x94\x9A\xA4\xE1 ok";
  char ansi[sizeof(oem)] = {};
  OemToAnsi(oem, ansi, sizeof(oem) - 1);
  EXPECT_STREQ(ansi, "\xC7\xFC\xE9\xE4\xC4\xC9\xE6\xF6\xDC\xF1\xDF ok");
  // The same buffer may be both sides.
  char inPlace[] = "\x81";
  OemToAnsi(inPlace, inPlace, 1);
  EXPECT_STREQ(inPlace, "\xFC");
}

#ifndef _WIN32
TEST(OemToAnsi, CharactersThatWindows1252LacksBecomeQuestionMarksOnLinux) {
  const char oem[] = "\xB3\xC4\xE0\xEC";  // │ ─ α ∞
  char ansi[sizeof(oem)] = {};
  OemToAnsi(oem, ansi, sizeof(oem) - 1);
  EXPECT_STREQ(ansi, "????");
}

TEST(NativeText, Utf8OnLinux) {
  char native[16];
  EXPECT_EQ(AnsiToNative("caf\xE9 \x80", native, sizeof(native)), 9u);
  EXPECT_STREQ(native, "caf\xC3\xA9 \xE2\x82\xAC");  // "café €"
  char ansi[16];
  EXPECT_EQ(NativeToAnsi("caf\xC3\xA9 \xE2\x82\xAC", ansi, sizeof(ansi)), 6u);
  EXPECT_STREQ(ansi, "caf\xE9 \x80");
  // Characters that 1252 lacks and broken UTF-8 become "?".
  EXPECT_EQ(NativeToAnsi("\xCE\xB1|\xFF|\xC3", ansi, sizeof(ansi)), 5u);
  EXPECT_STREQ(ansi, "?|?|?");
  // Cut to the buffer, never inside a character.
  EXPECT_EQ(AnsiToNative("ab\xE9", native, 4), 2u);
  EXPECT_STREQ(native, "ab");
  EXPECT_EQ(NativeToAnsi("abcdef", ansi, 4), 3u);
  EXPECT_STREQ(ansi, "abc");
}

// An archived 1252 name reaches the Linux file system as UTF-8 and comes back
// from a search as the same 1252 name.
TEST(NativeText, AnsiNamesLandOnDiskAsUtf8) {
  ScratchFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "caf\xE9.txt", "x"));
  char nativeFolder[600];
  AnsiToNative(folder.Path().c_str(), nativeFolder, sizeof(nativeFolder));
  std::string linuxName(nativeFolder);
  for (char& c : linuxName) {
    if (c == '\\') c = '/';
  }
  linuxName += "/caf\xC3\xA9.txt";
  FILE* file = std::fopen(linuxName.c_str(), "rb");
  EXPECT_NE(file, nullptr) << linuxName;
  if (file != nullptr) std::fclose(file);

  FindData entry;
  const FindHandle search = FindFirstFile((folder / "CAF*").c_str(), &entry);
  ASSERT_NE(search, kInvalidFindHandle);
  EXPECT_STREQ(entry.fileName, "caf\xE9.txt");
  FindClose(search);
}
#else
TEST(NativeText, TheAnsiCodePageIsNativeOnWindows) {
  char out[8];
  EXPECT_EQ(AnsiToNative("caf\xE9", out, sizeof(out)), 4u);
  EXPECT_STREQ(out, "caf\xE9");
  EXPECT_EQ(NativeToAnsi("abcdef", out, 4), 3u);
  EXPECT_STREQ(out, "abc");
}
#endif

}  // namespace
}  // namespace lbx::platform
