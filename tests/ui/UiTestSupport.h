// What the user-interface tests share: the reference language table loaded,
// the run state, settings and query state zeroed around every test, and a
// scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "startup/LanguageTable.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "ui/QueryState.h"

namespace lbx::uitest {

namespace fs = std::filesystem;

inline void ResetRunState() {
  std::memset(&gSession, 0, sizeof gSession);
  std::memset(&gSettings, 0, sizeof gSettings);
  std::memset(&gQueryState, 0, sizeof gQueryState);
}

class UiTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(LoadLanguageTable(LBX_LANGUAGE_FILE), 1); }
  static void TearDownTestSuite() { FreeLanguageTable(); }
  void SetUp() override { ResetRunState(); }
  void TearDown() override { ResetRunState(); }
};

// A folder of its own for one test, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path_ = fs::temp_directory_path() / ("lbx-ui-" + std::to_string(stamp));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& Path() const { return path_; }
  // The path of name inside the folder, as the platform layer takes it.
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

}  // namespace lbx::uitest
