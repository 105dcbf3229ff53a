// One entry as an LZ encoder (methods 1 to 4, and 7) gives it: the packed
// stream and the header fields it decides.
#pragma once

#include <cstdint>
#include <vector>

#include "packer/lz/ForwardFilters.h"

namespace lbx {

struct LzPackedEntry {
  std::vector<std::uint8_t> bytes;
  std::uint8_t streamHeaderFlag = 0;  // the stream begins with a filter header
  std::uint32_t dictionaryIndex = 0;  // header flags bits 8 to 11: dictionary 2^(15 + index)
  std::uint32_t dataCrc = 0xFFFFFFFFu;
  LzFilterSettings filters;
};

}  // namespace lbx
