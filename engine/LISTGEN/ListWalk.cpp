// The walks of the listing body over one classified section: the full walk
// of Long, cntl and Chng, which prints every new line and every deleted old
// line in file order, and the block walk of Delta, Ovsum and the update
// listing, which steps over whole match, reformat, insert and delete runs.
#include <algorithm>

#include "ListInt.h"

namespace kvex {

namespace {

bool Unmatched(const std::vector<WkS*>& a, int idx) { return !a[static_cast<std::size_t>(idx)]->WkSMat; }

int RunLen(const std::vector<WkS*>& a, int idx) { return a[static_cast<std::size_t>(idx)]->ItemLen; }

}  // namespace

namespace {

// The full walk over one section: the new and old index arrays, their last
// indexes, and the two positions the steps move on.
class FullWalk {
 public:
  explicit FullWalk(Run& R)
      : R_(R), M_(R.M), L_(R.L), N_(R.NFB.WkPP), O_(R.OFB.WkPP), nHigh_(R.NFB.High),
        oHigh_(R.OFB.High) {}

  // Lists the section: each turn takes the don't-process lines that lead,
  // a paired block, an insert run, a delete run and the matched runs after
  // them, until every new line is handled and every old line listed.
  void Walk() {
    L_.LWkSNum = 1;
    L_.LWkSSP = R_.NFB.TopWkS;
    BlankLineOut(R_);
    while (L_.LWkSNum < R_.NFB.WkSNum || Rindx <= oHigh_) {
      const int startL = Lindx, startR = Rindx, startNum = L_.LWkSNum;
      if (M_.DpOpts) LeadingDpLines();
      PairedBlock();
      InsertRun();
      DeleteRun();
      MatchedRuns();
      // Classification guarantees progress; a record that fits no rule would
      // otherwise hold the walk for ever.
      if (Lindx == startL && Rindx == startR && L_.LWkSNum == startNum) break;
    }
  }

 private:
  bool NewIn() const { return Lindx <= nHigh_; }
  bool OldIn() const { return Rindx <= oHigh_; }

  // Prints the whole-line don't-process lines that stand before the
  // section's first indexed new line.
  void LeadingDpLines() {
    while (L_.LWkSSP != nullptr && L_.LWkSNum < R_.NFB.WkSNum && L_.LWkSSP->WkSCmt) {
      if (!M_.XDpL && !((M_.DpVbFS || M_.DpVbFC) && L_.LWkSSP->WkSVbFL)) PrtNDpCmt(R_, L_.LWkSSP);
      L_.LWkSSP = L_.LWkSSP->FwdLnk;
      ++L_.LWkSNum;
    }
  }

  // An insert run and a delete run of the same length opposite each other:
  // counted as paired and printed interleaved, each inserted line before
  // its deleted one.
  void PairedBlock() {
    if (!(NewIn() && OldIn() && Unmatched(N_, Lindx) && Unmatched(O_, Rindx) &&
          RunLen(N_, Lindx) == RunLen(O_, Rindx)))
      return;
    const int n = RunLen(N_, Lindx);
    M_.PairChng += n;
    for (int i = 0; i < n && NewIn() && OldIn(); ++i) {
      PrintIns(R_, Lindx, Rindx, i);
      PrintDel(R_, Lindx, Rindx, i);
      ++Lindx;
      ++Rindx;
    }
  }

  // An insert run: the part paired with a delete run opposite it is counted,
  // then the run is printed.
  void InsertRun() {
    if (!(NewIn() && Unmatched(N_, Lindx))) return;
    const int n = RunLen(N_, Lindx);
    if (OldIn() && Unmatched(O_, Rindx)) M_.PairChng += std::min(n, RunLen(O_, Rindx));
    for (int i = 0; i < n && NewIn(); ++i) {
      PrintIns(R_, Lindx, Rindx, i);
      ++Lindx;
    }
  }

  // A delete run, printed.
  void DeleteRun() {
    if (!(OldIn() && Unmatched(O_, Rindx))) return;
    const int n = RunLen(O_, Rindx);
    for (int i = 0; i < n && OldIn(); ++i) {
      PrintDel(R_, Lindx, Rindx, i);
      ++Rindx;
    }
  }

  // The runs of matched pairs that follow: each reformat run pair by pair,
  // each match run from a blank line out.
  void MatchedRuns() {
    while (NewIn() && OldIn() && !Unmatched(N_, Lindx) && !Unmatched(O_, Rindx)) {
      const int n = RunLen(N_, Lindx);
      const int before = Lindx;
      if (N_[static_cast<std::size_t>(Lindx)]->WkSRefm) {
        for (int i = 0; i < n && NewIn() && OldIn(); ++i) {
          PrintRef(R_, N_[static_cast<std::size_t>(Lindx)], O_[static_cast<std::size_t>(Rindx)], i);
          ++Lindx;
          ++Rindx;
        }
      } else {
        BlankLineOut(R_);
        // As far as both files still hold lines.
        const int k = std::max(0, std::min({n, nHigh_ - Lindx + 1, oHigh_ - Rindx + 1}));
        PrintMatchRun(R_, Lindx, Rindx, k);
        Lindx += k;
        Rindx += k;
      }
      if (Lindx == before) break;  // a run without length: nothing to step over
    }
  }

