// The change-to-change walks of the results viewer.
#pragma once

#include <functional>

namespace kvexui {

using RowTest = std::function<bool(int row)>;

// Previous change: the row the selection rests on after walking upward from
// the selected row (-1: none selected) over a list of count rows; rows below
// kFirstBodyRow are never visited. Returns selected when nothing is visited.
int PrevChangeRow(int count, int selected, const RowTest& isChange);

// Next change: the row the selection rests on after walking downward from
// the selected row (-1: none selected, the walk then starts at row 3, or row
// 0 in a list of fewer than four rows); the last row is never visited.
int NextChangeRow(int count, int selected, const RowTest& isChange);

}  // namespace kvexui
