// The command line speaks through the same language table as the
// self-extractor. The English table is built into the program and loaded at
// start through a temporary copy, the way the self-extractor loads its own.
#pragma once

namespace lbx {

// True when the built-in table was loaded into the process's LanguageTable.
bool LoadBuiltInLanguage();

}  // namespace lbx
