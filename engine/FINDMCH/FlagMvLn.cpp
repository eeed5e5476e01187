// The moved-line search: unmatched lines whose text also occurs unmatched
// in the other file are paired as moved lines, in any order.
#include <string_view>

#include "FindMchInt.h"

namespace kvex::findmch {

namespace {
// A line takes part while it is neither matched nor excluded.
bool Free(const WkS* w) { return !w->WkSMat && !w->WkSNoMat; }

std::uint64_t PairKey(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// Numbers the texts of both sides and counts the text pairs of adjacent
// free old lines.
void CountOldPairs(MchState& G) {
  std::unordered_map<std::string_view, int> ids;
  auto text = [](const WkS* w) {
    return std::string_view(w->LchP, static_cast<std::size_t>(w->CLnLen) * 2);
  };
  G.RTxt.assign(static_cast<std::size_t>(G.RHigh) + 1, -1);
  G.LTxt.assign(static_cast<std::size_t>(G.LHigh) + 1, -1);
  for (int j = 0; j <= G.RHigh; ++j)
    if (G.R[j]->LchP != nullptr)
      G.RTxt[j] = ids.try_emplace(text(G.R[j]), static_cast<int>(ids.size())).first->second;
  for (int i = 0; i <= G.LHigh; ++i) {
    if (G.L[i]->LchP == nullptr) continue;
    auto it = ids.find(text(G.L[i]));
    if (it != ids.end()) G.LTxt[i] = it->second;
  }
  G.OldPairs.clear();
  for (int j = 0; j + 1 <= G.RHigh; ++j)
    if (Free(G.R[j]) && Free(G.R[j + 1]) && G.RTxt[j] >= 0 && G.RTxt[j + 1] >= 0)
      ++G.OldPairs[PairKey(G.RTxt[j], G.RTxt[j + 1])];
  G.PairsOn = true;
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
  const int t = G.LTxt[i];
  if (i + 1 <= G.LHigh && Free(G.L[i + 1]) && OldPairExists(G, t, G.LTxt[i + 1])) return true;
  if (i - 1 > 0 && Free(G.L[i - 1]) && OldPairExists(G, G.LTxt[i - 1], t)) return true;
  return false;
}

// Old line r stops being free: the pairs it formed with free neighbours go.
void DropOldPairs(MchState& G, int r) {
  auto drop = [&G](int a, int b) {
    if (G.RTxt[a] < 0 || G.RTxt[b] < 0) return;
    auto it = G.OldPairs.find(PairKey(G.RTxt[a], G.RTxt[b]));
    if (it != G.OldPairs.end()) --it->second;
  };
  if (r - 1 >= 0 && Free(G.R[r - 1])) drop(r - 1, r);
  if (r + 1 <= G.RHigh && Free(G.R[r + 1])) drop(r, r + 1);
}
}  // namespace

// Sweeps the whole section for runs of free equal lines, longest first, and
// marks them as moved until no run is left.
void FlagMvLn(MchState& G) {
  WkS** L = G.L;
  WkS** R = G.R;
  G.RBtmSv = G.RHigh + 1;
  BuildChains(G, true);
  CountOldPairs(G);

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
      if (G.Threshold() >= 1 && !LongerRunPossible(G, G.Lindex)) {
        // Every run from this line is one pair long and cannot enter the
        // full list, and it moves the next start line only to Lindex + 1:
        // measuring its candidates would change nothing.
        G.Lindex = G.Lindex + 1;
        while (G.Lindex <= G.LHigh && !Free(L[G.Lindex])) ++G.Lindex;
        continue;
      }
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
    if (G.PairsOn && Free(r)) DropOldPairs(G, e.SvR1 + k);
    l->WkSMoved = r->WkSMoved = true;
    l->WkSNoMat = r->WkSNoMat = true;
  }
}

}  // namespace kvex::findmch
