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

// Writes the summary section, preceded by its page header.
void ListSum(Run& R) {
  MS& M = R.M;
  char* lo = R.L.LineOut;
  BlankLineOut(R);
  BlankCols(R.L.SubHead, 0, LINEOUTLEN);
  PutStr(R.L.SubHead, 0, " LINE COMPARE SUMMARY AND STATISTICS ");
  M.NewPgF = true;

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

  PutStr(lo, ZLSTOPOUT, "LISTING TYPE = ");
  PutCols(lo, ZLISTTYP, M.SumType, SUMTYPELEN);
  PutStr(lo, ZLONGLNTIT, " LONGEST LINE = ");
  PutRight(lo, ZLONGLNVAL, R.NFB.MaxLnLen > R.OFB.MaxLnLen ? R.NFB.MaxLnLen : R.OFB.MaxLnLen);
  ListPut(R);

  // The don't-process option is recorded last; a name that would pass the end
  // of the recorded text is left out.
  // "dauto" shows what it chose, or that nothing fitted: dauto=dpyt, dauto=none.
  std::string autoName;
  if (M.DpAuto) autoName = "dauto=" + (M.DpAutoPick.empty() ? std::string("none") : M.DpAutoPick);
  if (M.DpOpts || M.DpAuto) {
    const char* name = M.DpAuto ? autoName.c_str() : DpOptName(M);
    const int len = name != nullptr ? static_cast<int>(std::strlen(name)) : 0;
    if (name != nullptr && M.OptLitIdx >= 0 && M.OptLitIdx + len <= OPTLITLEN) {
      std::memcpy(M.OptLit + M.OptLitIdx, name, static_cast<std::size_t>(len));
      M.OptLitIdx = static_cast<std::int16_t>(M.OptLitIdx + len + 1 > OPTLITLEN
                                                  ? OPTLITLEN
                                                  : M.OptLitIdx + len + 1);
    }
  }
  if (M.OptLitIdx != 0) {
    BlankCols(lo, 0, LINEOUTLEN);
    PutStr(lo, ZOPTTIT, " OPTIONS = ");
    int n = M.OptLitIdx > OPTLITLEN ? OPTLITLEN : M.OptLitIdx;
    PutCols(lo, ZOPTVAL, M.OptLit, n);
    ListPut(R);
  }

  if (R.NFB.EarlyEof) {
    PutOutMsg(R, M.RdPEof
                     ? " WARN01: \"ieof\" opt allowed premature new file EOF char(26) to be ignored."
                     : " WARN02: New file EOF char(26) prematurely terminated text input.");
  }
  if (R.OFB.EarlyEof) {
    PutOutMsg(R, M.RdPEof
                     ? " WARN01: \"ieof\" opt allowed premature old file EOF char(26) to be ignored."
                     : " WARN02: Old file EOF char(26) prematurely terminated text input.");
  }
  if (R.NFB.FHdl.ChangedWhileRead())
    PutOutMsg(R, " WARN03: New file changed while it was read; the comparison is not reliable.");
  if (R.OFB.FHdl.ChangedWhileRead())
    PutOutMsg(R, " WARN03: Old file changed while it was read; the comparison is not reliable.");
}

}  // namespace kvex
