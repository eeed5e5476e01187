// The match finder: index arrays, candidate chains, the window loop and the
// window scan. Span setting, the probe, the section cut and the moved-line
// search live in their own files.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <cstdint>
#include <vector>

#include "Filters.h"
#include "FindMchInt.h"

namespace kvex::findmch {

// Equal when hashes, word counts and compressed texts agree; a record without
// text never equals anything.
bool LineEq(const WkS* a, const WkS* b) {
  if (a->HashVal != b->HashVal) return false;
  if (a->LchP == nullptr || b->LchP == nullptr) return false;
  if (a->CLnLen != b->CLnLen) return false;
  if (a->CmpForm == CMPFORM_PACKED && b->CmpForm == CMPFORM_PACKED)
    return std::memcmp(a->LchP, b->LchP, static_cast<std::size_t>(a->CLnLen) * 2) == 0;
  return SameCompressed(a, b);
}

bool SameCompressed(const WkS* a, const WkS* b) {
  // One text as read shared by both lines compresses the same way.
  if (a->LchP == b->LchP && a->CmpForm == b->CmpForm) return true;
  char ta[CMPTEXTROOM];
  char tb[CMPTEXTROOM];
  return std::memcmp(CompressedOf(a, ta), CompressedOf(b, tb),
                     static_cast<std::size_t>(a->CLnLen) * 2) == 0;
}

// Line equality inside spans; indexes outside the processable lines never
// compare equal, so a walk cannot pair a line with an end record.
bool PairEq(const MchState& G, int l, int r) {
  if (l < 0 || r < 0 || l > G.LHigh || r > G.RHigh) return false;
  return LineEq(G.L[l], G.R[r]);
}

namespace {

constexpr int BucketOf(std::uint16_t hash) { return hash >> 3; }  // top 13 bits

// Builds the index array of one side: every record without the don't-process
// mark up to the end record, then the end record itself.
void BuildIndex(FileBk* F) {
  F->WkPP.assign(static_cast<std::size_t>(F->High) + 2, nullptr);
  std::size_t n = 0;
  WkS* p = F->TopWkS;
  while (p != nullptr && !p->WkSEnd) {
    if (!p->WkSCmt && n < F->WkPP.size() - 1) F->WkPP[n++] = p;
    p = p->FwdLnk;
  }
  // n == High + 1 for a well-formed section; the end record follows.
  F->WkPP[n] = p;
}

// Moves the window top past every decided line, following the matched
// diagonal, and finds the bottom again when the top passed a match.
void AdvanceWindow(MchState& G) {
  WkS** L = G.L;
  WkS** R = G.R;
  G.AdjBtmFl = 0;
  while (G.LTopSv <= G.LHigh && (L[G.LTopSv]->WkSMat || L[G.LTopSv]->WkSNoMat)) {
    if (L[G.LTopSv]->WkSMat) {
      assert(L[G.LTopSv]->MchIdx >= 0);  // a matched line's partner
      G.RTopSv = L[G.LTopSv]->MchIdx + 1;
      while (G.RTopSv <= G.RHigh && R[G.RTopSv]->WkSMat) {
        assert(R[G.RTopSv]->MchIdx >= 0);
        G.LTopSv = R[G.RTopSv]->MchIdx;
        ++G.RTopSv;
      }
      G.AdjBtmFl = 1;
    }
    ++G.LTopSv;
  }
  if (G.AdjBtmFl == 1) {
    const int b = G.LBar.Next(G.LTopSv, G.LHigh + 1, true);  // the end record is a barrier
    G.LBtmSv = b;
    G.RBtmSv = L[b]->MchIdx;
  }
}

// Measures the runs of every start line of the window and files the longest
// into the span list; ends at once when the search reaches its work bound.
void WindowScan(MchState& G) {
  WkS** L = G.L;
  const int* LI = G.LId.data();
  const int* RI = G.RId.data();
  const int* RN = G.RNx.data();
  G.Lindex = G.LTopSv;
  while (G.Lindex < G.LBtmSv) {
    G.Lindx2 = G.IndxSv = G.Lindex + 1;
    G.Rindex = L[G.Lindex]->MchIdx;
    if (G.Rindex < G.RTopSv) {
      // A candidate or chain link is an old index, never NOTSETUP.
      while (G.Rindex < G.RTopSv) {
        assert(G.Rindex >= 0);
        G.Rindex = RN[G.Rindex];
      }
      L[G.Lindex]->MchIdx = static_cast<std::int16_t>(G.Rindex);
    }
    if (G.Rindex >= G.RBtmSv || G.Rindex > G.RHigh) {
      L[G.Lindex]->WkSNoMat = true;
      G.LNoMat.Set(G.Lindex);
    } else {
      G.MatchCt = 1;
      G.Rindx2 = G.Rindex + 1;
      while (G.Rindx2 < G.RBtmSv) {
        if (!G.Work.Take()) return;  // the run being measured is dropped
        if (G.Lindx2 < G.LBtmSv && LI[G.Lindx2] == RI[G.Rindx2]) {
          ++G.MatchCt;
          ++G.Lindx2;
          ++G.Rindx2;
        } else if (G.FPassSw == 1 && G.MatchCt == 1) {
          // The first pass wants long aligned regions: a candidate that
          // matches only its own line ends this start line.
          G.Rindx2 = G.RBtmSv;
          G.MatchCt = 0;
        } else {
          SaveSpan(G);
          if (G.Work.Out()) return;
          if (G.ExitSw) continue;
          G.Rindex = RN[G.Rindex];
          if (G.Rindex < G.RBtmSv) {
            G.MatchCt = 1;
            G.Rindx2 = G.Rindex + 1;
            G.Lindx2 = G.Lindex + 1;
          } else {
            G.Rindx2 = G.RBtmSv;
          }
        }
      }
      // A run that reached the old side's bottom ends this start line.
      if (G.MatchCt > 0) SaveSpan(G);
      if (G.Work.Out()) return;
    }
    G.Lindex = G.LNoMat.Next(G.IndxSv, G.LBtmSv, false);
  }
}

// Open-addressing table from a compressed text to an old index, sized once
// for a section's old lines (at most half full) so that filling it allocates
// nothing per line. An empty slot holds -1; a slot holds the old index most
// recently stored for its text, whose record gives the text to compare, and
// 16 bits of the text's hash, so that a probe passes a slot of another text
// without loading that text's record (a cache miss a probe, most of the
// table's cost otherwise). Indexes fit in 16 bits, which keeps a section's
// table in the second-level cache.
class TextTable {
 public:
  struct Entry {
    std::int16_t Idx = -1;  // the old index, -1 when the slot is free
    std::uint16_t Tag = 0;  // the top 16 bits of its text's hash
  };

