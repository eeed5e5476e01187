/*
 * Allocates both files' slot tables on first use and empties them for the next section.
 */
#include "TwinLines.h"

#include <algorithm>

namespace kvex {

void TwinLines::Start() {
  if (!slots_) {
    slots_ = std::make_unique<const WkS*[]>(2 * SLOTS);  // zero-filled
    tags_ = std::make_unique<std::uint16_t[]>(2 * SLOTS);
  }
  used_ = true;
}

void TwinLines::Reset() {
  last_[0] = last_[1] = nullptr;
  // No Add since the last reset: the tables are empty or unallocated.
  if (!used_) return;
  std::fill(slots_.get(), slots_.get() + 2 * SLOTS, nullptr);
  std::fill(tags_.get(), tags_.get() + 2 * SLOTS, std::uint16_t{0});
  used_ = false;
}

}  // namespace kvex
