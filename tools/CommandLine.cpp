#include "tools/CommandLine.h"

#include <bit>
#include <cctype>

#include "packer/choice/MethodChooser.h"

namespace lbx {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Which commands a switch belongs to.
bool Applies(const char* commands, char command) {
  for (; *commands != '\0'; ++commands) {
    if (*commands == command) return true;
  }
  return false;
}

}  // namespace

// Reads decimal digits followed by at most one suffix letter. On failure *size keeps its old
// value, so a caller may pass the address of a field that holds a default.
bool ParseVolumeSize(const std::string& text, std::uint64_t* size) {
  std::size_t at = 0;
  std::uint64_t value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    const std::uint64_t digit = static_cast<std::uint64_t>(text[at] - '0');
    // Tests before multiplying, so value never wraps. The largest 64-bit number ends in ...1615:
    // with value 1844674407370955161 a digit 5 still fits, while for a digit 6 the limit drops to
    // 1844674407370955160 and the text is refused.
    if (value > (~std::uint64_t{0} - digit) / 10) return false;
    value = value * 10 + digit;
    ++at;
  }
  if (at == 0) return false;
  int shift = 0;
  // One character left over must be a suffix and none means bytes; more than one, as in "10mb", is
  // refused below.
  if (at + 1 == text.size()) {
    switch (std::tolower(static_cast<unsigned char>(text[at]))) {
      case 'b':
        shift = 0;
        break;
      case 'k':
        shift = 10;
        break;
      case 'm':
        shift = 20;
        break;
      case 'g':
        shift = 30;
        break;
      default:
        return false;
    }
  } else if (at != text.size()) {
    return false;
  }
  // The shift must not push bits out at the top: with g the limit is 2^34 - 1, so 17179869183g
  // passes and 17179869184g does not.
  if (value == 0 || value > (~std::uint64_t{0} >> shift)) return false;
  *size = value << shift;
  return true;
}

int LzMethodOfLevel(int level) { return LzMethodForLevel(level); }