  explicit TextTable(int lines) {
    std::size_t size = MINSLOTS;
    while (size < 2 * static_cast<std::size_t>(lines > 0 ? lines : 0)) size *= 2;
    slots_.assign(size, Entry{});
    mask_ = size - 1;
  }

  // The slot of w's text: the entry stored for an equal text, or a free
  // slot (Idx -1) already tagged with w's hash, where the caller may store
  // an index.
  Entry& Slot(WkS** R, const WkS* w) {
    const std::uint64_t h = HashText(w);
    const auto tag = static_cast<std::uint16_t>(h >> TAGSHIFT);
    std::size_t at = static_cast<std::size_t>(h) & mask_;
    for (;;) {
      Entry& s = slots_[at];
      if (s.Idx < 0) {
        s.Tag = tag;
        return s;
      }
      if (s.Tag == tag && SameText(R[s.Idx], w)) return s;
      at = (at + 1) & mask_;
    }
  }

  // The index stored for w's text, -1 when there is none.
  int Find(WkS** R, const WkS* w) { return Slot(R, w).Idx; }

 private:
  static constexpr std::size_t MINSLOTS = 16;
  static constexpr int TAGSHIFT = 48;  // the tag is the hash's top bits; the slot its low bits

  static bool SameText(const WkS* a, const WkS* b) {
    if (a->CLnLen != b->CLnLen) return false;
    if (a->CmpForm == CMPFORM_PACKED && b->CmpForm == CMPFORM_PACKED)
      return std::memcmp(a->LchP, b->LchP, static_cast<std::size_t>(a->CLnLen) * 2) == 0;
    return SameCompressed(a, b);
  }

  // A mixing hash of the compressed text (the 16-bit sum of words crowds
  // similar lines together, so it is not used here); a line kept as read got
  // it when it was prepared.
  static std::uint64_t HashText(const WkS* w) {
    if (w->CmpForm != CMPFORM_PACKED) return w->CmpHash;
    return TextHash64(w->LchP, w->CLnLen);
  }

