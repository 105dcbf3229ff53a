// Shared pieces of the self-extractor tests: a scratch folder per test, whole
// files, the probe program and the record it leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace lbx::test {

namespace fs = std::filesystem;

#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
#else
inline constexpr const char* kExecutableSuffix = "";
#endif

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// What a folder holds: relative path (with "/") -> contents, "<folder>" for folders.
inline std::vector<std::pair<std::string, std::string>> Tree(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> tree;
  if (!fs::exists(folder)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    tree.emplace_back(name, entry.is_directory() ? "<folder>" : ReadText(entry.path()));
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

// What the probe recorded: its working folder and its arguments.
struct ProbeRecord {
  bool found = false;
  std::string workingFolder;
  std::vector<std::string> arguments;
};

// Waits for the probe in folder to leave its record. The probe runs on by
// itself once started, so the wait is bounded generously for slow machines
// (Wine starts a program in about a second); a shorter wait, in tenths of a
// second, serves to see that no program starts.
inline ProbeRecord WaitForProbeRecord(const fs::path& folder, int tenthsOfASecond = 600) {
  const fs::path record = folder / "probe-record.txt";
  ProbeRecord result;
  for (int i = 0; i < tenthsOfASecond && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (!fs::exists(record)) return result;
  result.found = true;
  const std::string text = ReadText(record);
  std::size_t start = 0;
  bool first = true;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    if (first) {
      result.workingFolder = line;
      first = false;
    } else {
      result.arguments.push_back(line);
    }
  }
  return result;
}

// Copies the probe into folder under name (with the platform's suffix).
inline fs::path PlaceProbe(const fs::path& folder, const std::string& name) {
  fs::create_directories(folder);
  const fs::path target = folder / (name + kExecutableSuffix);
  fs::copy_file(LBX_PROBE_PATH, target, fs::copy_options::overwrite_existing);
  return target;
}

class SfxScratchTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = fs::temp_directory_path() / ("lbx-sfx-" + std::to_string(stamp));
    ASSERT_TRUE(fs::create_directories(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path root_;
};

}  // namespace lbx::test
