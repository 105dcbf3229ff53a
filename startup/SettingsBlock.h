// Reading the settings block that the packager appended to the program file.
#pragma once

#include <cstdint>

namespace lbx {

// Program files up to this size get the signature check as soon as the main
// dialog opens.
inline constexpr std::int64_t kAutoCheckSizeLimit = 16777216;

// Finds the settings block in gSession.programPath, loads the language table
// through a temporary ".~cx" file, fills gSettings and derives the session values
// (runParameters, autoCheck, infoPending, noReplacePrompt) and the final target
// folder. Returns 0, or a StartupError kind (-2, -1, 5, 7) after its message.
int ReadSettingsBlock();

// The size of the scan window for a program file of fileSize bytes: the file
// size, but at most kSettingsWindowSize. The window is filled from
// kSettingsSearchStart on, so it holds fewer bytes when the file ends first.
std::uint32_t SettingsWindowSize(std::int64_t fileSize);

// The position of the settings block in a window of n bytes read from
// kSettingsSearchStart: the first i < n - 18 whose head holds the magic, the
// magic number, a version of at least 5 and a language size of 1 to 65,535; -1
// when there is none. The packer runs the same scan to prove a package readable.
std::int64_t FindSettingsHead(const unsigned char* window, std::uint32_t n);

// Cuts command at its first "|" and copies what follows into out (bounded by
// size). Without a "|" nothing changes. Spaces around the "|" stay where they
// are. A command that begins with "|" keeps its whole text.
void SplitParameters(char* command, char* out, std::uint32_t size);

}  // namespace lbx
