// lbx sfx: the package is the stub, zeros up to the settings block's search
// start when the stub is shorter, the settings block (the language table and
// the package options), and an archive written exactly as lbx a writes one.
//
// The stub finds the block by scanning from offset 50,000 and its reader finds
// the archive's main header only within the first 262,144 bytes of the file,
// so a package whose archive would start later cannot be read; lbx sfx refuses
// it before writing anything and checks the written package the way the stub
// will read it.
#include "tools/SfxCommand.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/BlockFormat.h"
#include "archive/FormatConstants.h"
#include "packer/EntryData.h"
#include "packer/SettingsBlockWriter.h"
#include "packer/SourceScan.h"
#include "packer/StubResources.h"
#include "packer/VersionResource.h"
#include "platform/FileSystem.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/WideText.h"
#include "startup/FileHelpers.h"
#include "startup/LanguageTable.h"
#include "startup/PathHelpers.h"
#include "startup/SettingsBlock.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/ToolLanguage.h"
#include "tools/ToolOutput.h"

namespace lbx {

extern const unsigned char kEmbeddedLanguageTable[];
extern const std::size_t kEmbeddedLanguageTableSize;

namespace {

constexpr const char* kSfxHelp =
    "lbx sfx: builds a self-extracting package from files and folders.\n"
    "\n"
    "Usage: lbx sfx <package> <paths...> [options...] [lbx a switches...]\n"
    "\n"
    "Package options:\n"
    "  --silent               extract without the dialog (questions still appear when needed)\n"
    "  --target FOLDER        default target folder; may begin with a folder macro such as\n"
    "                         %Programs%, %AppData%, %Temp% (mode 0); empty: next to the package\n"
    "  --run \"PROGRAM[|PARAMETERS]\"\n"
    "                         program to start after extraction, relative to the target folder\n"
    "  --info TEXT            information message shown before extraction\n"
    "  --info-file FILE       the same, read from a text file\n"
    "  --info-title TEXT      caption of the information message\n"
    "  --info-kind N          0 information/OK, 1 question/Yes-No, 2 information/OK-Cancel, else plain OK\n"
    "  --about TEXT           text placed before the about text of the package\n"
    "  --overwrite            show the overwrite checkbox, checked; mode 0: replace without asking\n"
    "  --mode N               0 normal (default); 2 no replace questions; others: settings used as written\n"
    "  --language FILE.ini    language table of the package (default: the built-in English table)\n"
    "  --stub FILE            stub program (default: the Windows stub lbxsfx.exe)\n"
    "  --linux                use the Linux stub lbxsfx instead\n"
    "\n"
    "Windows packages only (the stub's resources are rewritten, its code is not):\n"
    "  --icon FILE.ico        the package's icon, every image of the file (PNG images too)\n"
    "  --version-info KEY=VALUE\n"
    "                         version information shown in the file's properties; repeatable. Keys:\n"
    "                         FileDescription, ProductName, CompanyName, FileVersion, ProductVersion,\n"
    "                         LegalCopyright, OriginalFilename. FileVersion and ProductVersion begin\n"
    "                         with up to four numbers (1.2.3.4), which become the numeric versions too\n"
    "  --elevate              ask for administrator rights when the package starts\n"
    "                         (requireAdministrator; without it the package runs with the rights of\n"
    "                         whoever starts it). A packager wants it when the target folder or the\n"
    "                         program run afterwards needs them: a --target under %Programs%,\n"
    "                         %CommonFiles%, %System% or %Windows%, or an installer that writes there\n"
    "\n"
    "The switches of lbx a apply to the archive: -m0..-m7, -mx1..-mx9, -mmt[N], -v<size>, -c <file>,\n"
    "-s- (the package is solid unless -s- is given; files of one kind form a run of their own),\n"
    "-p<password>, -mhe, --aes128, -y (replace an existing package), and signing with\n"
    "--sign KEY.pem --certificate CERT [--digest sha512|sha256|md5]: the signature covers the stub\n"
    "and the settings block as well.\n"
    "Slashes in --target and in the program of --run become backslashes, the separator of the stub.\n"
    "With SOURCE_DATE_EPOCH set, the same files give the same package on any machine at any time.\n"
    "\n"
    "A package accepts these switches when it is started (Windows or Linux style, any case):\n"
    "  /S  -s                 silent: no dialog, as --silent\n"
    "  /D=FOLDER  -d FOLDER   target folder, may begin with a folder macro (/D= last, unquoted)\n"
    "  /Y  -y                 replace existing files without asking\n"
    "  /P=PASSWORD  -p PASSWORD   password of an encrypted archive\n"
    "  /N  -n                 do not start the program of --run\n"
    "  /L  -l                 list the contents      /T  -t   test the archive, writing nothing\n"
    "  /?  -h  --help         the list of switches\n"
    "A switch wins over the settings where both speak; an unknown switch ends the package with 8.\n";

// The stub's reader finds the main header only within this many bytes.
constexpr std::uint64_t kArchiveStartLimit = format::kMainSearchBytes;

#ifndef LBX_WINDOWS_STUB_PATH
#define LBX_WINDOWS_STUB_PATH ""
#endif
#ifndef LBX_LINUX_STUB_PATH
#define LBX_LINUX_STUB_PATH ""
#endif

struct SfxOptions {
  bool silent = false;
  bool overwrite = false;
  bool linuxStub = false;
  bool help = false;
  std::string target;
  std::string run;
  bool infoGiven = false;
  std::string info;
  std::string infoFile;
  std::string infoTitle;
  std::string about;
  std::uint32_t infoKind = 0;
  std::uint32_t mode = 0;
  std::string language;
  std::string stub;
  std::string icon;
  bool elevate = false;
  std::vector<std::pair<std::string, std::string>> versionTexts;
};

bool ParseNumber(const std::string& text, std::uint32_t* value) {
  if (text.empty() || text.size() > 10) return false;
  std::uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (number > 0xFFFFFFFFu) return false;
  *value = static_cast<std::uint32_t>(number);
  return true;
}

// Takes the package options out of arguments; what remains is an lbx a
// command line. Returns what is wrong, or an empty text.
std::string ParseSfxOptions(const std::vector<std::string>& arguments, SfxOptions* options,
                            std::vector<std::string>* rest) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string argument = arguments[i];
    if (argument == "--") {
      rest->insert(rest->end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
      break;
    }
    if (argument.compare(0, 2, "--") != 0) {
      rest->push_back(argument);
      continue;
    }
    std::string value;
    bool hasInlineValue = false;
    const std::size_t equals = argument.find('=');
    if (equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      hasInlineValue = true;
    }
    bool* flag = nullptr;
    if (argument == "--silent") flag = &options->silent;
    if (argument == "--overwrite") flag = &options->overwrite;
    if (argument == "--linux") flag = &options->linuxStub;
    if (argument == "--help") flag = &options->help;
    if (argument == "--elevate") flag = &options->elevate;
    if (flag != nullptr) {
      if (hasInlineValue) return "the option " + argument + " takes no value";
      *flag = true;
      continue;
    }
    std::string* text = nullptr;
    if (argument == "--target") text = &options->target;
    if (argument == "--run") text = &options->run;
    if (argument == "--info") text = &options->info;
    if (argument == "--info-file") text = &options->infoFile;
    if (argument == "--info-title") text = &options->infoTitle;
    if (argument == "--about") text = &options->about;
    if (argument == "--language") text = &options->language;
    if (argument == "--stub") text = &options->stub;
    if (argument == "--icon") text = &options->icon;
    const bool number = argument == "--info-kind" || argument == "--mode";
    const bool versionInfo = argument == "--version-info";
    if (text == nullptr && !number && !versionInfo) {
      // Long switches of lbx a (--aes128) go on to its parser.
      rest->push_back(arguments[i]);
      continue;
    }
    if (!hasInlineValue) {
      if (i + 1 == arguments.size()) return "the option " + argument + " needs a value";
      value = arguments[++i];
    }
    if (argument == "--info") options->infoGiven = true;
    if (versionInfo) {
      const std::string problem = AddVersionText(value, &options->versionTexts);
      if (!problem.empty()) return problem;
    } else if (text != nullptr) {
      *text = value;
    } else if (!ParseNumber(value, argument == "--mode" ? &options->mode : &options->infoKind)) {
      return "the option " + argument + " needs a number from 0 to 4294967295, not \"" + value + "\"";
    }
  }
  if (options->infoGiven && !options->infoFile.empty()) return "give the information text with --info or --info-file, not both";
  return {};
}

std::string Slashed(std::string text) {
  SlashesToBackslashes(text.data());
  return text;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  return ReadFileBytes(FullPath(path), bytes) == kResultOk;
}

bool Exists(const std::string& path) { return !path.empty() && IsExistingFile(path.c_str()) != 0; }

// The default stub: next to this program, where an installation puts it
// (bin/lbx and lib/lbx/lbxsfx), in the build tree beside it (tools/lbx next
// to ui/lbxsfx), or where the build that made this program put it.
std::string FindStub(bool linuxStub, std::vector<std::string>* tried) {
  const char* name = linuxStub ? "lbxsfx" : "lbxsfx.exe";
  char self[kPathSize] = {};
  platform::GetModuleFileName(self, sizeof self);
  char folder[kPathSize] = {};
  CopyDirectoryPart(self, folder, sizeof folder);
  const std::string candidates[] = {
      std::string(folder) + name,
      FullPath(std::string(folder) + "..\\lib\\lbx\\" + name),
      FullPath(std::string(folder) + "..\\ui\\" + name),
      linuxStub ? std::string(LBX_LINUX_STUB_PATH) : std::string(LBX_WINDOWS_STUB_PATH),
  };
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    const std::string full = FullPath(candidate);
    tried->push_back(full);
    if (Exists(full)) return full;
  }
  return {};
}

