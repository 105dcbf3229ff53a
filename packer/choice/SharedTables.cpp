/*
 * Runs the AES table, CPU feature and reciprocal set-up in turn, discarding any results.
 */
#include "packer/choice/SharedTables.h"

#include "codecs/RangeDecoder.h"
#include "crypto/AesTables.h"
#include "crypto/CpuFeatures.h"

namespace lbx {

void FillSharedTables() {
  GetAesTables();
  CpuHasAesNi();
  CpuHasPclmul();
  CpuHasSse41();
  PrepareSmallReciprocals();
}

}  // namespace lbx
