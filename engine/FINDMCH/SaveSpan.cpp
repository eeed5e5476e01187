// Filing a measured run into the span list, with its back-up over equal
// lines above the start pair and, in the first pass, the bridge over a
// small gap.
#include "FindMchInt.h"

namespace kvex::findmch {

// Files the run described by Lindex, Rindex, Lindx2, Rindx2 and MatchCt
// (back-up already added) into the list when it beats the admission
// threshold, keeping the list sorted by count with ties in order found.
void FileSpan(MchState& G, int BackUp) {
  if (G.MatchCt <= G.Threshold()) return;
  auto& list = G.SpanSv;
  if (G.Cidx < SPANHIGH) ++G.Cidx;
  list[G.Cidx + 1].SpanCt = 0;
  int target = G.Cidx;
  if (G.MatchCt > 1 && G.Cidx > 0) {
    target = 0;
    while (target < G.Cidx && list[target].SpanCt >= G.MatchCt) ++target;
    // Entries from the target on move down; the last one drops off when
    // the list was full.
    for (int k = G.Cidx; k > target; --k) list[k] = list[k - 1];
  }
  SpanSvStruct& e = list[target];
  e.SpanCt = static_cast<std::int16_t>(G.MatchCt);
  e.SvL1 = static_cast<std::int16_t>(G.Lindex - BackUp);
  e.SvR1 = static_cast<std::int16_t>(G.Rindex - BackUp);
  e.SvL2 = static_cast<std::int16_t>(G.Lindx2 - 1);
  e.SvR2 = static_cast<std::int16_t>(G.Rindx2 - 1);
}

// Ends the run being measured by the window scan: backs up over equal pairs
// above its start, bridges a small gap in the first pass (ExitSw set, run
// goes on), otherwise files it and moves the next start line past it. When
// the back-up reaches the work bound it returns at once, filing nothing.
void SaveSpan(MchState& G) {
  G.ExitSw = false;
  int BackUp = 0;
  if (G.Lindex > 0 && G.Rindex > 0) {
    G.Lidx = G.Lindex - 1;
    G.Ridx = G.Rindex - 1;
    while (G.Lidx >= G.LTopSv && G.Ridx >= G.RTopSv &&
           G.LId[static_cast<std::size_t>(G.Lidx)] == G.RId[static_cast<std::size_t>(G.Ridx)]) {
      if (!G.Work.Take()) return;  // the search ends; the run is not filed
      ++BackUp;
      --G.Lidx;
      --G.Ridx;
    }
  }

  if (G.FPassSw == 1 && G.MatchCt + BackUp >= FPMINCT) {
    const auto p = SetNxtP(G, G.Lindx2, G.Rindx2);
    if (p && p->L + 3 <= G.LBtmSv && p->R + 3 <= G.RBtmSv) {
      G.Lindx2 = p->L + 3;
      G.Rindx2 = p->R + 3;
      G.MatchCt += 3;
      G.ExitSw = true;
      return;
    }
  }

  G.MatchCt += BackUp;
  FileSpan(G, BackUp);

  if (G.Lindx2 > G.IndxSv) G.IndxSv = G.Lindx2;
  if (G.MatchCt - BackUp == 1) {
    // A one-line forward part: the start line's other candidates are not
    // worth trying.
    G.Rindx2 = G.RBtmSv;
    G.ExitSw = true;
  }
  G.MatchCt = 0;
}

}  // namespace kvex::findmch
