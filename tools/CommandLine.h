// The lbx command line: a command letter, the archive, names, and switches
// that may stand before, between or after them ("--" ends the switches).
//
//   lbx a ARCHIVE PATH...  [-m0..-m7] [-mx1..-mx9] [-mdSIZE] [-mmt[N]] [-vSIZE] [-s|-s-] [-c FILE] [-y]
//                          [-pPASSWORD [-mhe] [--aes128]]
//                          [--sign KEY.pem --certificate CERT [--digest sha512|sha256|md5]]
//   lbx x ARCHIVE [MASK...] [-xMASK...] [-oDIR] [-pPASSWORD] [-mmt[N]] [-y]
//   lbx e ARCHIVE [MASK...] [-xMASK...] [-oDIR] [-pPASSWORD] [-mmt[N]] [-y]
//   lbx t ARCHIVE [-pPASSWORD] [-mmt[N]] [--ignore-broken-signature]
//   lbx l ARCHIVE [MASK...] [-xMASK...] [-pPASSWORD] [--ignore-broken-signature]
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lbx {

struct CommandLine {
  bool help = false;
  char command = 0;  // 'a', 'x', 'e', 't' or 'l'
  std::string archive;
  std::vector<std::string> names;     // paths to add, or masks to select
  std::vector<std::string> excludes;  // -x masks
  std::string outputFolder;           // -o; empty: the current folder
  bool passwordGiven = false;         // -p with a password
  std::string password;
  bool askPassword = false;           // -p alone: ask on the terminal
  bool encryptDirectory = false;      // -mhe: the archive directory as well (a)
  bool aes128 = false;                // --aes128: entries with AES-128 instead of AES-256 (a)
  bool yes = false;                   // -y
  int method = -1;                    // -m0 .. -m7; without -m, the LZ method of the level (LzMethodOfLevel)
  bool methodGiven = false;           // -m0 .. -m7 given: every file gets that method; else each its own
  unsigned threads = 0;               // -mmt[N]: threads that pack (a) or decode (x, e, t); 0 for every core
  int level = 5;                      // -mx1 .. -mx9
  std::uint32_t dictionarySize = 0;   // -md: LZ dictionary in bytes; 0 chooses by level and input
  std::uint64_t volumeSize = 0;       // -v, bytes; 0 for one archive file
  bool solid = false;                 // -s (-s- for false)
  bool solidGiven = false;            // -s or -s- given (lbx sfx packs solid otherwise)
  std::string commentFile;            // -c
  std::string signKey;                // --sign: the signer's private key (a)
  std::string certificateFile;        // --certificate: the signer's certificate (a)
  std::string digest = "sha512";      // --digest: sha512, sha256 or md5 (a)
  bool ignoreBrokenSignature = false; // --ignore-broken-signature (l, t)
  // Bytes written in front of the archive (a): the stub and settings block of
  // a package built by lbx sfx.
  std::vector<std::uint8_t> leadingBytes;
};

// The LZ method that -mx<level> packs with when no -m is given: -m1 for
// levels 1 and 2, -m2 for 3 and 4, -m3 for 5 and 6, -m4 for 7 to 9.
int LzMethodOfLevel(int level);

// Parses the arguments after the program name (ANSI texts). Returns an empty
// text on success, else what is wrong, for the user.
std::string ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* out);

// "10m" -> 10485760; suffixes b, k, m, g (either case); false for anything
// else, for 0 and for sizes beyond 64 bits.
bool ParseVolumeSize(const std::string& text, std::uint64_t* size);

}  // namespace lbx
