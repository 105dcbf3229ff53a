#include "packer/VersionResource.h"

#include <algorithm>

#include "packer/BlockWriter.h"

namespace lbx {

namespace {

// Every length field of the resource has 16 bits; seven texts of this length
// keep the whole well within them.
constexpr std::size_t kLongestValue = 1024;

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::uint32_t kFileFlagsMask = 0x3F;
constexpr std::uint32_t kOsWindowsNt = 0x00040004;  // VOS_NT_WINDOWS32
constexpr std::uint32_t kTypeApplication = 1;       // VFT_APP
constexpr std::uint16_t kLanguageUsEnglish = 0x0409;
constexpr std::uint16_t kCodePageUnicode = 1200;

// Windows-1252 from 0x80 to 0x9F; the five bytes it leaves free keep their value.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string Wide(const std::string& ansi) {
  std::u16string wide;
  for (const char c : ansi) {
    const auto byte = static_cast<unsigned char>(c);
    wide.push_back(byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<char16_t>(byte));
  }
  return wide;
}

void Pad4(ByteVector& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}

void AppendWide(ByteVector& out, const std::u16string& text) {
  for (const char16_t c : text) AppendLe16(out, static_cast<std::uint16_t>(c));
  AppendLe16(out, 0);
}

// One node: length, value length, type, key, the value, then the children,
// each on a 4-byte boundary. Returns the node's start for Close.
std::size_t Open(ByteVector& out, const char* key, std::uint16_t valueLength, std::uint16_t type) {
  Pad4(out);
  const std::size_t start = out.size();
  AppendLe16(out, 0);
  AppendLe16(out, valueLength);
  AppendLe16(out, type);
  AppendWide(out, Wide(key));
  Pad4(out);
  return start;
}

void Close(ByteVector& out, std::size_t start) {
  const auto length = static_cast<std::uint16_t>(out.size() - start);
  out[start] = static_cast<std::uint8_t>(length);
  out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

const std::string* Value(const std::vector<std::pair<std::string, std::string>>& texts, const char* key) {
  for (const auto& [k, v] : texts) {
    if (k == key) return &v;
  }
  return nullptr;
}

}  // namespace

bool ParseVersionNumbers(const std::string& text, std::array<std::uint16_t, 4>* parts) {
  *parts = {0, 0, 0, 0};
  std::size_t at = 0;
  if (at < text.size() && (text[at] == 'v' || text[at] == 'V')) ++at;
  for (int part = 0; part < 4; ++part) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return part > 0;
    std::uint32_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
      if (number > 0xFFFF) return false;
      ++at;
    }
    (*parts)[static_cast<std::size_t>(part)] = static_cast<std::uint16_t>(number);
    // The next part follows a dot and begins with a digit; anything else ends the version.
    if (at + 1 >= text.size() || text[at] != '.' || text[at + 1] < '0' || text[at + 1] > '9') return true;
    ++at;
  }
  return true;
}

std::string AddVersionText(const std::string& keyValue, std::vector<std::pair<std::string, std::string>>* texts) {
  const std::size_t equals = keyValue.find('=');
  std::string known;
  for (const char* key : kVersionInfoKeys) known += std::string(known.empty() ? "" : ", ") + key;
  if (equals == std::string::npos) {
    return "--version-info takes KEY=VALUE, not \"" + keyValue + "\"; the keys: " + known;
  }
  const std::string key = keyValue.substr(0, equals);
  const std::string value = keyValue.substr(equals + 1);
  if (std::find_if(kVersionInfoKeys.begin(), kVersionInfoKeys.end(), [&](const char* k) { return key == k; }) ==
      kVersionInfoKeys.end()) {
    return "--version-info knows no key \"" + key + "\"; the keys: " + known;
  }
  if (value.size() > kLongestValue) {
    return "the value of --version-info " + key + " has " + std::to_string(value.size()) + " characters; at most " +
           std::to_string(kLongestValue) + " fit";
  }
  if (value.find('\0') != std::string::npos) return "the value of --version-info " + key + " holds a NUL";
  if (key == "FileVersion" || key == "ProductVersion") {
    std::array<std::uint16_t, 4> parts;
    if (!ParseVersionNumbers(value, &parts)) {
      return "--version-info " + key + " must begin with a version of up to four numbers from 0 to 65535, "
             "such as 1.2.3.4, not \"" + value + "\"";
    }
  }
  for (auto& [k, v] : *texts) {
    if (k == key) {
      v = value;
      return {};
    }
  }
  texts->emplace_back(key, value);
  return {};
}

std::string BuildVersionResource(const std::vector<std::pair<std::string, std::string>>& texts,
                                 std::vector<std::uint8_t>* resource) {
  std::array<std::uint16_t, 4> file = {0, 0, 0, 0};
  std::array<std::uint16_t, 4> product = {0, 0, 0, 0};
  const std::string* fileText = Value(texts, "FileVersion");
  const std::string* productText = Value(texts, "ProductVersion");
  if (fileText == nullptr) fileText = productText;
  if (productText == nullptr) productText = fileText;
  if (fileText != nullptr && !ParseVersionNumbers(*fileText, &file)) return "FileVersion is not a version";
  if (productText != nullptr && !ParseVersionNumbers(*productText, &product)) return "ProductVersion is not a version";

  ByteVector out;
  const std::size_t root = Open(out, "VS_VERSION_INFO", 52, 0);
  AppendLe32(out, kFixedSignature);
  AppendLe32(out, kFixedStructVersion);
  AppendLe32(out, static_cast<std::uint32_t>(file[0]) << 16 | file[1]);
  AppendLe32(out, static_cast<std::uint32_t>(file[2]) << 16 | file[3]);
  AppendLe32(out, static_cast<std::uint32_t>(product[0]) << 16 | product[1]);
  AppendLe32(out, static_cast<std::uint32_t>(product[2]) << 16 | product[3]);
  AppendLe32(out, kFileFlagsMask);
  AppendLe32(out, 0);  // flags: a release build
  AppendLe32(out, kOsWindowsNt);
  AppendLe32(out, kTypeApplication);
  AppendLe32(out, 0);  // subtype
  AppendLe32(out, 0);  // file date, high and low: none
  AppendLe32(out, 0);

  const std::size_t stringInfo = Open(out, "StringFileInfo", 0, 1);
  const std::size_t table = Open(out, "040904B0", 0, 1);
  for (const char* key : kVersionInfoKeys) {
    const std::string* value = Value(texts, key);
    if (value == nullptr) continue;
    const std::u16string wide = Wide(*value);
    const std::size_t string = Open(out, key, static_cast<std::uint16_t>(wide.size() + 1), 1);
    AppendWide(out, wide);
    Close(out, string);
  }
  Close(out, table);
  Close(out, stringInfo);

  const std::size_t varInfo = Open(out, "VarFileInfo", 0, 1);
  const std::size_t translation = Open(out, "Translation", 4, 0);
  AppendLe16(out, kLanguageUsEnglish);
  AppendLe16(out, kCodePageUnicode);
  Close(out, translation);
  Close(out, varInfo);
  Close(out, root);
  *resource = std::move(out);
  return {};
}

}  // namespace lbx
