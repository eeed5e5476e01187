// The summary and statistics section that closes every listing except the
// update deck: the run totals, the listing type and longest line, the
// options in force, the end-of-file warnings and those of inputs that
// changed while they were read.
#include <cstdio>
#include <cstring>

#include <string>

#include "DpLang.h"
#include "ListInt.h"

namespace kvex {

namespace {

constexpr int ZTOTOUT = 7;       // the left number ends in the column before
constexpr int ZTITLEOUT = 7;     // left title
constexpr int ZTITTOT2 = 40;     // the right number ends in the column before
constexpr int ZTITLES2 = 41;     // right title
constexpr int ZTIT3TOT = 59;     // the third number ends in the column before
constexpr int ZLSTOPOUT = 1;     // "LISTING TYPE = "
constexpr int ZLISTTYP = 16;     // the five characters of SumType
constexpr int ZLONGLNTIT = 23;   // " LONGEST LINE = "
constexpr int ZLONGLNVAL = 42;   // the longest line's length ends in the column before
constexpr int ZOPTTIT = 0;       // " OPTIONS = "
constexpr int ZOPTVAL = 11;
constexpr int SUMTYPELEN = 5;

// Decimal text of a number: a minus sign when negative, no fill.
int ConvLNum(long v, char* convLNum) {
  if (v >= 0) return PutDigits(convLNum, static_cast<unsigned long>(v), 1);
  convLNum[0] = '-';
  return 1 + PutDigits(convLNum + 1, 0UL - static_cast<unsigned long>(v), 1);
}

// A number right-aligned so that its last digit stands in column end - 1;
// a number wider than the room before it starts at column 0.
void PutRight(char* line, int end, long v) {
  char convLNum[33];
  int convLen = ConvLNum(v, convLNum);
  int col = end - convLen;
  if (col < 0) col = 0;
  PutCols(line, col, convLNum, convLen);
}

struct CountLine {
  long left;
  const char* leftTitle;
  long right;
  const char* rightTitle;
};

}  // namespace

// The summary's name of the don't-process option in force, null for none.
const char* DpOptName(const MS& M) {
  if (M.DpDLC) return "dpdl";
  if (M.DpVbC) return "dvbc";
  if (M.DpVbFS) return "dvfs";
  if (M.DpVbFC) return "dvfc";
  if (M.DpCppC) return "dcpp";
  if (M.DpBlkLnC) return "dblk";
  if (M.DpSemiC) return "dsem";
  if (M.DpRemC) return "drem";
  if (M.DpPdsC) return "dpds";
  if (M.DpLangSel != 0) return DpLangKeyword(static_cast<DpLang>(M.DpLangSel));
  return nullptr;
}

namespace {

// Puts the summary's title into SubHead and asks for a page header, so that
// the summary starts on a page of its own.
void SummaryTitle(Run& R) {
  BlankLineOut(R);
  BlankCols(R.L.SubHead, 0, LINEOUTLEN);
  PutStr(R.L.SubHead, 0, " LINE COMPARE SUMMARY AND STATISTICS ");
  R.M.NewPgF = true;
}

// Writes the six count lines: a left number and title, a right number and
// title; the right half of the two lines-processed lines, with its third
// number, only with a don't-process option. LineOut is blank after each.
void CountLines(Run& R) {
  const MS& M = R.M;
  char* lo = R.L.LineOut;
  const long changes = static_cast<long>(M.RefmTot) + M.InsTot + M.DelTot - M.PairChng;
  const CountLine lines[] = {
      {M.MatTot, " NUMBER OF LINE MATCHES ", changes, " TOTAL CHANGES (PAIRED+NONPAIRED CHNG) "},
      {M.RefmTot, " REFORMATTED LINES ", static_cast<long>(M.RefmTot) + M.PairChng,
       " PAIRED CHANGES (REFM+PAIRED INS/DEL) "},
      {M.InsTot, " NEW FILE LINE INSERTIONS ", static_cast<long>(M.InsTot) - M.PairChng,
       " NON-PAIRED INSERTS "},
      {M.DelTot, " OLD FILE LINE DELETIONS ", static_cast<long>(M.DelTot) - M.PairChng,
       " NON-PAIRED DELETES "},
      {M.NewTot, " NEW FILE LINES PROCESSED ", M.DpNLnTot, " NEW DP/CMT +      PART NEW DP/COMMENT "},
      {M.OldTot, " OLD FILE LINES PROCESSED ", M.DpOLnTot, " OLD DP/CMT +      PART OLD DP/COMMENT "},
  };
  const long partCounts[] = {M.DpNPLnTot, M.DpOPLnTot};

  for (int k = 0; k < 6; ++k) {
    const CountLine& c = lines[k];
    // Titles first, numbers over them: a wide number takes the blank before.
    char convLNum[33];
    int convLen = ConvLNum(c.left, convLNum);
    if (convLen > ZTOTOUT) {
      PutCols(lo, 0, convLNum, convLen);
      PutStr(lo, convLen, c.leftTitle);
    } else {
      PutStr(lo, ZTITLEOUT, c.leftTitle);
      PutCols(lo, ZTOTOUT - convLen, convLNum, convLen);
    }
    const bool dpHalf = k >= 4;
    if (!dpHalf || M.DpOpts) {
      PutStr(lo, ZTITLES2, c.rightTitle);
      PutRight(lo, ZTITTOT2, c.right);
      if (dpHalf) PutRight(lo, ZTIT3TOT, partCounts[k - 4]);
    }
    ListPut(R);
    BlankCols(lo, 0, LINEOUTLEN);
  }
}

// Writes the type line: the listing type and the longer of the two files'
// longest lines.
void TypeLine(Run& R) {
  char* lo = R.L.LineOut;
  PutStr(lo, ZLSTOPOUT, "LISTING TYPE = ");
  PutCols(lo, ZLISTTYP, R.M.SumType, SUMTYPELEN);
  PutStr(lo, ZLONGLNTIT, " LONGEST LINE = ");
  PutRight(lo, ZLONGLNVAL, R.NFB.MaxLnLen > R.OFB.MaxLnLen ? R.NFB.MaxLnLen : R.OFB.MaxLnLen);
  ListPut(R);
}

// The text of the options line in text and its length: the literals the
// command line recorded, then the name of the don't-process option in force
// with the blank after it ("dauto" shows what it chose, or that nothing
// fitted: dauto=dpyt, dauto=none). A name that would pass the end of the
// text is left out. The run's recorded literals are left as they are.
int OptionsText(const MS& M, char (&text)[OPTLITLEN]) {
  std::memcpy(text, M.OptLit, OPTLITLEN);
  int idx = M.OptLitIdx;
  if (!M.DpOpts && !M.DpAuto) return idx;
  std::string autoName;
  if (M.DpAuto) autoName = "dauto=" + (M.DpAutoPick.empty() ? std::string("none") : M.DpAutoPick);
  const char* name = M.DpAuto ? autoName.c_str() : DpOptName(M);
  const int len = name != nullptr ? static_cast<int>(std::strlen(name)) : 0;
  if (name != nullptr && idx >= 0 && idx + len <= OPTLITLEN) {
    std::memcpy(text + idx, name, static_cast<std::size_t>(len));
    idx = idx + len + 1 > OPTLITLEN ? OPTLITLEN : idx + len + 1;
  }
  return idx;
}

// Writes the options line when there is any option text.
void OptionsLine(Run& R) {
  char text[OPTLITLEN];
  const int idx = OptionsText(R.M, text);
  if (idx == 0) return;
  char* lo = R.L.LineOut;
  BlankCols(lo, 0, LINEOUTLEN);
  PutStr(lo, ZOPTTIT, " OPTIONS = ");
  PutCols(lo, ZOPTVAL, text, idx > OPTLITLEN ? OPTLITLEN : idx);
  ListPut(R);
}

// Writes a warning for each file that held an end-of-file character before
// its end: read past it ("ieof") or ended by it.
void EofWarnings(Run& R) {
  const bool ieof = R.M.RdPEof;
  if (R.NFB.EarlyEof) {
    PutOutMsg(R, ieof
                     ? " WARN01: \"ieof\" opt allowed premature new file EOF char(26) to be ignored."
                     : " WARN02: New file EOF char(26) prematurely terminated text input.");
  }
  if (R.OFB.EarlyEof) {
    PutOutMsg(R, ieof
                     ? " WARN01: \"ieof\" opt allowed premature old file EOF char(26) to be ignored."
                     : " WARN02: Old file EOF char(26) prematurely terminated text input.");
  }
}

// Writes a warning for each input that changed while it was read.
void ChangedInputWarnings(Run& R) {
  if (R.NFB.FHdl.ChangedWhileRead())
    PutOutMsg(R, " WARN03: New file changed while it was read; the comparison is not reliable.");
  if (R.OFB.FHdl.ChangedWhileRead())
    PutOutMsg(R, " WARN03: Old file changed while it was read; the comparison is not reliable.");
}

}  // namespace

// Writes the summary section, preceded by its page header.
void ListSum(Run& R) {
  SummaryTitle(R);
  CountLines(R);
  TypeLine(R);
  OptionsLine(R);
  EofWarnings(R);
  ChangedInputWarnings(R);
}

}  // namespace kvex
