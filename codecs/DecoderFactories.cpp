// The table of decoder factories. Each decoder adds its line here (and the
// include of its header) when it exists; until then its slot stays empty.
#include "codecs/DecoderFactories.h"

#include "codecs/audio/Method5Decoder.h"
#include "codecs/lz/LzDecoder.h"
#include "codecs/method7/Method7Decoder.h"
#include "codecs/ppm/PpmDecoder.h"

namespace lbx {

namespace {

constexpr DecoderFactory kFactories[kDecoderKindCount] = {
    /* kDecoderLz      */ &MakeDecoder<LzDecoder>,
    /* kDecoderMethod5 */ &MakeDecoder<Method5Decoder>,
    /* kDecoderPpm     */ &MakeDecoder<PpmDecoder>,
    /* kDecoderMethod7 */ &MakeDecoder<Method7Decoder>,
};

}  // namespace

DecoderFactory FactoryFor(DecoderKind kind) {
  return kind < kDecoderKindCount ? kFactories[kind] : nullptr;
}

}  // namespace lbx
