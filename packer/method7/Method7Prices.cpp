// The logarithm table and the tabled prices of method 7.
#include "packer/method7/Method7Prices.h"

#include <cmath>

namespace lbx {

// Turns the models' present frequencies into costs by subtracting logarithms. The constructor
// fills the logarithm table once, and Refresh then builds the length, slot and low-bit tables from
// it through Of. Those tables are a snapshot and keep their prices until Refresh runs again.
Method7Prices::Method7Prices() {
  // Set by hand, as log2(0) has no finite value to round.
  log_[0] = 0;
  for (std::uint32_t i = 1; i < kLogTableSize; ++i) {
    log_[i] = static_cast<std::uint32_t>(std::lround(std::log2(static_cast<double>(i)) * kM7Bit));
  }
}

void Method7Prices::Refresh(const Method7Models& models) {
  for (std::uint32_t set = 0; set < 2; ++set) {
    for (std::uint32_t kind = 0; kind < 4; ++kind) {
      const AdaptiveFrequencyModel& rows = set == 0 ? models.matchLength[kind] : models.repeatLength[kind];
      const AdaptiveFrequencyModel* extras = set == 0 ? models.matchLengthExtra[kind] : models.repeatLengthExtra[kind];
      for (std::uint32_t row = 0; row < kLengthRows; ++row) {
        const std::uint32_t rowPrice = Of(rows, row);
        for (std::uint32_t i = 0; i < kLengthRowSymbols[row]; ++i) {
          const std::uint32_t length = kLengthRowBase[row] + i;
          const std::uint32_t extra = row >= kFirstExtraRow ? Of(extras[row - kFirstExtraRow], i) : 0;
          if (length < kLengthEscape) {
            length_[set][kind][length] = rowPrice + extra;
          } else {
            // Only the top symbol of the last row lands here, so one price serves every escaped
            // length, its direct bits included.
            escape_[set][kind] = rowPrice + extra + kLengthEscapeBits * kM7Bit;
          }
        }
      }
    }
  }
  for (std::uint32_t c = 0; c < 4; ++c) {
    for (std::uint32_t s = 0; s < kDistanceSlots; ++s) slot_[c][s] = Of(models.distanceSlot[c], s);
  }
  for (std::uint32_t i = 0; i < 16; ++i) low_[i] = Of(models.distanceLowBits, i);
}

}  // namespace lbx
