// lbx: creates, lists, tests and extracts LBX archives.
#include <cstring>
#include <string>
#include <vector>

#include "codecs/method7/Method7Decoder.h"
#include "platform/Text.h"
#include "startup/ExitCodes.h"
#include "tools/CommandLine.h"
#include "tools/Commands.h"
#include "tools/SfxCommand.h"
#include "tools/ToolLanguage.h"
#include "tools/ToolOutput.h"

#ifndef LBX_VERSION_TEXT
// Turns the program's arguments into one command and its outcome into an exit code. main converts
// the arguments to ANSI, answers --version, sfx and certify by their first word, and hands
// everything else to ParseCommandLine, whose CommandLine then goes to RunCreate, RunList or
// RunExtract. The built-in language table is loaded before any of these three and before RunSfx,
// while the help, the version and certify do without it. UsageFailure and ReportResult print a
// failure and return its exit code instead of ending the program, so callers can pass the value
// on.
#define LBX_VERSION_TEXT "unknown"
#endif

namespace lbx {

namespace {

// Some figures here are repeated in code and have to change with it. The dictionary range of 32k
// to 1g is what Method in ListCommand.cpp can show with its 4-bit index, and the 32 bytes of
// memory per byte of text, at most 256 MiB, are what PpmMemory in ParallelExtract.cpp reckons with
// when it plans groups.
constexpr const char* kHelp =
    "lbx: creates, lists, tests and extracts LBX archives.\n"
    "\n"
    "Usage: lbx <command> <archive> [names...] [switches...]\n"
    "Switches may stand before or after the names; \"--\" ends them.\n"
    "\n"
    "Commands:\n"
    "  a   add: create an archive from files and folders (folders with all they hold)\n"
    "  x   extract with the stored folders\n"
    "  e   extract every file into one folder, without the stored folders\n"
    "  t   test: decode every entry and check it, writing nothing\n"
    "  l   list the entries, their sizes, dates and attributes, and the archive's properties\n"
    "  sfx build a self-extracting package (lbx sfx --help for its options)\n"
    "  certify --root ROOT.pem --key SIGNER.pem --name NAME CERTFILE\n"
    "      make a signer certificate: the signer's key and name certified by the root key\n"
    "\n"
    "Switches:\n"
    "  -m0 .. -m7     one method for every file (a): -m0 (stored), -m1 .. -m4 (LZ), -m5 (PCM WAV),\n"
    "                 -m6 (PPM), -m7 (range-coded LZ, the strongest for programs). Without -m each\n"
    "                 file gets a method by its content: programs LZ with the E8 filter (-m7 from\n"
    "                 -mx7 on), text PPM where it packs smaller than LZ, WAV sound -m5, BMP images\n"
    "                 like programs, with the image filter where a trial shows that it pays, data\n"
    "                 that is already compressed is stored; LZ as the level implies: -m1 for\n"
    "                 mx1-2, -m2 for mx3-4, -m3 for mx5-6, -m4 for mx7-9\n"
    "  -mx1 .. -mx9   compression level (a), default 5; no effect on -m0. For -m6 the level sets the model order\n"
    "                 and its largest memory (cut down to what the input can fill):\n"
    "                 mx1 3/8 MiB, mx2 4/16, mx3 4/24, mx4 5/32, mx5 6/64, mx6 8/96, mx7 10/128,\n"
    "                 mx8 12/192, mx9 16/256; the extractor needs that much memory. Text given -m6\n"
    "                 by its content packs at mx9 with order 24 and 32 bytes of memory a byte (at\n"
    "                 most 256 MiB)\n"
    "  -md<size>      LZ and -m7 dictionary, a power of two from 32k to 1g: -md8m (a); default by level and size\n"
    "  -v<size>       volumes of at most size bytes, with suffix b, k, m or g: -v10m (a)\n"
    "  -s             solid archive (a): lbx a packs solid only with -s, lbx sfx unless -s- is given;\n"
    "                 without -m, the files of one kind form a solid run of their own\n"
    "  -s-            not solid (a)\n"
    "  -mmt[N]        pack, extract or test on N threads (a, x, e, t); default and -mmt alone: every\n"
    "                 core. The archive is the same whatever N; x, e and t decode its solid runs side by\n"
    "                 side and print, write and report what one thread would\n"
    "  -c <file>      archive comment from a text file (a)\n"
    "  -x<mask>       exclude the entries that match mask (x, e, l)\n"
    "  -o<folder>     extract into folder, made when missing; default the current folder (x, e)\n"
    "  -p<password>   password of encrypted entries or of the archive directory; -p alone asks (a, x, e, t, l)\n"
    "                 (a: entries are enciphered with AES-256; the keys are an unsalted digest of the\n"
    "                 password and the blocks are ECB, so the protection is weak: see README, Security)\n"
    "  -mhe           encipher the archive directory as well, names included (a, with -p)\n"
    "  --aes128       encipher entries with AES-128 instead of AES-256 (a, with -p)\n"
    "  --sign KEY.pem --certificate CERT [--digest sha512|sha256|md5]\n"
    "                 sign every volume with the signer's key; the certificate comes from lbx certify (a)\n"
    "  --ignore-broken-signature\n"
    "                 list or test an archive whose signature is broken, saying so (l, t)\n"
    "  -y             yes to every question: replace existing files, or the archive itself (a, x, e)\n"
    "  --help         this text\n"
    "  --version      the version of lbx\n"
    "\n"
    "Masks select entries by name: * and ? are wildcards, *.* selects everything (the default).\n"
    "A mask with a folder (docs\\*.txt) works in that folder; a mask that begins with * in the\n"
    "folders below it as well.\n"
    "\n"
    "SOURCE_DATE_EPOCH (seconds since 1970) makes archives reproducible (a): later write times are\n"
    "clamped to it, access and creation times left out, times stored in UTC, entries sorted by name.\n"
    "\n"
    "Exit codes: 0 success, 3 not an archive, 4 damaged data, 5 file access, 6 disk full,\n"
    "7 command line or memory, 8 other failures, 9 cancelled.\n";

}  // namespace

// The problem text follows "lbx: " on the same line, so it should read as a phrase and bring no
// line break of its own.
std::uint32_t UsageFailure(const std::string& problem) {
  PrintError("lbx: " + problem + "\nRun \"lbx --help\" for the commands and switches.\n");
  return kExitUsage;
}

// Success prints nothing and gives 0, so a command can end with this call whatever its result, as
// RunList does. The message is formatted within the 2048 bytes of the buffer.
std::uint32_t ReportResult(ResultCode result, const std::string& archive) {
  if (result == kResultOk) return 0;
  char message[2048];
  FormatResultMessage(result, "", archive.c_str(), message, sizeof message);
  PrintError(std::string(message) + "\n");
  return ResultToExitCode(result);
}

}  // namespace lbx

