// The encoder of method 6: the PPM model of codecs/ppm driven the other way.
// Each symbol walks the same steps as the decoder (the same model calls in the
// same order), only that the range encoder is told the sub-range instead of
// finding it, so both sides' models, and their restarts on full memory, stay
// in step.
//
// One encoder is kept for a solid run: a file with continueModel goes on with
// the model that the previous file left, exactly as the decoder will.
//
// A file can be encoded at once (Encode) or piece by piece (Begin, AddPiece,
// TakeBytes, Finish), so that neither the file nor its packed form need be in
// memory whole.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/ppm/PpmModel.h"
#include "packer/lz/ForwardFilters.h"
#include "packer/lz/LzBitWriter.h"
#include "packer/ppm/PpmRangeEncoder.h"
#include "startup/ResultCode.h"

namespace lbx {

// The decoder's output chunks, which the forward filters follow.
inline constexpr std::uint32_t kPpmChunkBytes = 262144;

struct PpmStreamOptions {
  bool continueModel = false;  // go on with the previous file's model (maxOrder and memory are then not written)
  std::uint32_t maxOrder = 6;  // 2 to 255
  std::uint32_t memoryMiB = 16;  // 1 to 1023
  bool chooseFilters = true;     // let the content pick the forward filters (else none)
  std::optional<LzFilterSettings> filters;  // these filters instead of the content's choice
};

struct PpmPackedStream {
  std::vector<std::uint8_t> bytes;
  std::uint32_t streamHeaderFlag = 0;  // the stream begins with a filter header
  std::uint32_t dataCrc = 0xFFFFFFFFu;  // raw CRC-32 register of the unfiltered data
  LzFilterSettings filters;
};

class PpmEncoder {
 public:
  PpmEncoder();

  // Encodes one file. kResultOk, kResultNoMemory (the model's heap), or
  // kResultInvalidArgument for parameters the stream cannot carry (including a
  // continuation before any model).
  ResultCode Encode(std::span<const std::uint8_t> data, const PpmStreamOptions& options, PpmPackedStream* out);

  // Piece by piece: Begin starts the stream with these filters (the caller
  // filters the pieces itself, whole decoder chunks but for the last; the
  // options' filter fields are not looked at), same results as Encode.
  ResultCode Begin(const PpmStreamOptions& options, const LzFilterSettings& filters);
  // Encodes the next bytes (already filtered). False when the model failed:
  // the stream is then unusable (kResultInvalidArgument for the caller).
  bool AddPiece(const std::uint8_t* data, std::size_t count);
  // Moves the packed bytes that are final so far to the end of into.
  void TakeBytes(std::vector<std::uint8_t>* into);
  // Ends the stream and moves the rest of its bytes to the end of into.
  void Finish(std::vector<std::uint8_t>* into);

  // Whether a model exists that a following file may continue.
  bool HasModel() const { return hasModel_; }

 private:
  // The coder's bytes so far into the bit stream.
  void MoveCoded();

  std::unique_ptr<PpmModel> model_;
  bool hasModel_ = false;
  std::unique_ptr<std::uint8_t[]> coded_;  // the range coder's bytes not yet in the bit stream
  PpmRangeEncoder coder_{nullptr};
  LzBitWriter writer_;
};

}  // namespace lbx
