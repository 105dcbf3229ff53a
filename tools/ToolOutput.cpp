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
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text + "\n";
}

}  // namespace lbx
