// Internal state and routines of the line matcher. Everything a FindMch call
// needs lives in one MchState created for that call, so matcher runs never
// share data through globals.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "FindMch.h"
#include "kvexeng.h"

namespace kvex::findmch {

inline constexpr int SlotSize = 8;  // offsets tried by the continuation probe

// Units of work one search of a section may spend: turns of the run-measuring
// loop and back-up pairs in the window search; candidates taken, pairs added
// to a run and back-up pairs in the moved-line search. Ordinary files stay
// far below it; only a few distinct lines in conflicting orders reach it,
// and the search then ends with the spans it has found.
// A build may set another bound (KVEX_WORKBOUND) to compare runs with and
// without it; the product keeps 10,000,000.
#ifndef KVEX_WORKBOUND
#define KVEX_WORKBOUND 10000000
#endif
inline constexpr std::int64_t WORKBOUND = KVEX_WORKBOUND;

// The bound of each search, and what each search spent.
struct WorkBounds {
  std::int64_t Window = WORKBOUND;
  std::int64_t Moved = WORKBOUND;
};
struct WorkSpent {
  std::int64_t Window = 0, Moved = 0;
  bool WindowOut = false, MovedOut = false;  // the search ended at its bound
};

// The work count of one search.
class WorkCount {
 public:
  void Start(std::int64_t bound) {
    bound_ = bound;
    spent_ = 0;
    out_ = false;
  }
  // Takes n units and says true, or, when they would pass the bound, takes
  // none, marks the search as ended and says false.
  bool Take(std::int64_t n = 1) {
    if (n > bound_ - spent_) {
      out_ = true;
      return false;
    }
    spent_ += n;
    return true;
  }
  // Units that may still be taken.
  std::int64_t Room() const { return bound_ - spent_; }
  bool Out() const { return out_; }
  std::int64_t Spent() const { return spent_; }

 private:
  std::int64_t bound_ = WORKBOUND;
  std::int64_t spent_ = 0;
  bool out_ = false;
};

// One run of equal line pairs held in the span list.
struct SpanSvStruct {
  std::int16_t SpanCt = 0;  // equal pairs in the span; 0 = empty or dropped
  std::int16_t SvL1 = 0, SvR1 = 0;  // first new / old line
  std::int16_t SvL2 = 0, SvR2 = 0;  // last new / old line (inclusive)

  bool operator==(const SpanSvStruct&) const = default;
};

// One flag per new-file line, 64 to a word, for the walks that look for the
// next line with (or without) a flag: a word at a time instead of a record
// at a time.
class LineBits {
 public:
  void Reset(int lines) { w_.assign(static_cast<std::size_t>(lines + 63) / 64 + 1, 0); }
  void Set(int i) { w_[static_cast<std::size_t>(i) >> 6] |= std::uint64_t{1} << (i & 63); }
  void Clear(int i) { w_[static_cast<std::size_t>(i) >> 6] &= ~(std::uint64_t{1} << (i & 63)); }
  bool Test(int i) const { return (w_[static_cast<std::size_t>(i) >> 6] >> (i & 63)) & 1; }
  // The first i in [from, lim) whose flag is `set`, or lim when there is none.
  int Next(int from, int lim, bool set) const {
    if (from >= lim) return lim;
    std::size_t k = static_cast<std::size_t>(from) >> 6;
    std::uint64_t x = (set ? w_[k] : ~w_[k]) & (~std::uint64_t{0} << (from & 63));
    for (;;) {
      if (x != 0) {
        const int i = static_cast<int>(k * 64) + __builtin_ctzll(x);
        return i < lim ? i : lim;
      }
      if (static_cast<int>(++k * 64) >= lim) return lim;
      x = set ? w_[k] : ~w_[k];
    }
  }

