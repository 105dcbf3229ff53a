// Set-up of the seventeen nibble models of a byte model.
#include "codecs/NibbleByteModel.h"

namespace lbx {

ResultCode NibbleByteModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment,
                                  std::uint32_t limit) {
  for (std::uint32_t i = 0; i < kModelCount; ++i) {
    models_[i].Setup(result, decoder, 16, increment, limit, storage_ + i * kWordsPerModel);
  }
  return kResultOk;
}

void NibbleByteModel::Reset() {
  for (AdaptiveFrequencyModel& model : models_) model.Reset();
}

}  // namespace lbx
