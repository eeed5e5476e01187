// Span setting: the longest span of the window is always set; every other
// listed span is set only where it fits between the decided lines without
// crossing them, after trimming where it overlaps them.
#include "FindMchInt.h"

namespace kvex::findmch {

namespace {

// Evaluations of list positions allowed in one call. Every evaluation of a
// span drops it, sets it, rotates its tie group or moves its top or bottom
// by at least one line, so ten spans of an 8000-line section stay well
// below this; the cap is a guard that ends the call should a barrier line
// ever be left unmatched (the bottom trim would then repeat for ever).
constexpr int MAXEVALS = 2000000;

// The decided line pair at or above new line l1: the last line of the block
// of decided lines that begins at l1, or the nearest matched line above l1,
// or (-1, -1). Cached per l1 until the next span is set.
void TopFence(MchState& G, int l1, int& fL, int& fR) {
  if (G.LstSvL1t == l1) {
    fL = G.LstTopL;
    fR = G.LstTopR;
    return;
  }
  WkS** L = G.L;
  if (L[l1]->WkSMat || L[l1]->WkSNoMat) {
    fL = l1;
    fR = L[fL]->MchIdx;
    while (fL + 1 <= G.LHigh && (L[fL + 1]->WkSMat || L[fL + 1]->WkSNoMat)) {
      ++fL;
      if (L[fL]->WkSMat) fR = L[fL]->MchIdx;
    }
  } else {
    fL = l1 - 1;
    while (fL >= 0 && !L[fL]->WkSMat) --fL;
    fR = fL >= 0 ? L[fL]->MchIdx : -1;
  }
  G.LstSvL1t = l1;
  G.LstTopL = fL;
  G.LstTopR = fR;
}

// The next barrier at or after new line l1 (first line of a set span, or the
// end record) and its partner. Cached per l1 until the next span is set.
void BtmFence(MchState& G, int l1, int& bL, int& bR) {
  if (G.LstSvL1b == l1) {
    bL = G.LstBtmL;
    bR = G.LstBtmR;
    return;
  }
  const int b = G.LBar.Next(l1, G.LHigh + 1, true);
  bL = b;
  bR = G.L[b]->MchIdx;
  G.LstSvL1b = l1;
  G.LstBtmL = bL;
  G.LstBtmR = bR;
}

}  // namespace

// Marks the spans of the list that fit without crossing; on return every
// other entry is dropped and LBtmSv, RBtmSv hold the first pair of the
// highest span set.
void SetSpan(MchState& G) {
  G.LBtmSv = G.LHigh + 1;
  G.RBtmSv = G.RHigh + 1;
  G.SpanSv[G.Cidx + 1].SpanCt = 0;

  G.SpanSvP = 0;
  G.CrossSv = {};
  int evals = 0;
  do CkCross(G);
  while (G.Cross > 1 && ++evals < MAXEVALS);
  SetMatch(G);

  for (G.SpanSvP = 1; G.SpanSvP <= G.Cidx && ++evals < MAXEVALS; ++G.SpanSvP) {
    SpanSvStruct& S = G.S();
    if (S.SpanCt == 0) continue;
    const SpanSvStruct& V = G.SpanSv[G.VSpanP];
    if (S.SvL1 >= V.SvL1 && S.SvL2 <= V.SvL2) {  // inside the span set last
      S.SpanCt = 0;
      continue;
    }
    int fL, fR;
    TopFence(G, S.SvL1, fL, fR);
    if (S.SvL2 <= fL || S.SvR2 <= fR) {  // ends at or above the fence
      S.SpanCt = 0;
      continue;
    }
    if (S.SvL1 <= fL || S.SvR1 <= fR) {  // begins at or above it
      TrimTop(G, fL, fR);
      continue;
    }
    int bL, bR;
    BtmFence(G, S.SvL1, bL, bR);
    if (S.SvR1 >= bR) {  // would cross the barrier
      S.SpanCt = 0;
      continue;
    }
    if (S.SvL2 >= bL || S.SvR2 >= bR) {  // reaches the barrier
      TrimBtm(G, bL, bR);
      continue;
    }
    CkCross(G);
    if (G.Cross > 1) {
      --G.SpanSvP;  // the position now holds the next span of the tie group
      continue;
    }
    SetMatch(G);
  }
}

// Tie-break among spans of equal count: accepts the span at SpanSvP (Cross
// <= 1) or rotates it behind the rest of its tie group (Cross = 2).
void CkCross(MchState& G) {
  SpanSvStruct& S = G.S();
  G.Cross = 0;
  if (S == G.CrossSv) return;  // back in front after a whole rotation
  if (G.CrossSv.SpanCt == 0) G.CrossSv = S;
  int last = G.SpanSvP;
  for (int p = G.SpanSvP + 1; p <= G.Cidx && G.SpanSv[p].SpanCt == S.SpanCt; ++p) {
    const SpanSvStruct& P = G.SpanSv[p];
    // The second test compares S's first old line with P's last one.
    if ((S.SvL1 < P.SvL1 && S.SvR1 > P.SvR2) || (S.SvL1 > P.SvL1 && S.SvR1 < P.SvR2)) ++G.Cross;
    last = p;
  }
  if (G.Cross > 1 || (G.Cross == 1 && !(S == G.CrossSv))) {
    const SpanSvStruct TempSv = S;
    for (int k = G.SpanSvP; k < last; ++k) G.SpanSv[k] = G.SpanSv[k + 1];
    G.SpanSv[last] = TempSv;
    G.Cross = 2;
  }
}

// Re-sorts the span at SpanSvP after its count fell, moving it behind every
// following entry with a count at least its own, and steps SpanSvP back so
// that the same position is evaluated again.
void MvDown(MchState& G) {
  const int p = G.SpanSvP;
  const SpanSvStruct T = G.SpanSv[p];
  if (p + 1 <= G.Cidx && T.SpanCt < G.SpanSv[p + 1].SpanCt) {
    int q = p;
    while (q + 1 <= G.Cidx && G.SpanSv[q + 1].SpanCt != 0 && G.SpanSv[q + 1].SpanCt >= T.SpanCt) {
      G.SpanSv[q] = G.SpanSv[q + 1];
      ++q;
    }
    G.SpanSv[q] = T;
  }
  --G.SpanSvP;
}

}  // namespace kvex::findmch
