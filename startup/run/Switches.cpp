#include "startup/run/Switches.h"

#include <cstring>

#include "platform/System.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/FolderMacros.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "ui/QueryState.h"

namespace lbx {

SfxSwitches gSwitches;

namespace {

// The state between arguments: a -d or -p whose value is the next argument.
struct SwitchParser {
  SfxSwitches* out;
  char pending;  // 'd', 'p' or 0
  char pendingText[8];
};

void NoteProblem(SfxSwitches* out, SwitchProblem problem, const char* text) {
  if (out->problem != SwitchProblem::None) return;
  out->problem = problem;
  BoundedCopy(out->offending, kPathSize, text);
}

void TakeValue(SfxSwitches* out, char letter, const char* value, const char* switchText) {
  if (value[0] == '\0') {
    NoteProblem(out, SwitchProblem::MissingValue, switchText);
  } else if (letter == 'd') {
    out->folderGiven = true;
    BoundedCopy(out->folder, kPathSize, value);
    SlashesToBackslashes(out->folder);
  } else {
    out->passwordGiven = true;
    BoundedCopy(out->password, kPathSize, value);
  }
}

void TakeArgument(SwitchParser& parser, const char* argument) {
  SfxSwitches* out = parser.out;
  out->given = true;
  if (parser.pending != 0) {
    TakeValue(out, parser.pending, argument, parser.pendingText);
    parser.pending = 0;
    return;
  }
  if ((argument[0] != '/' && argument[0] != '-') || argument[1] == '\0') {
    NoteProblem(out, SwitchProblem::Unknown, argument);
    return;
  }
  if (CompareNoCase(argument, "--help") == 0) {
    out->help = true;
    return;
  }
  const char letter = static_cast<char>(argument[1] | 0x20);
  const char* rest = argument + 2;
  if (letter == 'd' || letter == 'p') {
    if (*rest == '\0') {
      parser.pending = letter;
      BoundedCopy(parser.pendingText, sizeof parser.pendingText, argument);
      return;
    }
    TakeValue(out, letter, *rest == '=' ? rest + 1 : rest, argument);
    return;
  }
  bool* flag = nullptr;
  switch (argument[1] == '?' ? 'h' : letter) {
    case 's': flag = &out->silent; break;
    case 'y': flag = &out->yesToAll; break;
    case 'n': flag = &out->noRun; break;
    case 'l': flag = &out->list; break;
    case 't': flag = &out->test; break;
    case 'h': flag = &out->help; break;
    default: break;
  }
  if (flag == nullptr || *rest != '\0') {
    NoteProblem(out, SwitchProblem::Unknown, argument);
    return;
  }
  *flag = true;
}

void FinishArguments(SwitchParser& parser) {
  if (parser.pending != 0) NoteProblem(parser.out, SwitchProblem::MissingValue, parser.pendingText);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One argument of a Windows command line from p into out (cut to size);
// returns where the next one may start.
const char* NextWindowsArgument(const char* p, char* out, std::uint32_t size) {
  std::uint32_t used = 0;
  auto put = [&](char c) {
    if (used + 1 < size) out[used++] = c;
  };
  bool quoted = false;
  while (*p != '\0' && (quoted || !IsBlank(*p))) {
    std::uint32_t backslashes = 0;
    while (*p == '\\') {
      ++backslashes;
      ++p;
    }
    if (*p == '"') {
      for (std::uint32_t i = 0; i < backslashes / 2; ++i) put('\\');
      if (backslashes % 2 == 1) {
        put('"');
      } else if (quoted && p[1] == '"') {
        // Two quotation marks inside a quoted part: one literal mark, and the
        // quoted part ends.
        put('"');
        ++p;
        quoted = false;
      } else {
        quoted = !quoted;
      }
      ++p;
      continue;
    }
    for (std::uint32_t i = 0; i < backslashes; ++i) put('\\');
    if (*p == '\0' || (!quoted && IsBlank(*p))) break;
    put(*p++);
  }
  out[used] = '\0';
  return p;
}

}  // namespace

void ParseSwitches(int count, const char* const* arguments, SfxSwitches* out) {
  *out = SfxSwitches{};
  SwitchParser parser{out, 0, {}};
  for (int i = 0; i < count; ++i) {
    char argument[kPathSize];
    platform::NativeToAnsi(arguments[i], argument, kPathSize);
    TakeArgument(parser, argument);
  }
  FinishArguments(parser);
}

void ParseWindowsCommandLine(const char* commandLine, const char* programPath, SfxSwitches* out) {
  *out = SfxSwitches{};
  SwitchParser parser{out, 0, {}};
  const char* p = commandLine != nullptr ? commandLine : "";
  // A starter may pass the program's full path unquoted, spaces and all; its
  // words are no arguments.
  const std::uint32_t pathLength = static_cast<std::uint32_t>(std::strlen(programPath));
  if (*p != '"' && pathLength > 0) {
    char head[kPathSize];
    BoundedCopyN(head, kPathSize, p, pathLength);
    if (CompareNoCase(head, programPath) == 0 && (p[pathLength] == '\0' || IsBlank(p[pathLength]))) p += pathLength;
  }
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && !IsBlank(*p)) ++p;
  }
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (*p == '\0') break;
    if (parser.pending == 0 && p[0] == '/' && (p[1] | 0x20) == 'd' && p[2] == '=') {
      // The rest of the line, as it stands: trailing blanks and one pair of
      // enclosing quotation marks dropped.
      char folder[kPathSize];
      BoundedCopy(folder, kPathSize, p + 3);
      std::uint32_t length = 0;
      while (folder[length] != '\0') ++length;
      while (length > 0 && IsBlank(folder[length - 1])) --length;
      folder[length] = '\0';
      const char* value = folder;
      if (length >= 2 && folder[0] == '"' && folder[length - 1] == '"') {
        folder[length - 1] = '\0';
        ++value;
      }
      out->given = true;
      TakeValue(out, 'd', value, "/D=");
      break;
    }
    char argument[kPathSize];
    p = NextWindowsArgument(p, argument, kPathSize);
    TakeArgument(parser, argument);
  }
  FinishArguments(parser);
}

