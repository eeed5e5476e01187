// The change-to-change walks of the results viewer. Each walk would select
// every row it visits; only the last visited row is observable (the list
// scrolls to it), so the walks return that row and the caller selects it.
#include "VlbNavigate.h"

#include "VlbRows.h"

namespace kvexui {

// Lands on the last line of the nearest change block above the
// selection, or on row kFirstBodyRow when there is none above it.
int PrevChangeRow(int count, int selected, const RowTest& isChange) {
  if (count <= 0) return selected;
  int rests = selected;
  int r = selected < 0 ? count - 1 : selected;
  // Inside a change block: first climb out of it.
  if (selected >= 0 && isChange(r)) {
    while (r >= kFirstBodyRow && isChange(r)) rests = r--;
  }
  while (r >= kFirstBodyRow) {
    rests = r;
    if (isChange(r)) break;
    --r;
  }
  return rests;
}

// Lands on the first line of the next change block below the
// selection, or on the row before the last when there is none before it.
int NextChangeRow(int count, int selected, const RowTest& isChange) {
  constexpr int kNoSelectionStart = 3;
  if (count <= 0) return selected;
  int p = selected;
  if (p < 0) p = count < kNoSelectionStart + 1 ? 0 : kNoSelectionStart;
  int rests = p;
  int r = p + 1;
  const int end = count - 1;  // the last row is never visited
  if (isChange(p)) {
    while (r < end && isChange(r)) rests = r++;
  }
  while (r < end) {
    rests = r;
    if (isChange(r)) break;
    ++r;
  }
  return rests;
}

}  // namespace kvexui