// A text field's value, refused when it does not fit the field.
std::string SetText(SfxSettings& settings, SettingsFieldId id, const std::string& text, const char* option) {
  const std::uint32_t cap = SettingsFieldOf(id).cap;
  if (text.size() > cap) {
    return std::string("the text of ") + option + " has " + std::to_string(text.size()) +
           " characters; a package holds at most " + std::to_string(cap);
  }
  SetSettingsText(settings, id, text);
  return {};
}

// The information text file: UTF-16LE with its byte-order mark, or a text of
// the platform, stored in the ANSI code page.
bool ReadInfoFile(const std::string& path, std::string* text) {
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(path, &bytes)) return false;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    // Characters the ANSI code page lacks become "?".
    const auto units = static_cast<std::uint32_t>((bytes.size() - 2) / 2);
    std::vector<char> ansi(units * 2 + 1);
    const std::uint32_t length =
        platform::WideToAnsi(bytes.data() + 2, units, ansi.data(), static_cast<std::uint32_t>(ansi.size()));
    *text = std::string(ansi.data(), length);
    text->erase(std::strlen(text->c_str()));
    return true;
  }
  std::string native;
  native.assign(bytes.begin(), bytes.end());
  if (native.compare(0, 3, "\xEF\xBB\xBF") == 0) native.erase(0, 3);
  native.erase(std::strlen(native.c_str()));
  std::vector<char> ansi(native.size() + 1);
  const std::uint32_t length =
      platform::NativeToAnsi(native.c_str(), ansi.data(), static_cast<std::uint32_t>(ansi.size()));
  *text = std::string(ansi.data(), length);
  return true;
}

