// Path helpers for 8-bit ANSI paths with backslash separators. Paths live in
// kPathSize buffers; every helper that writes takes the destination's size and
// truncates silently. Texts are walked by characters of the ANSI code page.
#pragma once

#include <cstdint>

namespace lbx {

// A path of up to 271 characters and its terminator.
inline constexpr std::uint32_t kPathSize = 272;

// Appends "\" to a non-empty text that lacks one, when the result fits in
// kPathSize bytes. Returns text, or null when text was null or too long.
char* AddTrailingBackslash(char* text);
// Removes one trailing "\" from a text longer than three characters.
void RemoveTrailingBackslash(char* text);
// The position after the last "\", else after the first ":", else the whole text.
const char* FileNamePart(const char* path);
char* FileNamePart(char* path);
// Copies FileNamePart(path) into out; returns out, or empties out and returns
// null when an argument is null.
char* CopyFileNamePart(const char* path, char* out, std::uint32_t size);
// Everything before FileNamePart(path) ("C:\dir\" keeps its backslash, "C:name" gives "C:").
void CopyDirectoryPart(const char* path, char* out, std::uint32_t size);
// The last "." anywhere in the text (not stopping at "\"), or null.
const char* FindExtension(const char* text);
// Replaces or appends an extension that includes its dot; an empty one ends the
// path at its dot. Returns 1, or 0 for a null path.
int ReplaceExtension(char* path, const char* extension);
// Ends path before its last element, keeping a drive or server root; 1 when cut.
int CutLastElement(char* path);
// 1 for "\", for "\\server" or "\\server\share" (no trailing "\"), and for "X:\".
int IsRootPath(const char* text);
// The root of path ("C:\", "\\server\share"); 1, or 0 and an empty out without root.
int GetRootPart(const char* path, char* out, std::uint32_t size);
// The text after GetRootPart's root, or the whole path when there is none.
void GetPathAfterRoot(const char* path, char* out, std::uint32_t size);
// Index of the n-th "\" (from 1), or the text's length when there are fewer.
std::uint32_t NthBackslashIndex(const char* text, int n);
void SlashesToBackslashes(char* text);
// Converts path to its long form in place when the system can; otherwise leaves it.
void ToLongPath(char* path, std::uint32_t size);

}  // namespace lbx
