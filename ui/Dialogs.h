// What the self-extractor's run modes need from the user interface: the main
// dialog of interactive mode, and the six callbacks that the extraction passes
// install (file start and progress feed the progress bar; the four queries ask
// for passwords, a missing volume and whether to replace a file).
//
// Every callback receives its slot's user value first (always 0 here), reads
// the shared run state (gSession) and, once the user has cancelled, replies
// with its stop value without showing anything. In silent mode there is no main
// window: the queries still appear, without an owner.
#pragma once

#include <cstdint>
#include <type_traits>

#include "archive/ArchiveRecords.h"
#include "platform/FileSystem.h"

namespace lbx {

// Runs the main dialog (resource 5001) modally without an owner and returns
// when it has closed: after one extraction, on Cancel, or when a start-time
// step (information box, signature check) declines. The outcome is left in
// gSession (lastResult, fileCount).
int RunMainDialog();

// 1 goes on; 0 stops (after Cancel). Counts the entry and keeps its name part.
std::int32_t OnFileStart(std::uint32_t user, const char* entryName, const char* targetPath);
// previous: the password the extractor tried last (empty at first); reply: 272
// bytes. 1: reply holds a password; 0: stop.
std::int32_t OnFilePassword(std::uint32_t user, const char* previous, char* reply, const char* fileName);
std::int32_t OnArchivePassword(std::uint32_t user, const char* previous, char* reply, const char* archiveName);
// 1 goes on; 0 stops. Keeps the window responsive while a pass runs.
std::int32_t OnProgress(std::uint32_t user, std::uint32_t percent, std::uint32_t chunkBytes);
// 0 overwrite; 1 skip; 2 cancel the pass.
std::int32_t OnReplaceQuery(std::uint32_t user, const platform::FindData* existing, const platform::FindData* entry);
// path: 272 bytes, the expected full path in, a folder to look in out. 1: path
// holds the folder; 0: stop.
std::int32_t OnNextVolume(std::uint32_t user, char* path, std::uint32_t zero, std::uint32_t disk,
                          std::uint32_t diskAgain);

// The callbacks must fit their slots exactly: the extractor calls them through
// these pointer types.
static_assert(std::is_same_v<decltype(&OnFileStart), FileStartCallback>);
static_assert(std::is_same_v<decltype(&OnFilePassword), PasswordCallback>);
static_assert(std::is_same_v<decltype(&OnArchivePassword), PasswordCallback>);
static_assert(std::is_same_v<decltype(&OnProgress), ProgressCallback>);
static_assert(std::is_same_v<decltype(&OnReplaceQuery), ReplaceQueryCallback>);
static_assert(std::is_same_v<decltype(&OnNextVolume), NextVolumeCallback>);

}  // namespace lbx
