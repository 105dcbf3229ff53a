/*
 * Uses the numbered language text as the printf format, so the caller's arguments must match that
 * text's placeholders in type and order.
 */
#include "ui/LanguageFormat.h"

#include <cstdarg>

#include "startup/BoundedText.h"
#include "startup/LanguageTable.h"

namespace lbx {

void FormatLanguageText(char* out, std::uint32_t size, int number, ...) {
  std::va_list args;
  va_start(args, number);
  BoundedFormatV(out, size, LanguageText(number), args);
  va_end(args);
}

}  // namespace lbx