  std::vector<Entry> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

// Links old lines into buckets and gives each new line its first equal old
// line (its candidate) and each old line its next equal old line. With
// skipMatched, matched lines take no part and the work marks of the others
// are cleared first (the moved-line search).
//
// The buckets (top 13 bits of the hash) are kept as the old lines' links,
// but the search for equal lines goes through a table keyed by the compressed
// text: the first equal line of a bucket walk is the lowest old index with
// that text, and the chain a bucket walk builds holds every old line with
// that text in ascending order, so the result is the same while the work no
// longer grows with the bucket's load (sums of words crowd similar lines
// into few buckets).
void BuildChains(MchState& G, bool skipMatched) {
  WkS** L = G.L;
  WkS** R = G.R;
  const int end = G.RBtmSv;
  G.HTbl.assign(MAXHASH, static_cast<std::uint16_t>(end));
  TextTable first(G.RHigh + 1);  // text -> lowest old index
  std::vector<int> nextSame(static_cast<std::size_t>(G.RHigh) + 1, end);
  for (int j = G.RHigh; j >= 0; --j) {
    WkS* r = R[j];
    if (skipMatched) {
      if (r->WkSMat) continue;
      r->WkSNoMat = false;
    }
    const int b = BucketOf(r->HashVal);
    r->MchIdx = static_cast<std::int16_t>(G.HTbl[b]);
    r->HChain = NOTSETUP;
    G.HTbl[b] = static_cast<std::uint16_t>(j);
    if (r->LchP == nullptr) continue;
    TextTable::Entry& slot = first.Slot(R, r);
    if (slot.Idx >= 0) nextSame[static_cast<std::size_t>(j)] = slot.Idx;
    slot.Idx = static_cast<std::int16_t>(j);
  }
  for (int i = 0; i <= G.LHigh; ++i) {
    WkS* l = L[i];
    if (skipMatched) {
      if (l->WkSMat) continue;
      l->WkSNoMat = false;
    }
    int j = end;
    if (l->LchP != nullptr) {
      const int k = first.Find(R, l);
      if (k >= 0) j = k;
    }
    if (j == end) {
      l->WkSNoMat = true;
    } else if (R[j]->HChain == NOTSETUP) {
      for (int k = j; k != end; k = nextSame[static_cast<std::size_t>(k)])
        R[k]->HChain = static_cast<std::int16_t>(nextSame[static_cast<std::size_t>(k)]);
    }
    l->MchIdx = static_cast<std::int16_t>(j);
  }
  for (int j = 0; j <= G.RHigh; ++j) {
    if (skipMatched && R[j]->WkSMat) continue;
    if (R[j]->HChain == NOTSETUP) R[j]->HChain = static_cast<std::int16_t>(end);
  }
  if (skipMatched) return;
  // Text numbers: the lowest old index with the text, handed up each chain
  // of equal old lines in ascending order (no text is looked up again).
  G.RId.assign(static_cast<std::size_t>(G.RHigh) + 1, -2);
  G.LId.assign(static_cast<std::size_t>(G.LHigh) + 1, -1);
  for (int j = 0; j <= G.RHigh; ++j) {
    const auto u = static_cast<std::size_t>(j);
    if (R[j]->LchP == nullptr) continue;
    if (G.RId[u] == -2) G.RId[u] = j;  // the first old line with its text
    if (nextSame[u] != end) G.RId[static_cast<std::size_t>(nextSame[u])] = G.RId[u];
  }
  for (int i = 0; i <= G.LHigh; ++i)
    if (L[i]->MchIdx != end) G.LId[static_cast<std::size_t>(i)] = L[i]->MchIdx;
}

}  // namespace kvex::findmch

namespace kvex::findmch {

// Matches the section as FindMch does, each search ending where its next
// unit of work would pass its bound; returns the units each search spent.
WorkSpent FindMchBounded(MS* MP, FileBk* LFBkP, FileBk* RFBkP, const WorkBounds& bounds) {
  MchState G;
  WorkSpent spent;
  G.MP = MP;
  G.LFBkP = LFBkP;
  G.RFBkP = RFBkP;

  // 1. Preparation.
  G.LTopWkS = LFBkP->TopWkS;
  G.RTopWkS = RFBkP->TopWkS;
  G.LHigh = LFBkP->High;
  G.RHigh = RFBkP->High;
  G.LBtmSv = G.LHigh + 1;
  G.RBtmSv = G.RHigh + 1;
  G.LTopSv = G.RTopSv = 0;
  if (MP->SeqCompF) G.SeqCompF = true;
  BuildIndex(LFBkP);
  BuildIndex(RFBkP);
  G.L = LFBkP->WkPP.data();
  G.R = RFBkP->WkPP.data();

  // 2. Candidate chains; the end records point at each other.
  BuildChains(G, false);
  G.L[G.LBtmSv]->MchIdx = static_cast<std::int16_t>(G.RBtmSv);
  G.R[G.RBtmSv]->MchIdx = static_cast<std::int16_t>(G.LBtmSv);
  if (!MP->FMvLns) G.HTbl = {};
  // The flags the window walks look for, and the chain links, also in
  // arrays of their own.
  G.LBar.Reset(G.LHigh + 2);
  G.LNoMat.Reset(G.LHigh + 2);
  for (int i = 0; i <= G.LHigh + 1; ++i) {
    if (G.L[i]->WkSBar) G.LBar.Set(i);
    if (G.L[i]->WkSNoMat) G.LNoMat.Set(i);
  }
  G.RNx.resize(static_cast<std::size_t>(G.RBtmSv) + 1);
  for (int j = 0; j <= G.RBtmSv; ++j) G.RNx[static_cast<std::size_t>(j)] = G.R[j]->HChain;

  // 3. The coarse first pass runs only when both sides are large enough.
  G.HMtLIdx = G.HMtRIdx = 0;
  if (std::min(G.LHigh, G.RHigh) > 15) {
    G.FPassSw = 1;
    G.SpanSv[SPANHIGH].SpanCt = 3;
  } else {
    G.SpanSv[SPANHIGH].SpanCt = 0;
  }
  if (G.LHigh < 0 || G.RHigh < 0) return spent;

  // 4. The window loop. At the work bound the spans already listed are set
  // and no further window is searched; the section is not cut.
  G.Work.Start(bounds.Window);
  while (G.LTopSv <= G.LHigh && G.RTopSv <= G.RHigh) {
    const int topL = G.LTopSv, topR = G.RTopSv, btmL = G.LBtmSv, btmR = G.RBtmSv;
    const bool firstPass = G.FPassSw == 1;
    G.Cidx = -1;
    G.SpanSv[0].SpanCt = 0;
    WindowScan(G);
    if (G.Work.Out()) {
      if (G.Cidx >= 0) SetSpan(G);
      break;
    }
    if (!(firstPass && G.Cidx < 0)) {
      if (G.Cidx < 0) {
        G.LTopSv = G.LBtmSv;
        G.RTopSv = G.RBtmSv;
      } else {
        SetSpan(G);
        if (G.FPassSw == 1 && !G.SeqCompF) SetEnd(G, LFBkP, RFBkP, G.HMtLIdx, G.HMtRIdx);
      }
      AdvanceWindow(G);
      // A turn that decided nothing would repeat for ever: stop matching
      // this section (a guard; the walks follow the scan's own path).
      if (!firstPass && G.LTopSv == topL && G.RTopSv == topR && G.LBtmSv == btmL &&
          G.RBtmSv == btmR)
        break;
    }
    G.FPassSw = 0;
    G.SpanSv[SPANHIGH].SpanCt = 0;
  }
  spent.Window = G.Work.Spent();
  spent.WindowOut = G.Work.Out();

  if (MP->FMvLns) {
    G.Work.Start(bounds.Moved);
    FlagMvLn(G);
    spent.Moved = G.Work.Spent();
    spent.MovedOut = G.Work.Out();
  }
  return spent;
}

}  // namespace kvex::findmch

namespace kvex {

// Pairs the lines of the section held by the two file blocks (new first) and
// leaves the result in the line records and the index arrays; a non-final
// section whose first pass sets spans is cut after its lowest span.
void FindMch(MS* MP, FileBk* LFBkP, FileBk* RFBkP) {
  findmch::FindMchBounded(MP, LFBkP, RFBkP, findmch::WorkBounds{});
}

}  // namespace kvex
