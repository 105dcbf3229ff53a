// Formatting by the insert rules of the Windows message formatter, which some
// language texts use ("%1", "%2", "%3!d!"): an insert is named by its number
// and may carry a printf-style conversion between two "!".
//
//   %1 .. %99     the insert with that number (a text, or a number given as one)
//   %n!fmt!       the insert converted by printf's "%fmt" (d, i, u, x, X, s,
//                 with flags, width and precision)
//   %%  %.  %!  % the character after the "%"
//   %n            a line break (carriage return and line feed)
//   %0            ends the text
// An insert number beyond the inserts given, and a conversion this formatter
// does not know, leave the whole placeholder as it was written.
#pragma once

#include <cstdint>

namespace lbx {

struct Insert {
  const char* text;     // used by "%n" and "%n!s!"; null counts as empty
  std::int64_t number;  // used by the numeric conversions
};

// Writes the formatted text into out (always terminated within size; cut to it).
void FormatInserts(char* out, std::uint32_t size, const char* format, const Insert* inserts, int count);

}  // namespace lbx
