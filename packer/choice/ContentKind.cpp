// Signatures first (they are exact), then the statistics of the sample.
#include "packer/choice/ContentKind.h"

#include <array>
#include <cmath>
#include <cstring>

namespace lbx {

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return static_cast<std::uint32_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool StartsWith(std::span<const std::uint8_t> s, const char* magic, std::size_t length, std::size_t at = 0) {
  return s.size() >= at + length && std::memcmp(s.data() + at, magic, length) == 0;
}

constexpr std::uint32_t kMachineI386 = 0x014C;
constexpr std::uint32_t kMachineAmd64 = 0x8664;
constexpr std::uint32_t kElfI386 = 3;
constexpr std::uint32_t kElfX86_64 = 62;

enum class Program { None, X86, Other };

// PE and ELF headers name their machine; a program for another one has no
// x86 calls, whatever its bytes look like.
Program ProgramKind(std::span<const std::uint8_t> s) {
  if (StartsWith(s, "MZ", 2) && s.size() >= 0x40) {
    const std::uint32_t pe = Le32(s.data() + 0x3C);
    if (pe > s.size() - 6 || !StartsWith(s, "PE\0\0", 4, pe)) return Program::None;
    const std::uint32_t machine = Le16(s.data() + pe + 4);
    return machine == kMachineI386 || machine == kMachineAmd64 ? Program::X86 : Program::Other;
  }
  // ELF, e_machine at 18 (little-endian with EI_DATA 1).
  if (StartsWith(s, "\x7F" "ELF", 4) && s.size() >= 20) {
    const std::uint32_t machine = Le16(s.data() + 18);
    return s[5] == 1 && (machine == kElfI386 || machine == kElfX86_64) ? Program::X86 : Program::Other;
  }
  return Program::None;
}

// RIFF/WAVE whose format chunk says PCM (or extensible) with 8 or 16 bits.
bool IsPcmWave(std::span<const std::uint8_t> s) {
  if (!StartsWith(s, "RIFF", 4) || !StartsWith(s, "WAVE", 4, 8)) return false;
  std::size_t at = 12;
  while (at + 8 <= s.size()) {
    const std::uint32_t size = Le32(s.data() + at + 4);
    if (StartsWith(s, "fmt ", 4, at)) {
      if (size < 16 || at + 8 + 16 > s.size()) return false;
      const std::uint8_t* f = s.data() + at + 8;
      const std::uint32_t tag = Le16(f);
      const std::uint32_t bits = Le16(f + 14);
      return (tag == 1 || tag == 0xFFFE) && (bits == 8 || bits == 16) && Le16(f + 2) != 0;
    }
    at += 8 + static_cast<std::size_t>(size) + (size & 1);
  }
  return false;
}

bool IsRawBitmap(std::span<const std::uint8_t> s) {
  if (!StartsWith(s, "BM", 2) || s.size() < 54) return false;
  const std::uint32_t header = Le32(s.data() + 14);
  const std::uint32_t bits = Le16(s.data() + 28);
  const std::uint32_t compression = Le32(s.data() + 30);
  // BI_RGB, or BI_BITFIELDS, which for 32 bits is plain pixels with masks.
  return header >= 40 && (bits == 24 || bits == 32) && (compression == 0 || (compression == 3 && bits == 32));
}

struct Magic {
  const char* bytes;
  std::size_t length;
  std::size_t at;
};

// Formats whose bodies are already packed.
constexpr Magic kPackedMagics[] = {
    {"PK\x03\x04", 4, 0},           // ZIP and its kin
    {"PK\x05\x06", 4, 0},           // empty ZIP
    {"\x89PNG\r\n\x1A\n", 8, 0},    // PNG
    {"\xFF\xD8\xFF", 3, 0},         // JPEG
    {"GIF87a", 6, 0},
    {"GIF89a", 6, 0},
    {"\x1F\x8B", 2, 0},             // gzip
    {"\xFD" "7zXZ\0", 6, 0},        // xz
    {"BZh", 3, 0},                  // bzip2
    {"\x28\xB5\x2F\xFD", 4, 0},     // zstd
    {"7z\xBC\xAF\x27\x1C", 6, 0},   // 7z
    {"MSCF\0\0\0\0", 8, 0},         // cabinet
    {"OggS", 4, 0},
    {"fLaC", 4, 0},
    {"ID3", 3, 0},                  // MP3 with a tag
    {"\xFF\xFB", 2, 0},             // MP3 frames
    {"\xFF\xF3", 2, 0},
    {"Rar!\x1A\x07", 6, 0},
    {"\x04\x22\x4D\x18", 4, 0},     // LZ4 frame
    {"ftyp", 4, 4},                 // MP4 family
    {"WEBP", 4, 8},
};

bool HasPackedMagic(std::span<const std::uint8_t> s) {
  for (const Magic& magic : kPackedMagics) {
    if (StartsWith(s, magic.bytes, magic.length, magic.at)) return true;
  }
  return false;
}

// Order-0 entropy in bits per byte.
double Entropy(std::span<const std::uint8_t> s) {
  std::array<std::uint32_t, 256> counts{};
  for (const std::uint8_t b : s) ++counts[b];
  double bits = 0;
  const double n = static_cast<double>(s.size());
  for (const std::uint32_t c : counts) {
    if (c != 0) bits -= c * std::log2(c / n);
  }
  return bits / n;
}

// The share of bytes that belong to text: printable ASCII, tab, line ends,
// form feed, and complete UTF-8 sequences. A zero byte is never text.
double TextShare(std::span<const std::uint8_t> s, bool* hasZero) {
  std::size_t good = 0;
  *hasZero = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::uint8_t b = s[i];
    if (b == 0) *hasZero = true;
    if ((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f') {
      ++good;
      ++i;
      continue;
    }
    const std::size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    bool sequence = length != 0;
    for (std::size_t k = 1; sequence && k < length; ++k) {
      // A sequence cut by the sample's end counts as text.
      if (i + k < s.size() && (s[i + k] & 0xC0) != 0x80) sequence = false;
    }
    if (sequence) {
      good += length;
      i += length;
    } else {
      ++i;
    }
  }
  return s.empty() ? 0 : static_cast<double>(std::min(good, s.size())) / static_cast<double>(s.size());
}

// Raw x86 code: near calls and jumps (E8, E9) far above their share in other
// data, with a rel32 operand that mostly stays within a few MiB (its top byte
// 00 or FF).
bool LooksLikeRawCode(std::span<const std::uint8_t> s) {
  if (s.size() < 4096) return false;
  std::size_t calls = 0;
  std::size_t nearCalls = 0;
  for (std::size_t i = 0; i + 5 <= s.size(); ++i) {
    if (s[i] != 0xE8 && s[i] != 0xE9) continue;
    ++calls;
    if (s[i + 4] == 0x00 || s[i + 4] == 0xFF) ++nearCalls;
  }
  // Random bytes give about 0.8 % E8/E9 of which 0.8 % are near; code about 1
  // to 3 % with most of them near.
  return calls * 200 >= s.size() && nearCalls * 2 >= calls;
}

}  // namespace

