#include "tools/CreateCommandPlan.h"

#include <algorithm>
#include <utility>

#include "packer/EntryData.h"
#include "packer/audio/AudioFilePacker.h"
#include "packer/audio/WavLayout.h"
#include "packer/choice/MethodChooser.h"
#include "packer/choice/OrderedWork.h"

namespace lbx {

namespace {

struct Choice {
  ContentKind kind = ContentKind::Binary;
  int method = 0;
  ResultCode result = kResultOk;
};

Choice ChooseFor(const SourceItem& item, int level) {
  Choice choice;
  std::vector<std::uint8_t> sample(static_cast<std::size_t>(std::min<std::uint64_t>(item.size, kContentSampleSize)));
  FileDataSource source;
  choice.result = source.Open(item.sourcePath);
  std::size_t got = 0;
  while (choice.result == kResultOk && got < sample.size()) {
    const std::int64_t n = source.Read(sample.data() + got, static_cast<std::uint32_t>(sample.size() - got));
    if (n < 0) choice.result = kResultFileAccess;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (choice.result != kResultOk) return choice;
  sample.resize(got);
  const ContentClass content = ClassifyContent(sample);
  choice.kind = content.kind;
  choice.method = ChooseMethod(content, sample, item.size, level);
  // The first bytes say WAV; method 5 takes the file only when its whole
  // layout is one it packs, else LZ takes it. A file the sample holds whole
  // (most sounds) is judged from the sample, without reading it again.
  if (choice.method == 5) {
    const bool whole = sample.size() == item.size;
    if (whole ? !CanPackAsAudio(sample) : !CanPackFileAsAudio(item.sourcePath)) choice.method = LzMethodForLevel(level);
  }
  return choice;
}

}  // namespace

ResultCode PlanCreate(const CommandLine& line, const std::vector<SourceItem>& items, unsigned threads,
                      std::vector<PlanUnit>* units, std::string* failedPath) {
  units->clear();
  std::vector<Choice> choices(items.size());
  if (line.methodGiven) {
    for (std::size_t i = 0; i < items.size(); ++i) choices[i].method = line.method;
  } else {
    RunInOrder(
        items.size(), threads, items.size(),
        [&](std::size_t i) {
          if (!items[i].isFolder) choices[i] = ChooseFor(items[i], line.level);
        },
        [](std::size_t) { return true; });
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (choices[i].result != kResultOk) {
      *failedPath = items[i].sourcePath;
      return choices[i].result;
    }
  }

  // One dictionary for every LZ file outside solid runs (see LzFilePacker),
  // and one for every method-7 file.
  std::uint64_t largestLz = 0;
  std::uint64_t largestMethod7 = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].isFolder) continue;
    if (choices[i].method >= 1 && choices[i].method <= 4) largestLz = std::max(largestLz, items[i].size);
    if (choices[i].method == 7) largestMethod7 = std::max(largestMethod7, items[i].size);
  }
  auto settingsFor = [&](int method, bool solid) {
    RunSettings settings;
    settings.method = method;
    settings.level = line.level;
    settings.dictionarySize = line.dictionarySize;
    settings.largestFile = method == 7 ? largestMethod7 : largestLz;
    settings.solid = solid;
    settings.contentChosen = !line.methodGiven;
    settings.finderThread = threads > 1;
    return settings;
  };
  auto single = [&](std::size_t i) {
    PlanUnit unit;
    if (items[i].isFolder) {
      unit.folder = true;
      unit.item = i;
    } else {
      unit.files.push_back({i, choices[i].kind, !line.methodGiven});
      unit.settings = settingsFor(choices[i].method, false);
    }
    return unit;
  };

  if (!line.solid) {
    for (std::size_t i = 0; i < items.size(); ++i) units->push_back(single(i));
    return kResultOk;
  }
  if (line.methodGiven) {
    PlanUnit run;
    run.settings = settingsFor(line.method, true);
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].isFolder) {
        units->push_back(single(i));
      } else {
        run.files.push_back({i, ContentKind::Binary, false});
      }
    }
    if (!run.files.empty()) units->push_back(std::move(run));
    return kResultOk;
  }

  // Folders first: a run's files may lie in any of them.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].isFolder) units->push_back(single(i));
  }
  // The files of each (kind, method) in scan order, the kinds in the order
  // their first files were scanned.
  std::vector<std::pair<std::pair<int, int>, std::vector<std::size_t>>> groups;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].isFolder) continue;
    if (choices[i].method == 0) {
      // Stored files are units of their own, in scan order before the runs.
      units->push_back(single(i));
      continue;
    }
    const std::pair<int, int> key{static_cast<int>(choices[i].kind), choices[i].method};
    auto found = std::find_if(groups.begin(), groups.end(), [&](const auto& group) { return group.first == key; });
    if (found == groups.end()) found = groups.insert(groups.end(), {key, {}});
    found->second.push_back(i);
  }
  // A group larger than its method's piece becomes several runs of about
  // equal size, which pack at once. The bytes decide, never the number of
  // threads.
  for (const auto& [key, files] : groups) {
    std::uint64_t total = 0;
    for (const std::size_t i : files) total += items[i].size;
    const std::uint64_t piece = SolidPieceBytes(key.second);
    const std::uint64_t pieces = piece == 0 ? files.size() : std::max<std::uint64_t>(1, (total + piece - 1) / piece);
    const std::uint64_t share = (total + pieces - 1) / pieces;
    std::uint64_t inRun = 0;
    for (const std::size_t i : files) {
      if (i == files.front() || inRun >= share || piece == 0) {
        PlanUnit run;
        run.settings = settingsFor(key.second, true);
        units->push_back(std::move(run));
        inRun = 0;
      }
      units->back().files.push_back({i, choices[i].kind, true});
      inRun += items[i].size;
    }
  }
  return kResultOk;
}

}  // namespace lbx
