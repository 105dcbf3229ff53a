#include "tools/ParallelExtract.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/BlockFormat.h"
#include "archive/FormatConstants.h"
#include "archive/Masks.h"
#include "archive/TargetPath.h"
#include "packer/choice/OrderedWork.h"
#include "packer/choice/SharedTables.h"
#include "platform/FileSystem.h"
#include "startup/BoundedText.h"
#include "startup/FileHelpers.h"
#include "startup/PathHelpers.h"
#include "tools/ConsoleCallbacks.h"
#include "tools/ToolOutput.h"

namespace lbx {

namespace {

constexpr std::uint64_t kNoEnd = ~std::uint64_t{0};
constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();
// The decoders' memory of the groups that run at once stays within this
// (a group that needs more runs alone).
constexpr std::uint64_t kMemoryBudget = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// What a method-6 model may take: its stream alone says how much it asks
// for, so this follows lbx a at its most generous (text at -mx9 gets 32
// bytes per input byte), as a power of two, up to 256 MiB.
constexpr std::uint64_t kPpmMemoryMost = 256 * kMiB;

std::uint64_t PpmMemory(std::uint64_t runBytes) {
  std::uint64_t memory = kMiB;
  while (memory < kPpmMemoryMost && memory < 32 * runBytes) memory *= 2;
  return memory;
}

struct PlannedEntry {
  std::uint64_t headerPosition;
  std::uint64_t unpackedSize;
  std::uint32_t flags;
  std::uint32_t method;
  std::uint32_t attributes;
  bool isFolder;
  bool encrypted;
  bool selected;
  std::string name;
};

// Consecutive entries [first, end) of the archive.
struct Unit {
  std::size_t first;
  std::size_t end;
};

// Units done by one extractor, one after the other.
struct Group {
  std::size_t firstUnit;
  std::size_t endUnit;
  std::uint64_t rangeFirst;
  std::uint64_t rangeEnd;
  std::uint64_t cost;
  std::uint64_t memory;
  // Filled by the run.
  std::string output;
  std::vector<std::string> written;
  ResultCode result = kResultOk;
  bool done = false;
};

// The decoder whose state a solid entry goes on from (methods 0 and 5 keep
// none): the extractor's slot for the method, or -1.
int StateSlot(std::uint32_t method) {
  if (method >= 1 && method <= 4) return 0;
  if (method == 6) return 1;
  if (method == 7) return 2;
  return -1;
}

// A rough time to decode an entry, to start the longest groups first.
std::uint64_t EntryCost(const PlannedEntry& entry) {
  std::uint64_t perByte = 1;
  if (entry.method == 6) {
    perByte = 12;
  } else if (entry.method >= 1 && entry.method <= 7) {
    perByte = 3;
  }
  return entry.unpackedSize * perByte + 65536;  // and the making of the file
}

std::uint64_t EntryMemory(const PlannedEntry& entry) {
  const std::uint64_t window = std::uint64_t{1} << (blocks::DictionaryIndex(static_cast<std::uint16_t>(entry.flags)) + 15);
  if (entry.method >= 1 && entry.method <= 4) return window + 4 * kMiB;
  if (entry.method == 7) return 2 * window + 4 * kMiB;
  if (entry.method == 6) return 0;  // by the run (PpmMemory)
  return 8 * kMiB;
}

std::string Upper(const std::string& text) {
  std::string upper = text;
  UpperCase(upper.data());
  return upper;
}

std::vector<PlannedEntry> EntriesOf(const NameList* list) {
  std::vector<PlannedEntry> entries;
  for (const NameListNode* node = list->head; node != nullptr; node = node->next) {
    const EntryRecord& record = *node->item;
    PlannedEntry entry{};
    entry.headerPosition = record.headerPosition;
    entry.unpackedSize = record.unpackedSize;
    entry.flags = record.flags;
    entry.method = record.method;
    entry.attributes = record.attributes;
    entry.isFolder = record.blockType == format::kTypeDirectory;
    entry.encrypted = record.cipherType != 0;
    entry.selected = true;
    entry.name = record.name != nullptr ? record.name : "";
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Solid runs, each begun by a file entry that does not go on from the one
// before; folders join the run they stand in. A solid entry whose decoder
// state comes from an earlier unit (a run of another method came between)
// joins the units from there on into one.
std::vector<Unit> FindUnits(const std::vector<PlannedEntry>& entries) {
  std::vector<Unit> units;
  std::ptrdiff_t lastUnitOfSlot[3] = {-1, -1, -1};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlannedEntry& entry = entries[i];
    const bool solid = !entry.isFolder && (entry.flags & format::kFileSolid) != 0;
    if (units.empty() || (!entry.isFolder && !solid)) units.push_back(Unit{i, i});
    units.back().end = i + 1;
    const int slot = entry.isFolder ? -1 : StateSlot(entry.method);
    if (slot < 0) continue;
    const std::ptrdiff_t current = static_cast<std::ptrdiff_t>(units.size()) - 1;
    const std::ptrdiff_t from = lastUnitOfSlot[slot];
    if (solid && from >= 0 && from < current) {
      while (static_cast<std::ptrdiff_t>(units.size()) - 1 > from) {
        units[units.size() - 2].end = units.back().end;
        units.pop_back();
      }
      for (std::ptrdiff_t& last : lastUnitOfSlot) last = std::min(last, from);
    }
    lastUnitOfSlot[slot] = static_cast<std::ptrdiff_t>(units.size()) - 1;
  }
  return units;
}

bool UnitSelected(const std::vector<PlannedEntry>& entries, const Unit& unit) {
  for (std::size_t i = unit.first; i < unit.end; ++i) {
    if (entries[i].selected) return true;
  }
  return false;
}

// Neighbouring selected units up to a share of the work form a group, so
// that an archive of many small files is not opened once per file; a unit
// that is not selected is not decoded at all.
std::vector<Group> FormGroups(const std::vector<PlannedEntry>& entries, const std::vector<Unit>& units,
                              unsigned threads) {
  std::vector<std::uint64_t> costs(units.size(), 0);
  std::vector<std::uint64_t> memories(units.size(), 0);
  std::uint64_t total = 0;
  for (std::size_t u = 0; u < units.size(); ++u) {
    std::uint64_t ppmBytes = 0;
    for (std::size_t i = units[u].first; i < units[u].end; ++i) {
      if (entries[i].isFolder) continue;
      costs[u] += EntryCost(entries[i]);
      memories[u] = std::max(memories[u], EntryMemory(entries[i]));
      if (entries[i].method == 6) ppmBytes += entries[i].unpackedSize;
    }
    if (ppmBytes != 0) memories[u] = std::max(memories[u], PpmMemory(ppmBytes));
    if (UnitSelected(entries, units[u])) total += costs[u];
  }
  const std::uint64_t share = std::max<std::uint64_t>(total / (4 * static_cast<std::uint64_t>(threads)), 1);
  std::vector<Group> groups;
  bool open = false;
  for (std::size_t u = 0; u < units.size(); ++u) {
    if (!UnitSelected(entries, units[u])) {
      open = false;
      continue;
    }
    if (!open || groups.back().cost + costs[u] > share) {
      Group group{};
      group.firstUnit = u;
      group.rangeFirst = entries[units[u].first].headerPosition;
      groups.push_back(std::move(group));
      open = true;
    }
    Group& group = groups.back();
    group.endUnit = u + 1;
    group.cost += costs[u];
    group.memory = std::max(group.memory, memories[u]);
  }
  for (Group& group : groups) {
    group.rangeEnd = group.endUnit < units.size() ? entries[units[group.endUnit].first].headerPosition : kNoEnd;
  }
  return groups;
}

// Where a failure leaves what groups after it did: the folders that did not
// exist (with the group whose entries make each first), and the attributes
// of folders that existed and that a folder entry gives attributes of its
// own (with that entry's group).
struct Undo {
  std::vector<std::pair<std::string, std::size_t>> madeFolders;
  struct Attributes {
    std::string folder;
    std::uint32_t before;  // what the folder had
    std::uint32_t given;   // what the entry gives it
    std::size_t group;
  };
  std::vector<Attributes> folderAttributes;
};

// x and e: the targets as the extractor builds them. False where the serial
// pass must decide: a target that exists, two entries with one target, a
// file where another entry needs a folder, a read-only folder entry (its
// files could not be written after it).
bool CheckTargets(const ParallelRequest& request, const std::vector<PlannedEntry>& entries,
                  const std::vector<Unit>& units, const std::vector<Group>& groups, Undo* undo) {
  char targetFolder[kPathSize];
  BoundedCopy(targetFolder, kPathSize, request.options->targetFolder);
  AddTrailingBackslash(targetFolder);
  const std::size_t folderLength = std::strlen(targetFolder);
  const bool storedPaths = request.options->useStoredPaths != 0;
  std::set<std::string> fileTargets;
  std::set<std::string> folderTargets;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (std::size_t i = units[groups[g].firstUnit].first; i < units[groups[g].endUnit - 1].end; ++i) {
      const PlannedEntry& entry = entries[i];
      if (!entry.selected) continue;
      char target[kPathSize];
      BuildTargetPath(entry.name.c_str(), targetFolder, "", storedPaths, target, kPathSize);
      std::string path = target;
      if (entry.isFolder) {
        if ((entry.attributes & platform::kAttributeReadOnly) != 0) return false;
        while (path.size() > folderLength && path.back() == '\\') path.pop_back();
        const std::uint32_t existing = platform::GetFileAttributes(path.c_str());
        if (existing != platform::kInvalidAttributes) {
          undo->folderAttributes.push_back({path, existing, entry.attributes & ~platform::kAttributeDirectory, g});
        }
        path += '\\';
      } else {
        if (platform::GetFileAttributes(target) != platform::kInvalidAttributes) return false;
        if (!fileTargets.insert(Upper(path)).second) return false;
      }
      // Every folder from the target folder down to the entry's own.
      for (std::size_t at = folderLength > 0 ? folderLength - 1 : 0; at < path.size(); ++at) {
        if (path[at] != '\\' || at == 0) continue;
        const std::string folder = path.substr(0, at);
        if (!folderTargets.insert(Upper(folder)).second) continue;
        if (platform::GetFileAttributes(folder.c_str()) == platform::kInvalidAttributes) {
          undo->madeFolders.emplace_back(folder, g);
        }
      }
    }
  }
  for (const std::string& folder : folderTargets) {
    if (fileTargets.count(folder) != 0) return false;
  }
  return true;
}

// What the run of one group needs; shared by the threads, read only.
struct RunShared {
  const ParallelRequest* request;
  bool testing;
};

void RunGroup(const RunShared& shared, Group& group, std::uint32_t user) {
  const ParallelRequest& request = *shared.request;
  std::unique_ptr<ArchiveExtractor> extractor(new (std::nothrow) ArchiveExtractor);
  if (extractor == nullptr) {
    group.result = kResultNoMemory;
    return;
  }
  const ExtractCallbacks callbacks = ConsoleCallbacks(user);
  extractor->SetCallbacks(&callbacks);
  if (extractor->Open(request.archive.c_str()) == kResultOk) {
    extractor->SetCallbacks(&callbacks);
    extractor->SetOptions(kOptionKindExtract, request.options);
    extractor->SetEntryRange(group.rangeFirst, group.rangeEnd);
    if (shared.testing) {
      extractor->TestFiles();
    } else {
      extractor->ExtractFiles(request.masks, request.excludes, nullptr);
    }
  }
  group.result = extractor->GetResult();
  extractor->Close();
}

// x and e list the archive with an extractor of their own, which asks nothing.
bool ListForPlan(const ParallelRequest& request, std::deque<ConsoleSession>& sessions,
                 std::vector<PlannedEntry>* entries, ArchiveInfo* info) {
  ConsoleSession& session = sessions.emplace_back();
  session.passwordGiven = request.line->passwordGiven;
  session.password = request.line->password;
  session.mayAsk = false;
  session.printEntries = false;
  const ExtractCallbacks callbacks = ConsoleCallbacks(static_cast<std::uint32_t>(sessions.size()));
  std::unique_ptr<ArchiveExtractor> planner(new (std::nothrow) ArchiveExtractor);
  if (planner == nullptr) return false;
  planner->SetCallbacks(&callbacks);
  bool listed = false;
  if (planner->Open(request.archive.c_str()) == kResultOk) {
    planner->SetCallbacks(&callbacks);
    ExtractOptions options{};
    options.recordSize = sizeof(ExtractOptions);
    options.ignoreBrokenSignature = 1;
    planner->SetOptions(kOptionKindExtract, &options);
    NameList* masks = planner->NewNameList(kNameListMasks);
    NameList* list = planner->NewNameList(kNameListEntries);
    if (masks != nullptr && list != nullptr && planner->AddName(masks, "*.*") == kResultOk) {
      planner->ListFiles(masks, nullptr, nullptr, list, info);
      listed = planner->GetResult() == kResultOk;
      if (listed) *entries = EntriesOf(list);
    }
    planner->FreeNameList(list);
    planner->FreeNameList(masks);
  }
  planner->Close();
  return listed;
}

}  // namespace

bool RunInParallel(const ParallelRequest& request, ResultCode* result) {
  const CommandLine& line = *request.line;
  const bool testing = line.command == 't';
  unsigned threads = line.threads != 0 ? line.threads : DefaultThreadCount();
  if (threads <= 1) return false;

  std::deque<ConsoleSession> sessions;
  SetFurtherSessions(&sessions);
  struct Forget {
    ~Forget() { SetFurtherSessions(nullptr); }
  } forget;

  std::vector<PlannedEntry> entries;
  ArchiveInfo info{};
  if (request.listed != nullptr) {
    entries = EntriesOf(request.listed);
    info = *request.info;
  } else if (!ListForPlan(request, sessions, &entries, &info)) {
    return false;
  }
  if (info.multiVolume != 0) return false;
  bool encrypted = info.encryptedDirectory != 0;
  for (PlannedEntry& entry : entries) {
    encrypted = encrypted || entry.encrypted;
    if (!testing) {
      char name[kPathSize];
      BoundedCopy(name, kPathSize, entry.name.c_str());
      EntryRecord record{};
      record.name = name;
      entry.selected = IsSelected(record, request.masks, request.excludes, nullptr) != 0;
    }
  }
  if (encrypted && !line.passwordGiven) return false;

  const std::vector<Unit> units = FindUnits(entries);
  std::vector<Group> groups = FormGroups(entries, units, threads);
  // One group is worth it only when it leaves runs out.
  bool leavesRunsOut = false;
  for (const Unit& unit : units) leavesRunsOut = leavesRunsOut || !UnitSelected(entries, unit);
  if (groups.empty() || (groups.size() < 2 && !leavesRunsOut)) return false;
  Undo undo;
  if (!testing && !CheckTargets(request, entries, units, groups, &undo)) return false;
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, groups.size()));

  const ConsoleSession& main = Session();
  std::unique_ptr<std::atomic<bool>[]> stops(new std::atomic<bool>[groups.size()]);
  const std::size_t firstUser = sessions.size() + 1;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    stops[g] = false;
    ConsoleSession& session = sessions.emplace_back();
    session.passwordGiven = main.passwordGiven;
    session.password = main.password;
    session.yesToAll = main.yesToAll;
    session.testing = main.testing;
    session.printEntries = main.printEntries;
    session.masks = main.masks;
    session.excludes = main.excludes;
    session.mayAsk = false;
    session.output = &groups[g].output;
    session.stop = &stops[g];
    if (!testing) session.written = &groups[g].written;
  }

  // The longest groups start first; a group starts only while the memory of
  // those running leaves room for it.
  std::vector<std::size_t> order(groups.size());
  for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return groups[a].cost > groups[b].cost; });
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t nextClaim = 0;
  std::size_t failedGroup = kNoItem;
  std::uint64_t memoryInUse = 0;
  unsigned running = 0;
  const RunShared shared{&request, testing};

  auto work = [&]() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // Groups after a failed one are not begun: the serial pass ends there.
      while (nextClaim < order.size() && order[nextClaim] > failedGroup) {
        groups[order[nextClaim]].done = true;
        ++nextClaim;
        changed.notify_all();
      }
      if (nextClaim >= order.size()) return;
      const std::size_t g = order[nextClaim];
      if (running > 0 && memoryInUse + groups[g].memory > kMemoryBudget) {
        changed.wait(lock);
        continue;
      }
      ++nextClaim;
      ++running;
      memoryInUse += groups[g].memory;
      lock.unlock();
      RunGroup(shared, groups[g], static_cast<std::uint32_t>(firstUser + g));
      lock.lock();
      --running;
      memoryInUse -= groups[g].memory;
      groups[g].done = true;
      if (groups[g].result != kResultOk && g < failedGroup) {
        failedGroup = g;
        for (std::size_t later = g + 1; later < groups.size(); ++later) stops[later] = true;
      }
      changed.notify_all();
    }
  };
  FillSharedTables();
  std::vector<std::thread> pool;
  try {
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for; without any, this one does the work.
    if (pool.empty()) work();
  }

  // The lines in archive order, as the groups finish; the first failure ends
  // the output as it ends the serial pass.
  std::size_t last = groups.size() - 1;
  *result = kResultOk;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::string output;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return groups[g].done; });
      output.swap(groups[g].output);
    }
    PrintOut(output);
    if (groups[g].result != kResultOk) {
      *result = groups[g].result;
      last = g;
      break;
    }
  }
  for (std::thread& thread : pool) thread.join();

  ConsoleSession& into = Session();
  for (std::size_t g = 0; g <= last; ++g) {
    const ConsoleSession& session = sessions[firstUser - 1 + g];
    into.processed += session.processed;
    into.failed += session.failed;
    if (g == last && *result != kResultOk) {
      into.passwordUnavailable = into.passwordUnavailable || session.passwordUnavailable;
      into.volumeMissing = into.volumeMissing || session.volumeMissing;
      if (!session.missingVolume.empty()) into.missingVolume = session.missingVolume;
    }
  }
  if (!testing && last + 1 < groups.size()) {
    // What the groups after the failure made, the serial pass would not have
    // reached: those files go, and the folders that only they made (all of
    // it new, as no target existed).
    char targetFolder[kPathSize];
    BoundedCopy(targetFolder, kPathSize, request.options->targetFolder);
    AddTrailingBackslash(targetFolder);
    for (std::size_t g = last + 1; g < groups.size(); ++g) {
      for (const std::string& path : groups[g].written) {
        if (TargetStaysInside(targetFolder, path.c_str())) FileDelete(path.c_str());
      }
    }
    std::vector<std::string> made;
    for (const auto& [folder, group] : undo.madeFolders) {
      if (group > last) made.push_back(folder);
    }
    std::sort(made.begin(), made.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : made) platform::RemoveDirectory(folder.c_str());
    // A folder that an entry after the failure gave attributes gets those of
    // the last entry before it, or those it had.
    std::map<std::string, std::pair<std::uint32_t, bool>> attributes;  // what it gets, whether it changed
    for (const Undo::Attributes& record : undo.folderAttributes) {
      auto [at, fresh] = attributes.try_emplace(record.folder, record.before & ~platform::kAttributeDirectory, false);
      if (record.group <= last) {
        at->second.first = record.given;
      } else {
        at->second.second = true;
      }
    }
    for (const auto& [folder, outcome] : attributes) {
      if (outcome.second) FileSetAttributes(folder.c_str(), outcome.first);
    }
  }
  return true;
}

}  // namespace lbx
