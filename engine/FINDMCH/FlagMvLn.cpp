// The moved-line search: unmatched lines whose text also occurs unmatched
// in the other file are paired as moved lines, in any order.
#include "FindMchInt.h"

namespace kvex::findmch {

namespace {
// A line takes part while it is neither matched nor excluded.
bool Free(const WkS* w) { return !w->WkSMat && !w->WkSNoMat; }
}  // namespace

// Sweeps the whole section for runs of free equal lines, longest first, and
// marks them as moved until no run is left.
void FlagMvLn(MchState& G) {
  WkS** L = G.L;
  WkS** R = G.R;
  G.RBtmSv = G.RHigh + 1;
  BuildChains(G, true);

  G.LTopSv = G.RTopSv = 0;
  while (G.LTopSv <= G.LHigh && G.RTopSv <= G.RHigh) {
    G.SpanSv[0].SpanCt = 0;
    G.SpanSv[SPANHIGH].SpanCt = 0;
    G.Cidx = -1;
    while (G.RTopSv <= G.RHigh && !Free(R[G.RTopSv])) ++G.RTopSv;
    if (G.RTopSv > G.RHigh) {
      G.LTopSv = G.LHigh + 1;
    } else {
      while (G.LTopSv <= G.LHigh && !Free(L[G.LTopSv])) ++G.LTopSv;
    }

    G.Lindex = G.LTopSv;
    while (G.Lindex <= G.LHigh) {
      G.Rindex = L[G.Lindex]->MchIdx;
      while (G.Rindex < G.RTopSv) {
        G.Rindex = R[G.Rindex]->HChain;
        L[G.Lindex]->MchIdx = static_cast<std::int16_t>(G.Rindex);
      }
      G.IndxSv = G.Lindex + 1;
      while (G.Rindex <= G.RHigh) {
        if (Free(R[G.Rindex])) {
          G.MatchCt = 1;
          G.Lindx2 = G.Lindex + 1;
          G.Rindx2 = G.Rindex + 1;
          while (G.Lindx2 <= G.LHigh && G.Rindx2 <= G.RHigh && Free(L[G.Lindx2]) &&
                 Free(R[G.Rindx2]) && LineEq(L[G.Lindx2], R[G.Rindx2])) {
            ++G.MatchCt;
            ++G.Lindx2;
            ++G.Rindx2;
          }
          MvSvSpan(G);
          if (G.Lindx2 > G.IndxSv) G.IndxSv = G.Lindx2;
        }
        G.Rindex = R[G.Rindex]->HChain;
      }
      G.Lindex = G.IndxSv;
      while (G.Lindex <= G.LHigh && !Free(L[G.Lindex])) ++G.Lindex;
    }

    if (G.Cidx < 0) break;
    SmvSpan(G);
  }
  G.HTbl = {};
}

// Files the run just measured, backed up over free equal pairs above it
// (never onto index 0), into the span list.
void MvSvSpan(MchState& G) {
  WkS** L = G.L;
  WkS** R = G.R;
  int BackUp = 0;
  if (G.Lindex > 0 && G.Rindex > 0) {
    G.Lidx = G.Lindex - 1;
    G.Ridx = G.Rindex - 1;
    while (G.Lidx > 0 && G.Ridx > 0 && Free(L[G.Lidx]) && Free(R[G.Ridx]) &&
           LineEq(L[G.Lidx], R[G.Ridx])) {
      ++BackUp;
      --G.Lidx;
      --G.Ridx;
    }
  }
  G.MatchCt += BackUp;
  FileSpan(G, BackUp);
}

// Marks the longest run as moved, then every further run whose lines are all
// still free; a run that shares a line with one already moved is dropped.
void SmvSpan(MchState& G) {
  SetMove(G, 0);
  for (int n = 1; n <= G.Cidx; ++n) {
    SpanSvStruct& e = G.SpanSv[n];
    bool allFree = true;
    for (int k = 0; k < e.SpanCt && allFree; ++k)
      allFree = !G.L[e.SvL1 + k]->WkSNoMat && !G.R[e.SvR1 + k]->WkSNoMat;
    if (allFree)
      SetMove(G, n);
    else
      e.SpanCt = 0;
  }
}

// Marks the pairs of list entry Cidx2 as moved, each pointing at the other.
void SetMove(MchState& G, int Cidx2) {
  const SpanSvStruct& e = G.SpanSv[Cidx2];
  for (int k = 0; k < e.SpanCt; ++k) {
    WkS* l = G.L[e.SvL1 + k];
    WkS* r = G.R[e.SvR1 + k];
    l->MchIdx = static_cast<std::int16_t>(e.SvR1 + k);
    r->MchIdx = static_cast<std::int16_t>(e.SvL1 + k);
    l->WkSMoved = r->WkSMoved = true;
    l->WkSNoMat = r->WkSNoMat = true;
  }
}

}  // namespace kvex::findmch
