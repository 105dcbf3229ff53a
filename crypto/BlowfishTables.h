// Initial Blowfish P-array and S-boxes: the fractional hexadecimal digits of
// pi, P[0] first, then S-boxes 0 to 3 in order.
#pragma once

#include "crypto/Blowfish.h"

namespace lbx {

extern const BlowfishKeySchedule kBlowfishInitialSchedule;

}  // namespace lbx
