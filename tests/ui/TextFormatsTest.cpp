// The texts the dialogs build: the insert rules of texts 17, 20 and 21, the
// file texts of the replace question, the progress text, the about text and
// the valid-signature text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "UiTestSupport.h"
#include "platform/DateText.h"
#include "platform/Time.h"
#include "ui/FileInfoText.h"
#include "ui/InsertFormat.h"
#include "ui/MainDialog.h"
#include "ui/ProgressBar.h"

namespace lbx {
namespace {

using uitest::UiTest;

std::string Inserts(const char* format, std::uint32_t size = 260) {
  const Insert inserts[3] = {{"Monday", 0}, {"9:05", 0}, {nullptr, 42}};
  char out[512];
  FormatInserts(out, size, format, inserts, 3);
  return out;
}

TEST(InsertFormat, NumberedInsertsAndEscapes) {
  const struct {
    const char* format;
    const char* result;
  } cases[] = {
      {"%3!d! Bytes\r\nlast modified %1, %2", "42 Bytes\r\nlast modified Monday, 9:05"},
      {"%2 before %1", "9:05 before Monday"},       // any order
      {"%1%1", "MondayMonday"},                     // any number of times
      {"[%1!8s!] [%1!-8s!] [%1!.3s!]", "[  Monday] [Monday  ] [Mon]"},
      {"%3!u! %3!x! %3!X! %3!5d! %3!05d! %3!-4d!|", "42 2a 2A    42 00042 42  |"},
      {"%3!ld! %3!I64d!", "42 %3!I64d!"},           // length letters dropped; an unknown conversion stays as written
      {"100%% sure%. Yes%! %0ignored", "100% sure. Yes! "},
      {"one%ntwo", "one\r\ntwo"},
      {"%4 and %0", "%4 and "},                      // no fourth insert: the placeholder stays
      {"%1!d! is a text", "0 is a text"},            // a text insert has no number
      {"ends with %", "ends with %"},
      {"unclosed %1!d", "unclosed Monday!d"},
      {"a & b", "a & b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Inserts(c.format), c.result) << c.format;
}

TEST(InsertFormat, AnInsertIsNotReadAgainAndTheResultIsCut) {
  const Insert name{"100%1 & %n.txt", 0};
  char out[64];
  FormatInserts(out, sizeof out, "This folder already contains a file named '%1'.", &name, 1);
  EXPECT_STREQ(out, "This folder already contains a file named '100%1 & %n.txt'.");
  EXPECT_EQ(Inserts("%1 %1 %1", 10), "Monday Mo");
}

class FileInfo : public UiTest {};

platform::FileTime Utc(std::uint16_t year, std::uint16_t month, std::uint16_t dayOfWeek, std::uint16_t day,
                       std::uint16_t hour, std::uint16_t minute, std::uint16_t second) {
  const platform::SystemTime time{year, month, dayOfWeek, day, hour, minute, second, 0};
  platform::FileTime out{};
  EXPECT_TRUE(platform::SystemTimeToFileTime(&time, &out));
  return out;
}

std::string LongDate(const platform::SystemTime& time) {
  char out[100];
  platform::FormatLongDate(time, out, sizeof out);
  return out;
}

std::string TimeOfDay(const platform::SystemTime& time, bool withSeconds) {
  char out[100];
  platform::FormatTimeOfDay(time, withSeconds, out, sizeof out);
  return out;
}

TEST_F(FileInfo, SizeAndLocalModificationTime) {
  // 21:30 UTC on Friday 2 January is 00:30 on Saturday 3 January at UTC+3.
  const platform::SystemTime local{2026, 1, 6, 3, 0, 30, 0, 0};
  const std::string when = "last modified " + LongDate(local) + ", " + TimeOfDay(local, false);
  const struct {
    std::uint32_t high;
    std::uint32_t low;
    std::string shown;
  } cases[] = {
      {0, 1023, "1023 Bytes"}, {0, 1024, "1 KB"},       {0, 1535, "1 KB"},
      {0, 0, "0 Bytes"},       {1, 0, "4194304 KB"},   // the high half counts
  };
  for (const auto& c : cases) {
    platform::FindData file{};
    file.lastWriteTime = Utc(2026, 1, 5, 2, 21, 30, 0);
    file.fileSizeHigh = c.high;
    file.fileSizeLow = c.low;
    char out[kFileInfoTextSize];
    FormatFileInfoText(file, LanguageText(20), LanguageText(21), out, sizeof out);
    EXPECT_EQ(std::string(out), c.shown + "\r\n" + when) << c.low;
  }
}

TEST(ProgressText, NameAndPercentage) {
  const struct {
    const char* name;
    std::int32_t percent;
    const char* text;
  } cases[] = {
      {"readme.txt", 42, "readme.txt (42 %)"},
      {"", 0, " (0 %)"},         // no entry named yet: the space before the bracket stays
      {nullptr, 100, "100 %"},
  };
  for (const auto& c : cases) {
    char out[kProgressTextSize];
    FormatProgressText(out, sizeof out, c.name, c.percent);
    EXPECT_STREQ(out, c.text);
  }
  const std::string longName(300, 'n');
  char out[kProgressTextSize];
  FormatProgressText(out, sizeof out, longName.c_str(), 7);
  EXPECT_EQ(std::string(out), longName.substr(0, kProgressTextSize - 1));
}

class MainDialogTexts : public UiTest {};

TEST_F(MainDialogTexts, AboutTextFollowsTheStoredLength) {
  char out[kAboutTextSize];
  FormatAboutText(out, sizeof out);
  EXPECT_STREQ(out, LanguageText(47));

  std::strcpy(gSettings.aboutText, "Made by us.");
  gSettings.aboutTextLength = 11;
  FormatAboutText(out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("Made by us.\n\n") + LanguageText(47));

  // Present by its length even when its first byte is zero.
  std::memset(gSettings.aboutText, 0, sizeof gSettings.aboutText);
  gSettings.aboutTextLength = 1;
  FormatAboutText(out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("\n\n") + LanguageText(47));

  // Text without the about text when no length is stored, whatever the buffer holds.
  std::strcpy(gSettings.aboutText, "stale");
  gSettings.aboutTextLength = 0;
  FormatAboutText(out, 8);
  EXPECT_EQ(std::string(out), std::string(LanguageText(47)).substr(0, 7));
}

TEST_F(MainDialogTexts, ValidSignatureTextNamesPackageLocalDateTimeAndSigner) {
  std::strcpy(gSession.programPath, "C:\\downloads\\setup.exe");
  SignatureInfo signature{};
  signature.verified = 1;
  std::strcpy(signature.signerName, "Jane Signer");
  // 22:15:10 UTC on Tuesday 30 June is 01:15:10 on Wednesday 1 July at UTC+3.
  signature.signedAt = Utc(2026, 6, 2, 30, 22, 15, 10);
  const platform::SystemTime local{2026, 7, 3, 1, 1, 15, 10, 0};
  char out[2048];
  FormatSignatureText(signature, out, sizeof out);
  EXPECT_EQ(std::string(out), "The archive setup.exe contains a valid digital signature. This archive was created on " +
                                  LongDate(local) + " at " + TimeOfDay(local, true) +
                                  " by Jane Signer and was not altered.");

  // A signer's name that fills its field without a terminator is cut, not overrun.
  std::memset(signature.signerName, 'S', sizeof signature.signerName);
  FormatSignatureText(signature, out, sizeof out);
  EXPECT_NE(std::string(out).find(" by " + std::string(271, 'S') + " and was not altered."), std::string::npos);
}

}  // namespace
}  // namespace lbx
