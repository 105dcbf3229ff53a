/*
 * Turns the result code of a run into a process exit code and a message text. The two mappings are
 * separate switches and group the codes differently: a wrong password has its own text, 40, but
 * shares exit code 8 with the default case. The message path picks a text number, fetches that
 * text from the language table and then formats or copies it, cut to the caller's buffer.
 */
#include "startup/ExitCodes.h"

#include <cstdarg>

#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"

namespace lbx {

namespace {

// The texts come from the language table, so their format is not a literal.
void FormatLoadedText(char* out, std::uint32_t size, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  BoundedFormatV(out, size, format, args);
  va_end(args);
}

}  // namespace

std::uint32_t ResultToExitCode(ResultCode result) {
  switch (result) {
    case kResultOk:
      return 0;
    case kResultCancelled:
      return 9;
    case kResultFileAccess:
    case kResultAccessDenied2:
    case kResultReserved28009:
      return 5;
    case kResultNoMemory:
      return 7;
    case kResultDiskFull:
      return 6;
    case kResultUnknownMethod:
    case kResultCrcMismatch:
    case kResultInvalidData:
      return 4;
    case kResultNotArchive28082:
    case kResultNoMainHeader:
      return 3;
    default:
      return 8;
  }
}

// A code without its own case gets 44, the text that shows the number itself; kResultUnknownMethod
// is one, although its exit code is 4.
int ResultMessageTextNumber(ResultCode result) {
  switch (result) {
    case kResultCancelled:
      return 42;
    case kResultFileAccess:
      return 36;
    case kResultNoMemory:
      return 38;
    case kResultDiskFull:
      return 41;
    case kResultRunFailed:
      return 43;
    case kResultWrongPassword:
      return 40;
    case kResultCrcMismatch:
      return 35;
    case kResultInvalidData:
      return 39;
    case kResultNotArchive28082:
    case kResultNoMainHeader:
      return 37;
    default:
      return 44;
  }
}

void FormatResultMessage(ResultCode result, const char* runProgramName, const char* programName, char* out,
                         std::uint32_t size) {
  const int number = ResultMessageTextNumber(result);
  const char* text = LanguageText(number);
  // The number decides which arguments are passed, so text 43 in the table may use one string and
  // no more.
  if (number == 43) {
    FormatLoadedText(out, size, text, FileNamePart(runProgramName ? runProgramName : ""));
  } else if (number == 44) {
    // Text 44 must take an unsigned number first and a string second, in that order.
    FormatLoadedText(out, size, text, static_cast<unsigned>(result), FileNamePart(programName ? programName : ""));
  } else {
    // Copied without formatting, so a percent sign in these texts appears as it stands.
    BoundedCopy(out, size, text);
  }
}

}  // namespace lbx
