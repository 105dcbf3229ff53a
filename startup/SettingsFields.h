// The layout of the settings block, shared by its reader (the stub) and its
// writer (the packer), so the two cannot drift apart.
//
// A block is an 18-byte head, the language table as INI text, and 17 fields in
// the order of kSettingsFields. All numbers are unsigned 32-bit little-endian; a
// text field is its 4-byte length followed by that many bytes without terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "startup/SfxSettings.h"

namespace lbx {

// The head.
inline constexpr char kSettingsMagic[] = "LB5SFX";  // compared without its terminator
inline constexpr std::uint32_t kSettingsMagicSize = 6;
inline constexpr std::uint32_t kSettingsMagicNumber = 110798;  // 0x1B0CE
inline constexpr std::uint32_t kSettingsBlockVersion = 5;       // what the writer stores; the reader accepts >= 5
inline constexpr std::uint32_t kSettingsMagicNumberOffset = 6;
inline constexpr std::uint32_t kSettingsVersionOffset = 10;
inline constexpr std::uint32_t kSettingsLanguageSizeOffset = 14;
inline constexpr std::uint32_t kSettingsHeadSize = 18;
// The language text holds 1 to kLanguageSizeLimit - 1 bytes.
inline constexpr std::uint32_t kLanguageSizeLimit = 65536;

// Where the reader looks: the stub's own code and data fill the first bytes of the
// program file, so the search starts here and covers one window.
inline constexpr std::uint32_t kSettingsSearchStart = 50000;
inline constexpr std::uint32_t kSettingsWindowSize = 1048576;

enum class SettingsFieldKind : std::uint8_t { Number, Text };

// The fields in block order.
enum class SettingsFieldId : std::uint8_t {
  Mode,
  IgnoredNumber1,
  IgnoredNumber2,
  InfoTitle,
  InfoText,
  InfoKind,
  AboutText,
  TargetFolder,
  RunProgram,
  OverwriteOption,
  Silent,
  IgnoredText1,
  ExtraCommand,
  ExtraCommand2,
  IgnoredText2,
  IgnoredNumber3,
  IgnoredNumber4,
};
inline constexpr std::uint32_t kSettingsFieldCount = 17;

struct SettingsField {
  SettingsFieldKind kind;
  // Text: the largest stored length that is read.
  std::uint32_t cap;
  // Number: where the value lands. Text: where its stored length lands.
  std::uint32_t SfxSettings::*value;
  // Text: offset and size of its buffer in SfxSettings.
  std::uint32_t textOffset;
  std::uint32_t textSize;
};

#define LBX_SETTINGS_NUMBER(member) \
  SettingsField { SettingsFieldKind::Number, 0, &SfxSettings::member, 0, 0 }
#define LBX_SETTINGS_TEXT(member, cap)                                                  \
  SettingsField {                                                                       \
    SettingsFieldKind::Text, cap, &SfxSettings::member##Length, offsetof(SfxSettings, member), \
        sizeof(SfxSettings::member)                                                     \
  }

inline constexpr SettingsField kSettingsFields[kSettingsFieldCount] = {
    LBX_SETTINGS_NUMBER(mode),
    LBX_SETTINGS_NUMBER(ignoredNumber1),
    LBX_SETTINGS_NUMBER(ignoredNumber2),
    LBX_SETTINGS_TEXT(infoTitle, kSettingsTextCap),
    LBX_SETTINGS_TEXT(infoText, kSettingsInfoTextCap),
    LBX_SETTINGS_NUMBER(infoKind),
    LBX_SETTINGS_TEXT(aboutText, kSettingsTextCap),
    LBX_SETTINGS_TEXT(targetFolder, kSettingsTextCap),
    LBX_SETTINGS_TEXT(runProgram, kSettingsTextCap),
    LBX_SETTINGS_NUMBER(overwriteOption),
    LBX_SETTINGS_NUMBER(silent),
    LBX_SETTINGS_TEXT(ignoredText1, kSettingsTextCap),
    LBX_SETTINGS_TEXT(extraCommand, kSettingsTextCap),
    LBX_SETTINGS_TEXT(extraCommand2, kSettingsTextCap),
    LBX_SETTINGS_TEXT(ignoredText2, kSettingsTextCap),
    LBX_SETTINGS_NUMBER(ignoredNumber3),
    LBX_SETTINGS_NUMBER(ignoredNumber4),
};

#undef LBX_SETTINGS_NUMBER
#undef LBX_SETTINGS_TEXT

constexpr bool SettingsTextsFitTheirBuffers() {
  for (const SettingsField& field : kSettingsFields) {
    if (field.kind == SettingsFieldKind::Text && field.cap >= field.textSize) return false;
  }
  return true;
}
static_assert(SettingsTextsFitTheirBuffers(), "every text buffer must hold its cap and a terminator");

inline const SettingsField& SettingsFieldOf(SettingsFieldId id) {
  return kSettingsFields[static_cast<std::uint32_t>(id)];
}

// The buffer of a text field inside settings.
inline char* SettingsFieldText(SfxSettings& settings, const SettingsField& field) {
  return reinterpret_cast<char*>(&settings) + field.textOffset;
}
inline const char* SettingsFieldText(const SfxSettings& settings, const SettingsField& field) {
  return reinterpret_cast<const char*>(&settings) + field.textOffset;
}

}  // namespace lbx
