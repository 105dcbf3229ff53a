// Opening, reading, writing and seeking files, with the Win32 results on both
// builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "tests/platform/ScratchFolder.h"

namespace lbx::platform {
namespace {

using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::WriteWholeFile;

// One row of the creation table: how a file is opened, whether it was there before, and what must
// be true afterwards. The text "<missing>" stands for a file that does not exist at the end.
struct OpenCase {
  const char* label;
  FileCreation creation;
  FileAccess access;
  bool exists;
  bool opens;
  std::uint32_t error;       // when it does not open
  const char* finalContent;  // after writing "NEW" (when opened for writing)
};

// The file holds "old content" beforehand when it exists.
constexpr OpenCase kOpenCases[] = {
    {"read existing", FileCreation::OpenExisting, FileAccess::Read, true, true, 0, "old content"},
    {"read missing", FileCreation::OpenExisting, FileAccess::Read, false, false, kErrorFileNotFound,
     "<missing>"},
    {"write existing keeps the rest", FileCreation::OpenExisting, FileAccess::Write, true, true, 0,
     "NEW content"},
    {"write missing", FileCreation::OpenExisting, FileAccess::ReadWrite, false, false,
     kErrorFileNotFound, "<missing>"},
    {"create always truncates", FileCreation::CreateAlways, FileAccess::Write, true, true, 0, "NEW"},
    {"create always creates", FileCreation::CreateAlways, FileAccess::ReadWrite, false, true, 0,
     "NEW"},
    {"create new refuses", FileCreation::CreateNew, FileAccess::Write, true, false,
     kErrorFileExists, "old content"},
    {"create new creates", FileCreation::CreateNew, FileAccess::Write, false, true, 0, "NEW"},
};

// Runs each row in its own scratch folder, so no row sees a file left by another. For "write
// existing keeps the rest", three bytes go over the start of "old content" and the other eight
// stay, giving "NEW content"; with CreateAlways only "NEW" remains.
TEST(OpenFile, CreationModesAndTruncation) {
  for (const OpenCase& c : kOpenCases) {
    SCOPED_TRACE(c.label);
    ScratchFolder folder;
    const std::string name = folder / "file.bin";
    if (c.exists) {
      ASSERT_TRUE(WriteWholeFile(name, "old content"));
    }
    const FileHandle file = OpenFile(name.c_str(), c.access, FileShare::Read, c.creation,
                                     kAttributeArchive);
    // Fatal on purpose: with an unexpected result, the branches below would use an invalid handle
    // or leave an open one behind.
    ASSERT_EQ(file != kInvalidFileHandle, c.opens);
    if (!c.opens) {
      EXPECT_EQ(GetLastError(), c.error);
    } else {
      if (c.access != FileAccess::Read) {
        std::uint32_t done = 0;
        EXPECT_TRUE(WriteFile(file, "NEW", 3, &done));
        EXPECT_EQ(done, 3u);
      }
      EXPECT_TRUE(CloseFile(file));
    }
    // Read back only after the handle is closed. It also runs for refused opens, which must
    // neither change an existing file nor create a missing one.
    EXPECT_EQ(ReadWholeFile(name), c.finalContent);
  }
}

// CreateAlways may create the file but not the folder it belongs in, so both modes report the same
// error.
TEST(OpenFile, MissingFolderIsPathNotFound) {
  ScratchFolder folder;
  const std::string name = folder / "no-such-folder\\file.bin";
  for (const FileCreation creation : {FileCreation::OpenExisting, FileCreation::CreateAlways}) {
    EXPECT_EQ(OpenFile(name.c_str(), FileAccess::Write, FileShare::Read, creation, 0),
              kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), kErrorPathNotFound);
  }
}

TEST(OpenFile, EmptyNameIsPathNotFound) {
  EXPECT_EQ(OpenFile("", FileAccess::Read, FileShare::Read, FileCreation::OpenExisting, 0),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), kErrorPathNotFound);
}

// "." and ".." are resolved by the text of the path, before any folder is
// looked at, so they may pass through folders that do not exist.
TEST(OpenFile, DotElementsFoldByTheirText) {
  // Only the target file is created; "missing", "a" and "a\\b" never exist, so a lookup folder by
  // folder would fail. The last name also has a doubled separator, which must count as one.
  ScratchFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "target.txt", "found"));
  for (const char* name : {"missing\\..\\target.txt", ".\\target.txt", "a\\b\\..\\..\\.\\target.txt",
                           "missing\\..\\\\target.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadWholeFile(folder / name), "found");
  }
}

