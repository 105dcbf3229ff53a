// The 74 numbered user-interface texts of a package, loaded once at start-up
// from the INI text of the settings block and read-only afterwards.
#pragma once

#include <cstdint>

namespace lbx {

inline constexpr int kLanguageTextCount = 74;

struct LanguageTable {
  // Text n, 0 to 73, each terminated; all present and non-empty after a load.
  char* texts[kLanguageTextCount];
};

// The process's table, filled by LoadLanguageTable.
extern LanguageTable gLanguageTable;

// Text n of the loaded table (an empty text before a successful load).
const char* LanguageText(int n);

// Loads the table from an INI file; 1 on success, 0 on failure. Any table loaded
// before is freed first; a failed load leaves the table empty.
int LoadLanguageTable(const char* iniPath);

// Frees every text and leaves the table empty.
void FreeLanguageTable();

}  // namespace lbx