std::string ParseCommandLine(const std::vector<std::string>& arguments, CommandLine* out) {
  CommandLine line;
  std::vector<std::string> plain;
  struct Switch {
    std::string text;
    std::string value;  // the argument after -c
  };
  std::vector<Switch> switches;
  bool switchesEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (switchesEnded || argument.size() < 2 || argument[0] != '-') {
      plain.push_back(argument);
    } else if (argument == "--") {
      switchesEnded = true;
    } else if (argument == "--help" || argument == "-h" || argument == "-?") {
      line.help = true;
    } else if (argument == "-c") {
      if (i + 1 == arguments.size()) return "the switch -c needs a file name";
      switches.push_back({argument, arguments[++i]});
    } else if (argument == "--sign" || argument == "--certificate" || argument == "--digest") {
      if (i + 1 == arguments.size()) return "the switch " + argument + " needs a value";
      switches.push_back({argument, arguments[++i]});
    } else if (argument.starts_with("--sign=") || argument.starts_with("--certificate=") ||
               argument.starts_with("--digest=")) {
      const std::size_t equals = argument.find('=');
      switches.push_back({argument.substr(0, equals), argument.substr(equals + 1)});
    } else {
      switches.push_back({argument, {}});
    }
  }
  if (line.help) {
    *out = line;
    return {};
  }
  if (plain.empty()) return "no command given";
  if (plain[0].size() != 1 || !Applies("axetl", static_cast<char>(std::tolower(static_cast<unsigned char>(plain[0][0]))))) {
    return "unknown command: " + plain[0];
  }
  line.command = static_cast<char>(std::tolower(static_cast<unsigned char>(plain[0][0])));
  if (plain.size() < 2) return "no archive given";
  line.archive = plain[1];
  line.names.assign(plain.begin() + 2, plain.end());
  if (line.command == 'a' && line.names.empty()) return "nothing to add: name the files and folders";
  if (line.command == 't' && !line.names.empty()) return "the command t tests the whole archive and takes no names";

  for (const Switch& s : switches) {
    const std::string& text = s.text;
    const char kind = text[1];
    std::string rest = text.substr(2);
    const char* appliesTo = "";
    if (kind == 'm' && rest.size() == 1 && rest[0] >= '0' && rest[0] <= '7') {
      line.method = rest[0] - '0';
      line.methodGiven = true;
      appliesTo = "a";
    } else if (kind == 'm' && rest.size() == 2 && rest[0] == 'x' && rest[1] >= '1' && rest[1] <= '9') {
      line.level = rest[1] - '0';
      appliesTo = "a";
    } else if (kind == 'm' && rest.size() > 1 && rest[0] == 'd') {
      std::uint64_t size = 0;
      if (!ParseVolumeSize(rest.substr(1), &size) || !std::has_single_bit(size) || size < (1u << 15) ||
          size > (1u << 30)) {
        return "the dictionary size " + rest.substr(1) + " is not a power of two from 32k to 1g";
      }
      line.dictionarySize = static_cast<std::uint32_t>(size);
      appliesTo = "a";
    } else if (kind == 'm' && rest.starts_with("mt")) {
      const std::string count = rest.substr(2);
      line.threads = 0;
      if (!count.empty()) {
        if (count.size() > 4 || count.find_first_not_of("0123456789") != std::string::npos || std::stoul(count) == 0) {
          return "the thread count " + count + " is not a number from 1 to 9999";
        }
        line.threads = static_cast<unsigned>(std::stoul(count));
      }
      appliesTo = "axet";
    } else if (kind == 'm' && (rest == "he" || rest == "he=on" || rest == "he=off")) {
      line.encryptDirectory = rest != "he=off";
      appliesTo = "a";
    } else if (text == "--sign" && !s.value.empty()) {
      line.signKey = s.value;
      appliesTo = "a";
    } else if (text == "--certificate" && !s.value.empty()) {
      line.certificateFile = s.value;
      appliesTo = "a";
    } else if (text == "--digest") {
      if (s.value != "sha512" && s.value != "sha256" && s.value != "md5") {
        return "the digest " + s.value + " is none of sha512, sha256 and md5";
      }
      line.digest = s.value;
      appliesTo = "a";
    } else if (text == "--ignore-broken-signature") {
      line.ignoreBrokenSignature = true;
      appliesTo = "lt";
    } else if (text == "--aes128") {
      line.aes128 = true;
      appliesTo = "a";
    } else if (kind == 'v' && ParseVolumeSize(rest, &line.volumeSize)) {
      appliesTo = "a";
    } else if (kind == 's' && (rest.empty() || rest == "-")) {
      line.solid = rest.empty();
      line.solidGiven = true;
      appliesTo = "a";
    } else if (kind == 'c' && !s.value.empty()) {
      line.commentFile = s.value;
      appliesTo = "a";
    } else if (kind == 'c' && !rest.empty()) {
      line.commentFile = rest;
      appliesTo = "a";
    } else if (kind == 'x' && !rest.empty()) {
      // "-x!mask" as other archivers write it means the same.
      line.excludes.push_back(rest[0] == '!' ? rest.substr(1) : rest);
      if (line.excludes.back().empty()) return "the switch -x needs a mask";
      appliesTo = "xel";
    } else if (kind == 'o' && !rest.empty()) {
      line.outputFolder = rest;
      appliesTo = "xe";
    } else if (kind == 'p') {
      line.passwordGiven = !rest.empty();
      line.askPassword = rest.empty();
      line.password = rest;
      appliesTo = "axetl";
    } else if (kind == 'y' && rest.empty()) {
      line.yes = true;
      appliesTo = "axe";
    } else {
      return "unknown switch: " + text;
    }
    if (!Applies(appliesTo, line.command)) {
      const std::string name = kind == '-' ? text : text.substr(0, 2);
      return "the switch " + name + " does not apply to the command " + std::string(1, line.command);
    }
  }
  if (line.method < 0) line.method = LzMethodOfLevel(line.level);
  const bool password = line.passwordGiven || line.askPassword;
  if (line.encryptDirectory && !password) return "the switch -mhe needs a password (-p)";
  if (line.aes128 && !password) return "the switch --aes128 needs a password (-p)";
  if (line.signKey.empty() != line.certificateFile.empty()) {
    return "signing needs both the signer's key (--sign) and its certificate (--certificate)";
  }
  *out = line;
  return {};
}

}  // namespace lbx
