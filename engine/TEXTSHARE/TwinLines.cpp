#include "TwinLines.h"

#include <algorithm>

namespace kvex {

void TwinLines::Start() {
  if (!slots_) slots_ = std::make_unique<const WkS*[]>(2 * SLOTS);  // zero-filled
  used_ = true;
}

void TwinLines::Reset() {
  last_[0] = last_[1] = nullptr;
  if (!used_) return;
  std::fill(slots_.get(), slots_.get() + 2 * SLOTS, nullptr);
  used_ = false;
}

}  // namespace kvex
