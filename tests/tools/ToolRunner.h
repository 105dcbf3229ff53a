// Runs the built lbx program in a scratch folder, as a user would from a shell,
// and gives back its exit code, standard output and standard error. Standard
// input is a file (empty unless a test gives answers), so lbx never sees a
// terminal here.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lbx::test {

namespace fs = std::filesystem;

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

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
inline std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(folder)) return tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).generic_string();
    tree[name] = entry.is_directory() ? "<folder>" : ReadText(entry.path());
  }
  return tree;
}

// The blank-separated fields of the listing line of entry name (empty when
// there is none): date, time, attributes, size, packed size, ratio, method, name.
inline std::vector<std::string> ListedFields(const std::string& listing, const std::string& name) {
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (!fields.empty() && fields.back() == name) return fields;
  }
  return {};
}

class ToolTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    root_ = fs::temp_directory_path() / ("lbx-tool-" + std::to_string(stamp));
    ASSERT_TRUE(fs::create_directories(root_));
  }
  void TearDown() override {
    std::error_code ignored;
    // Read-only files stay deletable for the clean-up.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  fs::path Path(const std::string& relative) const { return root_ / relative; }

  static std::string Quote(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
  }

  // The program built beside the tests. Under Wine the build's Linux path is
  // reached through drive Z:, Wine's view of the Linux root.
  static std::string ToolPath() {
    std::string path = LBX_TOOL_PATH;
#ifdef _WIN32
    if (!path.empty() && path[0] == '/') {
      path = "Z:" + path;
      for (char& c : path) c = c == '/' ? '\\' : c;
    }
#endif
    return path;
  }

  // Runs lbx with arguments in folder (the scratch root when empty).
  ToolRun Run(const std::vector<std::string>& arguments, const std::string& input = {},
              const fs::path& folder = {}) const {
    const fs::path in = root_ / ".stdin";
    const fs::path out = root_ / ".stdout";
    const fs::path err = root_ / ".stderr";
    WriteText(in, input);
    std::string command = (folder.empty() ? root_ : folder).string();
#ifdef _WIN32
    command = "cd /d " + Quote(command) + " && " + Quote(ToolPath());
#else
    command = "cd " + Quote(command) + " && " + Quote(ToolPath());
#endif
    for (const std::string& argument : arguments) command += " " + Quote(argument);
    command += " > " + Quote(out.string()) + " 2> " + Quote(err.string()) + " < " + Quote(in.string());
    ToolRun run;
#ifdef _WIN32
    // cmd /c keeps the quotes inside when the whole line is quoted once more.
    run.exitCode = std::system(("\"" + command + "\"").c_str());
#else
    const fs::path code = root_ / ".code";
    command += "; echo $? > " + Quote(code.string());
    std::system(command.c_str());
    std::istringstream(ReadText(code)) >> run.exitCode;
#endif
    run.out = ReadText(out);
    run.err = ReadText(err);
    fs::remove(in);
    fs::remove(out);
    fs::remove(err);
    return run;
  }

  fs::path root_;
};

}  // namespace lbx::test
