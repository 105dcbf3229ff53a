// Packs one run of files: a solid run through one encoder, in order, or a
// single file on its own. Runs share nothing, so several can be packed at
// once; what comes out depends on the run and the settings alone.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "packer/BlockWriter.h"
#include "packer/PackedSpool.h"
#include "startup/ResultCode.h"

namespace lbx {

struct RunFile {
  std::string path;
  std::uint64_t size = 0;  // as scanned
};

struct RunSettings {
  int method = 0;  // 0 stored, 1 to 4 LZ, 5 PCM WAV, 6 PPM, 7 range-coded LZ
  int level = 5;
  std::uint32_t dictionarySize = 0;  // -md, or 0
  // Outside solid runs: the largest file of the archive packed with this
  // method (LZ or method 7), which sets one dictionary for all of them (the
  // extractor then keeps one window).
  std::uint64_t largestFile = 0;
  bool solid = false;
  // The method came from the content: the chooser's own settings for it
  // apply (PPM's model, TextModelFor) instead of the level's.
  bool contentChosen = false;
  // Method 7 may run its match finder ahead of the parse on a thread of its
  // own; the bytes written are the same either way.
  bool finderThread = false;
};

struct PackedFile {
  // method, dictionary bits of flags, streamHeaderFlag, dataCrc and both sizes.
  FileHeaderFields fields;
  std::vector<std::uint8_t> bytes;
  // LZ and PPM: the packed bytes, in memory up to a limit and beyond it in a
  // temporary file, so that a large file's packed form is not held in memory.
  std::unique_ptr<PackedSpool> spool;
  bool copyFile = false;  // stored: the writer copies the file itself (bytes stay empty)
};

// Packs files (one, or a solid run) into out, one PackedFile each. On failure
// *failed is the index of the file that failed: 28002 unreadable, 28003
// without memory, 28008 for a dictionary the format cannot name, a method
// without encoder or a file that method 5 cannot pack.
// spoolBeside names the LZ and PPM spools' temporary files: spoolBeside + "." + the
// file's index in the run, then the temporary suffix. When method 5 refuses a
// file, *problem says why (what follows its name in a message).
ResultCode PackRun(const RunSettings& settings, std::span<const RunFile> files, const std::string& spoolBeside,
                   std::vector<PackedFile>* out, std::size_t* failed, std::string* problem);

}  // namespace lbx
