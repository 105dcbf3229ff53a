#include "startup/SfxSession.h"

namespace lbx {

// Static storage: zero before the entry runs, as the dialogs expect.
SfxSession gSession;

}  // namespace lbx
