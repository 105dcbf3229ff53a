#include "tools/ToolOutput.h"

#include <cstdarg>

#include "platform/Text.h"
#include "startup/BoundedText.h"

namespace lbx {

void PrintOut(const std::string& ansi) { platform::WriteStandardOutput(ansi.c_str()); }

void PrintError(const std::string& ansi) { platform::WriteStandardError(ansi.c_str()); }

std::string FormatLoaded(const char* format, ...) {
  char buffer[4096];
  std::va_list args;
  va_start(args, format);
  BoundedFormatV(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string AsLine(std::string text) {
  // The table writes the carriage return of its progress texts as the two
  // characters "\r", which loading leaves as they are (only "\n" and "\t"
  // are escapes); a real one is taken off as well.
  for (;;) {
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
      text.pop_back();
    } else if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\\r") == 0) {
      text.resize(text.size() - 2);
    } else {
      break;
    }
  }
  return text + "\n";
}

}  // namespace lbx
