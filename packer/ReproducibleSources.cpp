#include "packer/ReproducibleSources.h"

#include <algorithm>
#include <cstring>

#include "platform/Time.h"

namespace lbx {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10000000;
constexpr std::uint64_t kSecondsFrom1601To1970 = 11644473600ull;
constexpr std::uint64_t kLatestEpoch = 253402300799ull;  // 9999-12-31 23:59:59
constexpr std::uint32_t kEarliestDosDateTime = (1u << 5 | 1u) << 16;  // 1980-01-01 00:00

std::uint64_t Ticks(const platform::FileTime& time) {
  return (static_cast<std::uint64_t>(time.highDateTime) << 32) | time.lowDateTime;
}

platform::FileTime FromTicks(std::uint64_t ticks) {
  return platform::FileTime{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
}

std::uint32_t UtcDosDateTime(const platform::FileTime& utc) {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  if (!platform::FileTimeToDosDateTime(&utc, &date, &time)) return kEarliestDosDateTime;
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

// Stored names compared element by element ("a\b" before "a-b", because the
// folder a and its contents come before the name "a-b").
bool StoredNameBefore(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  for (;; ++i) {
    const bool aEnds = i == a.size() || a[i] == '\\';
    const bool bEnds = i == b.size() || b[i] == '\\';
    if (aEnds || bEnds) {
      if (aEnds && bEnds) {
        if (i == a.size() || i == b.size()) return a.size() < b.size();
        continue;  // the same element so far: on to the next
      }
      return aEnds;
    }
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
}

}  // namespace

std::optional<std::uint64_t> ParseSourceDateEpoch(const char* text, std::string* problem) {
  if (text == nullptr || text[0] == '\0') return std::nullopt;
  std::uint64_t seconds = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || seconds > kLatestEpoch) {
      *problem = std::string("SOURCE_DATE_EPOCH must be a number of seconds since 1970, not \"") + text + "\"";
      return std::nullopt;
    }
    seconds = seconds * 10 + static_cast<std::uint64_t>(*c - '0');
  }
  if (seconds > kLatestEpoch) {
    *problem = std::string("SOURCE_DATE_EPOCH lies beyond the year 9999: ") + text;
    return std::nullopt;
  }
  return seconds;
}

platform::FileTime EpochFileTime(std::uint64_t seconds) {
  return FromTicks((seconds + kSecondsFrom1601To1970) * kTicksPerSecond);
}

std::uint32_t EpochDosDateTime(std::uint64_t seconds) { return UtcDosDateTime(EpochFileTime(seconds)); }

void MakeReproducible(std::uint64_t epochSeconds, SourceScanResult* scan) {
  const platform::FileTime epoch = EpochFileTime(epochSeconds);
  for (SourceItem& item : scan->items) {
    if (Ticks(item.lastWriteTime) > Ticks(epoch)) item.lastWriteTime = epoch;
    item.creationTime = {};
    item.lastAccessTime = {};
    item.dosDateTime = UtcDosDateTime(item.lastWriteTime);
  }
  std::stable_sort(scan->items.begin(), scan->items.end(), [](const SourceItem& a, const SourceItem& b) {
    return StoredNameBefore(a.storedName, b.storedName);
  });
}

}  // namespace lbx
