// The encoder of method 6: the PPM model of codecs/ppm driven the other way.
// Each symbol walks the same steps as the decoder (the same model calls in the
// same order), only that the range encoder is told the sub-range instead of
// finding it, so both sides' models, and their restarts on full memory, stay
// in step.
//
// One encoder is kept for a solid run: a file with continueModel goes on with
// the model that the previous file left, exactly as the decoder will.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "codecs/ppm/PpmModel.h"
#include "packer/lz/ForwardFilters.h"
#include "startup/ResultCode.h"

namespace lbx {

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

  // Whether a model exists that a following file may continue.
  bool HasModel() const { return hasModel_; }

 private:
  std::unique_ptr<PpmModel> model_;
  bool hasModel_ = false;
};

}  // namespace lbx
