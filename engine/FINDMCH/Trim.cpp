// Trimming a span against the decided lines above it (top fence) or the
// next barrier below it (bottom fence).
#include "FindMchInt.h"

namespace kvex::findmch {

// Drops pairs from the top of the span at SpanSvP until it starts below the
// fence (FenceL, FenceR) on one side; a span that falls to the admission
// threshold is dropped, a survivor is re-sorted.
void TrimTop(MchState& G, int FenceL, int FenceR) {
  SpanSvStruct& S = G.S();
  int l1 = S.SvL1, r1 = S.SvR1;
  do {
    if (PairEq(G, l1, r1)) {
      ++l1;
      ++r1;
      --S.SpanCt;
    } else if (const auto p = SetNxtP(G, l1, r1)) {  // jump over a gap the first pass bridged
      l1 = p->L;
      r1 = p->R;
    } else {
      S.SpanCt = 0;  // the walk lost the span's path
      break;
    }
  } while (S.SpanCt != 0 && l1 <= FenceL && r1 <= FenceR);

  if (S.SpanCt > 0 && !PairEq(G, l1, r1)) {
    if (const auto p = SetNxtP(G, l1, r1)) {
      l1 = p->L;
      r1 = p->R;
    } else {
      S.SpanCt = 0;
    }
  }
  S.SvL1 = static_cast<std::int16_t>(l1);
  S.SvR1 = static_cast<std::int16_t>(r1);
  if (S.SpanCt > 0) {
    if (S.SpanCt <= G.Threshold())
      S.SpanCt = 0;
    else
      MvDown(G);
  }
}

// Walks the span at SpanSvP again from its top and ends it before the
// barrier (BarL, BarR); a span that falls to the admission threshold is
// dropped, a survivor is re-sorted.
void TrimBtm(MchState& G, int BarL, int BarR) {
  SpanSvStruct& S = G.S();
  const int SpanCtSv = S.SpanCt;
  S.SpanCt = 0;
  S.SvL2 = S.SvL1;
  S.SvR2 = S.SvR1;
  for (;;) {
    int nl, nr;
    if (PairEq(G, S.SvL2, S.SvR2)) {
      ++S.SpanCt;
      nl = S.SvL2 + 1;
      nr = S.SvR2 + 1;
    } else if (const auto p = SetNxtP(G, S.SvL2, S.SvR2)) {
      nl = p->L;
      nr = p->R;
    } else {
      break;  // keep the pairs counted so far
    }
    if (S.SpanCt < SpanCtSv && nl < BarL && nr < BarR) {
      S.SvL2 = static_cast<std::int16_t>(nl);
      S.SvR2 = static_cast<std::int16_t>(nr);
    } else {
      break;
    }
  }
  if (S.SpanCt <= G.Threshold()) S.SpanCt = 0;
  if (S.SpanCt > 0) MvDown(G);
}

}  // namespace kvex::findmch
