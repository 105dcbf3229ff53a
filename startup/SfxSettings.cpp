#include "startup/SfxSettings.h"

namespace lbx {

SfxSettings gSettings;

}  // namespace lbx
