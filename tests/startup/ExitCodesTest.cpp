#include "startup/ExitCodes.h"

#include <gtest/gtest.h>

#include <string>

#include "startup/LanguageTable.h"

namespace lbx {
namespace {

TEST(ExitCodes, EveryResultMapsAsTheTableSays) {
  const struct {
    ResultCode result;
    std::uint32_t exitCode;
  } cases[] = {
      {0, 0},     {28001, 9}, {28002, 5}, {28005, 5}, {28009, 5}, {28003, 7}, {28004, 6},
      {28048, 4}, {28063, 4}, {28080, 4}, {28082, 3}, {28089, 3}, {28007, 8}, {28008, 8},
      {28058, 8}, {28062, 8}, {28064, 8}, {28118, 8}, {28148, 8}, {28149, 8}, {12345, 8},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultToExitCode(c.result), c.exitCode) << c.result;
}

// data/lbx-english.ini, cut from the test data folder's path (<project>/tests/data,
// which need not exist, so ".." cannot reach past it on Linux).
std::string ReferenceTable() {
  std::string root = LBX_TEST_DATA_DIR;
  for (int level = 0; level < 2; ++level) root.erase(root.find_last_of("/\\"));
  return root + "/data/lbx-english.ini";
}

TEST(ExitCodes, MessagesComeFromTheLoadedTable) {
  ASSERT_EQ(LoadLanguageTable(ReferenceTable().c_str()), 1);
  const struct {
    ResultCode result;
    const char* text;
  } cases[] = {
      {28001, "Canceled by user."},
      {28002, "Access denied."},
      {28003, "Insufficient memory."},
      {28004, "Floppy or disk is full."},
      {28007, "Could not run 'app.exe'."},  // the file-name part of the program to run
      {28062, "This archive is password protected."},
      {28063, "CRC-Error."},
      {28080, "This archive contains invalid data."},
      {28082, "This file does not seem to be a valid archive."},
      {28089, "This file does not seem to be a valid archive."},
      {28005, "Error (28005) in setup.exe."},  // exit code 5, but no text of its own
      {28118, "Error (28118) in setup.exe."},
  };
  for (const auto& c : cases) {
    char message[2048];
    FormatResultMessage(c.result, "sub\\app.exe", "C:\\dl\\setup.exe", message, sizeof message);
    EXPECT_EQ(std::string(message), c.text) << c.result;
  }
  char shortBuffer[8];
  FormatResultMessage(28063, "", "", shortBuffer, sizeof shortBuffer);
  EXPECT_EQ(std::string(shortBuffer), "CRC-Err");
}

}  // namespace
}  // namespace lbx
