// The program's one extractor: constructed before the program's entry runs and
// destroyed when the process ends.
#include "archive/ArchiveExtractor.h"

namespace lbx {

ArchiveExtractor gArchiveExtractor;

}  // namespace lbx