// Access denied is the answer for reading, for writing and for CreateAlways, which must not
// replace a folder with a file.
TEST(OpenFile, FolderCannotBeOpenedAsFile) {
  ScratchFolder folder;
  const std::string name = folder / "sub";
  ASSERT_TRUE(CreateDirectory(name.c_str()));
  for (const FileAccess access : {FileAccess::Read, FileAccess::Write}) {
    EXPECT_EQ(OpenFile(name.c_str(), access, FileShare::ReadWrite, FileCreation::OpenExisting, 0),
              kInvalidFileHandle);
    EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  }
  EXPECT_EQ(OpenFile(name.c_str(), FileAccess::Write, FileShare::Read, FileCreation::CreateAlways, 0),
            kInvalidFileHandle);
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
}

// Reaching the end is a success with a smaller count, so callers must look at the count and not
// just at the result.
TEST(ReadFile, StopsAtTheEndAndThenReadsNothing) {
  ScratchFolder folder;
  const std::string name = folder / "abc.txt";
  ASSERT_TRUE(WriteWholeFile(name, "abc"));
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Read, FileShare::Read,
                                   FileCreation::OpenExisting, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  char buffer[10] = {};
  // The count starts at 99, which no read into this ten-byte buffer can return, so an untouched
  // count would be noticed.
  std::uint32_t done = 99;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  done = 99;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(done, 0u);
  // Past the end a read is still no error.
  EXPECT_EQ(SeekFile(file, 100, SeekOrigin::Begin), 100);
  done = 99;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(CloseFile(file));
}

// The refusal must come from the access mode. Two bytes are written and the position goes back to
// 0 first, so there is data to read and the end of the file cannot be the cause.
TEST(ReadFile, RefusesAHandleOpenedForWritingOnly) {
  ScratchFolder folder;
  const std::string name = folder / "w.bin";
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Write, FileShare::Read,
                                   FileCreation::CreateAlways, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  std::uint32_t done = 0;
  ASSERT_TRUE(WriteFile(file, "xy", 2, &done));
  ASSERT_EQ(SeekFile(file, 0, SeekOrigin::Begin), 0);
  char buffer[4];
  EXPECT_FALSE(ReadFile(file, buffer, sizeof(buffer), &done));
  EXPECT_EQ(GetLastError(), kErrorAccessDenied);
  EXPECT_TRUE(CloseFile(file));
}

// Follows one position through all three origins: 4 from the start, 4 + 2 = 6, then 10 - 3 = 7
// from the end. Reading the byte '7' moves it to 8, and the refused seek to 8 - 20 = -12 has to
// leave it at 8.
TEST(SeekFile, OriginsSizeAndNegativeTarget) {
  ScratchFolder folder;
  const std::string name = folder / "ten.bin";
  ASSERT_TRUE(WriteWholeFile(name, "0123456789"));
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Read, FileShare::Read,
                                   FileCreation::OpenExisting, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_EQ(GetFileSize(file), 10);
  EXPECT_EQ(SeekFile(file, 4, SeekOrigin::Begin), 4);
  EXPECT_EQ(SeekFile(file, 2, SeekOrigin::Current), 6);
  EXPECT_EQ(SeekFile(file, -3, SeekOrigin::End), 7);
  char c = 0;
  std::uint32_t done = 0;
  EXPECT_TRUE(ReadFile(file, &c, 1, &done));
  EXPECT_EQ(c, '7');
  EXPECT_EQ(SeekFile(file, 0, SeekOrigin::Current), 8);
  // A target before the start fails and leaves the position where it was.
  EXPECT_EQ(SeekFile(file, -20, SeekOrigin::Current), -1);
  EXPECT_EQ(GetLastError(), kErrorNegativeSeek);
  EXPECT_EQ(SeekFile(file, 0, SeekOrigin::Current), 8);
  EXPECT_TRUE(CloseFile(file));
}