int main(int argc, char** argv) {
  using namespace lbx;
  // The archiver has no size budget: method 7 decodes with the fast step loop.
  Method7Decoder::UseFastSteps(true);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    // ANSI is never longer than the platform's form of the same text.
    std::vector<char> ansi(std::strlen(argv[i]) + 1);
    // The returned length, not the buffer size, sets the end of the string: the buffer has one
    // byte more for the closing zero, and a string that kept it would not compare equal to
    // "--version" or "sfx" below.
    const std::uint32_t length = platform::NativeToAnsi(argv[i], ansi.data(), static_cast<std::uint32_t>(ansi.size()));
    arguments.emplace_back(ansi.data(), length);
  }
  // This holds only when --version stands alone; next to other arguments it is left to
  // ParseCommandLine.
  if (arguments.size() == 1 && arguments[0] == "--version") {
    // The macro is joined to its neighbours as a string literal, so a build that defines it must
    // supply the quotes too. Without a definition the line reads "lbx unknown".
    PrintOut("lbx " LBX_VERSION_TEXT "\n");
    return 0;
  }
  // sfx takes options of its own, so it branches off before ParseCommandLine and passes on the
  // arguments after the command word.
  if (!arguments.empty() && arguments[0] == "sfx") {
    if (!LoadBuiltInLanguage()) {
      PrintError("lbx: the built-in language table cannot be loaded (is the temporary folder writable?)\n");
      return static_cast<int>(kExitUsage);
    }
    return static_cast<int>(RunSfx(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
  }
  // certify is reached before any loading of the language table, so a failure there cannot stop
  // it.
  if (!arguments.empty() && arguments[0] == "certify") {
    return static_cast<int>(RunCertify(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
  }
  CommandLine line;
  const std::string problem = ParseCommandLine(arguments, &line);
  // The help is tested before the problem: a call without arguments, or one where line.help is
  // set, prints the text and returns 0 even if the parser also reported something.
  if (arguments.empty() || line.help) {
    PrintOut(kHelp);
    return 0;
  }
  if (!problem.empty()) return static_cast<int>(UsageFailure(problem));
  // Loading waits until the command line has been accepted, so that help and usage errors do not
  // depend on the table.
  if (!LoadBuiltInLanguage()) {
    PrintError("lbx: the built-in language table cannot be loaded (is the temporary folder writable?)\n");
    return static_cast<int>(kExitUsage);
  }
  // The default takes x, e and t, which RunExtract has to tell apart by line.command. A new
  // command letter needs a case here, or it would be run as an extraction.
  switch (line.command) {
    case 'a':
      return static_cast<int>(RunCreate(line));
    case 'l':
      return static_cast<int>(RunList(line));
    default:
      return static_cast<int>(RunExtract(line));
  }
}
