// Index arrays for a section in which no difference has been found yet: the
// matcher did not run, both sections hold the same lines, and every line
// that is not a whole-line don't-process line is matched with its twin.
#include <cstring>

#include "Filters.h"
#include "ListInt.h"

namespace kvex {

// Builds both index arrays of an undiffering section, gives the new lines
// a copy of their text as read (with a filter, which writes into it),
// classifies them with the filter in force, marks the
// pairs matched and counts the section as one match run.
void InitWkMat(Run& R) {
  MS& M = R.M;
  FileBk& N = R.NFB;
  FileBk& O = R.OFB;
  const std::size_t slots = static_cast<std::size_t>(N.High + 2 > 0 ? N.High + 2 : 0);
  N.WkPP.assign(slots, nullptr);
  O.WkPP.assign(slots, nullptr);

  if (M.DpOpts) {
    // The form filter looks for its section anew in each file of each section.
    M.VbBeginCnt = 0;
    M.VbFormEndFnd = false;
  }

  int i = 0;
  WkS* LW = N.TopWkS;
  WkS* RW = O.TopWkS;
  for (int k = 0; k < N.WkSNum - 1 && LW != nullptr && RW != nullptr;
       ++k, LW = LW->FwdLnk, RW = RW->FwdLnk) {
    // No line was prepared in a section without a difference: the record
    // still holds its text as read.
    const int len = LW->LchP != nullptr && LW->UCLnLen > 0 ? LW->UCLnLen : 0;
    if (!M.DpOpts && LW->LchP != nullptr) {
      // Without a filter nothing writes into the texts: both lines read the
      // new line's text as read (the old one holds the same bytes).
      LW->UCLnLen = static_cast<std::int16_t>(len);
      RW->LchP = LW->LchP;
      RW->UCLnLen = static_cast<std::int16_t>(len);
    } else {
      SetLnText(N, LW, LW->LchP, len);
      // In the listing phase the filter marks the line as the compare phase
      // would and leaves its text as read, unless "xdpl" keeps comment parts
      // out of the listing.
      if (M.DpOpts) ProcDpLines(R, &N, LW, DpPhase::Listing);
      SetLnText(O, RW, LW->LchP, len);
    }
    RW->WkSCmt = LW->WkSCmt;
    RW->WkSPCmt = LW->WkSPCmt;
    RW->WkSVbFL = LW->WkSVbFL;
    RW->CmtOfs = LW->CmtOfs;
    RW->CmtBefore = LW->CmtBefore;
    if (LW->WkSCmt) {
      ++M.DpNLnTot;
      ++M.DpOLnTot;
      continue;
    }
    if (LW->WkSPCmt) {
      ++M.DpNPLnTot;
      ++M.DpOPLnTot;
    }
    LW->WkSMat = true;
    RW->WkSMat = true;
    LW->MchIdx = static_cast<std::int16_t>(i);
    RW->MchIdx = static_cast<std::int16_t>(i);
    N.WkPP[static_cast<std::size_t>(i)] = LW;
    O.WkPP[static_cast<std::size_t>(i)] = RW;
    ++i;
  }
  // Both sections hold the same lines, so the old file's comment state is the
  // new file's.
  if (M.DpOpts) O.Cmt = N.Cmt;

  // The end records follow the indexed lines.
  if (static_cast<std::size_t>(i) < slots) {
    N.WkPP[static_cast<std::size_t>(i)] = LW;
    O.WkPP[static_cast<std::size_t>(i)] = RW;
  }
  if (i > 0) {
    N.WkPP[0]->ItemLen = static_cast<std::int16_t>(i);
    O.WkPP[0]->ItemLen = static_cast<std::int16_t>(i);
    M.MatTot += i;
  }
  N.High = static_cast<std::int16_t>(i - 1);
  O.High = static_cast<std::int16_t>(i - 1);
}

}  // namespace kvex