 private:
  std::vector<std::uint64_t> w_;
};

// An array of numbers sized once a section and written in full before it is
// read, so that sizing it clears nothing (a vector would fill it first).
class NumArray {
 public:
  // Sizes the array for n numbers; their values are undefined until written.
  void Size(std::size_t n) {
    if (n > room_) {
      p_ = std::make_unique_for_overwrite<int[]>(n);
      room_ = n;
    }
    n_ = n;
  }
  int* data() { return p_.get(); }
  const int* data() const { return p_.get(); }
  int& operator[](std::size_t i) { return p_[i]; }
  int operator[](std::size_t i) const { return p_[i]; }
  std::size_t size() const { return n_; }
  std::vector<int> Copy() const { return {p_.get(), p_.get() + n_}; }

 private:
  std::unique_ptr<int[]> p_;
  std::size_t n_ = 0, room_ = 0;
};

// The matcher's working state for one section. FindMchBounded creates it
// and fills the inputs; the comments say which routine sets each variable.
struct MchState {
  MS* MP = nullptr;         // the run state: SeqCompF and FMvLns are read from it
  FileBk* LFBkP = nullptr;  // the new file's block
  FileBk* RFBkP = nullptr;  // the old file's block
  WkS** L = nullptr;  // new-file index array (LWkPP): FindMchBounded, after BuildIndex
  WkS** R = nullptr;  // old-file index array (RWkPP)
  WkS* LTopWkS = nullptr;  // first record of the new file's section
  WkS* RTopWkS = nullptr;  // first record of the old file's section

  // Window bounds.
  int LHigh = -1, RHigh = -1;  // last processable index of each side (the file blocks' High; SetEnd lowers them)
  int LTopSv = 0, RTopSv = 0;  // first line of the current window (inclusive): AdvanceWindow, SetMatch
  int LBtmSv = 0, RBtmSv = 0;  // window bottom (exclusive): a WkSBar line of the new side and its MchIdx; SetMatch, AdvanceWindow
  int FPassSw = 0;             // 1 while the first pass runs (first window of a section of more than 16 lines a side), else 0
  bool SeqCompF = false;       // copied from MS::SeqCompF: the last section, which is never cut
  int AdjBtmFl = 0;            // set by AdvanceWindow when the top passed a matched line: the bottom is found again
  int HMtLIdx = 0, HMtRIdx = 0;  // the first pass's cut point (last pair of the lowest span set): CkHMark, read by SetEnd

  // Scan state.
  int Lindex = 0, Rindex = 0;  // start pair of the run being measured (WindowScan, the moved-line sweep); SetMatch walks a span's pairs with it
  int Lindx2 = 0, Rindx2 = 0;  // one past the run's last pair: WindowScan, SaveSpan's bridge
  int MatchCt = 0;             // equal pairs in the run: WindowScan, cleared by SaveSpan
  int IndxSv = 0;              // next new-file line to use as a start: WindowScan, raised by SaveSpan past each run
  bool ExitSw = false;         // set by SaveSpan when it moved the scan position itself; WindowScan then carries on from there
  int Lidx = 0, Ridx = 0;      // work indexes of the back-up (SaveSpan, the moved-line sweep)

  // The work of the search that runs (window search, then moved lines).
  WorkCount Work;

  // Span list: SPANHIGH + 1 usable entries and one end mark, sorted by
  // SpanCt, largest first; filled by SaveSpan, emptied by each window.
  std::array<SpanSvStruct, SPANHIGH + 2> SpanSv{};
  int Cidx = -1;  // last used entry of SpanSv, -1 when empty: SaveSpan, MvDown, the window loop

  // Span setting.
  int SpanSvP = 0;  // list position being evaluated (SetSpan)
  int VSpanP = 0;   // list position set most recently (SetMatch)
  SpanSvStruct CrossSv{};  // the first span CkCross examined since the last span was set; SpanCt 0: none
  int Cross = 0;    // crossings CkCross found for the span being evaluated; 2 after a whole rotation
  int LstSvL1t = -1, LstTopL = -1, LstTopR = -1;  // cached top fence: the SvL1 it is for and the fence pair; -1 none; reset by SetMatch
  int LstSvL1b = -1, LstBtmL = -1, LstBtmR = -1;  // cached bottom fence, in the same way

