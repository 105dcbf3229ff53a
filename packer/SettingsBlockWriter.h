// Writing settings blocks and joining them with a stub and an archive into a
// package. The block layout comes from startup/SettingsFields.h, the table the
// stub reads with, so writer and reader cannot disagree.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "startup/SettingsFields.h"
#include "startup/SfxSettings.h"

namespace lbx {

enum class SettingsWriteResult : std::uint32_t {
  Ok,
  EmptyLanguage,    // the language text is empty
  LanguageTooLong,  // the language text has kLanguageSizeLimit bytes or more
  NotATextField,    // SetSettingsText on a number field
  BlockOutOfReach,  // the stub reader would not find this block first in the package
};

// Stores text in a text field (cut to the field's cap), with its length, and
// zeroes the rest of the field's buffer.
SettingsWriteResult SetSettingsText(SfxSettings& settings, SettingsFieldId id, std::string_view text);

// The bytes of a settings block of version kSettingsBlockVersion: the head, the
// language INI text and the 17 fields of settings. A text field stores its
// length field (at most its cap) and that many bytes of its buffer.
SettingsWriteResult WriteSettingsBlock(std::string_view languageText, const SfxSettings& settings,
                                       std::vector<std::uint8_t>* block);

// A package: the stub, zeros up to kSettingsSearchStart when the stub is
// shorter, the block, and the archive bytes (which may be empty). Fails with
// BlockOutOfReach when the reader's scan of the result would not land on the
// block: it starts too far into the file, or the stub holds a valid-looking head
// of its own in front of it.
SettingsWriteResult BuildPackage(std::span<const std::uint8_t> stub, std::span<const std::uint8_t> block,
                                 std::span<const std::uint8_t> archive, std::vector<std::uint8_t>* package);

}  // namespace lbx
