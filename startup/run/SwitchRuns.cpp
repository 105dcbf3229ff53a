#include "startup/run/SwitchRuns.h"

#include <cstring>

#include "archive/ArchiveExtractor.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "startup/BoundedText.h"
#include "startup/ExitCodes.h"
#include "startup/LanguageTable.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/run/ExtractionPass.h"
#include "startup/run/RunMessages.h"
#include "startup/run/Switches.h"
#ifndef _WIN32
#include "ui/posix/TerminalText.h"
#endif

namespace lbx {

namespace {

constexpr std::uint32_t kMessageSize = 2048;
// Help and the message box text of a listing are cut to this size.
constexpr std::uint32_t kListBoxSize = 4096;
constexpr std::uint32_t kAttributeFolder = 0x10;
constexpr int kTextHelpCaption = 51;

// Where a run's text goes: the standard stream while it is open, else a box.
struct TextOutput {
  bool error;
  bool toStream;
  char box[kListBoxSize];
};

void BeginOutput(TextOutput& output, bool error) {
  output.error = error;
  output.toStream = platform::StandardStreamIsOpen(error);
  output.box[0] = '\0';
}

void Write(TextOutput& output, const char* text) {
  if (!output.toStream) {
    BoundedAppend(output.box, kListBoxSize, text);
  } else if (output.error) {
    platform::WriteStandardError(text);
  } else {
    platform::WriteStandardOutput(text);
  }
}

void EndOutput(TextOutput& output, const char* caption, bool quiet) {
  if (output.toStream || quiet || output.box[0] == '\0') return;
  platform::MessageBox(nullptr, output.box, caption,
                       platform::kMbOk | (output.error ? platform::kMbIconWarning : platform::kMbIconInformation));
}

bool RunIsSilent() { return gSwitches.silent || gSettings.silent != 0; }

// Opens the archive for a pass as the extraction pass does: 0, or the
// failure (the extractor is then closed).
ResultCode OpenForPass() {
  InstallCallbacks();
  gArchiveExtractor.Open(gSession.programPath);
  const ResultCode result = gArchiveExtractor.GetResult();
  if (result != kResultOk) {
    gArchiveExtractor.Close();
    return result;
  }
  gSession.dirPasswordKnown = true;
  InstallCallbacks();
  return kResultOk;
}

// One line per entry: the size (nothing for a folder), two blanks, the name.
void WriteEntryLine(TextOutput& output, const EntryRecord& entry) {
  char size[24] = "";
  if ((entry.attributes & kAttributeFolder) == 0) {
    char digits[24];
    std::uint32_t count = 0;
    std::uint64_t value = entry.unpackedSize;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    for (std::uint32_t i = 0; i < count; ++i) size[i] = digits[count - 1 - i];
    size[count] = '\0';
  }
  char line[kPathSize + 40];
  BoundedFormat(line, sizeof line, "%12s  %s\n", size, entry.name);
  Write(output, line);
}

ResultCode ListEntries() {
  ResultCode result = OpenForPass();
  if (result != kResultOk) return result;
  ArchiveExtractor& extractor = gArchiveExtractor;
  NameList* masks = extractor.NewNameList(kNameListMasks);
  NameList* entries = extractor.NewNameList(kNameListEntries);
  if (masks == nullptr || entries == nullptr) {
    extractor.FreeNameList(masks);
    extractor.Close();
    return kResultNoMemory;
  }
  extractor.AddName(masks, "*.*");
  ArchiveInfo info;
  std::memset(&info, 0, sizeof info);
  extractor.ListFiles(masks, nullptr, nullptr, entries, &info);
  result = extractor.GetResult();
  if (result == kResultOk) {
    TextOutput output;
    BeginOutput(output, false);
    for (const NameListNode* node = entries->head; node != nullptr; node = node->next) {
      WriteEntryLine(output, *node->item);
    }
    EndOutput(output, FileNamePart(gSession.programPath), RunIsSilent());
  }
  extractor.FreeNameList(masks);
  extractor.FreeNameList(entries);
  extractor.Close();
  return result;
}

ResultCode TestEntries() {
  ResultCode result = OpenForPass();
  if (result != kResultOk) return result;
  gSession.fileCount = 0;
  gArchiveExtractor.TestFiles();
  result = gArchiveExtractor.GetResult();
  gArchiveExtractor.Close();
#ifndef _WIN32
  // The terminal's progress line, so that the summary starts a line of its own.
  EndProgressLine();
#endif
  return result;
}

}  // namespace

int ReportSwitchProblem() {
  char text[kMessageSize];
  BoundedFormat(text, kMessageSize,
                gSwitches.problem == SwitchProblem::Unknown ? "Unknown switch: %s\n\n" : "%s needs a value.\n\n",
                gSwitches.offending);
  const std::uint32_t used = static_cast<std::uint32_t>(std::strlen(text));
  FormatSwitchHelp(FileNamePart(gSession.programPath), text + used, kMessageSize - used);
  TextOutput output;
  BeginOutput(output, true);
  Write(output, text);
  EndOutput(output, nullptr, RunIsSilent());
  return 8;
}

int ShowSwitchHelp() {
  TextOutput output;
  BeginOutput(output, false);
  FormatSwitchHelp(FileNamePart(gSession.programPath), output.box, kListBoxSize);
  if (output.toStream) Write(output, output.box);
  EndOutput(output, LanguageText(kTextHelpCaption), false);
  return 0;
}

int RunListOrTest() {
  ResultCode result = gSwitches.list ? ListEntries() : kResultOk;
  if (result == kResultOk && gSwitches.test) result = TestEntries();
  gSession.lastResult = result;
  if (RunIsSilent()) return static_cast<int>(ResultToExitCode(result));
  if (result != kResultOk) return ShowResultMessage();
  if (gSwitches.test) ShowSummaryMessage();
  return 0;
}

}  // namespace lbx
