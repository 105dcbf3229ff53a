// Set-up of the 256 context-selected byte models.
#include "codecs/ContextByteModel.h"

#include <new>

namespace lbx {

// Gives each context value its own byte model, all sharing one decoder and result; Setup must
// succeed before a symbol is decoded.
ResultCode ContextByteModel::Setup(ResultCode* result, RangeDecoder* decoder, std::uint32_t increment,
                                   std::uint32_t limit) {
  models_.reset(new (std::nothrow) NibbleByteModel[kContextCount]);
  if (!models_) return kResultNoMemory;
  for (std::uint32_t i = 0; i < kContextCount; ++i) models_[i].Setup(result, decoder, increment, limit);
  return kResultOk;
}

void ContextByteModel::Reset() {
  // Null before Setup, or after its allocation failed.
  if (!models_) return;
  for (std::uint32_t i = 0; i < kContextCount; ++i) models_[i].Reset();
}

}  // namespace lbx
