// The packager's settings as read from the settings block.
//
// Every text keeps the length stored in the block (after capping) and its bytes
// in a zero-filled buffer one byte longer than the cap, so it is always
// terminated. The four texts that later steps may lengthen (folder, program and
// the two extra commands) live in path-sized buffers instead. A length is the
// stored one: steps that rewrite a text (macro expansion, cutting off the
// parameters) do not update it, so code that shows a text reads the buffer.
#pragma once

#include <cstdint>

#include "startup/PathHelpers.h"

namespace lbx {

inline constexpr std::uint32_t kSettingsTextCap = 255;
inline constexpr std::uint32_t kSettingsInfoTextCap = 4095;

struct SfxSettings {
  // 0 normal; 2 with the extra commands; any other value no preparation.
  std::uint32_t mode;
  std::uint32_t ignoredNumber1;
  std::uint32_t ignoredNumber2;
  std::uint32_t infoTitleLength;
  char infoTitle[kSettingsTextCap + 1];
  std::uint32_t infoTextLength;
  char infoText[kSettingsInfoTextCap + 1];
  // 0 information/OK, 1 question/Yes-No, 2 information/OK-Cancel, other plain OK.
  std::uint32_t infoKind;
  // Present when aboutTextLength is non-zero, whatever its first byte.
  std::uint32_t aboutTextLength;
  char aboutText[kSettingsTextCap + 1];
  std::uint32_t targetFolderLength;
  char targetFolder[kPathSize];
  std::uint32_t runProgramLength;
  char runProgram[kPathSize];
  std::uint32_t overwriteOption;
  std::uint32_t silent;
  std::uint32_t ignoredText1Length;
  char ignoredText1[kSettingsTextCap + 1];
  std::uint32_t extraCommandLength;
  char extraCommand[kPathSize];
  std::uint32_t extraCommand2Length;
  char extraCommand2[kPathSize];
  std::uint32_t ignoredText2Length;
  char ignoredText2[kSettingsTextCap + 1];
  std::uint32_t ignoredNumber3;
  std::uint32_t ignoredNumber4;
};

extern SfxSettings gSettings;

}  // namespace lbx