// The language table as the stub will load it; false when it would not load.
bool LanguageLoads(const std::string& path) {
  const bool loads = LoadLanguageTable(FullPath(path).c_str()) == 1;
  // lbx's own messages go on in its built-in table.
  LoadBuiltInLanguage();
  return loads;
}

// Where the reader's main-header scan of the package lands: the first
// kArchiveStartLimit bytes of the written file, scanned as the stub scans them.
std::int64_t ScanWrittenPackage(const std::string& package) {
  FileDataSource source;
  if (source.Open(package) != kResultOk) return -1;
  std::vector<std::uint8_t> head(kArchiveStartLimit);
  std::size_t got = 0;
  while (got < head.size()) {
    const std::int64_t n = source.Read(head.data() + got, static_cast<std::uint32_t>(head.size() - got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return blocks::FindMainHeaderIn(head.data(), static_cast<std::uint32_t>(got));
}

void MakeExecutable(const std::string& packageArgument) {
#ifndef _WIN32
  std::vector<char> native(packageArgument.size() * 3 + 1);
  platform::AnsiToNative(packageArgument.c_str(), native.data(), static_cast<std::uint32_t>(native.size()));
  std::error_code ignored;
  const std::filesystem::path path(native.data());
  using Perms = std::filesystem::perms;
  const Perms current = std::filesystem::status(path, ignored).permissions();
  // Whoever may read the package may run it.
  Perms exec = Perms::none;
  if ((current & Perms::owner_read) != Perms::none) exec |= Perms::owner_exec;
  if ((current & Perms::group_read) != Perms::none) exec |= Perms::group_exec;
  if ((current & Perms::others_read) != Perms::none) exec |= Perms::others_exec;
  std::filesystem::permissions(path, exec, std::filesystem::perm_options::add, ignored);
#else
  (void)packageArgument;
#endif
}

}  // namespace

std::uint32_t RunSfx(const std::vector<std::string>& arguments) {
  SfxOptions options;
  std::vector<std::string> archiveArguments = {"a"};
  std::string problem = ParseSfxOptions(arguments, &options, &archiveArguments);
  if (options.help) {
    PrintOut(kSfxHelp);
    return 0;
  }
  if (!problem.empty()) return UsageFailure(problem);
  CommandLine line;
  problem = ParseCommandLine(archiveArguments, &line);
  if (line.help) {
    PrintOut(kSfxHelp);
    return 0;
  }
  if (!problem.empty()) {
    if (problem == "no archive given") problem = "no package given";
    return UsageFailure(problem);
  }
  // Solid is what makes installers small.
  if (!line.solidGiven) line.solid = true;

  // The settings.
  static SfxSettings settings;
  std::memset(&settings, 0, sizeof settings);
  settings.mode = options.mode;
  settings.silent = options.silent ? 1 : 0;
  settings.overwriteOption = options.overwrite ? 1 : 0;
  settings.infoKind = options.infoKind;
  std::string info = options.info;
  if (!options.infoFile.empty() && !ReadInfoFile(options.infoFile, &info)) {
    PrintError("lbx: cannot read " + options.infoFile + "\n");
    return ReportResult(kResultFileAccess, line.archive);
  }
  std::string program = options.run;
  std::string parameters;
  const std::size_t bar = program.find('|');
  if (bar != std::string::npos) {
    parameters = program.substr(bar);
    program.resize(bar);
  }
  program = Slashed(program);
  // Mode 2 takes the parameters from its extra command, which names the
  // program as well; the program field then holds the program alone.
  const bool extraCommand = options.mode == 2 && !options.run.empty();
  const std::string runField = extraCommand ? program : program + parameters;
  const struct {
    SettingsFieldId id;
    std::string text;
    const char* option;
  } texts[] = {
      {SettingsFieldId::TargetFolder, Slashed(options.target), "--target"},
      {SettingsFieldId::RunProgram, runField, "--run"},
      {SettingsFieldId::ExtraCommand, extraCommand ? program + parameters : std::string(), "--run"},
      {SettingsFieldId::InfoText, info, options.infoFile.empty() ? "--info" : "--info-file"},
      {SettingsFieldId::InfoTitle, options.infoTitle, "--info-title"},
      {SettingsFieldId::AboutText, options.about, "--about"},
  };
  for (const auto& text : texts) {
    problem = SetText(settings, text.id, text.text, text.option);
    if (!problem.empty()) return UsageFailure(problem);
  }

  // The language table.
  std::string language;
  if (options.language.empty()) {
    language.assign(reinterpret_cast<const char*>(kEmbeddedLanguageTable), kEmbeddedLanguageTableSize);
  } else {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(options.language, &bytes)) {
      PrintError("lbx: cannot read the language table " + options.language + "\n");
      return ReportResult(kResultFileAccess, line.archive);
    }
    language.assign(bytes.begin(), bytes.end());
    if (!LanguageLoads(options.language)) {
      return UsageFailure("the language table " + options.language +
                          " does not load: [description] needs the key 0 and [data] the keys 0 to 73, "
                          "none of them empty, and text 34 four \"%s\"");
    }
  }

  // The stub.
  std::string stubPath = options.stub;
  if (stubPath.empty()) {
    std::vector<std::string> tried;
    stubPath = FindStub(options.linuxStub, &tried);
    if (stubPath.empty()) {
      std::string where;
      for (const std::string& path : tried) where += "\n  " + path;
      return UsageFailure(std::string("no ") + (options.linuxStub ? "Linux" : "Windows") + " stub found; looked for" +
                          where + "\nBuild it (scripts/build-all) or name one with --stub FILE");
    }
  } else if (options.linuxStub) {
    return UsageFailure("--stub names the stub itself; --linux only chooses the default one");
  }
  std::vector<std::uint8_t> stub;
  if (!ReadWholeFile(stubPath, &stub)) {
    PrintError("lbx: cannot read the stub " + stubPath + "\n");
    return ReportResult(kResultFileAccess, line.archive);
  }

  // Icon, version information and execution level: the Windows stub's resources.
  StubResourceEdits edits;
  edits.versionTexts = options.versionTexts;
  edits.elevate = options.elevate;
  std::uint64_t iconBytes = 0;
  if (!options.icon.empty()) {
    std::vector<std::uint8_t> iconFile;
    if (!ReadWholeFile(options.icon, &iconFile)) {
      PrintError("lbx: cannot read the icon " + options.icon + "\n");
      return ReportResult(kResultFileAccess, line.archive);
    }
    const std::string iconProblem = ReadIconFile(iconFile, &edits.icon);
    if (!iconProblem.empty()) return UsageFailure("the icon " + options.icon + " " + iconProblem);
    for (const IconImage& image : edits.icon) iconBytes += image.data.size();
  }
  const bool windowsStub = stub.size() >= 2 && stub[0] == 'M' && stub[1] == 'Z';
  if (edits.Any() && !windowsStub) {
    const char* option = options.elevate ? "--elevate" : !options.icon.empty() ? "--icon" : "--version-info";
    if (options.elevate) {
      return UsageFailure(std::string("--elevate is for Windows packages: a Linux package runs with the rights of "
                                      "whoever starts it (sudo, for instance), and ") +
                          (options.linuxStub ? "--linux" : "the stub " + stubPath) + " makes a Linux package");
    }
    return UsageFailure(std::string(option) + " is for Windows packages: a Linux program carries no icon or version "
                        "resources, and " + (options.linuxStub ? "--linux" : "the stub " + stubPath) +
                        " makes a Linux package");
  }
  if (edits.Any()) {
    const std::string edited = EditStubResources(&stub, edits);
    if (!edited.empty()) return UsageFailure(edited + " (stub " + stubPath + ")");
  }

  // Stub, padding and settings block, proven findable by the stub's own scan.
  std::vector<std::uint8_t> block;
  const SettingsWriteResult written = WriteSettingsBlock(language, settings, &block);
  if (written == SettingsWriteResult::LanguageTooLong) {
    return UsageFailure("the language table " + options.language + " has " + std::to_string(language.size()) +
                        " bytes; a package holds at most " + std::to_string(kLanguageSizeLimit - 1));
  }
  if (written != SettingsWriteResult::Ok) return UsageFailure("the language table " + options.language + " is empty");

  // The budget: the archive follows the stub (padded to the block's search
  // start) and the block directly.
  const std::uint64_t archiveStart =
      std::max<std::uint64_t>(stub.size(), kSettingsSearchStart) + static_cast<std::uint64_t>(block.size());
  const std::uint64_t mainHeaderEnd = archiveStart + format::kMainHeaderDefaultSize;
  if (mainHeaderEnd > kArchiveStartLimit && iconBytes != 0) {
    const std::uint64_t over = mainHeaderEnd - kArchiveStartLimit;
    return UsageFailure("the icon " + options.icon + " is too large for the package: its images have " +
                        std::to_string(iconBytes) + " bytes, and the stub finds an archive only within the first " +
                        std::to_string(kArchiveStartLimit) + " bytes of its file, which leaves room for about " +
                        std::to_string(iconBytes > over ? iconBytes - over : 0) +
                        " bytes of icon images here (with this language table and information text). "
                        "Leave out the largest images or store them as PNG");
  }
  if (mainHeaderEnd > kArchiveStartLimit) {
    return UsageFailure("the archive would begin at byte " + std::to_string(archiveStart) +
                        " of the package, behind the stub (" + std::to_string(stub.size()) +
                        " bytes) and the settings block (" + std::to_string(block.size()) +
                        " bytes); the stub finds an archive only within the first " +
                        std::to_string(kArchiveStartLimit) + " bytes of its file. Use a smaller stub, "
                        "language table or information text");
  }
  std::vector<std::uint8_t> leading;
  if (BuildPackage(stub, block, {}, &leading) != SettingsWriteResult::Ok || leading.size() != archiveStart) {
    return UsageFailure("the stub " + stubPath +
                        " holds a settings block of its own in front of the new one, so a package made "
                        "from it would read the wrong settings; use a stub, not a package");
  }

  line.leadingBytes = std::move(leading);
  // The written package is checked before it takes its name (and the place
  // of an old package).
  const std::uint32_t exitCode = RunCreate(line, [&](const std::string& firstFile) {
    if (ScanWrittenPackage(firstFile) == static_cast<std::int64_t>(archiveStart)) return kResultOk;
    PrintError("lbx: the stub would not find the archive in " + line.archive +
               " (the stub holds bytes that look like an archive of its own); no package was written\n");
    return kResultInvalidArgument;
  });
  if (exitCode != 0) return exitCode;
  MakeExecutable(line.archive);
  return 0;
}

}  // namespace lbx
