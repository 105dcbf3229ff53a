// Makes the sample package: a copy of a stub program with a settings block
// appended. Usage: make_sample_package STUB LANGUAGE.ini PACKAGE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "packer/SettingsBlockWriter.h"

namespace {

// Replaces the vector's content with the file's bytes. Binary mode keeps line ends unchanged, and
// an empty file counts as success with an empty vector.
bool ReadWholeFile(const char* name, std::vector<std::uint8_t>* bytes) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when reading, building or writing fails, and 0 on
// success.
int main(int argc, char** argv) {
  using namespace lbx;
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s STUB LANGUAGE.ini PACKAGE\n", argv[0]);
    return 2;
  }
  std::vector<std::uint8_t> stub;
  std::vector<std::uint8_t> language;
  if (!ReadWholeFile(argv[1], &stub) || !ReadWholeFile(argv[2], &language)) {
    std::fprintf(stderr, "cannot read %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  // Fields that are not set below stay zero, and static storage keeps the structure off the stack.
  static SfxSettings settings{};
  SetSettingsText(settings, SettingsFieldId::TargetFolder, "%Temp%\\lbx-sample");
  SetSettingsText(settings, SettingsFieldId::RunProgram, "readme.txt| /show");
  SetSettingsText(settings, SettingsFieldId::InfoText, "This sample package was made by the lbx test helpers.");
  settings.silent = 1;

  std::vector<std::uint8_t> block;
  std::vector<std::uint8_t> package;
  const std::string languageText(language.begin(), language.end());
  // The package needs the finished block, so the second call runs only when the first one
  // succeeded.
  if (WriteSettingsBlock(languageText, settings, &block) != SettingsWriteResult::Ok ||
      BuildPackage(stub, block, {}, &package) != SettingsWriteResult::Ok) {
    std::fprintf(stderr, "cannot build the package\n");
    return 1;
  }
  std::ofstream out(argv[3], std::ios::binary);
  out.write(reinterpret_cast<const char*>(package.data()), static_cast<std::streamsize>(package.size()));
  // A failed open also leaves the stream in a failed state, so this one test covers opening as
  // well.
  return out ? 0 : 1;
}
