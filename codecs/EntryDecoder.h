// The contract of the four decoder kinds that the dispatcher keeps in its slots
// (LZ for methods 1 to 4, method 5, method 6, method 7). A decoder is created at
// its method's first entry of a pass and kept for the following entries, which
// is how solid archives carry window and model state from file to file.
#pragma once

#include <cstdint>

#include "codecs/DecodeContext.h"
#include "startup/ResultCode.h"

namespace lbx {

struct DecodeRequest {
  std::uint32_t streamHeaderFlag;  // the packed stream begins with a filter header
  std::uint32_t solid;             // continue the previous entry's window and models
  std::uint32_t dictionarySize;    // bytes, a power of two (window decoders only)
};

class EntryDecoder {
 public:
  virtual ~EntryDecoder() = default;
  // Allocates the decoder's own tables and models: kResultOk or kResultNoMemory.
  virtual ResultCode Setup(DecodeContext& context) = 0;
  // Decodes one entry; failures go to the context's result.
  virtual void DecodeFile(const DecodeRequest& request) = 0;
};

}  // namespace lbx
