// Classification of a section for the listing: every line gets back its text
// as read (the matcher worked on compressed, folded copies), matched pairs
// get the reformat test, the section is added to the run totals and the
// change runs are measured, then the walk of the listing type runs.
#include <cstdint>
#include <cstring>

#include "AsciiCase.h"
#include "Filters.h"
#include "ListInt.h"
#include "TextBack.h"

namespace kvex {

namespace {

// The column ruler of the page header: "ID", an 80-column ruler and the
// headings of the number and type columns.
constexpr const char* RULERID = "ID  ";
constexpr const char* RULER80 =
    "----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8";
constexpr int RULERLHEAD = 85;     // "NEW REF# "
constexpr int RULERTYPEHEAD = 94;  // "CHNG TYPE   "
constexpr int RULERRHEAD = 105;    // "OLD REF# ", over the last blank before it

void BuildRuler(char* SubHead) {
  BlankCols(SubHead, 0, LINEOUTLEN);
  PutStr(SubHead, 0, RULERID);
  PutStr(SubHead, ZCARDOUT, RULER80);
  PutStr(SubHead, RULERLHEAD, "NEW REF# ");
  PutStr(SubHead, RULERTYPEHEAD, "CHNG TYPE   ");
  PutStr(SubHead, RULERRHEAD, "OLD REF# ");
}

// The text of W as read from its file: the copy the line preparation kept
// (a record without one holds no line).
int RawText(const WkS* W, const char** text) {
  *text = W->RawP;
  return W->RawP != nullptr && W->RawLen > 0 ? W->RawLen : 0;
}

// Puts W's text as read back into W (the compare phase compressed its own
// copy): the kept copy becomes the line's text, no longer needed apart.
void RestoreTextAsRead(FileBk& F, WkS* W) {
  if (W->TextOut) {  // its text stays in the file: it is read back where it is shown
    W->UCLnLen = W->RawLen;
    return;
  }
  const char* raw = nullptr;
  const int len = RawText(W, &raw);
  if (raw == nullptr) {
    SetLnText(F, W, nullptr, 0);
    return;
  }
  W->LchP = W->RawP;
  W->UCLnLen = static_cast<std::int16_t>(len);
}

// The reformat test on a pair whose texts are in place: the longer text has
// something other than blanks past the shorter one, or the common part differs.
inline bool TextsDiffer(const WkS* N, const WkS* O, bool igCase) {
  int nl = N->UCLnLen, ol = O->UCLnLen;
  int shorter = nl < ol ? nl : ol;
  const WkS* longer = nl < ol ? O : N;
  for (int k = shorter; k < longer->UCLnLen; ++k)
    if (longer->LchP[k] != BLKCHAR) return true;
  return !SameChars(N->LchP, O->LchP, shorter, igCase);
}

// The options the passes below test on every line, read once per section:
// the line records they write could otherwise be taken to change them.
struct PassOpts {
  explicit PassOpts(const MS& M)
      : revd(M.RevdL), refmOv(M.RefmOv), xdp(M.XDpL), igCase(M.IgCase), loRefm(M.LoRefm) {}
  bool revd, refmOv, xdp, igCase, loRefm;
};

// The passes come in two forms: FULL for a run with a don't-process option
// or the update deck, and a plain one without either, where no line carries
// a comment part or is a don't-process line and no check value is kept, so
// the plain form leaves those steps out of its loop.

// Old pass: texts back in, comment parts blanked where the reformat test or
// "xdpl" needs it, delete runs and the old-file counts.
template <bool FULL>
void OldPass(Run& R) {
  MS& M = R.M;
  FileBk& F = R.OFB;
  const PassOpts o(M);
  std::int64_t dpPart = 0, dpLines = 0, deleted = 0;  // added to the run totals at the end
  WkS* delOpen = nullptr;  // first line of the open delete run
  WkS* W = F.TopWkS;
  const int lines = F.WkSNum - 1;
  for (int k = 0; k < lines && W != nullptr; ++k, W = W->FwdLnk) {
    RestoreTextAsRead(F, W);
    if (FULL && W->WkSPCmt) {
      ++dpPart;
      if (o.xdp) {
        BlankCmtPart(W);
      } else if (W->WkSMat && !o.refmOv) {
        // The full text stays available for "lorl" and the update deck.
        W->LPartCP = F.Arena.NewText(static_cast<std::size_t>(W->UCLnLen) + 2);
        std::memcpy(W->LPartCP, W->LchP, static_cast<std::size_t>(W->UCLnLen));
        BlankCmtPart(W);
      }
    }
    if (W->WkSMat) {
      delOpen = nullptr;
    } else if (FULL && W->WkSCmt) {
      ++dpLines;  // does not interrupt a delete run
    } else {
      if (delOpen == nullptr) {
        delOpen = W;
        W->ItemLen = 0;
      }
      ++delOpen->ItemLen;
      ++deleted;
    }
  }
  M.DpOPLnTot += dpPart;
  M.DpOLnTot += dpLines;
  M.DelTot += deleted;
}

// The reformat test of the matched new line W (its text as read of len
// characters back in place) against its partner P.
template <bool FULL>
bool IsReformat(const PassOpts& o, WkS* W, const WkS* P, int len) {
  if (FULL && o.revd && W->UCLnLen != P->UCLnLen) return true;
  if (o.refmOv) return false;
  if (!FULL || !W->WkSPCmt || o.xdp) return TextsDiffer(W, P, o.igCase);
  // The test sees the text with its comment part blanked; the listing shows
  // the full text, so it is put back after.
  char full[MAXLINE];
  std::memcpy(full, W->LchP, static_cast<std::size_t>(len));
  BlankCmtPart(W);
  const bool refm = TextsDiffer(W, P, o.igCase);
  std::memcpy(W->LchP, full, static_cast<std::size_t>(len));
  return refm;
}

// New pass: texts back in, the reformat test, match and insert runs and the
// new-file counts. Returns the reformatted pairs found.
template <bool FULL>
std::int64_t NewPass(Run& R) {
  MS& M = R.M;
  FileBk& F = R.NFB;
  const PassOpts o(M);
  const std::vector<WkS*>& oldIdx = R.OFB.WkPP;
  // Added to the run totals at the end.
  std::int64_t dpPart = 0, dpLines = 0, inserted = 0, matched = 0, reformed = 0;
  WkS* insOpen = nullptr;  // first line of the open insert run
  WkS* matOpen = nullptr;  // first line of the open match run
  int lastMch = 0;         // partner index of the previous matched new line
  WkS* W = F.TopWkS;
  const int lines = F.WkSNum - 1;
  for (int k = 0; k < lines && W != nullptr; ++k, W = W->FwdLnk) {
    int len = 0;  // characters of the text as read
    if constexpr (FULL) {
      const char* raw = nullptr;
      len = W->TextOut ? W->RawLen : RawText(W, &raw);
      if (o.revd) {
        char back[MAXLINE];
        if (W->TextOut) raw = TextAsRead(R, F, W, len, back);
        M.NewHashV = CheckValue(M.NewHashV, raw, len);
      }
    }
    RestoreTextAsRead(F, W);
    if (FULL && W->WkSPCmt) {
      ++dpPart;
      if (o.xdp) BlankCmtPart(W);
    }
    if (W->WkSMat) {
      WkS* P = LineAt(oldIdx, W->MchIdx);
      insOpen = nullptr;
      if (IsReformat<FULL>(o, W, P, len)) {
        W->WkSRefm = true;
        P->WkSRefm = true;
        matOpen = nullptr;
        ++reformed;
        if (o.loRefm && P->LPartCP != nullptr)
          std::memcpy(P->LchP, P->LPartCP, static_cast<std::size_t>(P->UCLnLen));
      } else {
        if (matOpen != nullptr && W->MchIdx == lastMch + 1) {
          ++matOpen->ItemLen;
        } else {
          matOpen = W;
          W->ItemLen = 1;
        }
        ++matched;
      }
      lastMch = W->MchIdx;
    } else if (FULL && W->WkSCmt) {
      ++dpLines;  // opens and closes no run
    } else {
      matOpen = nullptr;
      if (insOpen == nullptr) {
        insOpen = W;
        W->ItemLen = 0;
      }
      ++insOpen->ItemLen;
      ++inserted;
    }
  }
  M.DpNPLnTot += dpPart;
  M.DpNLnTot += dpLines;
  M.InsTot += inserted;
  M.MatTot += matched;
  M.RefmTot += reformed;
  return reformed;
}

// Measures the runs of reformatted pairs whose partners follow each other;
// the length goes on the run's first new line.
void MeasureRefmRuns(Run& R) {
  const int nHigh = R.NFB.High, oHigh = R.OFB.High;
  auto& L = R.NFB.WkPP;
  auto& O = R.OFB.WkPP;
  for (int k = 0; k <= nHigh;) {
    WkS* first = L[k];
    if (!first->WkSRefm) {
      ++k;
      continue;
    }
    first->ItemLen = 0;
    int j = 0;
    while (k + j <= nHigh && first->MchIdx + j <= oHigh && L[k + j]->WkSRefm &&
           LineAt(O, first->MchIdx + j)->WkSRefm) {
      ++first->ItemLen;
      ++j;
    }
    k += j;
  }
}

}  // namespace

void SetLnText(FileBk& F, WkS* W, const char* src, int len) {
  if (len < 0) len = 0;
  // An even size with at least two bytes to spare, as the reader allocates.
  std::size_t size = 2 * ((static_cast<std::size_t>(len) + 3) / 2);
  char* t = F.Arena.NewText(size);
  if (len > 0) std::memcpy(t, src, static_cast<std::size_t>(len));
  W->LchP = t;
  W->UCLnLen = static_cast<std::int16_t>(len);
}

bool SameCharsFolded(const char* a, const char* b, int n) {
  for (int k = 0; k < n; ++k) {
    if (AsciiLower(a[k]) != AsciiLower(b[k])) return false;
  }
  return true;
}

void ClassifySection(Run& R) {
  std::int64_t reformed = 0;
  if (R.M.DpOpts || R.M.RevdL) {
    OldPass<true>(R);
    reformed = NewPass<true>(R);
  } else {
    OldPass<false>(R);
    reformed = NewPass<false>(R);
  }
  if (R.M.RevdL)
    ReclassRevdL(R);
  else if (reformed > 0)  // no reformat run to measure otherwise
    MeasureRefmRuns(R);
}

// Classifies the current section (a differing one gets its texts as read
// back first) and lists it in the chosen type.
void ListingL(Run& R) {
  MS& M = R.M;
  BuildRuler(R.L.SubHead);

  // A section before the first difference keeps its text as read and the
  // index arrays of InitWkMat; only a differing run needs the texts back.
  if (M.MisMtch) ClassifySection(R);

  // The page header goes out before the first line of the first section
  // that gets this far.
  if (!M.FTimeH) {
    M.FTimeH = true;
    M.NewPgF = true;
  }

  if (M.LongL || M.CntlL || M.ChngL)
    WalkFull(R);
  else
    WalkBlocks(R);
  // Held match lines point at the section's records, released after it.
  SettleHeldMatches(R);
}

}  // namespace kvex
