// The line matcher: pairs the equal lines of one section of the new and the
// old file, marks the rest inserted or deleted, and finds the moved lines.
#pragma once

#include "kvexeng.h"

namespace kvex {

// Matches the prepared lines of the section of LFBkP (new) and RFBkP (old):
// builds both index arrays (WkPP), pairs equal lines (WkSMat, MchIdx the
// partner's index) and, with "mvln" (MP->FMvLns), marks the moved pairs
// (WkSMoved). The section cut of a section that is not the last one
// (MP->SeqCompF false) may shorten it.
void FindMch(MS* MP, FileBk* LFBkP, FileBk* RFBkP);

}  // namespace kvex
