// The settings block is found by scanning one window of the program file from
// kSettingsSearchStart on. The stub's own data past that offset contains the
// magic text as well, so a position counts only when the numbers of the head
// make sense too; the first such position wins.
#include "startup/SettingsBlock.h"

#include <cstdlib>
#include <cstring>

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/FolderMacros.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsFields.h"
#include "startup/SfxSession.h"
#include "startup/SfxSettings.h"
#include "startup/StartupError.h"
#include "startup/TempName.h"

namespace lbx {

namespace {

constexpr char kLanguageFileExtension[] = ".~cx";
// The language text is copied through the scan buffer in pieces of at most this.
constexpr std::uint32_t kCopyPieceLimit = 1048576;
// How many different names the exclusive creation of the language file tries
// before it gives up (each collision waits for the clock's next second).
constexpr int kTempNameAttempts = 32;

std::uint32_t LoadLittleEndian32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// Reads until count bytes are in or the file ends; the count read.
std::uint32_t ReadFully(FileHandle file, unsigned char* buffer, std::uint32_t count) {
  std::uint32_t done = 0;
  while (done < count) {
    const std::int64_t got = FileRead(file, buffer + done, count - done);
    if (got <= 0) break;
    done += static_cast<std::uint32_t>(got);
  }
  return done;
}

bool ReadNumber(FileHandle file, std::uint32_t* value) {
  unsigned char bytes[4];
  if (ReadFully(file, bytes, 4) != 4) return false;
  *value = LoadLittleEndian32(bytes);
  return true;
}

// Creates a new file for the language text in folder. The file is created
// exclusively: when its name exists by then (a file made in the meantime, a
// folder or a link of that name) another name is drawn, so nothing that was
// there is ever opened or followed.
FileHandle CreateLanguageFile(const char* folder, char* name) {
  char directory[kPathSize];
  CopyDirectoryPart(folder, directory, kPathSize);
  if (directory[0] != '\0' && !CreateDirectoryPath(directory)) return kInvalidFileHandle;

  char previous[kPathSize] = {};
  int attempts = 0;
  for (;;) {
    MakeTempName(folder, kLanguageFileExtension, name, kPathSize);
    if (std::strcmp(name, previous) != 0) {
      if (++attempts > kTempNameAttempts) return kInvalidFileHandle;
      BoundedCopy(previous, kPathSize, name);
    }
    const FileHandle file = platform::OpenFile(name, platform::FileAccess::Write, platform::FileShare::Read,
                                               platform::FileCreation::CreateNew, platform::kAttributeArchive);
    if (file != kInvalidFileHandle) return file;
    const bool nameTaken = platform::GetLastError() == platform::kErrorFileExists ||
                           platform::GetFileAttributes(name) != platform::kInvalidAttributes;
    if (!nameTaken) return kInvalidFileHandle;
  }
}

// Copies size bytes from offset of program into file through buffer. A program
// file that ends early gives a shorter text; the language load decides on it.
void CopyLanguageText(FileHandle program, std::int64_t offset, std::uint32_t size, FileHandle file,
                      unsigned char* buffer, std::uint32_t bufferSize) {
  if (FileSeek(program, offset, SeekOrigin::Begin) != offset) return;
  const std::uint32_t pieceLimit = bufferSize < kCopyPieceLimit ? bufferSize : kCopyPieceLimit;
  std::uint32_t remaining = size;
  while (remaining != 0) {
    const std::uint32_t piece = remaining < pieceLimit ? remaining : pieceLimit;
    const std::uint32_t got = ReadFully(program, buffer, piece);
    if (got == 0) return;
    if (FileWrite(file, buffer, got) != static_cast<std::int64_t>(got)) return;
    remaining -= got;
    if (got < piece) return;
  }
}

// Reads the fields in block order. A text longer than its cap keeps its first
// cap bytes and the rest is skipped, so the fields after it stay in place (the
// writer never stores such a text). Once the file ends, the fields still
// missing stay zero.
void ReadFields(FileHandle program) {
  for (const SettingsField& field : kSettingsFields) {
    std::uint32_t value = 0;
    if (!ReadNumber(program, &value)) return;
    if (field.kind == SettingsFieldKind::Number) {
      gSettings.*field.value = value;
      continue;
    }
    const std::uint32_t length = value > field.cap ? field.cap : value;
    gSettings.*field.value = length;
    char* text = SettingsFieldText(gSettings, field);
    if (ReadFully(program, reinterpret_cast<unsigned char*>(text), length) != length) return;
    if (value > length && FileSeek(program, value - length, SeekOrigin::Current) < 0) return;
  }
}

// The values the rest of the program uses, by preparation mode.
void DeriveSettings(std::int64_t programSize) {
  gSession.autoCheck = programSize <= kAutoCheckSizeLimit;

  if (gSettings.mode == 2) {
    SplitParameters(gSettings.extraCommand, gSession.runParameters, kPathSize);
    if (gSettings.extraCommand2Length != 0) {
      char unused[kPathSize] = {};
      SplitParameters(gSettings.extraCommand2, unused, kPathSize);
    } else {
      BoundedCopy(gSettings.extraCommand2, kPathSize, gSettings.extraCommand);
    }
    gSession.noReplacePrompt = true;
  } else if (gSettings.mode == 0) {
    SplitParameters(gSettings.runProgram, gSession.runParameters, kPathSize);
    char expanded[kPathSize] = {};
    // A macro whose folder cannot be had leaves the folder as written and ends
    // the preparation here.
    if (!ExpandFolderMacro(gSettings.targetFolder, expanded, kPathSize)) return;
    if (expanded[0] != '\0') BoundedCopy(gSettings.targetFolder, kPathSize, expanded);
    if (gSettings.targetFolder[0] == '\0') {
      CopyDirectoryPart(gSession.programPath, gSettings.targetFolder, kPathSize);
      RemoveTrailingBackslash(gSettings.targetFolder);
    }
    if (gSettings.overwriteOption != 0 || gSettings.silent != 0) gSession.noReplacePrompt = true;
  }

  if (gSettings.infoText[0] != '\0') gSession.infoPending = true;
}

}  // namespace

std::uint32_t SettingsWindowSize(std::int64_t fileSize) {
  if (fileSize <= 0) return 0;
  return fileSize < kSettingsWindowSize ? static_cast<std::uint32_t>(fileSize) : kSettingsWindowSize;
}

// Only a byte 'L' can start the magic, so memchr skips the rest of the window
// quickly; the six-byte comparison comes before the number tests.
std::int64_t FindSettingsHead(const unsigned char* window, std::uint32_t n) {
  if (n <= kSettingsHeadSize) return -1;
  const std::uint32_t end = n - kSettingsHeadSize;
  std::uint32_t i = 0;
  while (i < end) {
    const void* hit = std::memchr(window + i, kSettingsMagic[0], end - i);
    if (hit == nullptr) return -1;
    i = static_cast<std::uint32_t>(static_cast<const unsigned char*>(hit) - window);
    const unsigned char* head = window + i;
    if (std::memcmp(head, kSettingsMagic, kSettingsMagicSize) == 0 &&
        LoadLittleEndian32(head + kSettingsMagicNumberOffset) == kSettingsMagicNumber &&
        LoadLittleEndian32(head + kSettingsVersionOffset) >= kSettingsBlockVersion) {
      const std::uint32_t languageSize = LoadLittleEndian32(head + kSettingsLanguageSizeOffset);
      if (languageSize >= 1 && languageSize < kLanguageSizeLimit) return i;
    }
    ++i;
  }
  return -1;
}

void SplitParameters(char* command, char* out, std::uint32_t size) {
  char* bar = std::strchr(command, '|');
  if (bar == nullptr) return;
  BoundedCopy(out, size, bar + 1);
  if (bar != command) *bar = '\0';
}

int ReadSettingsBlock() {
  std::memset(&gSettings, 0, sizeof(gSettings));

  // Without its own file the program has no settings to run with.
  const FileHandle program = FileOpen(gSession.programPath, "rb");
  if (program == kInvalidFileHandle) return ShowStartupError(StartupError::NoSettingsBlock);

  const std::int64_t programSize = FileGetSize(program);
  const std::uint32_t windowSize = SettingsWindowSize(programSize);
  auto* window = static_cast<unsigned char*>(std::malloc(windowSize != 0 ? windowSize : 1));
  if (window == nullptr) {
    FileClose(program);
    return ShowStartupError(StartupError::NoMemory);
  }

  std::uint32_t n = 0;
  if (FileSeek(program, kSettingsSearchStart, SeekOrigin::Begin) == kSettingsSearchStart) {
    n = ReadFully(program, window, windowSize);
  }
  const std::int64_t position = FindSettingsHead(window, n);
  if (position < 0) {
    FileClose(program);
    std::free(window);
    return ShowStartupError(StartupError::NoSettingsBlock);
  }
  const std::int64_t blockStart = kSettingsSearchStart + position;
  const std::uint32_t languageSize = LoadLittleEndian32(window + position + kSettingsLanguageSizeOffset);

  // The language table is read by the profile-file rules, so it goes through a
  // file of its own in the temporary folder.
  char tempFolder[kPathSize] = {};
  const std::uint32_t tempLength = platform::GetTempPath(kPathSize, tempFolder);
  char languageFile[kPathSize] = {};
  const FileHandle language = tempLength != 0 && tempLength < kPathSize
                                  ? CreateLanguageFile(tempFolder, languageFile)
                                  : kInvalidFileHandle;
  if (language == kInvalidFileHandle) {
    FileClose(program);
    std::free(window);
    return ShowStartupError(StartupError::TempAccess);
  }
  CopyLanguageText(program, blockStart + kSettingsHeadSize, languageSize, language, window, windowSize);
  FileClose(language);
  std::free(window);

  const int loaded = LoadLanguageTable(languageFile);
  FileDelete(languageFile);
  if (!loaded) {
    FileClose(program);
    return ShowStartupError(StartupError::NoLanguageTable);
  }

  const std::int64_t fieldsStart = blockStart + kSettingsHeadSize + languageSize;
  if (FileSeek(program, fieldsStart, SeekOrigin::Begin) == fieldsStart) ReadFields(program);
  FileClose(program);

  DeriveSettings(programSize);
  return 0;
}

}  // namespace lbx
