// Formatting with a language text as the format. Texts 12, 24, 25, 28, 34 and
// 52 carry printf-style placeholders; they come from the package, so they
// cannot be checked at compile time like a literal.
#pragma once

#include <cstdint>

namespace lbx {

// Formats language text number with the arguments into out (cut to size).
void FormatLanguageText(char* out, std::uint32_t size, int number, ...);

}  // namespace lbx
