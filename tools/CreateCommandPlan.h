// How lbx a lays out what it packs: which method each file gets (forced by
// -m, or chosen from its content), which files pack together as one solid run,
// and in what order entries go into the archive. Each unit of the plan packs
// on its own, so units can be packed at once and written in plan order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "packer/SourceScan.h"
#include "packer/choice/ContentKind.h"
#include "packer/choice/RunPacker.h"
#include "startup/ResultCode.h"
#include "tools/CommandLine.h"

namespace lbx {

struct PlannedFile {
  std::size_t item = 0;  // index into the scan's items
  ContentKind kind = ContentKind::Binary;
  bool chosen = false;   // the method came from the content (no -m)
};

// A folder entry, or files packed together: a solid run (every file after
// the first continues it) or one file.
struct PlanUnit {
  bool folder = false;
  std::size_t item = 0;  // the folder's index into the scan's items
  std::vector<PlannedFile> files;
  RunSettings settings;
};

// The units in archive order. Without -s every file is a unit of its own, in
// scan order. With -s and -m all files form one run; with -s and no -m the
// folders come first and then one run per kind of content and method, in the
// order their first files were scanned, each file in scan order within its
// run; files stored as they are stay units of their own and come before the
// runs. A kind of more than its method's piece (SolidPieceBytes, 16 MiB; PCM
// WAV for method 5 file by file) is cut into runs of about equal size, which
// pack at once. Reading the files' first bytes may fail: 28002, with
// *failedPath.
ResultCode PlanCreate(const CommandLine& line, const std::vector<SourceItem>& items, unsigned threads,
                      std::vector<PlanUnit>* units, std::string* failedPath);

}  // namespace lbx
