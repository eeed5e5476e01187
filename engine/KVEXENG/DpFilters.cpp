// The don't-process filters: for one line record they decide whether the line
// is left out of the comparison as a whole (WkSCmt) or compared on its code
// part only (WkSPCmt), blanking the comment part in the compare phase.
//
// A comment always runs from its start to the end of the line, and once a part
// of the line is marked every filter reads that part as blanks. The listing
// phase restores the text after each mark; reading the marked part as blanks
// there too makes a line classify the same in both phases: the same flags, the
// same recorded comment start and the same state handed to the next line.
#include <algorithm>
#include <cstring>

#include "AsciiCase.h"
#include "DpLang.h"
#include "Filters.h"
#include "kvexeng.h"

namespace kvex {

namespace {

// Length of the "rem" and "end" keywords and of the form section's "begin".
constexpr int REMLEN = 3;
constexpr int ENDLEN = 3;
constexpr int BEGINLEN = 5;

// Character i of W's line as the filters see it: the part already marked as a
// comment (from CmtOfs on) reads as blanks, whether or not it was restored.
char At(const WkS* W, int i) {
  if (W->CmtOfs >= 0 && i >= W->CmtOfs) return BLKCHAR;
  return W->LchP[i];
}

constexpr auto Lower = AsciiLower;

// True when the n characters of W's line from position p are the lower-case
// word kw in any mix of case (A to Z folded only). The caller checks the length.
bool WordAt(const WkS* W, int p, const char* kw, int n) {
  for (int k = 0; k < n; ++k)
    if (Lower(At(W, p + k)) != kw[k]) return false;
  return true;
}

// Position of the first character that is not a blank, or -1 when there is none.
int FirstNonBlank(const WkS* W) {
  for (int i = 0; i < W->UCLnLen; ++i)
    if (At(W, i) != BLKCHAR) return i;
  return -1;
}

// Marks W's line as a comment from position p to its end.
void Mark(Run& R, WkS* W, int p, DpPhase Phase) {
  CkCmtPart(R.M, W, W->LchP, p, W->UCLnLen, Phase);
}

// True when the line is blanks only, or a single NUL.
bool IsBlankLine(const MS& M, const WkS* W) {
  const int n = W->UCLnLen;
  if (n == 1 && W->LchP[0] == '\0') return true;
  if (n > 0 && W->LchP[0] != BLKCHAR) return false;  // most lines: no compare needed
  if (n <= static_cast<int>(M.BlkLn.size()))
    return n <= 0 || std::memcmp(W->LchP, M.BlkLn.data(), static_cast<std::size_t>(n)) == 0;
  return std::all_of(W->LchP, W->LchP + n, [](char c) { return c == BLKCHAR; });
}

// "dsem" and "drem": a line whose first non-blank character is a semicolon, or
// whose first non-blank word begins with rem, is marked from there.
void DpLeadWord(Run& R, WkS* W, DpPhase Phase) {
  const int p = FirstNonBlank(W);
  if (p < 0) return;
  if (R.M.DpSemiC) {
    if (At(W, p) == ';') Mark(R, W, p, Phase);
  } else if (W->UCLnLen - p >= REMLEN && WordAt(W, p, "rem", REMLEN)) {
    Mark(R, W, p, Phase);
  }
}

// "dpds": every # marks a comment from its position; once the first has
// marked the rest of the line, no later # is seen.
void DpPound(Run& R, WkS* W, DpPhase Phase) {
  for (int i = 0; i < W->UCLnLen; ++i)
    if (At(W, i) == '#') Mark(R, W, i, Phase);
}

}  // namespace

// Marks the text of CkLnWkS from CmtOfs to the end of its LnStrLen characters
// as a comment: blanks it, and sets WkSCmt when the comment starts the line or
// nothing but blanks stands before it, WkSPCmt otherwise. In the listing
// phase (Phase) without "xdpl" the text is put back at once, so that the line
// is only marked.
// The lowest position marked on the line is kept in CkLnWkS->CmtOfs.
void CkCmtPart(MS& M, WkS* CkLnWkS, char* LnStr, int CmtOfs, int LnStrLen, DpPhase Phase) {
  if (CmtOfs < 0) CmtOfs = 0;
  const bool Keep = !M.XDpL && Phase == DpPhase::Listing;
  if (Keep) {
    if (static_cast<int>(M.DpLnSv.size()) < LnStrLen)
      M.DpLnSv.resize(static_cast<std::size_t>(std::max(LnStrLen, MAXLINE)));
    std::memcpy(M.DpLnSv.data(), LnStr, static_cast<std::size_t>(std::max(LnStrLen, 0)));
  }
  for (int i = CmtOfs; i < LnStrLen; ++i) LnStr[i] = BLKCHAR;

  // The line is blank from Lowest on (this mark and any earlier one), so it
  // is all blanks exactly when nothing but blanks stands before Lowest.
  const int Lowest = CkLnWkS->CmtOfs >= 0 ? std::min<int>(CkLnWkS->CmtOfs, CmtOfs) : CmtOfs;
  CkLnWkS->CmtOfs = static_cast<std::int16_t>(Lowest);
  bool AllBlank = true;
  for (int i = 0; i < Lowest && i < LnStrLen; ++i)
    if (LnStr[i] != BLKCHAR) {
      AllBlank = false;
      break;
    }
  if (CmtOfs == 0 || AllBlank)
    CkLnWkS->WkSCmt = true;
  else
    CkLnWkS->WkSPCmt = true;

  if (Keep) std::memcpy(LnStr, M.DpLnSv.data(), static_cast<std::size_t>(std::max(LnStrLen, 0)));
}

// Visual Basic comments ("dvbc"): an apostrophe outside double quotes, or a
// REM statement, marks a comment to the end of the line. Nothing is carried
// between lines. A REM candidate (also inside a string) is taken at position 0;
// later, only when it stands alone as a word and nothing but blanks, or blanks
// after a colon, precede it. Once one candidate is rejected, so are the rest.
void DpVbComments(Run& R, WkS* LnWkS, DpPhase Phase) {
  WkS* W = LnWkS;
  const int n = W->UCLnLen;
  bool InStr = false;
  bool Rejected = false;
  for (int i = 0; i < n; ++i) {
    const char c = At(W, i);
    if (c == '"') {
      InStr = !InStr;
      continue;
    }
    if (c == '\'' && !InStr) {
      Mark(R, W, i, Phase);
      return;
    }
    if (n - i < REMLEN || !WordAt(W, i, "rem", REMLEN)) continue;
    if (Rejected) continue;
    if (i == 0) {
      Mark(R, W, 0, Phase);
      return;
    }
    if (i + REMLEN < n && At(W, i + REMLEN) != BLKCHAR) {
      Rejected = true;  // part of a longer word such as Remainder
      continue;
    }
    int k = i - 1;
    while (k >= 0 && At(W, k) == BLKCHAR) --k;
    if (k < 0) {
      Mark(R, W, 0, Phase);
      return;
    }
    if (At(W, k) == ':') {  // REM after a statement separator
      Mark(R, W, k, Phase);
      return;
    }
    Rejected = true;
  }
}

// Visual Basic form section ("dvfs", "dvfc"): the nested block of Begin ...
// End lines at the head of a form file is flagged as don't-process lines
// (WkSCmt and WkSVbFL) without blanking. Outside the block "dvfc" applies the
// comment filter. The nesting depth and the end of the block live in MS and
// are reset for each file of each section.
void DpVbFormACmt(Run& R, WkS* LnWkS, DpPhase Phase) {
  MS& M = R.M;
  WkS* W = LnWkS;
  if (M.VbFormEndFnd) {
    if (M.DpVbFC) DpVbComments(R, W, Phase);
    return;
  }
  // The first five characters after the leading blanks, padded with blanks.
  char Word[BEGINLEN];
  int p = FirstNonBlank(W);
  if (p < 0) p = W->UCLnLen;
  for (int k = 0; k < BEGINLEN; ++k) Word[k] = Lower(p + k < W->UCLnLen ? At(W, p + k) : BLKCHAR);

  if (std::memcmp(Word, "begin", BEGINLEN) == 0) {
    ++M.VbBeginCnt;
    W->WkSCmt = true;
    W->WkSVbFL = true;
  } else if (M.VbBeginCnt > 0 && std::memcmp(Word, "end", ENDLEN) == 0) {
    W->WkSCmt = true;
    W->WkSVbFL = true;
    if (--M.VbBeginCnt == 0) M.VbFormEndFnd = true;
  } else if (M.VbBeginCnt > 0) {
    W->WkSCmt = true;  // a line inside the section
    W->WkSVbFL = true;
  } else if (M.DpVbFC) {
    DpVbComments(R, W, Phase);  // before the first Begin line
  }
}

// Delphi comments ("ddlc"): brace comments and parenthesis-asterisk comments,
// strings in apostrophes. A comment still open at the end of the line is
// carried to the next line in the file's StrOn with PAstCmt or BrackCmt; the
// line where it closes is then a comment from position 0. A brace followed by
// $ is a compiler directive and stays code.
void DpDLComments(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase) {
  FileBk* F = LnFBlk;
  WkS* W = LnWkS;
  const int n = W->UCLnLen;
  bool InSome = false;  // in a string or a comment
  bool InParen = false, InBrace = false;
  int ParenStart = 0, BraceStart = 0;

  if (F->StrOn()) {
    F->StrOn() = false;
    if (F->PAstCmt()) {
      F->PAstCmt() = false;
      InParen = true;
    } else {
      F->BrackCmt() = false;
      InBrace = true;
    }
    InSome = true;
  }

  for (int i = 0; i < n; ++i) {
    const char c1 = At(W, i);
    const char c2 = i + 1 < n ? At(W, i + 1) : BLKCHAR;
    if (c1 == '(' && c2 == '*' && !InSome) {
      InParen = true;
      ParenStart = i;
      InSome = true;
      ++i;
    } else if (c1 == '*' && c2 == ')' && InParen) {
      Mark(R, W, ParenStart, Phase);
      InParen = false;
      InSome = false;
      ++i;
    } else if (c1 == '{' && !InSome && c2 != '$') {
      InBrace = true;
      BraceStart = i;
      InSome = true;
    } else if (c1 == '}' && InBrace) {
      InBrace = false;
      InSome = false;
      Mark(R, W, BraceStart, Phase);
    } else if (c1 == '\'' && !InParen && !InBrace) {
      InSome = !InSome;  // a string; one left open is not carried over
    }
  }

  if (InParen) {
    F->StrOn() = true;
    F->PAstCmt() = true;
    Mark(R, W, ParenStart, Phase);
  } else if (InBrace) {
    F->StrOn() = true;
    F->BrackCmt() = true;
    Mark(R, W, BraceStart, Phase);
  }
}

// C++ comments ("dcpp"): // to the end of the line, and /* ... */ blocks that
// may run over several lines (carried in the file's SAstCmt), strings in
// double quotes (a string open at the end of a line is carried in StrOn).
// A // stops the scan at once and carries nothing, even out of an open block;
// an escaped double quote neither opens nor closes a string.
void DpCppComments(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase) {
  FileBk* F = LnFBlk;
  WkS* W = LnWkS;
  const int n = W->UCLnLen;
  bool InStr = false;
  bool InBlk = false;
  int BlkStart = 0;

  if (F->StrOn()) {
    F->StrOn() = false;
    InStr = true;
  } else if (F->SAstCmt()) {
    F->SAstCmt() = false;
    InBlk = true;
  }

  for (int i = 0; i < n; ++i) {
    const char c1 = At(W, i);
    const char c2 = i + 1 < n ? At(W, i + 1) : BLKCHAR;
    if (c1 == '/' && !InStr) {
      if (c2 == '/') {
        Mark(R, W, i, Phase);
        return;
      }
      if (c2 == '*') {
        InBlk = true;
        BlkStart = i;  // an open block takes the newer start
        ++i;
      }
    } else if (c1 == '*' && c2 == '/' && InBlk && !InStr) {
      Mark(R, W, BlkStart, Phase);
      InBlk = false;
      ++i;
    } else if (c1 == '"') {
      InStr = !InStr;  // also inside a block comment
    } else if (c1 == '\\' && c2 == '"') {
      ++i;
    }
  }

  if (InBlk) {
    Mark(R, W, BlkStart, Phase);
    F->SAstCmt() = true;
  } else if (InStr) {
    F->StrOn() = true;
  }
}

// Applies the don't-process option in force to line LnWkS of file LnFBlk in
// the given phase. Called only when DpOpts is set. Records the file's comment state before the
// line in CmtBefore and the start of the line's comment part in CmtOfs.
// Blank lines (and a single NUL) are don't-process lines under every option.
void ProcDpLines(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase) {
  if (LnFBlk == nullptr || LnWkS == nullptr) return;
  MS& M = R.M;
  WkS* W = LnWkS;
  W->CmtBefore = LnFBlk->Cmt;
  W->CmtOfs = -1;
  if (W->LchP == nullptr) return;  // an end record has no line to filter

  if (IsBlankLine(M, W)) {
    W->WkSCmt = true;
    return;
  }
  if (M.DpBlkLnC) return;

  // The options exclude each other; the language filters, looked at first,
  // are the ones used on the longest files.
  if (M.DpLangSel != 0)
    DpLangLine(R, LnFBlk, W, static_cast<DpLang>(M.DpLangSel), Phase);
  else if (M.DpVbC)
    DpVbComments(R, W, Phase);
  else if (M.DpVbFS || M.DpVbFC)
    DpVbFormACmt(R, W, Phase);
  else if (M.DpDLC)
    DpDLComments(R, LnFBlk, W, Phase);
  else if (M.DpCppC)
    DpCppComments(R, LnFBlk, W, Phase);
  else if (M.DpSemiC || M.DpRemC)
    DpLeadWord(R, W, Phase);
  else if (M.DpPdsC)
    DpPound(R, W, Phase);
}

// Blanks W's recorded comment part (from CmtOfs to the end of the line) when
// W carries one; the listing's stand-in for filtering the line again.
void BlankCmtPart(WkS* W) {
  if (W == nullptr || W->LchP == nullptr || !W->WkSPCmt || W->CmtOfs < 0) return;
  if (W->CmtOfs < W->UCLnLen)
    std::memset(W->LchP + W->CmtOfs, BLKCHAR, static_cast<std::size_t>(W->UCLnLen - W->CmtOfs));
}

}  // namespace kvex
