// A program for the tests of starting programs. It writes its working folder
// and then its arguments, one a line, into probe-record.txt beside itself and
// ends. The record appears in one step (written under another name, then
// renamed), so a test that waits for it never reads half of it.
#include <filesystem>
#include <string>

#include "platform/FileSystem.h"
#include "platform/System.h"
#include "startup/PathHelpers.h"

int main(int argc, char** argv) {
  using namespace lbx;
  char self[kPathSize] = {};
  platform::GetModuleFileName(self, sizeof self);
  char folder[kPathSize] = {};
  CopyDirectoryPart(self, folder, sizeof folder);
  const std::string partial = std::string(folder) + "probe-record.part";
  const std::string record = std::string(folder) + "probe-record.txt";

  std::error_code ignored;
  std::string text = std::filesystem::current_path(ignored).string() + "\n";
  for (int i = 1; i < argc; ++i) text += std::string(argv[i]) + "\n";

  const platform::FileHandle file = platform::OpenFile(partial.c_str(), platform::FileAccess::Write,
                                                       platform::FileShare::Read, platform::FileCreation::CreateAlways,
                                                       platform::kAttributeNormal);
  if (file == platform::kInvalidFileHandle) return 1;
  std::uint32_t written = 0;
  const bool complete = platform::WriteFile(file, text.data(), static_cast<std::uint32_t>(text.size()), &written) &&
                        written == text.size();
  platform::CloseFile(file);
  return complete && platform::MoveFile(partial.c_str(), record.c_str()) ? 0 : 1;
}
