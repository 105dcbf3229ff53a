// The symbol loop of method 6, made here once for the stream's range decoder.
#include "codecs/ppm/PpmSymbolDecoding.h"

#include "codecs/ppm/PpmRangeDecoder.h"

namespace lbx {

bool PpmModel::DecodeSymbols(PpmRangeDecoder& coder, std::uint8_t* out, std::uint32_t count) {
  return PpmDecodeSymbols(*this, coder, out, count);
}

}  // namespace lbx