const char* ContentKindName(ContentKind kind) {
  switch (kind) {
    case ContentKind::Code: return "code";
    case ContentKind::Text: return "text";
    case ContentKind::Wave: return "wave";
    case ContentKind::Bitmap: return "bitmap";
    case ContentKind::Compressed: return "compressed";
    case ContentKind::Binary: break;
  }
  return "binary";
}

ContentClass ClassifyContent(std::span<const std::uint8_t> sample) {
  if (sample.size() > kContentSampleSize) sample = sample.first(kContentSampleSize);
  const Program program = ProgramKind(sample);
  if (program == Program::X86) return {ContentKind::Code, true};
  if (program == Program::Other) return {ContentKind::Binary, true};
  if (IsPcmWave(sample)) return {ContentKind::Wave, true};
  if (IsRawBitmap(sample)) return {ContentKind::Bitmap, true};
  // A signature alone may sit on a stored ZIP or a tiny image; the body must
  // look packed as well (small files are trusted on their signature).
  constexpr std::size_t kMeasurable = 4096;
  const bool measurable = sample.size() >= kMeasurable;
  const double entropy = measurable ? Entropy(sample) : 0;
  if (HasPackedMagic(sample) && (!measurable || entropy >= 7.0)) return {ContentKind::Compressed, true};
  if (measurable && entropy >= 7.9) return {ContentKind::Compressed, true};
  bool hasZero = false;
  const double text = TextShare(sample, &hasZero);
  if (!sample.empty() && !hasZero) {
    if (text >= 0.98) return {ContentKind::Text, true};
    if (text >= 0.85) return {ContentKind::Text, false};
  }
  if (LooksLikeRawCode(sample)) return {ContentKind::Code, true};
  return {ContentKind::Binary, true};
}

}  // namespace lbx
