// The match finder: index arrays, candidate chains, the window loop and the
// window scan. Span setting, the probe, the section cut and the moved-line
// search live in their own files.
#include <algorithm>
#include <cassert>
#include <cstring>
#include <cstdint>
#include <memory>
#include <type_traits>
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
    return a->LchP == b->LchP ||
           std::memcmp(a->LchP, b->LchP, static_cast<std::size_t>(a->CLnLen) * 2) == 0;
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

namespace {

// True when the reader's notes (FileBk::Linked) hold F's whole list in
// order, every record of it indexed (allIndexed: no record can carry the
// don't-process mark): the first record first, the end record last, one
// note for each record of the section.
bool LinkedWhole(const FileBk* F, bool allIndexed) {
  const auto n = static_cast<std::size_t>(F->High) + 2;
  if (!allIndexed || F->High < -1 || F->WkSNum != F->High + 2 || n > F->Linked.size())
    return false;
  const WkS* end = F->Linked[n - 1];
  return F->Linked[0] == F->TopWkS && end != nullptr && end->WkSEnd && end->FwdLnk == nullptr;
}

// Builds the index array of one side: every record without the don't-process
// mark up to the end record, then the end record itself. allIndexed says
// that no record can carry the mark, so that the reader's notes of a whole
// list are the index array as they stand.
void BuildIndex(FileBk* F, bool allIndexed) {
  const bool linked = LinkedWhole(F, allIndexed);
  if (linked) F->WkPP.assign(F->Linked.begin(), F->Linked.begin() + F->High + 2);
  // The notes serve one build: a list made up later (or by hand) in the
  // same file block is walked.
  if (!F->Linked.empty()) F->Linked[0] = nullptr;
  if (linked) return;
  // Sized only: every place up to the end record's is written below, and
  // any after it cleared.
  F->WkPP.resize(static_cast<std::size_t>(F->High) + 2);
  WkS** const first = F->WkPP.data();
  WkS** out = first;
  WkS** const last = first + F->High + 1;  // the end record's place
  WkS* p = F->TopWkS;
  // Stored always, kept only for an indexed line: no branch on the mark.
  for (; out < last && p != nullptr && !p->WkSEnd; p = p->FwdLnk) {
    *out = p;
    out += static_cast<int>(!p->WkSCmt);
  }
  // Lines beyond High + 1 (never in a well-formed section) are passed over.
  while (p != nullptr && !p->WkSEnd) p = p->FwdLnk;
  // out == last for a well-formed section; the end record follows, and
  // places a short list leaves are cleared.
  *out = p;
  std::fill(out + 1, first + F->WkPP.size(), nullptr);
}

// Moves the window top past every decided line, following the matched
// diagonal, and finds the bottom again when the top passed a match.
void AdvanceWindow(MchState& G) {
  const std::int16_t* const lMate = G.LMate.data();
  const std::int16_t* const rMate = G.RMate.data();
  G.AdjBtmFl = 0;
  // The tops in registers while the diagonal is followed.
  int lt = G.LTopSv, rt = G.RTopSv;
  const int lHigh = G.LHigh;
  while (lt <= lHigh) {
    const int m = lMate[lt];
    if (m >= 0) {
      assert(G.L[lt]->WkSMat && G.L[lt]->MchIdx == m);
      rt = m + 1;
      for (const int rHigh = G.RHigh; rt <= rHigh && rMate[rt] >= 0; ++rt) lt = rMate[rt];
      G.AdjBtmFl = 1;
    } else if (!G.LNoMat.Test(lt)) {
      break;
    }
    ++lt;
  }
  G.LTopSv = lt;
  G.RTopSv = rt;
  if (G.AdjBtmFl == 1) {
    const int b = G.LBar.Next(G.LTopSv, G.LHigh + 1, true);  // the end record is a barrier
    G.LBtmSv = b;
    G.RBtmSv = G.L[b]->MchIdx;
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
          // The turns that follow while their pairs stay equal, in one go:
          // each is one unit, as when taken one at a time, and the run stops
          // where the next turn's unit would pass the bound, so that turn
          // then finds the bound as it would have.
          const int l = G.Lindx2, r = G.Rindx2;
          const std::int64_t room =
              std::min<std::int64_t>({G.Work.Room(), G.RBtmSv - r, G.LBtmSv - l});
          const auto lim = static_cast<int>(room);
          int n = 0;
          while (n < lim && LI[l + n] == RI[r + n]) ++n;
          G.Work.Take(n);
          G.MatchCt += n;
          G.Lindx2 = l + n;
          G.Rindx2 = r + n;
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

// Open-addressing table from a compressed text to the old lines with it,
// sized once for a section's old lines (at most half full) so that filling
// it allocates nothing per line. A slot holds the lowest and the highest old
// index stored for its text (each plus one, 0 when the slot is free, so that
// an empty table is all zero bytes and clears at memset speed; a section's
// table is larger than the first-level cache), whose records give
// the text to compare, and 32 bits of the text's hash, so that a probe
// passes a slot of another text without loading that text's record (a cache
// miss a probe otherwise). Indexes fit in 16 bits, which keeps a section's
// table in the second-level cache.
class TextTable {
 public:
  // Trivial, so that the table is allocated without a store per slot and
  // cleared by one memset.
  struct Entry {
    std::int16_t FirstOn;  // the lowest old index with the text plus one, 0 when the slot is free
    std::int16_t LastOn;   // the highest one stored so far, plus one
    std::uint32_t Tag;     // the top 32 bits of its text's hash

    bool Free() const { return FirstOn == 0; }
    int First() const { return FirstOn - 1; }
    int Last() const { return LastOn - 1; }
    // Stores old index j as the slot's first (a free slot) or its last.
    void SetFirst(int j) { FirstOn = static_cast<std::int16_t>(j + 1); }
    void SetLast(int j) { LastOn = static_cast<std::int16_t>(j + 1); }
  };

  // An empty table for the given number of old lines in memory the run
  // keeps (see KeptBytes.h): a table of its own each section would come as
  // fresh pages from the system every time.
  TextTable(int lines, KeptBytes& memory) {
    std::size_t size = MINSLOTS;
    while (size < 2 * static_cast<std::size_t>(lines > 0 ? lines : 0)) size *= 2;
    static_assert(std::is_trivial_v<Entry>, "a table is cleared and reused as plain bytes");
    void* room = memory.Room(size * sizeof(Entry));
    std::memset(room, 0, size * sizeof(Entry));  // starts the entries' lifetime: Entry is trivial
    slots_ = static_cast<Entry*>(room);
    mask_ = size - 1;
  }

  // The slot of w's text: the entry stored for an equal text, or a free
  // slot already tagged with w's hash, where the caller may store
  // an index. Inline: it runs once for every line of a section.
  [[gnu::always_inline]] Entry& Slot(WkS* const* R, const WkS* w) {
    const std::uint64_t h = HashText(w);
    const auto tag = static_cast<std::uint32_t>(h >> TAGSHIFT);
    std::size_t at = static_cast<std::size_t>(h) & mask_;
    Entry* const slots = slots_;
    for (;;) {
      Entry& s = slots[at];
      if (s.Free()) {
        s.Tag = tag;
        return s;
      }
      if (s.Tag == tag && SameText(R[s.First()], w)) return s;
      at = (at + 1) & mask_;
    }
  }

  // Equal compressed texts (of two records with text); a text shared by
  // both records (the same bytes) needs no comparison.
  static bool SameText(const WkS* a, const WkS* b) {
    if (a->CLnLen != b->CLnLen) return false;
    if (a->CmpForm == CMPFORM_PACKED && b->CmpForm == CMPFORM_PACKED)
      return a->LchP == b->LchP ||
             std::memcmp(a->LchP, b->LchP, static_cast<std::size_t>(a->CLnLen) * 2) == 0;
    return SameCompressed(a, b);
  }

 private:
  static constexpr std::size_t MINSLOTS = 16;
  static constexpr int TAGSHIFT = 32;  // the tag is the hash's top bits; the slot its low bits

  // A mixing hash of the compressed text (the 16-bit sum of words crowds
  // similar lines together, so it is not used here); line preparation
  // usually took it already.
  static std::uint64_t HashText(const WkS* w) {
    if (w->CmpHashSet || w->CmpForm != CMPFORM_PACKED) return w->CmpHash;
    return TextHash64(w->LchP, w->CLnLen);
  }

  Entry* slots_;  // in the run's kept memory
  std::size_t mask_ = 0;
};

// Enters old lines from..to (inclusive, ascending, each after all lower
// ones) into the table: each one's next equal old line (RNx, `end` for the
// last of its text so far) and, with ids, its text number (the lowest old
// index with its text). With skipMatched, matched lines take no part and
// the others' work marks are cleared. A template on the two searches'
// builds, so that each line's loop carries no test of the kind of build.
// Inline: the first build enters a line or two for each new line.
template <bool skipMatched, bool ids = !skipMatched>
[[gnu::always_inline]] inline void ChainOldLines(MchState& G, TextTable& table, int from, int to) {
  WkS* const* R = G.R;
  const int end = G.RBtmSv;
  int* const nx = G.RNx.data();
  int* const rid = G.RId.data();
  for (int j = from; j <= to; ++j) {
    WkS* r = R[j];
    nx[j] = end;
    if constexpr (skipMatched) {
      if (r->WkSMat) continue;
      r->WkSNoMat = false;
    }
    if (r->LchP == nullptr) {
      if constexpr (ids) rid[j] = -2;
      continue;
    }
    TextTable::Entry& slot = table.Slot(R, r);
    if (slot.Free()) {
      slot.SetFirst(j);
    } else {
      nx[slot.Last()] = j;
    }
    slot.SetLast(j);
    if constexpr (ids) rid[j] = slot.First();
  }
}

// Gives new line i its candidate j (an old index, `end` for none): MchIdx,
// WkSNoMat when there is none (or the line had it), and with ids its text
// number and its marks in LBar and LNoMat.
template <bool ids>
[[gnu::always_inline]] inline void GiveCandidate(MchState& G, WkS* l, int i, int j) {
  const int end = G.RBtmSv;
  l->MchIdx = static_cast<std::int16_t>(j);
  const bool none = j == end || l->WkSNoMat;
  l->WkSNoMat = none;
  if constexpr (ids) {
    G.LId.data()[i] = j == end ? -1 : j;
    if (none) G.LNoMat.Set(i);
    if (l->WkSBar) G.LBar.Set(i);
  }
}

// Old lines the first build enters ahead of the old line a new line is
// tried against first: that line was entered a few dozen records earlier,
// so its record is still in the first-level cache.
constexpr int ENTERLEAD = 48;

// The first build of a section, both sides in one pass: gives each new line
// its candidate, the lowest old index with its text, and enters the old
// lines into the table as it goes, ENTERLEAD lines past the old line after
// the last candidate found (mostly the next new line's partner). A text the
// table holds is then complete for the candidate, as the old lines are
// entered in ascending order; a new line whose text is not in the table yet
// waits until every old line is entered. Each side's records are thus read
// in one stream, the old line after the last candidate while it is still
// in the cache.
void ChainAndFind(MchState& G, TextTable& table, std::vector<int>& waiting) {
  WkS* const* L = G.L;
  WkS* const* R = G.R;
  const int end = G.RBtmSv;
  const int* const rid = G.RId.data();
  // The old line equal to the last new line, when known; before the first
  // new line the one before the first old line, so that the first old line
  // is tried first and the entry starts with the lines ahead of it.
  int along = -1;
  int entered = 0;  // old lines 0..entered - 1 are in the table
  // Held in registers: the loop's stores could alias them.
  const int lHigh = G.LHigh, rHigh = G.RHigh;
  for (int i = 0; i <= lHigh; ++i) {
    WkS* l = L[i];
    int j = end;
    if (l->LchP != nullptr) {
      // Mostly the old line after the last one found is equal: its number
      // is then the candidate, without a look into the table.
      const int g = along + 1;
      // Entered in batches, when fewer than a quarter of the lead is left.
      if (entered <= g + ENTERLEAD / 4 && entered <= rHigh) {
        const int upTo = std::min(rHigh, g + ENTERLEAD);
        ChainOldLines<false>(G, table, entered, upTo);
        entered = upTo + 1;
      }
      if (g <= rHigh && R[g]->HashVal == l->HashVal && R[g]->LchP != nullptr &&
          TextTable::SameText(R[g], l)) {
        j = rid[g];
        along = g;
      } else {
        const int k = table.Slot(R, l).First();
        if (k >= 0) {
          j = along = k;
        } else if (entered <= rHigh) {
          waiting.push_back(i);
          continue;
        }
      }
    }
    GiveCandidate<true>(G, l, i, j);
  }
  if (entered <= rHigh) ChainOldLines<false>(G, table, entered, rHigh);
  for (const int i : waiting) {
    WkS* l = L[i];
    const int k = table.Slot(R, l).First();
    GiveCandidate<true>(G, l, i, k >= 0 ? k : end);
  }
}

// The moved-line search's build: each unmatched new line's candidate, the
// lowest unmatched old index with its text, or WkSNoMat when there is none;
// the work marks of the lines that take part are cleared first. The text
// numbers of the first build stand.
void FindFreeCandidates(MchState& G, TextTable& table) {
  WkS* const* L = G.L;
  WkS* const* R = G.R;
  const int end = G.RBtmSv;
  const int lHigh = G.LHigh;  // held in a register: the loop's stores could alias it
  for (int i = 0; i <= lHigh; ++i) {
    WkS* l = L[i];
    if (l->WkSMat) continue;
    l->WkSNoMat = false;
    int j = end;
    if (l->LchP != nullptr) {
      const int k = table.Slot(R, l).First();
      if (k >= 0) j = k;
    }
    GiveCandidate<false>(G, l, i, j);
  }
}

}  // namespace

// Gives each new line its first equal old line (its candidate) and each old
// line its next equal old line, through a table keyed by the compressed
// text, whose work does not grow with how many lines share a 16-bit hash:
// the candidate is the lowest old index with the text and a chain holds
// every old line with it in ascending order. With skipMatched, matched lines
// take no part and the work marks of the others are cleared first (the
// moved-line search); the text numbers of the first build stand.
void BuildChains(MchState& G, bool skipMatched) {
  const bool ids = !skipMatched;
  const auto nr = static_cast<std::size_t>(G.RHigh) + 1;
  // Every place is written below; the end record's place is never followed.
  G.RNx.Size(nr + 1);
  G.RNx[nr] = G.RBtmSv;
  if (ids) {
    G.RId.Size(nr);
    G.LId.Size(static_cast<std::size_t>(G.LHigh) + 1);
    G.LBar.Reset(G.LHigh + 2);
    G.LNoMat.Reset(G.LHigh + 2);
  }
  KeptBytes own;  // a matcher state without a run keeps its table to itself
  TextTable table(G.RHigh + 1, G.MP != nullptr ? G.MP->MatchTable : own);
  if (skipMatched) {
    ChainOldLines<true>(G, table, 0, G.RHigh);
    FindFreeCandidates(G, table);
  } else {
    std::vector<int> waiting;
    ChainAndFind(G, table, waiting);
  }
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
  // Only a don't-process option leaves lines out of the index arrays.
  BuildIndex(LFBkP, !MP->DpOpts);
  BuildIndex(RFBkP, !MP->DpOpts);
  G.L = LFBkP->WkPP.data();
  G.R = RFBkP->WkPP.data();
  // The records of a freshly read section carry no match.
  G.LMate.assign(static_cast<std::size_t>(G.LHigh) + 2, -1);
  G.RMate.assign(static_cast<std::size_t>(G.RHigh) + 2, -1);

  // 2. Candidate chains and text numbers; the end records point at each
  // other. The flags the window walks look for are kept in bit arrays too.
  BuildChains(G, false);
  G.L[G.LBtmSv]->MchIdx = static_cast<std::int16_t>(G.RBtmSv);
  G.R[G.RBtmSv]->MchIdx = static_cast<std::int16_t>(G.LBtmSv);
  // The end record's marks; BuildChains took the lines' marks.
  if (G.L[G.LBtmSv]->WkSBar) G.LBar.Set(G.LBtmSv);
  if (G.L[G.LBtmSv]->WkSNoMat) G.LNoMat.Set(G.LBtmSv);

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
