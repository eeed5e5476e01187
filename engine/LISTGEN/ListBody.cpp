// The printers of the listing body: each composes one kind of listing line
// in LineOut at the fixed columns of the line layout and hands it on.
// Fields are written in column order, each number with the terminator that
// formatting leaves behind, so that a number too wide for its field runs
// into the next one and is overwritten by it.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ListInt.h"
#include "TextBack.h"

namespace kvex {

namespace {

constexpr const char* NUMFMT = "%05ld  ";  // line number and two blanks
constexpr const char* LENFMT = "%-d";      // run length
constexpr int LENCOLS = ZLENEND - ZLENTIT + 1;

// Columns 4 to 83: blanks, then the first 80 characters of the line's text.
void PutLineText(char* line, const WkS* W) {
  BlankCols(line, ZCARDOUT, ZCARDLEN);
  if (W->LchP == nullptr || W->UCLnLen <= 0) return;
  int n = W->UCLnLen < ZCARDLEN ? W->UCLnLen : ZCARDLEN;
  PutCols(line, ZCARDOUT, W->LchP, n);
}

// PutLineText for a line of F that may be unmatched: a text that was let go
// is read back from the file, as far as the columns show it.
void PutLineTextOf(Run& R, FileBk& F, char* line, const WkS* W) {
  if (!W->TextOut) {
    PutLineText(line, W);
    return;
  }
  BlankCols(line, ZCARDOUT, ZCARDLEN);
  const int n = W->UCLnLen < ZCARDLEN ? W->UCLnLen : ZCARDLEN;
  if (n <= 0) return;
  char back[ZCARDLEN];
  PutCols(line, ZCARDOUT, TextAsRead(R, F, W, n, back), n);
}

void PutRunLen(char* line, long len) {
  PutStr(line, ZLENTIT, "LEN = ");
  PutFmt(line, ZLENVAL, LENFMT, len);
}

// A moved line's type: unchanged text when its first n characters, n being
// its own length, equal those of its partner ("rovr" asks for no such test).
bool MovedUnchanged(const MS& M, const WkS* self, const WkS* partner) {
  if (M.RefmOv) return true;
  if (partner->UCLnLen < self->UCLnLen) return false;
  if (self->UCLnLen <= 0) return true;
  if (self->LchP == nullptr || partner->LchP == nullptr) return false;
  return SameChars(self->LchP, partner->LchP, self->UCLnLen, M.IgCase);
}

}  // namespace

namespace {

// What snprintf gives for the two layouts of the listing body, done by hand
// because every listed line needs them; -1 for any other layout or value.
int FormatFast(char* buf, const char* fmt, long value) {
  if (fmt == NUMFMT || std::strcmp(fmt, NUMFMT) == 0) {
    if (value < 0) return -1;
    int n = PutDigits(buf, static_cast<unsigned long>(value), 5);
    buf[n++] = ' ';
    buf[n++] = ' ';
    buf[n] = '\0';
    return n;
  }
  if (fmt == LENFMT || std::strcmp(fmt, LENFMT) == 0) {
    const int v = static_cast<int>(value);  // the layout prints an int
    if (v < 0) return -1;
    const int n = PutDigits(buf, static_cast<unsigned long>(v), 1);
    buf[n] = '\0';
    return n;
  }
  return -1;
}

// Writes v as DIGITS digits, two blanks and the terminator at d; the width
// known at compile time lets the digit steps unfold.
template <int DIGITS>
void PutNumAt(char* d, unsigned long v) {
  WriteDigits(d, v, DIGITS);
  d[DIGITS] = ' ';
  d[DIGITS + 1] = ' ';
  d[DIGITS + 2] = '\0';
}

// A line number below 10000000 in the layout "%05ld  " with its terminator,
// written straight into the line: the case of nearly every listed line.
// False (nothing written) for any other value or a column too near the end.
bool PutNumFast(char* line, int col, long value) {
  constexpr long FASTLIMIT = 10000000;  // seven digits at most
  constexpr int MAXROOM = 7 + 3;        // digits, two blanks and the terminator
  if (value < 0 || value >= FASTLIMIT || col < 0 || col + MAXROOM > LINEOUTLEN) return false;
  const auto v = static_cast<unsigned long>(value);
  char* d = line + col;
  if (v < 100000)
    PutNumAt<5>(d, v);
  else if (v < 1000000)
    PutNumAt<6>(d, v);
  else
    PutNumAt<7>(d, v);
  return true;
}

// PutFmt with the line-number layout.
void PutLineNum(char* line, int col, long value) {
  if (!PutNumFast(line, col, value)) PutFmt(line, col, NUMFMT, value);
}

}  // namespace

void PutFmt(char* line, int col, const char* fmt, long value) {
  if ((fmt == NUMFMT || std::strcmp(fmt, NUMFMT) == 0) && PutNumFast(line, col, value)) return;
  char buf[40];
  int n = FormatFast(buf, fmt, value);
  if (n < 0) n = std::snprintf(buf, sizeof buf, fmt, value);
  if (n < 0) return;
  // The terminator lands in the line as well, where there is room for it.
  PutCols(line, col, buf, n + 1);
}

// Prints the new line at Lidx as inserted, or inserted-moved with its old
// partner's number; i is its position in the insert run.
void PrintIns(Run& R, int Lidx, int /*Ridx*/, int i) {
  MaterializeLineOut(R);
  const MS& M = R.M;
  char* lo = R.L.LineOut;
  WkS* L = R.NFB.WkPP[static_cast<std::size_t>(Lidx)];
  const bool moved = L->WkSMoved;
  PutStr(lo, ZFLAG, moved ? "IM- " : "I - ");
  PutLineTextOf(R, R.NFB, lo, L);
  PutLineNum(lo, ZLREF, L->RecNum);
  if (moved) {
    const WkS* P = LineAt(R.OFB.WkPP, L->MchIdx);
    PutStr(lo, ZINFO, MovedUnchanged(M, L, P) ? "I-MV -> D-MV " : "I-MR -> D-MR ");
    PutLineNum(lo, ZRREF, P->RecNum);
  } else {
    PutStr(lo, ZINFO, i == 0 ? "INSERT(NEW)  " : "INSERT       ");
    BlankCols(lo, ZRREF, ZREFLEN);
  }
  if (i == 0) PutRunLen(lo, L->ItemLen);
  HandOn(R);
  ++R.L.LWkSNum;
  if (i == 0) BlankCols(lo, ZLENTIT, LENCOLS);
  PrintDpAfter(R, L);
}

// Prints the old line at Ridx as deleted, or deleted-moved; i is its
// position in the delete run.
void PrintDel(Run& R, int /*Lidx*/, int Ridx, int i) {
  MaterializeLineOut(R);
  const MS& M = R.M;
  char* lo = R.L.LineOut;
  WkS* D = R.OFB.WkPP[static_cast<std::size_t>(Ridx)];
  const bool moved = D->WkSMoved;
  PutStr(lo, ZFLAG, moved ? "DM- " : "D - ");
  PutLineTextOf(R, R.OFB, lo, D);
  BlankCols(lo, ZLREF, ZREFLEN);
  if (moved) {
    const WkS* P = LineAt(R.NFB.WkPP, D->MchIdx);
    PutStr(lo, ZINFO, MovedUnchanged(M, D, P) ? "D-MV -> I-MV " : "D-MR -> I-MR ");
  } else {
    PutStr(lo, ZINFO, i == 0 ? "DELETE(OLD)  " : "DELETE       ");
  }
  PutLineNum(lo, ZRREF, D->RecNum);
  if (i == 0) PutRunLen(lo, D->ItemLen);
  HandOn(R);
  if (i == 0) BlankCols(lo, ZLENTIT, LENCOLS);
}

// Prints one reformatted pair: the new line, and with "lorl" the old line
// under it; then the don't-process lines that follow the new line.
void PrintRef(Run& R, WkS* LWkSP, WkS* RWkSP, int i) {
  MaterializeLineOut(R);
  char* lo = R.L.LineOut;
  if (i == 0) {
    BlankCols(lo, 0, LINEOUTLEN);
  } else {
    BlankCols(lo, ZCARDOUT, ZCARDLEN);
    BlankCols(lo, ZLENTIT, LENCOLS);
  }
  PutStr(lo, ZFLAG, "RN- ");
  PutLineText(lo, LWkSP);
  PutLineNum(lo, ZLREF, LWkSP->RecNum);
  PutStr(lo, ZINFO, i == 0 ? "REFORM(NEW)  " : "REFORM       ");
  PutLineNum(lo, ZRREF, RWkSP->RecNum);
  if (i == 0) PutRunLen(lo, LWkSP->ItemLen);
  HandOn(R);
  if (R.M.LoRefm) {
    BlankCols(lo, ZCARDOUT, ZCARDLEN);
    BlankCols(lo, ZLENTIT, LENCOLS);
    PutStr(lo, ZFLAG, "RO- ");
    PutLineText(lo, RWkSP);
    PutLineNum(lo, ZLREF, LWkSP->RecNum);
    PutStr(lo, ZINFO, i == 0 ? "REFORM(OLD)  " : "REFORM       ");
    PutLineNum(lo, ZRREF, RWkSP->RecNum);
    if (i == 0) PutRunLen(lo, LWkSP->ItemLen);
    HandOn(R);
  }
  ++R.L.LWkSNum;
  PrintDpAfter(R, LWkSP);
}

// Prints a whole-line don't-process line of the new file.
void PrtNDpCmt(Run& R, WkS* LCmtWkS) {
  MaterializeLineOut(R);
  char* lo = R.L.LineOut;
  BlankCols(lo, 0, LINEOUTLEN);
  PutLineText(lo, LCmtWkS);
  PutLineNum(lo, ZLREF, LCmtWkS->RecNum);
  PutStr(lo, ZINFO, "DPLINE(NEW)  ");
  HandOn(R);
}

void ComposeMatch(char* lo, const WkS* LWkSP, const WkS* RWkSP, bool first) {
  BlankCols(lo, ZFLAG, ZFLAGLEN);
  PutLineText(lo, LWkSP);
  PutLineNum(lo, ZLREF, LWkSP->RecNum);
  BlankCols(lo, ZINFO, ZINFOLEN);
  PutLineNum(lo, ZRREF, RWkSP->RecNum);
  if (first) PutRunLen(lo, LWkSP->ItemLen);
}

// What a match line leaves in LineOut once handed on: its text and run
// length blanked again.
void AfterMatch(char* lo, bool first) {
  BlankCols(lo, ZCARDOUT, ZCARDLEN);
  if (first) BlankCols(lo, ZLENTIT, LENCOLS);
}

void BlankLineOut(Run& R) {
  R.L.PendMatch = {};
  BlankCols(R.L.LineOut, 0, LINEOUTLEN);
}

void MaterializeLineOut(Run& R) {
  HeldMatch& P = R.L.PendMatch;
  if (P.L == nullptr) return;
  char* lo = R.L.LineOut;
  BlankCols(lo, 0, LINEOUTLEN);
  ComposeMatch(lo, P.L, P.R, P.first);
  AfterMatch(lo, P.first);
  P = {};
}

// Prints one line of a match run; the run's length stands on its first line.
//
// The line is held as its pair and LineOut is left to be composed when
// something next needs it: the walk starts every match run on a blank
// LineOut, and the numbers of a run only grow, so what a match line leaves
// in LineOut and what it writes depend on nothing before it. In the change
// listing most match lines are never written (the context filter drops all
// but the few around a change), and the pair is composed only if it is
// written; elsewhere it is written at once, composed straight into the
// listing file's buffer.
void PrintMatch(Run& R, WkS* LWkSP, WkS* RWkSP, bool first) {
  if (!R.M.DeltaL) {
    R.L.PendMatch = {LWkSP, RWkSP, first};
    if (R.M.ChngL)
      HoldMatch(R, LWkSP, RWkSP, first);
    else
      // LineOut is only scratch here: PendMatch composes it again.
      ListPutMatch(R, LWkSP, RWkSP, first, R.L.LineOut);
    ++R.L.LWkSNum;
    PrintDpAfter(R, LWkSP);
    return;
  }
  char* lo = R.L.LineOut;
  ComposeMatch(lo, LWkSP, RWkSP, first);
  HandOn(R);
  ++R.L.LWkSNum;
  AfterMatch(lo, first);
  PrintDpAfter(R, LWkSP);
}

void PrintMatchRun(Run& R, int Lidx, int Ridx, int n) {
  const auto& N = R.NFB.WkPP;
  const auto& O = R.OFB.WkPP;
  // Only the change listing's filter drops lines, and only where no
  // don't-process line can stand between two match lines.
  const bool mayDrop = R.M.ChngL && !R.M.DeltaL && !R.M.DpOpts;
  for (int i = 0; i < n; ++i) {
    if (mayDrop) {
      const int k = SkipHeldMatches(R, n - i);
      i += k;
      R.L.LWkSNum = static_cast<std::int16_t>(R.L.LWkSNum + k);
    }
    PrintMatch(R, N[static_cast<std::size_t>(Lidx + i)], O[static_cast<std::size_t>(Ridx + i)], i == 0);
  }
}

// After a printed new line: the whole-line don't-process lines that follow
// it in the chain, up to (not including) the section's last record, which
// belongs to the next section when the matcher cut this one.
void PrintDpAfter(Run& R, WkS* printed) {
  const MS& M = R.M;
  if (!M.DpOpts || M.DeltaL) return;
  WkS* W = printed->FwdLnk;
  R.L.LWkSSP = W;
  while (W != nullptr && R.L.LWkSNum < R.NFB.WkSNum && W->WkSCmt) {
    if (!M.XDpL && !((M.DpVbFS || M.DpVbFC) && W->WkSVbFL)) PrtNDpCmt(R, W);
    ++R.L.LWkSNum;
    W = W->FwdLnk;
    R.L.LWkSSP = W;
  }
}

// The count header of a Delta block: a title and a value for each counter
// that is not zero.
void PrintVHead(Run& R) {
  MaterializeLineOut(R);
  constexpr int VMATTITLE = 20, VMATVAL = 28;
  constexpr int VINSTITLE = 34, VINSVAL = 40;
  constexpr int VDELTITLE = 48, VDELVAL = 54;
  constexpr int VREFTITLE = 62, VREFVAL = 68;
  constexpr int VFIRSTVAL = 28, VENDVAL = 77;
  char* lo = R.L.LineOut;
  const auto& V = R.L.VTots;
  BlankCols(lo, 0, LINEOUTLEN);
  if (V.vMatNum != 0) {
    PutStr(lo, VMATTITLE, "MATCH =       ");
    PutFmt(lo, VMATVAL, LENFMT, V.vMatNum);
  }
  if (V.vInsNum != 0) {
    PutStr(lo, VINSTITLE, "INS =       ");
    PutFmt(lo, VINSVAL, LENFMT, V.vInsNum);
  }
  if (V.vDelNum != 0) {
    PutStr(lo, VDELTITLE, "DEL =       ");
    PutFmt(lo, VDELVAL, LENFMT, V.vDelNum);
  }
  if (V.vRefNum != 0) {
    PutStr(lo, VREFTITLE, "RFM =       ");
    PutFmt(lo, VREFVAL, LENFMT, V.vRefNum);
  }
  for (int c = VFIRSTVAL; c < VENDVAL; ++c)
    if (lo[c] == '\0') lo[c] = BLKCHAR;
  ListPut(R);
}

void HandOn(Run& R) {
  if (R.M.DeltaL)
    ListPut(R);
  else
    CkChngL(R);
}

}  // namespace kvex
