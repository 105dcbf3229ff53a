#include "startup/StartupError.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lbx {
namespace {

// The built-in texts byte for byte: German, one blank line (two line feeds),
// English, with the Windows-1252 u-umlaut as the byte 0xFC.
TEST(StartupErrorTest, TextsAreTheBuiltInBytes) {
  struct Case {
    StartupError kind;
    int value;
    std::string text;
  };
  const Case cases[] = {
      {StartupError::NoLanguageTable, -2,
       "Kann Metadaten f\xFCr Spracheinstellungen nicht finden.\x0A\x0A"
       "Could not locate meta data for language settings."},
      {StartupError::NoSettingsBlock, -1, "Kann Metadaten nicht finden.\x0A\x0A" "Could not locate meta data."},
      {StartupError::TempAccess, 5,
       "Der Zugriff auf den Temp-Ordner wurde verweigert.\x0A\x0A" "Could not access temp directory."},
      {StartupError::NoMemory, 7, "Zuwenig Speicher.\x0A\x0A" "Insufficient memory."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(static_cast<int>(c.kind), c.value);
    ASSERT_NE(StartupErrorText(c.kind), nullptr);
    EXPECT_EQ(std::string(StartupErrorText(c.kind)), c.text);
  }
  EXPECT_EQ(std::string(StartupErrorText(StartupError::NoLanguageTable)).find('\xFC'), 16u);
  EXPECT_EQ(StartupErrorText(static_cast<StartupError>(3)), nullptr);
}

std::vector<std::pair<StartupError, std::string>> gShown;

void Record(StartupError kind, const char* text) { gShown.emplace_back(kind, text); }

// The kind comes back as the exit code, and the message carries the kind's text.
TEST(StartupErrorTest, ShowReturnsTheKindAndShowsItsText) {
  gShown.clear();
  SetStartupErrorPresenter(&Record);
  const int result = ShowStartupError(StartupError::TempAccess);
  SetStartupErrorPresenter(nullptr);
  EXPECT_EQ(result, 5);
  ASSERT_EQ(gShown.size(), 1u);
  EXPECT_EQ(gShown[0].first, StartupError::TempAccess);
  EXPECT_EQ(gShown[0].second, StartupErrorText(StartupError::TempAccess));
}

}  // namespace
}  // namespace lbx
