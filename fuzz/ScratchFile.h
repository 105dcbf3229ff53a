// The path of a target's scratch file: one per fuzzing process, so that
// parallel jobs do not share it. Its random part has a fixed width: code under
// test walks the path character by character, so a length that changed from
// process to process would change the coverage of the same inputs, and runs
// with a fixed seed would not repeat.
#pragma once

#include <cstdio>
#include <random>
#include <string>

#include "platform/System.h"

namespace lbx::fuzzing {

inline std::string ScratchFilePath(const char* stem, const char* extension) {
  char folder[272] = {};
  platform::GetTempPath(sizeof folder, folder);
  char number[9];
  std::snprintf(number, sizeof number, "%08x", static_cast<unsigned>(std::random_device{}()));
  return std::string(folder) + stem + number + extension;
}

}  // namespace lbx::fuzzing
