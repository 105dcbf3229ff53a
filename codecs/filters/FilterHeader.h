// The filter header at the start of a packed stream (when the entry's header
// announces one): the entry's unpackFlags and the parameters of the channel
// and image filters. Read as bytes through the bit reader, multi-byte fields
// little-endian:
//
//   unpackFlags                      2 bytes
//   channel block, if flags & 4:     sampleKind 1, channelCount 1, filterStart 4
//   image block, if flags & 8:       filterStart 4, width 4, period step 4,
//                                    period limit 4, growth flag 1
//
// When both blocks are there the image block's start replaces the channel
// block's (the channel filter is the one that runs).
#pragma once

#include "codecs/BitReader.h"
#include "codecs/UnpackRecord.h"
#include "codecs/filters/OutputFilters.h"
#include "startup/ResultCode.h"

namespace lbx {

// Stops early, leaving the rest unread and unset, once *result is not 0.
void ReadFilterHeader(BitReader& bits, const ResultCode* result, UnpackRecord& record, OutputFilters& filters);

}  // namespace lbx
