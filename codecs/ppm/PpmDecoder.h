// The decoder of method 6: a PPM model (PPMd variant I) over the range
// decoder. A packed file is
//
//   [filter header]                 when the entry's header announces one
//   4 bytes                         range decoder start
//   continueModel (1 direct bit)    1: go on with the previous file's model
//   maxOrder (8), memoryMiB (10)    direct bits, only when continueModel is 0
//   the symbols                     exactly the unpacked size, no end marker
//
// Output leaves in chunks of 262144 bytes through the shared output step; the
// chunk size is part of the format, since the channel and image filters see
// one chunk at a time.
//
// The object lives for one pass, so a file can continue the model the previous
// method-6 file of the pass left (solid archives). A model that finds itself
// inconsistent (damaged data, a start without a model) ends the file with
// 28063; what was decoded before reaches the output.
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/DecodeContext.h"
#include "codecs/EntryDecoder.h"
#include "codecs/filters/OutputFilters.h"
#include "codecs/ppm/PpmModel.h"
#include "codecs/ppm/PpmRangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class PpmDecoder final : public EntryDecoder {
 public:
  static constexpr std::uint32_t kChunkBytes = 262144;

  // Allocates the model and both buffers; the context must outlive the decoder.
  ResultCode Setup(DecodeContext& context) override;
  // Uses the request's streamHeaderFlag; the solid flag plays no part (the
  // stream's continueModel bit decides).
  void DecodeFile(const DecodeRequest& request) override;

  // For tests: the model kept between files.
  const PpmModel& Model() const { return *model_; }

 private:
  DecodeContext* context_ = nullptr;
  PpmRangeDecoder coder_;
  OutputFilters filters_ = {};
  std::unique_ptr<PpmModel> model_;
  std::unique_ptr<std::uint8_t[]> decoded_;
  std::unique_ptr<std::uint8_t[]> output_;
};

}  // namespace lbx
