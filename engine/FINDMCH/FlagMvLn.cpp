// The moved-line search: unmatched lines whose text also occurs unmatched
// in the other file are paired as moved lines, in any order.
#include <cassert>

#include "FindMchInt.h"

namespace kvex::findmch {

namespace {

std::uint64_t PairKey(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// Takes the free marks into arrays of their own and counts the text pairs
// of adjacent free old lines (BuildChains left the chain links in RNx).
void SetUpArrays(MchState& G) {
  const auto nl = static_cast<std::size_t>(G.LHigh) + 1;
  const auto nr = static_cast<std::size_t>(G.RHigh) + 1;
  G.LFr.assign(nl, 0);
  G.RFr.assign(nr, 0);
  for (std::size_t i = 0; i < nl; ++i) G.LFr[i] = !G.L[i]->WkSMat && !G.L[i]->WkSNoMat;
  for (std::size_t j = 0; j < nr; ++j) G.RFr[j] = !G.R[j]->WkSMat && !G.R[j]->WkSNoMat;
  G.OldPairs.clear();
  for (std::size_t j = 0; j + 1 < nr; ++j)
    if (G.RFr[j] && G.RFr[j + 1] && G.RId[j] >= 0 && G.RId[j + 1] >= 0)
      ++G.OldPairs[PairKey(G.RId[j], G.RId[j + 1])];
  G.PairsOn = true;

  // The candidates from each old line to the end of its chain.
  G.ChainLeft.assign(nr, 0);
  for (int j = G.RHigh; j >= 0; --j) {
    if (G.R[j]->WkSMat) continue;
    const int next = G.RNx[static_cast<std::size_t>(j)];
    G.ChainLeft[static_cast<std::size_t>(j)] =
        1 + (next >= 0 && next <= G.RHigh ? G.ChainLeft[static_cast<std::size_t>(next)] : 0);
  }
}

bool OldPairExists(const MchState& G, int a, int b) {
  if (a < 0 || b < 0) return false;
  auto it = G.OldPairs.find(PairKey(a, b));
  return it != G.OldPairs.end() && it->second > 0;
}

// Whether a run from new line i can hold more than one pair: its forward
// part needs the pair (i, i+1), its back-up the pair (i-1, i), among the
// free old lines.
bool LongerRunPossible(const MchState& G, int i) {
  const auto u = static_cast<std::size_t>(i);
  const int t = G.LId[u];
  if (i + 1 <= G.LHigh && G.LFr[u + 1] && OldPairExists(G, t, G.LId[u + 1])) return true;
  if (i - 1 > 0 && G.LFr[u - 1] && OldPairExists(G, G.LId[u - 1], t)) return true;
  return false;
}

// Old line r stops being free: the pairs it formed with free neighbours go.
void DropOldPairs(MchState& G, int r) {
  auto drop = [&G](int a, int b) {
    const int ta = G.RId[static_cast<std::size_t>(a)], tb = G.RId[static_cast<std::size_t>(b)];
    if (ta < 0 || tb < 0) return;
    auto it = G.OldPairs.find(PairKey(ta, tb));
    if (it != G.OldPairs.end()) --it->second;
  };
  if (r - 1 >= 0 && G.RFr[static_cast<std::size_t>(r) - 1]) drop(r - 1, r);
  if (r + 1 <= G.RHigh && G.RFr[static_cast<std::size_t>(r) + 1]) drop(r, r + 1);
}

}  // namespace

// Sweeps the whole section for runs of free equal lines, longest first, and
// marks them as moved until no run is left. At the work bound the runs
// already listed are marked and no further sweep is made. The loops read the
// free marks, text numbers and chain links from arrays (one unit of work is
// then a few loads from memory the cache holds).
void FlagMvLn(MchState& G) {
  WkS** L = G.L;
  G.RBtmSv = G.RHigh + 1;
  BuildChains(G, true);
  SetUpArrays(G);
  const std::uint8_t* LF = G.LFr.data();
  const std::uint8_t* RF = G.RFr.data();
  const int* LI = G.LId.data();
  const int* RI = G.RId.data();
  const int* RN = G.RNx.data();

  G.LTopSv = G.RTopSv = 0;
  while (G.LTopSv <= G.LHigh && G.RTopSv <= G.RHigh) {
    G.SpanSv[0].SpanCt = 0;
    G.SpanSv[SPANHIGH].SpanCt = 0;
    G.Cidx = -1;
    while (G.RTopSv <= G.RHigh && !RF[G.RTopSv]) ++G.RTopSv;
    if (G.RTopSv > G.RHigh) {
      G.LTopSv = G.LHigh + 1;
    } else {
      while (G.LTopSv <= G.LHigh && !LF[G.LTopSv]) ++G.LTopSv;
    }

    G.Lindex = G.LTopSv;
    while (G.Lindex <= G.LHigh) {
      // The candidate, moved on past the old lines above the sweep's top.
      int r = L[G.Lindex]->MchIdx;
      if (r < G.RTopSv) {
        while (r < G.RTopSv) {
          assert(r >= 0);  // a candidate or chain link, never NOTSETUP
          r = RN[r];
        }
        L[G.Lindex]->MchIdx = static_cast<std::int16_t>(r);
      }
      if (G.Threshold() >= 1 && !LongerRunPossible(G, G.Lindex)) {
        // Every run from this line is one pair long and cannot enter the
        // full list, and it moves the next start line only to Lindex + 1:
        // measuring its candidates would change nothing but the work count,
        // one unit for each candidate left on its chain.
        if (r <= G.RHigh && !G.Work.Take(G.ChainLeft[static_cast<std::size_t>(r)])) break;
        G.Lindex = G.Lindex + 1;
        while (G.Lindex <= G.LHigh && !LF[G.Lindex]) ++G.Lindex;
        continue;
      }
      G.Rindex = r;
      G.IndxSv = G.Lindex + 1;
      while (G.Rindex <= G.RHigh) {
        if (!G.Work.Take()) break;
        if (RF[G.Rindex]) {
          G.MatchCt = 1;
          G.Lindx2 = G.Lindex + 1;
          G.Rindx2 = G.Rindex + 1;
          while (G.Lindx2 <= G.LHigh && G.Rindx2 <= G.RHigh && LF[G.Lindx2] && RF[G.Rindx2] &&
                 LI[G.Lindx2] == RI[G.Rindx2]) {
            if (!G.Work.Take()) break;
            ++G.MatchCt;
            ++G.Lindx2;
            ++G.Rindx2;
          }
          if (G.Work.Out()) break;  // the run being measured is dropped
          MvSvSpan(G);
          if (G.Work.Out()) break;
          if (G.Lindx2 > G.IndxSv) G.IndxSv = G.Lindx2;
        }
        G.Rindex = RN[G.Rindex];
      }
      if (G.Work.Out()) break;
      G.Lindex = G.IndxSv;
      while (G.Lindex <= G.LHigh && !LF[G.Lindex]) ++G.Lindex;
    }

    if (G.Cidx < 0) break;
    SmvSpan(G);
    if (G.Work.Out()) break;
  }
}

// Files the run just measured, backed up over free equal pairs above it
// (never onto index 0), into the span list; files nothing when the back-up
// reaches the work bound.
void MvSvSpan(MchState& G) {
  int BackUp = 0;
  if (G.Lindex > 0 && G.Rindex > 0) {
    G.Lidx = G.Lindex - 1;
    G.Ridx = G.Rindex - 1;
    while (G.Lidx > 0 && G.Ridx > 0 && G.LFr[static_cast<std::size_t>(G.Lidx)] &&
           G.RFr[static_cast<std::size_t>(G.Ridx)] &&
           G.LId[static_cast<std::size_t>(G.Lidx)] == G.RId[static_cast<std::size_t>(G.Ridx)]) {
      if (!G.Work.Take()) return;  // the search ends; the run is not filed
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
    if (G.PairsOn && G.RFr[static_cast<std::size_t>(e.SvR1 + k)])
      DropOldPairs(G, e.SvR1 + k);
    l->WkSMoved = r->WkSMoved = true;
    l->WkSNoMat = r->WkSNoMat = true;
    G.LFr[static_cast<std::size_t>(e.SvL1 + k)] = 0;
    G.RFr[static_cast<std::size_t>(e.SvR1 + k)] = 0;
  }
}

}  // namespace kvex::findmch