// Archive readers mix reads of a few bytes, seeks over data and large reads;
// every read must bring the bytes at the position the seeks report.
TEST(ReadFile, MixedReadsAndSeeksFollowThePosition) {
  ScratchFolder folder;
  const std::string name = folder / "pattern.bin";
  std::string content(100000, '\0');
  // Each step adds 7919 / 32, about 247.5, so neighbouring bytes always differ and a read that is
  // off by one byte shows up.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919u) >> 5);
  ASSERT_TRUE(WriteWholeFile(name, content));
  const FileHandle file = OpenFile(name.c_str(), FileAccess::Read, FileShare::Read,
                                   FileCreation::OpenExisting, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  const auto size = static_cast<std::int64_t>(content.size());
  // The test's own model of the file position; every step updates it by the rules and then
  // compares it with what SeekFile reports.
  std::int64_t position = 0;
  // A fixed seed makes each run take the same steps, so a failing step number can be reproduced.
  std::uint32_t seed = 12345;
  std::string buffer(40000, '\0');
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of a generator of this kind repeat after short
    // cycles.
    const std::uint32_t pick = seed >> 16;
    static constexpr std::uint32_t kCounts[] = {1, 7, 28, 57, 4000, 8191, 8192, 16352, 16384, 40000};
    static constexpr std::int64_t kMoves[] = {-30000, -100, -7, 0, 5, 64, 3000, 20000};
    switch (pick % 5) {
      // Two of the five cases are reads, so reads make up about two fifths of the steps.
      case 0:
      case 1: {
        const std::uint32_t count = kCounts[(pick >> 3) % 10];
        std::uint32_t done = 99;
        ASSERT_TRUE(ReadFile(file, buffer.data(), count, &done));
        // A read near the end is cut short, and one past it yields 0. With 100000 bytes, a 28-byte
        // read at 99990 expects 10; at 100040 the difference is -40 and is raised to 0.
        const std::int64_t expected = std::max<std::int64_t>(0, std::min<std::int64_t>(count, size - position));
        ASSERT_EQ(done, expected);
        // The position may lie past the end when nothing was read, and std::string::compare throws
        // for a start beyond the string's size.
        if (done != 0) {
          ASSERT_EQ(buffer.compare(0, done, content, static_cast<std::size_t>(position), done), 0);
        }
        position += done;
        break;
      }
      case 2: {
        const std::int64_t move = kMoves[(pick >> 3) % 8];
        // The model is left unchanged here, because a refused seek must not move the position.
        // From 50, a move of -100 is refused.
        if (position + move < 0) {
          ASSERT_EQ(SeekFile(file, move, SeekOrigin::Current), -1);
        } else {
          // No upper limit applies: a move of 20000 near the end goes past it, which later reads
          // then have to handle.
          position += move;
          ASSERT_EQ(SeekFile(file, move, SeekOrigin::Current), position);
        }
        break;
      }
      case 3:
        position = (pick >> 3) % (size + 50);
        ASSERT_EQ(SeekFile(file, position, SeekOrigin::Begin), position);
        break;
      default:
        // Lands at most 299 bytes before the end. A remainder of 10 gives 99990, passed on as
        // offset -10 from the end.
        position = size - (pick >> 3) % 300;
        ASSERT_EQ(SeekFile(file, position - size, SeekOrigin::End), position);
        break;
    }
    // A zero move from the current position reports it without changing it. Doing this after each
    // step also covers the reads and the refused seeks.
    ASSERT_EQ(SeekFile(file, 0, SeekOrigin::Current), position);
  }
  EXPECT_TRUE(CloseFile(file));
}

TEST(SeekFile, PositionsBeyondFourGibibytes) {
  ScratchFolder folder;
  const std::string name = folder / "sparse.bin";
  // Cut to 32 bits this would be 1073741831, one GiB plus 7, so a truncated offset gives a clearly
  // different position.
  constexpr std::int64_t kFar = (std::int64_t{5} << 30) + 7;  // 32 bits would wrap this
  const FileHandle file = OpenFile(name.c_str(), FileAccess::ReadWrite, FileShare::Read,
                                   FileCreation::CreateAlways, 0);
  ASSERT_NE(file, kInvalidFileHandle);
  ASSERT_EQ(SeekFile(file, kFar, SeekOrigin::Begin), kFar);
  std::uint32_t done = 0;
  ASSERT_TRUE(WriteFile(file, "Z", 1, &done));
  // Writing one byte past the old end extends the file to just behind that byte.
  EXPECT_EQ(GetFileSize(file), kFar + 1);
  EXPECT_EQ(SeekFile(file, -1, SeekOrigin::End), kFar);
  char c = 0;
  EXPECT_TRUE(ReadFile(file, &c, 1, &done));
  EXPECT_EQ(c, 'Z');
  // The hole reads as zeros.
  EXPECT_EQ(SeekFile(file, std::int64_t{1} << 32, SeekOrigin::Begin), std::int64_t{1} << 32);
  // Set to a non-zero value first, so the zero below must come from the read.
  c = 1;
  EXPECT_TRUE(ReadFile(file, &c, 1, &done));
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(CloseFile(file));
}

// Functions that return a flag report false and those that return a position or size report -1,
// since 0 is a valid size and position.
TEST(FileHandle, InvalidHandleFails) {
  std::uint32_t done = 0;
  char c = 0;
  EXPECT_FALSE(ReadFile(kInvalidFileHandle, &c, 1, &done));
  EXPECT_EQ(GetFileSize(kInvalidFileHandle), -1);
  EXPECT_EQ(SeekFile(kInvalidFileHandle, 0, SeekOrigin::Begin), -1);
}

}  // namespace
}  // namespace lbx::platform
