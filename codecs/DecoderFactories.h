// Where the dispatcher gets its decoder objects from: one factory per decoder
// kind. A kind whose decoder this build does not contain has no factory; its
// entries end with 28048 (unknown method) like a method number above 7.
#pragma once

#include <cstdint>
#include <new>

#include "codecs/EntryDecoder.h"

namespace lbx {

// The four decoder slots of the extractor, one per kind.
enum DecoderKind : std::uint32_t {
  kDecoderLz = 0,       // methods 1 to 4
  kDecoderMethod5 = 1,  // the audio method
  kDecoderPpm = 2,      // method 6
  kDecoderMethod7 = 3,
  kDecoderKindCount = 4,
};

// A new decoder object that has only zeroed its fields (Setup comes later), or
// null when memory runs out.
using DecoderFactory = EntryDecoder* (*)();

// The factory of a decoder class: plain construction without exceptions.
template <typename Decoder>
EntryDecoder* MakeDecoder() {
  return new (std::nothrow) Decoder();
}

// The factory of a kind, or null when the build has no decoder for it.
DecoderFactory FactoryFor(DecoderKind kind);

}  // namespace lbx
