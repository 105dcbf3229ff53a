// The package's command-line switches, for administrators who deploy it
// unattended. Both styles are taken, with letters in either case:
//
//   /S   -s   silent: extract without the main dialog, as a silent package does
//   /D=FOLDER   -d FOLDER   extract into FOLDER (it may begin with a folder macro)
//   /Y   -y   replace existing files without asking
//   /P=PASSWORD   -p PASSWORD   (also /PPASSWORD, -pPASSWORD) password of an encrypted archive
//   /N   -n   do not start the package's program after extracting
//   /L   -l   list the contents, extract nothing
//   /T   -t   test the archive, write nothing
//   /?   -h   -?   --help   the list of switches
//
// On the Windows command line /D= is taken as the installers do it: when it
// starts an argument unquoted, the rest of the line is the folder, spaces and
// all, so it comes last (a pair of quotation marks around the folder is
// dropped). Anything else is split by the rules of the C run-time (quotation
// marks group, backslashes escape only before a quotation mark).
//
// A package started without arguments sees none of this.
#pragma once

#include <cstdint>

#include "startup/PathHelpers.h"

namespace lbx {

enum class SwitchProblem : std::uint32_t {
  None,
  Unknown,       // not a switch of the package (offending holds it)
  MissingValue,  // -d or -p without its value (offending holds the switch)
};

struct SfxSwitches {
  bool given;  // the command line held at least one argument
  bool silent;
  bool yesToAll;
  bool noRun;
  bool list;
  bool test;
  bool help;
  bool folderGiven;
  bool passwordGiven;
  SwitchProblem problem;
  char folder[kPathSize];    // as typed, ANSI, slashes turned into backslashes
  char password[kPathSize];  // ANSI
  char offending[kPathSize];
};

extern SfxSwitches gSwitches;

// Parses arguments (without the program's name) given in the system's own
// encoding, as main receives them on Linux. Starts from a zeroed record.
void ParseSwitches(int count, const char* const* arguments, SfxSwitches* out);

// Parses a whole Windows command line as GetCommandLineA gives it, the
// program's name first: quoted, up to its closing quotation mark; unquoted,
// the program's own path programPath when the line begins with it (in any
// case), else up to the first blank.
void ParseWindowsCommandLine(const char* commandLine, const char* programPath, SfxSwitches* out);

// Where the switches and the settings block both speak, the switches win:
// silent, the target folder (its macro expanded in every mode, a relative
// folder taken from the current directory), replacing without asking (the
// overwrite checkbox is then not offered) and not running the program. In
// the main dialog the folder switch only fills the field, which the person at
// the dialog may still change. Applied after the settings block is read.
void ApplySwitches(const SfxSwitches& switches);

// The help text (cut to size), for the package named programName.
void FormatSwitchHelp(const char* programName, char* out, std::uint32_t size);

}  // namespace lbx
