// A byte as two 16-symbol decodings: the high nibble from model 0, then the low
// nibble from the model that the high nibble selects (1 + high). Two small
// divisions instead of one 256-symbol model, with much smaller tables.
#pragma once

#include <cstdint>

#include "codecs/AdaptiveFrequencyModel.h"
#include "codecs/RangeDecoder.h"
#include "startup/ResultCode.h"

namespace lbx {

class NibbleByteModel {
 public:
  static constexpr std::uint32_t kModelCount = 17;

  // The models live in this object, so setting up cannot fail.
  ResultCode Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment, std::uint32_t limit);
  void Reset();
  std::uint32_t DecodeSymbol() {
    std::uint32_t high = models_[0].DecodeSymbol();
    std::uint32_t low = models_[1 + high].DecodeSymbol();
    return high * 16 + low;
  }

  template <typename Coder>
  void EncodeSymbol(Coder& coder, std::uint32_t byte) {
    models_[0].EncodeSymbol(coder, byte >> 4);
    models_[1 + (byte >> 4)].EncodeSymbol(coder, byte & 15);
  }

  const AdaptiveFrequencyModel& Model(std::uint32_t index) const { return models_[index]; }

 private:
  static constexpr std::uint32_t kWordsPerModel = AdaptiveFrequencyModel::StorageWords(16);

  AdaptiveFrequencyModel models_[kModelCount];
  std::uint32_t storage_[kModelCount * kWordsPerModel];
};

}  // namespace lbx
