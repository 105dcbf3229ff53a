/*
 * Describes a file by turning its last-write time into local date and time texts, choosing bytes
 * or KB through SizeDisplayFor, and handing the three values to FormatInserts.
 */
#include "ui/FileInfoText.h"

#include "platform/DateText.h"
#include "platform/Time.h"
#include "ui/InsertFormat.h"
#include "ui/QueryState.h"

namespace lbx {

namespace {

constexpr std::uint32_t kDateTextSize = 100;

}  // namespace

void FormatFileInfoText(const platform::FindData& file, const char* bytesFormat, const char* kbFormat, char* out,
                        std::uint32_t size) {
  char date[kDateTextSize] = "";
  char time[kDateTextSize] = "";
  platform::FileTime local{};
  platform::SystemTime parts{};
  if (platform::FileTimeToLocalFileTime(&file.lastWriteTime, &local) &&
      platform::FileTimeToSystemTime(&local, &parts)) {
    platform::FormatTimeOfDay(parts, false, time, kDateTextSize);
    platform::FormatLongDate(parts, date, kDateTextSize);
  }
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined; high 1 and low 0 give
  // 4294967296.
  const std::uint64_t bytes = static_cast<std::uint64_t>(file.fileSizeHigh) << 32 | file.fileSizeLow;
  const SizeDisplay display = SizeDisplayFor(bytes);
  // The third insert has no text, so its placeholder needs a numeric conversion such as %3!d!; a
  // plain %3 prints nothing.
  const Insert inserts[3] = {{date, 0}, {time, 0}, {nullptr, display.number}};
  FormatInserts(out, size, display.inKb ? kbFormat : bytesFormat, inserts, 3);
}

}  // namespace lbx
