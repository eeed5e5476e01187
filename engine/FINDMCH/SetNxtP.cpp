// The continuation probe: from a pair of differing lines, look a line or two
// ahead on either side for three equal pairs in a row.
#include "FindMchInt.h"

namespace kvex::findmch {

namespace {
// Offsets tried in order: one changed line on both sides, one extra new
// line, one extra old line, two changed lines, two extra new lines, two
// extra old lines, two new for one old, one new for two old.
constexpr int LSlots[SlotSize] = {1, 1, 0, 2, 2, 0, 2, 1};
constexpr int RSlots[SlotSize] = {1, 0, 1, 2, 0, 2, 1, 2};
}  // namespace

// The first probe point from (LLidx, RRidx) where three pairs in a row are
// equal, or none when no such point lies within the section.
std::optional<ProbePoint> SetNxtP(const MchState& G, int LLidx, int RRidx) {
  const int* const LI = G.LId.data();
  const int* const RI = G.RId.data();
  for (int n = 0; n < SlotSize; ++n) {
    const int j = LLidx + LSlots[n];
    const int k = RRidx + RSlots[n];
    // Equal text numbers are equal lines; the bounds keep the three pairs
    // among the processable lines.
    if (j + 2 <= G.LHigh && k + 2 <= G.RHigh && LI[j] == RI[k] && LI[j + 1] == RI[k + 1] &&
        LI[j + 2] == RI[k + 2])
      return ProbePoint{j, k};
  }
  return std::nullopt;
}

}  // namespace kvex::findmch
