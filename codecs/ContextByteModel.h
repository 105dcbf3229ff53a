// 256 byte models, one for each value of a context byte (usually the previous
// output byte).
#pragma once

#include <cstdint>
#include <memory>

#include "codecs/NibbleByteModel.h"
#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class ContextByteModel {
 public:
  static constexpr std::uint32_t kContextCount = 256;

  // Allocates the 256 models in one block: kResultOk or kResultNoMemory.
  ResultCode Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment, std::uint32_t limit);
  void Reset();
  std::uint32_t DecodeSymbol(std::uint32_t context) { return models_[context & 0xFF].DecodeSymbol(); }

  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t context, std::uint32_t byte) {
    models_[context & 0xFF].EncodeSymbol(coder, byte);
  }

  const NibbleByteModel& Model(std::uint32_t context) const { return models_[context & 0xFF]; }
  NibbleByteModel& Model(std::uint32_t context) { return models_[context & 0xFF]; }

 private:
  std::unique_ptr<NibbleByteModel[]> models_;
};

}  // namespace lbx
