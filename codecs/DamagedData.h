// The one way damaged packed data ends a decoder.
//
// Every place where a damaged stream could lead a decoder astray (a code table
// that is not a complete code, a distance before the start of the data, a block
// that passes the window end, a model target outside its total) is written as
//
//     if (DamagedIf(result, condition)) return ...;
//
// so that all of them can be audited by searching for one word ("Damaged"). The
// check sets the result 28080 (unless an earlier failure is already recorded;
// the first failure is the one the extractor keeps) and tells the caller to
// stop. Where the format says that damaged data replaces whatever failure came
// first (a block header of the LZ method that cannot be read), MarkDamaged
// overwrites the result.
#pragma once

#include "startup/ResultCode.h"

namespace lbx {

[[nodiscard]] inline bool DamagedIf(ResultCode* result, bool condition) {
  if (condition) [[unlikely]] {
    if (*result == kResultOk) *result = kResultInvalidData;
    return true;
  }
  return false;
}

inline void MarkDamaged(ResultCode* result) { *result = kResultInvalidData; }

}  // namespace lbx
