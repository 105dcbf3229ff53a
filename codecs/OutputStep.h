// The output step of the decoders: one chunk of decoded bytes goes through the
// channel or image filter (after the entry's first filterStart bytes), then the
// E8 transform, then to the output file (unless output is discarded) and into
// the entry's CRC.
//
// The filters see one chunk at a time and restart their view of the data at
// each chunk, so where the decoders cut their output into chunks is part of the
// format. The decoded bytes themselves are never changed: the filters work in
// a scratch buffer of at least count bytes, so the window that later matches
// copy from stays unfiltered.
#pragma once

#include <cstdint>

#include "codecs/DecodeContext.h"
#include "codecs/filters/OutputFilters.h"

namespace lbx {

void WriteOutput(DecodeContext& context, OutputFilters& filters, const std::uint8_t* bytes, std::uint32_t count,
                 std::uint8_t* scratch);

}  // namespace lbx
