// Opens arbitrary bytes as an archive, lists it and tests it: the main-header
// search, every block parser, comments, sub-block chains, the encrypted
// directory, volume naming, the passes and the decoders see whatever a damaged
// or hostile file could hold.
//
// Password queries are answered a few times with the corpus password and then
// refused, so a wrong password ends instead of asking for ever. A missing
// volume is not looked for. The test pass is skipped for archives whose
// entries would make a decoder reserve a large window, so that one input
// stays within the fuzzer's memory limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/ArchiveExtractor.h"
#include "fuzz/ScratchFile.h"
#include "platform/FileSystem.h"

namespace {

std::string gArchivePath;
int gPasswordAnswers = 0;

void RemoveArchiveFile() { lbx::platform::DeleteFile(gArchivePath.c_str()); }

const char* ArchivePath() {
  if (gArchivePath.empty()) {
    gArchivePath = lbx::fuzzing::ScratchFilePath("lbx-fuzz-archive-", ".lbx");
    std::atexit(RemoveArchiveFile);
  }
  return gArchivePath.c_str();
}

std::int32_t AnswerPassword(std::uint32_t, const char*, char* reply, const char*) {
  if (gPasswordAnswers >= 3) return 0;
  ++gPasswordAnswers;
  std::strcpy(reply, "fuzz");
  return 1;
}

// Window decoders reserve their dictionary; methods 5 and 6 have fuzz targets
// of their own and models whose size the stream chooses.
bool TestPassFits(const lbx::NameList* list) {
  constexpr std::uint32_t kLargestDictionaryIndex = 7;  // 4 MiB
  for (const lbx::NameListNode* node = list->head; node != nullptr; node = node->next) {
    const lbx::EntryRecord& entry = *node->item;
    if (entry.blockType != 'D') continue;
    if (entry.method == 5 || entry.method == 6) return false;
    if (((entry.flags >> 8) & 15u) > kLargestDictionaryIndex && entry.method >= 1 && entry.method <= 7) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* path = ArchivePath();
  const lbx::platform::FileHandle file =
      lbx::platform::OpenFile(path, lbx::platform::FileAccess::Write, lbx::platform::FileShare::Read,
                              lbx::platform::FileCreation::CreateAlways, lbx::platform::kAttributeNormal);
  if (file == lbx::platform::kInvalidFileHandle) return 0;
  std::uint32_t done = 0;
  lbx::platform::WriteFile(file, data, static_cast<std::uint32_t>(size), &done);
  lbx::platform::CloseFile(file);

  lbx::ExtractCallbacks callbacks{};
  callbacks.onArchivePassword.function = &AnswerPassword;
  callbacks.onFilePassword.function = &AnswerPassword;
  lbx::ArchiveExtractor extractor;
  gPasswordAnswers = 0;
  extractor.SetCallbacks(&callbacks);
  if (extractor.Open(path) == lbx::kResultOk) {
    lbx::NameList* masks = extractor.NewNameList(lbx::kNameListMasks);
    extractor.AddName(masks, "*.*");
    lbx::NameList* listed = extractor.NewNameList(lbx::kNameListEntries);
    lbx::ArchiveInfo info{};
    extractor.ListFiles(masks, nullptr, nullptr, listed, &info);
    // Every listed item is an entry with a terminated name.
    for (const lbx::NameListNode* node = listed->head; node != nullptr; node = node->next) {
      if (node->item->isEntry != 1 || std::strlen(node->item->name) > 271) std::abort();
    }
    const bool fits = TestPassFits(listed);
    extractor.FreeNameList(listed);
    extractor.FreeNameList(masks);
    if (extractor.GetResult() == lbx::kResultOk && fits) {
      gPasswordAnswers = 0;
      extractor.TestFiles();
    }
  }
  extractor.Close();
  if (extractor.GetResult() != lbx::kResultOk) std::abort();
  return 0;
}
