/*
 * Fills text fields of a settings record, serializes the record together with its language text,
 * and puts the resulting block between a stub and an archive. A caller sets the texts first, then
 * writes the block, then hands its bytes to the joining step. Numbers and text lengths go out as
 * four little-endian bytes each, in the order of the field table. The joining step checks its own
 * output by running the reader's search over it.
 */
#include "packer/SettingsBlockWriter.h"

#include <algorithm>
#include <cstring>

#include "startup/SettingsBlock.h"

namespace lbx {

namespace {

void AppendLittleEndian32(std::vector<std::uint8_t>* out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendBytes(std::vector<std::uint8_t>* out, const void* bytes, std::size_t count) {
  if (count == 0) return;
  const std::size_t at = out->size();
  out->resize(at + count);
  std::memcpy(out->data() + at, bytes, count);
}

}  // namespace

SettingsWriteResult SetSettingsText(SfxSettings& settings, SettingsFieldId id, std::string_view text) {
  const SettingsField& field = SettingsFieldOf(id);
  if (field.kind != SettingsFieldKind::Text) return SettingsWriteResult::NotATextField;
  // Longer text is cut by bytes and still reported as Ok: with a cap of 10, a text of 12 bytes
  // keeps its first 10.
  const std::size_t length = std::min<std::size_t>(text.size(), field.cap);
  char* buffer = SettingsFieldText(settings, field);
  // Clearing comes before the copy, so text must not point into this same buffer.
  std::memset(buffer, 0, field.textSize);
  std::memcpy(buffer, text.data(), length);
  settings.*field.value = static_cast<std::uint32_t>(length);
  return SettingsWriteResult::Ok;
}

SettingsWriteResult WriteSettingsBlock(std::string_view languageText, const SfxSettings& settings,
                                       std::vector<std::uint8_t>* block) {
  // Both checks run before the block is cleared, so a refused language text leaves the caller's
  // block as it was.
  if (languageText.empty()) return SettingsWriteResult::EmptyLanguage;
  if (languageText.size() >= kLanguageSizeLimit) return SettingsWriteResult::LanguageTooLong;

  block->clear();
  AppendBytes(block, kSettingsMagic, kSettingsMagicSize);
  AppendLittleEndian32(block, kSettingsMagicNumber);
  AppendLittleEndian32(block, kSettingsBlockVersion);
  AppendLittleEndian32(block, static_cast<std::uint32_t>(languageText.size()));
  AppendBytes(block, languageText.data(), languageText.size());

  for (const SettingsField& field : kSettingsFields) {
    const std::uint32_t value = settings.*field.value;
    if (field.kind == SettingsFieldKind::Number) {
      AppendLittleEndian32(block, value);
      continue;
    }
    // The record may have been filled without SetSettingsText, so the length is capped again here;
    // the stored length then matches the bytes that follow it.
    const std::uint32_t length = std::min(value, field.cap);
    const char* text = SettingsFieldText(settings, field);
    AppendLittleEndian32(block, length);
    AppendBytes(block, text, length);
  }
  return SettingsWriteResult::Ok;
}

SettingsWriteResult BuildPackage(std::span<const std::uint8_t> stub, std::span<const std::uint8_t> block,
                                 std::span<const std::uint8_t> archive, std::vector<std::uint8_t>* package) {
  package->clear();
  package->reserve(std::max<std::size_t>(stub.size(), kSettingsSearchStart) + block.size() + archive.size());
  package->insert(package->end(), stub.begin(), stub.end());
  if (package->size() < kSettingsSearchStart) package->resize(kSettingsSearchStart, 0);
  const std::size_t blockStart = package->size();
  package->insert(package->end(), block.begin(), block.end());
  package->insert(package->end(), archive.begin(), archive.end());

  // Scan the result exactly as the stub will.
  const std::size_t fileSize = package->size();
  // Cannot wrap below zero, because the padding above made the package at least this long.
  const std::size_t afterStart = fileSize - kSettingsSearchStart;
  const std::uint32_t windowSize = SettingsWindowSize(static_cast<std::int64_t>(fileSize));
  // The window can be larger than a small package, so the scan is limited to the bytes present.
  const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(windowSize, afterStart));
  const std::int64_t found = FindSettingsHead(package->data() + kSettingsSearchStart, n);
  // The search result counts from kSettingsSearchStart, hence the addition before comparing. A
  // negative result and a hit at another place are refused alike, with the package emptied.
  if (found < 0 || static_cast<std::size_t>(found) + kSettingsSearchStart != blockStart) {
    package->clear();
    return SettingsWriteResult::BlockOutOfReach;
  }
  return SettingsWriteResult::Ok;
}

}  // namespace lbx
