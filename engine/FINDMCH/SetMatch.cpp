// Marking a span as matched, resolving the gaps the first pass bridged, and
// recording the first pass's cut point.
#include <algorithm>

#include "FindMchInt.h"

namespace kvex::findmch {

namespace {
bool Free2(const MchState& G, int l, int r) {
  return G.LMate[static_cast<std::size_t>(l)] < 0 && G.RMate[static_cast<std::size_t>(r)] < 0;
}

// New line l can have no partner in this search.
void NoMat(MchState& G, int l) {
  G.L[l]->WkSNoMat = true;
  G.LNoMat.Set(l);
}

void Link(MchState& G, int l, int r) {
  G.L[l]->MchIdx = static_cast<std::int16_t>(r);
  G.R[r]->MchIdx = static_cast<std::int16_t>(l);
  G.L[l]->WkSMat = true;
  G.R[r]->WkSMat = true;
  G.LMate[static_cast<std::size_t>(l)] = static_cast<std::int16_t>(r);
  G.RMate[static_cast<std::size_t>(r)] = static_cast<std::int16_t>(l);
}
}  // namespace

// In the first pass of a section that is not the last, remembers the last
// pair of the span at SpanSvP when it reaches lower than any set before.
void CkHMark(MchState& G) {
  const SpanSvStruct& S = G.S();
  if (G.FPassSw == 1 && !G.SeqCompF && S.SvL2 > G.HMtLIdx) {
    G.HMtLIdx = S.SvL2;
    G.HMtRIdx = S.SvR2;
  }
}

// Marks the pairs of the span at SpanSvP as matched, makes its first pair a
// barrier and, when it lies highest so far, the window bottom. Inside a
// bridged gap the new lines are marked as having no partner, except that a
// gap of two lines on each side pairs one line across when the lines are equal.
void SetMatch(MchState& G) {
  CkHMark(G);
  const SpanSvStruct& S = G.S();
  WkS** L = G.L;
  WkS** R = G.R;
  G.VSpanP = G.SpanSvP;
  G.LstSvL1t = G.LstSvL1b = -1;
  G.CrossSv = {};

  G.Lindex = S.SvL1;
  G.Rindex = S.SvR1;
  L[G.Lindex]->WkSBar = true;
  G.LBar.Set(G.Lindex);
  R[G.Rindex]->WkSBar = true;
  if (G.Lindex < G.LBtmSv) {
    G.LBtmSv = G.Lindex;
    G.RBtmSv = G.Rindex;
  }

  // The walk keeps within the span's last pair and stops where the probe
  // finds no continuation, so it never leaves the path the scan measured.
  const int* const LI = G.LId.data();
  const int* const RI = G.RId.data();
  // The pairs a run of equal lines may reach: within the span and among the
  // processable lines (PairEq is false past them).
  const int lLim = std::min<int>(S.SvL2, G.LHigh), rLim = std::min<int>(S.SvR2, G.RHigh);
  const int count = S.SpanCt;  // the walk changes no span
  for (int i = 0; i < count && G.Lindex <= S.SvL2 && G.Rindex <= S.SvR2;) {
    // A run of equal pairs, walked with the indexes in registers and one
    // bound for the pairs it may take: most of a span is one such run.
    const int l0 = G.Lindex, r0 = G.Rindex;
    const int most = std::min({count - i, lLim - l0 + 1, rLim - r0 + 1});
    const int* const li = LI + l0;
    const int* const ri = RI + r0;
    WkS* const* const ls = L + l0;
    WkS* const* const rs = R + r0;
    std::int16_t* const lm = G.LMate.data() + l0;
    std::int16_t* const rm = G.RMate.data() + r0;
    int n = 0;
    bool blocked = false;
    // A line already matched is read from the partner arrays: the records
    // are only written.
    for (; n < most && li[n] == ri[n]; ++n) {
      if (lm[n] >= 0 || rm[n] >= 0) {
        blocked = true;
        break;
      }
      WkS* a = ls[n];
      WkS* b = rs[n];
      const auto r = static_cast<std::int16_t>(r0 + n);
      const auto l = static_cast<std::int16_t>(l0 + n);
      a->MchIdx = r;
      b->MchIdx = l;
      a->WkSMat = b->WkSMat = true;
      lm[n] = r;
      rm[n] = l;
    }
    const bool moved = n > 0;
    i += n;
    G.Lindex = l0 + n;
    G.Rindex = r0 + n;
    if (blocked) break;
    if (moved) continue;  // the loop's own test decides whether the span goes on
    const auto p = SetNxtP(G, G.Lindex, G.Rindex);
    if (!p || p->L > S.SvL2 || p->R > S.SvR2) break;  // off the span's path
    if (p->L == G.Lindex + 2 && p->R == G.Rindex + 2) {
      // Across the gap only equal lines are paired, and a line already
      // matched is never paired again.
      if (PairEq(G, G.Lindex, G.Rindex + 1) && Free2(G, G.Lindex, G.Rindex + 1)) {
        Link(G, G.Lindex, G.Rindex + 1);
        NoMat(G, G.Lindex + 1);
      } else if (PairEq(G, G.Lindex + 1, G.Rindex) && Free2(G, G.Lindex + 1, G.Rindex)) {
        Link(G, G.Lindex + 1, G.Rindex);
        NoMat(G, G.Lindex);
      } else {
        NoMat(G, G.Lindex);
        NoMat(G, G.Lindex + 1);
      }
    } else {
      for (int k = G.Lindex; k < p->L; ++k) NoMat(G, k);
    }
    G.Lindex = p->L;
    G.Rindex = p->R;
  }
}

}  // namespace kvex::findmch
