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

// The reformat test on two texts as read (a of na characters, b of nb): the
// longer text has something other than blanks past the shorter one, or the
// common part differs.
inline bool TextsDiffer(const char* a, int na, const char* b, int nb, bool igCase) {
  const int shorter = na < nb ? na : nb;
  const char* longer = na < nb ? b : a;
  const int longerLen = na < nb ? nb : na;
  for (int k = shorter; k < longerLen; ++k)
    if (longer[k] != BLKCHAR) return true;
  return !SameChars(a, b, shorter, igCase);
}

// The same test on a pair whose texts are in place.
inline bool TextsDiffer(const WkS* N, const WkS* O, bool igCase) {
  return TextsDiffer(N->LchP, N->UCLnLen, O->LchP, O->UCLnLen, igCase);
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

// The one-pass form of the plain passes (see OnePass): the run totals it
// found, added only once the whole section was classified.
struct OnePassTally {
  std::int64_t inserted = 0, matched = 0, reformed = 0, deleted = 0;
};

// Puts W's text as read back as RestoreTextAsRead does and returns it with
// its length; a line whose text is in memory (the common case) takes the
// short way.
inline const char* TextInPlace(FileBk& F, WkS* W, int* len) {
  if (!W->TextOut && W->RawP != nullptr) {
    const int n = W->RawLen > 0 ? W->RawLen : 0;
    W->LchP = W->RawP;
    W->UCLnLen = static_cast<std::int16_t>(n);
    *len = n;
    return W->RawP;
  }
  RestoreTextAsRead(F, W);
  *len = W->UCLnLen;
  return W->LchP;
}

// The old lines [from, to) of a one-pass classification, which no new line
// claimed: each gets its text back and joins the open delete run (delOpen,
// delLen), as OldPass would count it. False when one of them is matched after
// all (its partner comes later among the new lines: the partners do not
// follow the old file's order).
bool OldGap(FileBk& F, WkS* const* O, int from, int to, WkS*& delOpen, int& delLen,
            OnePassTally& t) {
  for (int j = from; j < to; ++j) {
    WkS* D = O[j];
    if (D->WkSMat) return false;
    int len = 0;
    TextInPlace(F, D, &len);
    if (delOpen == nullptr) {
      delOpen = D;
      delLen = 0;
    }
    ++delLen;
    ++t.deleted;
  }
  return true;
}

// Writes the length of the open run on its first line and closes it.
inline void CloseRun(WkS*& first, int len) {
  if (first != nullptr) first->ItemLen = static_cast<std::int16_t>(len);
  first = nullptr;
}

// Adds W to the open run when it continues it (its partner follows the
// last one), else closes that run and opens one at W.
inline void ExtendOrOpen(WkS*& first, int& len, WkS* W, bool follows) {
  if (first != nullptr && follows) {
    ++len;
  } else {
    CloseRun(first, len);
    first = W;
    len = 1;
  }
}

// What the reformat test of the one-pass form compares: the texts as read,
// the same with letters folded ("icas"), or nothing ("rovr").
enum class RefmTest { Exact, Folded, None };

// The reformat test of kind T on two texts as read.
template <RefmTest T>
inline bool PairDiffers(const char* a, int na, const char* b, int nb) {
  if constexpr (T == RefmTest::None)
    return false;
  else
    return TextsDiffer(a, na, b, nb, T == RefmTest::Folded);
}

// The one-pass form's common step, kept apart so that it stays short: from
// new line i on, while the new line is matched to the old line after the
// last partner (next), both texts are in memory, of equal length and pass
// the reformat test, the line joins the open match run, both get their texts
// back, and next moves on. Returns the new line it stopped at, which the
// general step of OnePass takes (n: no line left). The old index runs up to
// the end record, which is no partner. A record whose RawP is set holds its
// text (a let-go text leaves RawP null), so TextOut needs no look here.
template <RefmTest T>
int ExtendMatchRun(WkS* const* L, WkS* const* O, int i, int n, int& next) {
  WkS* const* Lp = L + i;
  WkS* const* const Lend = L + n;
  std::ptrdiff_t j = next;
  for (; Lp != Lend; ++Lp, ++j) {
    WkS* W = *Lp;
    if (!W->WkSMat || W->MchIdx != j) break;
    WkS* P = O[j];
    if (!P->WkSMat) break;
    char* wt = W->RawP;
    char* pt = P->RawP;
    if (wt == nullptr || pt == nullptr) break;
    const std::ptrdiff_t len = W->RawLen;
    if (len != P->RawLen) break;
    if (wt == pt) {
      // Twin lines share one text as read (see TwinLines.h): equal by then.
      if (len < 0) break;
    } else if constexpr (T == RefmTest::Exact) {
      // A negative length goes to the general step.
      if (len < 0 || !SameBytes(wt, pt, static_cast<int>(len))) break;
    } else {
      if (len < 0) break;
      if constexpr (T == RefmTest::Folded) {
        if (!SameCharsFolded(wt, pt, static_cast<int>(len))) break;
      }
    }
    W->LchP = wt;
    W->UCLnLen = static_cast<std::int16_t>(len);
    P->LchP = pt;
    P->UCLnLen = static_cast<std::int16_t>(len);
  }
  next = static_cast<int>(j);
  return static_cast<int>(Lp - L);
}

// OldPass<false>, NewPass<false> and MeasureRefmRuns in one pass over the
// new lines, for a section whose matched pairs follow each other in both
// files' order (as the window search pairs them): a matched new line's
// partner gets its text back and the reformat test where the new line meets
// it, and the old lines between two partners are the section's deleted
// lines. The old file's lines are then visited once, where a partner or a
// gap brings them up, rather than in a pass of their own. Run lengths are
// kept in locals and written on the run's first line when it closes.
// Returns false, having added nothing to the totals, when the section does
// not fit that form (a partner before an earlier one's, or index arrays that
// do not hold the line lists); what it wrote on the records then is what the
// two passes write again.
template <RefmTest T>
bool OnePass(Run& R) {
  MS& M = R.M;
  FileBk& NF = R.NFB;
  FileBk& OF = R.OFB;
  // Without don't-process lines the index arrays hold the line lists in
  // order, each followed by its end record.
  const int nLines = NF.WkSNum - 1, oLines = OF.WkSNum - 1;
  if (nLines < 0 || oLines < 0 || nLines != NF.High + 1 || oLines != OF.High + 1) return false;
  if (NF.WkPP.size() < static_cast<std::size_t>(nLines) + 1 ||
      OF.WkPP.size() < static_cast<std::size_t>(oLines) + 1)
    return false;
  if ((nLines > 0 && NF.WkPP[0] != NF.TopWkS) || (oLines > 0 && OF.WkPP[0] != OF.TopWkS))
    return false;
  WkS* const* L = NF.WkPP.data();
  WkS* const* O = OF.WkPP.data();
  // ExtendMatchRun looks at O[next] up to the end record.
  if (O[oLines] == nullptr || O[oLines]->WkSMat) return false;

  const bool loRefm = M.LoRefm;
  OnePassTally t;
  WkS* insOpen = nullptr;  // first line of the open insert run
  WkS* matOpen = nullptr;  // first line of the open match run
  WkS* refOpen = nullptr;  // first line of the open run of reformatted pairs
  WkS* delOpen = nullptr;  // first old line of the open delete run
  int insLen = 0, matLen = 0, refLen = 0, delLen = 0;
  int next = 0;  // the old line after the last partner met
  for (int i = 0; i < nLines;) {
    WkS* W = L[i++];
    int wl = 0;
    if (!W->WkSMat) {
      TextInPlace(NF, W, &wl);
      CloseRun(matOpen, matLen);
      CloseRun(refOpen, refLen);
      if (insOpen == nullptr) {
        insOpen = W;
        insLen = 0;
      }
      ++insLen;
      ++t.inserted;
      continue;
    }
    const int m = W->MchIdx;
    if (m < next || m >= oLines) return false;
    if (m > next && !OldGap(OF, O, next, m, delOpen, delLen, t)) return false;
    WkS* P = O[m];
    if (!P->WkSMat) return false;
    CloseRun(delOpen, delLen);
    CloseRun(insOpen, insLen);
    const char* wt = TextInPlace(NF, W, &wl);
    int pl = 0;
    const char* pt = TextInPlace(OF, P, &pl);
    const bool follows = m == next;  // the partner follows the last one
    next = m + 1;
    if (PairDiffers<T>(wt, wl, pt, pl)) {
      W->WkSRefm = true;
      P->WkSRefm = true;
      CloseRun(matOpen, matLen);
      ExtendOrOpen(refOpen, refLen, W, follows);
      ++t.reformed;
      if (loRefm && P->LPartCP != nullptr)
        std::memcpy(P->LchP, P->LPartCP, static_cast<std::size_t>(P->UCLnLen));
      continue;
    }
    CloseRun(refOpen, refLen);
    ExtendOrOpen(matOpen, matLen, W, follows);
    // The lines that follow in the same run take the short way.
    const int from = i;
    i = ExtendMatchRun<T>(L, O, i, nLines, next);
    matLen += i - from;
    t.matched += 1 + (i - from);
  }
  if (!OldGap(OF, O, next, oLines, delOpen, delLen, t)) return false;
  CloseRun(delOpen, delLen);
  CloseRun(insOpen, insLen);
  CloseRun(matOpen, matLen);
  CloseRun(refOpen, refLen);

  M.DelTot += t.deleted;
  M.InsTot += t.inserted;
  M.MatTot += t.matched;
  M.RefmTot += t.reformed;
  return true;
}

// OnePass of the reformat test the run's options ask for.
bool OnePassOf(Run& R) {
  if (R.M.RefmOv) return OnePass<RefmTest::None>(R);
  if (R.M.IgCase) return OnePass<RefmTest::Folded>(R);
  return OnePass<RefmTest::Exact>(R);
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

void ClassifySectionInTwoPasses(Run& R) {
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

void ClassifySection(Run& R) {
  // The plain form in one pass where the section allows it; that pass also
  // measures the reformat runs.
  if (!R.M.DpOpts && !R.M.RevdL && OnePassOf(R)) return;
  ClassifySectionInTwoPasses(R);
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
