// Message boxes on Linux: the text on standard error, and without a terminal the
// default button. (On Windows the box is a real window and is not tested here.)
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/MessageBox.h"

namespace lbx::platform {
namespace {

// Runs one box with standard input from /dev/null and standard error captured.
struct BoxRun {
  int result;
  std::string shown;
};

BoxRun RunBox(const char* text, const char* caption, std::uint32_t type) {
  std::FILE* capture = std::tmpfile();
  const int savedError = ::dup(STDERR_FILENO);
  const int savedInput = ::dup(STDIN_FILENO);
  const int nothing = ::open("/dev/null", O_RDONLY);
  ::dup2(fileno(capture), STDERR_FILENO);
  ::dup2(nothing, STDIN_FILENO);
  const int result = MessageBox(nullptr, text, caption, type);
  ::dup2(savedError, STDERR_FILENO);
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedError);
  ::close(savedInput);
  ::close(nothing);
  std::string shown;
  std::rewind(capture);
  for (int c = std::fgetc(capture); c != EOF; c = std::fgetc(capture)) {
    shown += static_cast<char>(c);
  }
  std::fclose(capture);
  return {result, shown};
}

TEST(MessageBoxOnLinux, WithoutTerminalTheDefaultButtonAnswers) {
  const struct {
    std::uint32_t type;
    int result;
  } cases[] = {
      {kMbOk | kMbIconInformation, kIdOk},
      {kMbYesNo | kMbIconQuestion, kIdYes},
      {kMbYesNo | kMbDefaultButton2, kIdNo},
      {kMbOkCancel, kIdOk},
      {kMbOkCancel | kMbDefaultButton2, kIdCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(RunBox("Go on?", "Question", c.type).result, c.result);
  }
}

TEST(MessageBoxOnLinux, ShowsCaptionAndUtf8TextOnStandardError) {
  EXPECT_EQ(RunBox("Fertig: caf\xE9", "Info", kMbOk).shown, "Info: Fertig: caf\xC3\xA9\n");
  EXPECT_EQ(RunBox("line one\r\nline two", nullptr, kMbOk).shown, "line one\nline two\n");
}

}  // namespace
}  // namespace lbx::platform
#endif