void ApplySwitches(const SfxSwitches& switches) {
  if (switches.silent) {
    gSettings.silent = 1;
    // As the settings block's silent switch does in mode 0.
    if (gSettings.mode == 0) gSession.noReplacePrompt = true;
  }
  if (switches.folderGiven) {
    char folder[kPathSize] = "";
    // A macro whose folder cannot be had leaves the text as typed, as in the settings.
    if (!ExpandFolderMacro(switches.folder, folder, kPathSize)) BoundedCopy(folder, kPathSize, switches.folder);
    // A relative folder is taken from the current directory now: the program
    // to run is started from the target folder, after the directory changed.
    const bool absolute = folder[0] == '\\' || (folder[0] != '\0' && folder[1] == ':');
    if (absolute) {
      BoundedCopy(gSettings.targetFolder, kPathSize, folder);
    } else {
      char current[kPathSize] = "";
      platform::GetCurrentDirectory(kPathSize, current);
      AddTrailingBackslash(current);
      BoundedFormat(gSettings.targetFolder, kPathSize, "%s%s", current, folder);
    }
  }
  if (switches.yesToAll) {
    gSession.noReplacePrompt = true;
    // The checkbox would hand the decision back to the dialog.
    gSettings.overwriteOption = 0;
  }
  if (switches.noRun) gSettings.runProgram[0] = '\0';
  if (switches.passwordGiven) BoundedCopy(gQueryState.rememberedFilePassword, kPathSize, switches.password);
}

void FormatSwitchHelp(const char* programName, char* out, std::uint32_t size) {
  BoundedFormat(out, size, "Usage: %s [switches]\n", programName);
  BoundedAppend(out, size,
                "  -s           extract silently, without the dialog\n"
                "  -d FOLDER    extract into FOLDER (may begin with a folder macro such as %Temp%)\n"
                "  -y           replace existing files without asking\n"
                "  -p PASSWORD  password of an encrypted archive\n"
                "  -n           do not start the program after extracting\n"
                "  -l           list the contents\n"
                "  -t           test the archive, writing nothing\n"
                "  -h           show this help\n"
                "The Windows forms work as well: /S /D=FOLDER (last, without quotation marks) /Y /P=PASSWORD "
                "/N /L /T /?\n");
}

}  // namespace lbx
