// The extractor's callbacks for the command line: passwords from -p or asked
// on the terminal without echo, the folder of a missing volume, replace
// questions (yes, no, all, quit), and one line per processed entry.
//
// Without a terminal nothing is asked: a needed password that -p did not give
// (or that was rejected) and a missing volume end the pass, and the command
// turns the extractor's "cancelled" into what really happened (FinalResult).
// Once an interrupt has been noted (platform/Terminal.h) every callback
// replies with its stop value, so the pass ends as cancelled and removes the
// file it was writing.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "archive/ArchiveRecords.h"
#include "archive/NameList.h"
#include "startup/ResultCode.h"

namespace lbx {

struct ConsoleSession {
  bool terminal = false;          // standard input can answer questions
  bool passwordGiven = false;     // -p PASSWORD
  std::string password;
  bool yesToAll = false;          // -y, or "all" answered
  bool testing = false;           // lines say "Testing" instead of "Extracting"
  bool printEntries = true;       // a line per processed entry
  // x and e: the selection. In a solid archive the entries outside it are
  // decoded as well, but neither reported nor counted.
  const NameList* masks = nullptr;
  const NameList* excludes = nullptr;

  // The sessions of a parallel extraction's units (ParallelExtract.h) keep
  // their lines, ask nothing and stop when told.
  bool mayAsk = true;                           // the replace question may be asked
  std::string* output = nullptr;                // lines go here instead of standard output
  const std::atomic<bool>* stop = nullptr;      // set: every callback replies with its stop value
  std::vector<std::string>* written = nullptr;  // target paths of the files made

  // Set by the callbacks.
  bool filePasswordOffered = false;
  bool archivePasswordOffered = false;
  bool passwordUnavailable = false;  // rejected, or no way to ask
  bool volumeMissing = false;
  bool signatureChecked = false;      // a signature block was met and checked
  std::string missingVolume;          // the full path looked for
  bool skipCurrent = false;
  std::string currentTarget;
  std::uint32_t processed = 0;
  std::uint32_t failed = 0;
};

// The session of the running command (the callbacks' user values are 32-bit
// and cannot point to it).
ConsoleSession& Session();

// Further sessions, for the extractors of a parallel run: user value n > 0 of
// a callback table names the n-th of them. The container must not change
// while a table that names it is in use; null forgets it.
void SetFurtherSessions(std::deque<ConsoleSession>* sessions);

// The callback table for the extractor, all pointing at Session() (user 0) or
// at the user-th further session.
ExtractCallbacks ConsoleCallbacks(std::uint32_t user = 0);

// An OnTotalSize that notes in Session().signatureChecked that a signature
// check began (mode 6); the commands that report signatures install it.
std::int32_t OnSignatureTotal(std::uint32_t user, std::uint32_t totalLow, std::uint32_t totalHigh, std::uint8_t mode);

// The result of a pass as the user should see it: a cancel caused by a
// password that could not be had becomes 28062, one caused by a missing
// volume 28149.
ResultCode FinalResult(ResultCode passResult);

}  // namespace lbx