  Run& R_;
  MS& M_;
  ListState& L_;
  const std::vector<WkS*>& N_;
  const std::vector<WkS*>& O_;
  const int nHigh_, oHigh_;
  int Lindx = 0, Rindx = 0;
};

}  // namespace

// Long, cntl and Chng: prints the section's lines; the don't-process lines
// of the new file follow the line they stand after.
void WalkFull(Run& R) { FullWalk(R).Walk(); }

// The pairing count (PairChng) that WalkFull adds for a section, for a run
// that lists nothing: the same steps over the insert, delete, match and
// reformat runs, without printing and so without the don't-process lines,
// which pair nothing.
void CountPairsFull(Run& R) {
  MS& M = R.M;
  const auto& N = R.NFB.WkPP;
  const auto& O = R.OFB.WkPP;
  const int nHigh = R.NFB.High, oHigh = R.OFB.High;
  int Lindx = 0, Rindx = 0;
  // Steps of at most n lines, as far as both files still hold lines.
  const auto both = [&](int n) { return std::min({n, nHigh - Lindx + 1, oHigh - Rindx + 1}); };

  while (Lindx <= nHigh || Rindx <= oHigh) {
    const int startL = Lindx, startR = Rindx;
    if (Lindx <= nHigh && Rindx <= oHigh && Unmatched(N, Lindx) && Unmatched(O, Rindx) &&
        RunLen(N, Lindx) == RunLen(O, Rindx)) {
      const int n = RunLen(N, Lindx);
      M.PairChng += n;
      const int k = std::max(0, both(n));
      Lindx += k;
      Rindx += k;
    }
    if (Lindx <= nHigh && Unmatched(N, Lindx)) {
      const int n = RunLen(N, Lindx);
      if (Rindx <= oHigh && Unmatched(O, Rindx)) M.PairChng += std::min(n, RunLen(O, Rindx));
      Lindx += std::max(0, std::min(n, nHigh - Lindx + 1));
    }
    if (Rindx <= oHigh && Unmatched(O, Rindx))
      Rindx += std::max(0, std::min(RunLen(O, Rindx), oHigh - Rindx + 1));
    while (Lindx <= nHigh && Rindx <= oHigh && !Unmatched(N, Lindx) && !Unmatched(O, Rindx)) {
      const int k = std::max(0, both(RunLen(N, Lindx)));
      if (k == 0) break;  // a run without length: nothing to step over
      Lindx += k;
      Rindx += k;
    }
    if (Lindx == startL && Rindx == startR) break;
  }
}

// Delta, Ovsum and the update listing: one block per pass, a match run and a
// reformat run followed by the changes up to the next match.
void WalkBlocks(Run& R) {
  MS& M = R.M;
  ListState& L = R.L;
  auto& V = L.VTots;
  const auto& N = R.NFB.WkPP;
  const auto& O = R.OFB.WkPP;
  const int nHigh = R.NFB.High, oHigh = R.OFB.High;
  int Lindx = 0, Rindx = 0;
  V = {};
  L.LWkSNum = 1;
  L.LWkSSP = R.NFB.TopWkS;

  while (Lindx <= nHigh || Rindx <= oHigh) {
    const int startL = Lindx, startR = Rindx;
    if (Lindx <= nHigh && Rindx <= oHigh && !Unmatched(N, Lindx) && !Unmatched(O, Rindx) &&
        !N[static_cast<std::size_t>(Lindx)]->WkSRefm) {
      V.vMatNum = static_cast<std::int16_t>(RunLen(N, Lindx));
      Lindx += V.vMatNum;
      Rindx += V.vMatNum;
    }
    if (Lindx <= nHigh && Rindx <= oHigh && !Unmatched(N, Lindx) && !Unmatched(O, Rindx) &&
        N[static_cast<std::size_t>(Lindx)]->WkSRefm) {
      V.vRefNum = static_cast<std::int16_t>(RunLen(N, Lindx));
      Lindx += V.vRefNum;
      Rindx += V.vRefNum;
    }
    if (Lindx <= nHigh && Unmatched(N, Lindx)) V.vInsNum = static_cast<std::int16_t>(RunLen(N, Lindx));
    if (Rindx <= oHigh && Unmatched(O, Rindx)) V.vDelNum = static_cast<std::int16_t>(RunLen(O, Rindx));
    M.PairChng += std::min(V.vInsNum, V.vDelNum);

    if (M.OvSumL) {
      Lindx += V.vInsNum;
      Rindx += V.vDelNum;
    } else if (M.RevdL) {
      EmitUpdBlock(R, Lindx, Rindx);
    } else if (M.DeltaL) {
      if (V.vMatNum != 0 || V.vRefNum != 0 || V.vInsNum != 0 || V.vDelNum != 0) {
        PrintVHead(R);
        BlankLineOut(R);
      }
      if (V.vRefNum > 0) {
        Lindx -= V.vRefNum;
        Rindx -= V.vRefNum;
        for (int i = 0; i < V.vRefNum; ++i) {
          PrintRef(R, N[static_cast<std::size_t>(Lindx)], O[static_cast<std::size_t>(Rindx)], i);
          ++Lindx;
          ++Rindx;
        }
      }
      if (V.vInsNum > 0 && V.vInsNum == V.vDelNum) {
        for (int i = 0; i < V.vInsNum; ++i) {
          PrintIns(R, Lindx, Rindx, i);
          PrintDel(R, Lindx, Rindx, i);
          ++Lindx;
          ++Rindx;
        }
      } else {
        for (int i = 0; i < V.vInsNum; ++i) PrintIns(R, Lindx++, Rindx, i);
        for (int i = 0; i < V.vDelNum; ++i) PrintDel(R, Lindx, Rindx++, i);
      }
    }
    V = {};
    if (Lindx == startL && Rindx == startR) break;  // nothing to step over: see WalkFull
  }
}

}  // namespace kvex
