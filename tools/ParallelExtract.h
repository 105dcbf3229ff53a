// lbx x, e and t on several threads. The archive is cut into units that can
// be decoded on their own: a solid run (from an entry that does not go on
// from the one before to the last entry before the next such entry) or a
// single entry of a non-solid archive. Small neighbouring units are grouped;
// each group is done by an extractor of its own, over its own file handle,
// kept to its entries (ArchiveExtractor::SetEntryRange), and what it prints is
// held and printed in archive order, so that the user sees what one pass over
// the whole archive shows: the same lines, result and files.
//
// It declines (and the caller runs the one serial pass) wherever parallel
// work would not be sound or not be worth it: one thread asked for, one unit
// (unless a selection leaves other runs out, which are then not decoded),
// a multi-volume archive, encryption without -p (the password would be asked
// at the terminal), an existing target (a replace question or a replaced file
// that a failure further on could not give back), two entries with one
// target, a read-only folder entry, or a listing that fails.
#pragma once

#include <cstdint>
#include <string>

#include "archive/ArchiveExtractor.h"
#include "startup/ResultCode.h"
#include "tools/CommandLine.h"

namespace lbx {

struct ParallelRequest {
  const CommandLine* line;
  std::string archive;                 // full path
  const NameList* masks;               // x and e: the selection (excludes may be null)
  const NameList* excludes;
  const ExtractOptions* options;       // as the serial pass would be given them
  // t: the entries, as listed by the signature check with "*.*"; null for x
  // and e, which list the archive themselves.
  const NameList* listed;
  const ArchiveInfo* info;             // t: that listing's information
};

// Runs the command on several threads when that is sound and worth it: true
// with *result the pass's result (the lines are printed, Session() holds the
// counts and what FinalResult needs), or false when nothing was done.
bool RunInParallel(const ParallelRequest& request, ResultCode* result);

}  // namespace lbx
