// The reader's note of the records it links into a section's list, in the
// order it links them. Without a don't-process option every record of the
// list is indexed, so the matcher takes its index array from these notes
// instead of walking the list (a pointer chase through a section's records,
// which are larger than the second-level cache together).
#pragma once

#include <cstddef>

#include "kvexeng.h"

namespace kvex {

// Notes w as the record F is about to link as its record number F.WkSNum
// (counted from 0 in each section's read); a number past the notes' room is
// not noted, and the matcher then walks the list. Inline: the reader links
// a record for every line.
inline void NoteLinked(FileBk& F, WkS* w) {
  const auto at = static_cast<std::size_t>(F.WkSNum);
  if (at < F.Linked.size()) F.Linked[at] = w;
}

}  // namespace kvex
