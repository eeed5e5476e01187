// The section cut: after the first pass of a section that is not the last,
// the section ends behind the lowest set span and the lines after it are
// read again as the start of the next section.
#include "FindMchInt.h"

namespace kvex::findmch {

namespace {

// Cuts one side after line Xi; OtherXi is the other side's cut line.
void CutSide(FileBk* F, int Xi, int OtherXi) {
  std::vector<WkS*>& idx = F->WkPP;
  WkS* end = idx[static_cast<std::size_t>(Xi)]->FwdLnk;
  // A list of only indexed records (as many as the index holds, with the
  // end record in its place) has each record at its index: the new end
  // record is then the list's record Xi + 1, and nothing needs counting.
  const bool allIndexed =
      F->WkSNum == F->High + 2 && idx[static_cast<std::size_t>(F->High) + 1] != nullptr;
  idx[static_cast<std::size_t>(Xi) + 1] = end;
  F->High = static_cast<std::int16_t>(Xi);

  if (allIndexed) {
    F->WkSNum = static_cast<std::int16_t>(Xi + 2);
  } else if (F->WkSNum != Xi + 2) {
    // Records behind the new end are unlinked; their memory belongs to the
    // section arena and goes with the section.
    int n = 0;
    for (WkS* p = F->TopWkS; p != nullptr && n < F->WkSNum; p = p->FwdLnk) {
      ++n;
      if (p == end) break;
    }
    F->WkSNum = static_cast<std::int16_t>(n);
  }

  end->WkSMat = false;
  end->WkSNoMat = false;
  end->WkSRefm = false;
  end->WkSEnd = true;
  end->WkSBar = true;
  end->MchIdx = static_cast<std::int16_t>(OtherXi + 1);
  end->FwdLnk = nullptr;
  end->LchP = nullptr;
  // The lines from the new end on are filtered again in the next section,
  // from the comment state that stood before that line. The reader's own
  // end record (line number 0) holds no line: the state after the last
  // line, already in the file block, stands.
  if (end->RecNum != 0) F->Cmt = end->CmtBefore;
}

}  // namespace

// Shortens the section to new lines 0..LXi and old lines 0..RXi; the records
// that follow them become the end records.
void SetEnd(MchState& G, FileBk* LFBkP, FileBk* RFBkP, int LXi, int RXi) {
  CutSide(LFBkP, LXi, RXi);
  G.LHigh = LXi;
  G.LBar.Set(LXi + 1);  // the new end record
  G.LNoMat.Clear(LXi + 1);
  CutSide(RFBkP, RXi, LXi);
  G.RHigh = RXi;
  // The end records carry no match (CutSide cleared their marks).
  G.LMate[static_cast<std::size_t>(LXi) + 1] = -1;
  G.RMate[static_cast<std::size_t>(RXi) + 1] = -1;
}

}  // namespace kvex::findmch