  // A number per line for its text: the lowest old index with that text;
  // -1 for a new line whose text no old line has, -2 for an old record
  // without text. Two lines are equal exactly when their numbers are, so
  // the searches and the span walks compare numbers held close together
  // instead of records and texts. Set by the first BuildChains of a section
  // and kept for the whole section (a cut only lowers LHigh and RHigh).
  NumArray LId, RId;
  // Each old line's next old line with the same text (RBtmSv after the
  // last), in an array of its own for the same reason: BuildChains.
  NumArray RNx;
  // WkSBar and WkSNoMat of the new-file lines while the windows are searched
  // (kept with the records' flags by every routine that sets them).
  LineBits LBar, LNoMat;
  // Each line's partner while the windows are searched, -1 for a line not
  // matched: WkSMat and MchIdx of a matched line, set by SetMatch with the
  // records' fields, so that the walks along the matched lines read two
  // small arrays instead of a record a line (the records of a section are
  // larger than the second-level cache). Sized by FindMchBounded, one place
  // past each side's last line.
  std::vector<std::int16_t> LMate, RMate;

  // Moved-line search only: whether each line is free (neither matched nor
  // excluded), how many pairs of adjacent free old lines carry each pair of
  // texts (a start line none of whose text pairs occurs among free old lines
  // can only yield runs of one line), and per old line the candidates from
  // it to the end of its chain.
  std::vector<std::uint8_t> LFr, RFr;
  std::unordered_map<std::uint64_t, int> OldPairs;
  bool PairsOn = false;
  std::vector<int> ChainLeft;

  int Threshold() const { return SpanSv[SPANHIGH].SpanCt; }
  SpanSvStruct& S() { return SpanSv[SpanSvP]; }
};

// Full line equality: same hash, same word count, same compressed text; a
// record without text (an end record) equals nothing. The text numbers
// (LId, RId) stand for it inside a section.
bool LineEq(const WkS* a, const WkS* b);
// Compressed texts of a and b (of equal word counts) equal, one of them or
// both kept only as read.
bool SameCompressed(const WkS* a, const WkS* b);

// Line equality of the pair (l, r) for the span walks, false for any index
// outside the processable lines so that no walk steps onto or past an end
// record. The walks compare whole lines, not hash values alone: two
// different lines that share a hash are never marked as matched. The text
// numbers answer it exactly (equal numbers, equal compressed texts), so a
// walk reads two numbers a pair instead of two records and their texts.
inline bool PairEq(const MchState& G, int l, int r) {
  if (l < 0 || r < 0 || l > G.LHigh || r > G.RHigh) return false;
  return G.LId.data()[l] == G.RId.data()[r];
}

// Links each new line to its first equal old line (its candidate: MchIdx, or
// WkSNoMat when there is none) and each old line to its next equal old line
// (RNx); the chains are shared by all new lines of one text. Without
// skipMatched it also numbers the texts (LId, RId) and takes the new lines'
// WkSBar and WkSNoMat marks into LBar and LNoMat. With skipMatched, matched lines on either side are left out.
void BuildChains(MchState& G, bool skipMatched);

// FindMch with the given bounds, saying what each search spent.
WorkSpent FindMchBounded(MS* MP, FileBk* LFBkP, FileBk* RFBkP, const WorkBounds& bounds);

void SaveSpan(MchState& G);
void FileSpan(MchState& G, int BackUp);
// A pair of line indexes (new, old) where the continuation probe found three
// equal pairs in a row.
struct ProbePoint {
  int L = 0, R = 0;
};
std::optional<ProbePoint> SetNxtP(const MchState& G, int LLidx, int RRidx);
void SetEnd(MchState& G, FileBk* LFBkP, FileBk* RFBkP, int LXi, int RXi);

void SetSpan(MchState& G);
void CkCross(MchState& G);
void MvDown(MchState& G);
void TrimTop(MchState& G, int FenceL, int FenceR);
void TrimBtm(MchState& G, int BarL, int BarR);
void SetMatch(MchState& G);
void CkHMark(MchState& G);

void FlagMvLn(MchState& G);
void MvSvSpan(MchState& G);
void SmvSpan(MchState& G);
void SetMove(MchState& G, int Cidx2);

}  // namespace kvex::findmch
