// The update listing ("revdel"): an update deck of control records and data
// lines that turns the new file back into the old one.
//
// Replace, insert and delete records address new-file lines by their line
// numbers; the old lines that a replace or insert record puts in follow it as
// data lines. Every byte goes through the raw path (WriteL), which also sums
// the check value printed as DEL-HSH in the trailer.
//
// Record layout: each number field is printed with "%07ld" / "%07d", seven
// digits zero-padded. A number of more than seven digits is printed in full
// (the field simply grows, as printf gives it), so such a record is longer than
// its usual 22, 30 or 54 bytes; nothing is cut and the separating blanks stay
// as they are. Counts are at most 8000 per section, so only line numbers and
// the trailer's run totals can grow that long.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ListInt.h"
#include "Reader.h"

namespace kvex {

namespace {

// Record layouts of the deck.
constexpr const char* UREPFMT = "./ R %07ld %07ld %07d\r\n";
constexpr const char* UINSFMT = "./ I %07ld         %07d\r\n";
constexpr const char* UDELFMT = "./ D %07ld %07ld\r\n";
constexpr const char* UTRLHEAD = "./ * NEW-LNS OLD-LNS NEW-INS OLD-DEL NEW-HSH DEL-HSH\r\n";
constexpr const char* UTRLFMT = "./ T %07ld %07ld %07ld %07ld %07ld %07ld\r\n";

// Composes one control record in LineOut with the given layout and writes it
// through the raw path. LineOut has room for every layout even with the widest
// numbers (at most 6 fields of 11 characters).
template <typename... Args>
void PutURec(Run& R, const char* Fmt, Args... args) {
  const int n = std::snprintf(R.L.LineOut, LINEOUTLEN, Fmt, args...);
  if (n > 0 && n < LINEOUTLEN) WriteL(R, R.L.LineOut, n);
}

// Writes Count old lines from old index Ridx on, in file order, each as its
// full text as read and CR LF. A line whose comment part was blanked for the
// reformat test is written from the full copy kept in LPartCP. Lines beyond
// the old index range (a count the walk got wrong) are not invented.
void PutOldLines(Run& R, int Ridx, int Count) {
  FileBk& O = R.OFB;
  char Line[MAXLINE + 2];  // a line as read is at most MAXLINE characters
  for (int k = 0; k < Count; ++k) {
    const int i = Ridx + k;
    if (i < 0 || i > O.High || i >= static_cast<int>(O.WkPP.size())) break;
    const WkS* w = O.WkPP[i];
    const char* text = w->LPartCP != nullptr ? w->LPartCP : w->LchP;
    const int len = text != nullptr && w->UCLnLen > 0 ? std::min<int>(w->UCLnLen, MAXLINE) : 0;
    if (len > 0) std::memcpy(Line, text, static_cast<std::size_t>(len));
    Line[len] = CRCHAR;
    Line[len + 1] = LFCHAR;
    WriteL(R, Line, len + 2);
  }
}

// Line number of the new-file line after which old lines that stand before
// new index Lindx are inserted (0: before the first line of the file).
long InsertPoint(const Run& R, int Lindx) {
  const FileBk& N = R.NFB;
  const long afterSection = static_cast<long>(N.FStNum) + N.WkSNum - 1;
  // No indexed new line in the section: after the section's last new line.
  if (N.High < 0 || Lindx < 0 || Lindx >= static_cast<int>(N.WkPP.size())) return afterSection;
  const long rec = N.WkPP[Lindx]->RecNum;
  if (rec != 0) return rec - 1;
  // The reader's own end record carries no number: go after the line before.
  if (Lindx > 0) return N.WkPP[Lindx - 1]->RecNum;
  return afterSection;
}

// One file's pass of the reclassification: every maximal run of unmatched or
// reformatted lines becomes one change run counted on its first line, and each
// reformatted member becomes a plain changed line added to Tot.
void ReclassFile(FileBk& F, std::int64_t& Tot) {
  WkS* first = nullptr;
  const int high = std::min<int>(F.High, static_cast<int>(F.WkPP.size()) - 1);
  for (int i = 0; i <= high; ++i) {
    WkS* w = F.WkPP[i];
    if (w->WkSMat && !w->WkSRefm) {
      first = nullptr;  // a matched line ends the change run
      continue;
    }
    if (first == nullptr) {
      first = w;
      first->ItemLen = 0;
    }
    ++first->ItemLen;
    if (w->WkSRefm) {
      w->WkSRefm = false;
      w->WkSMat = false;
      ++Tot;
    }
  }
}

}  // namespace

// Turns reformatted pairs into replaced lines: new index array first, then the
// old one; change runs are recounted to include them, and each reformatted
// line adds to InsTot (new) or DelTot (old). RefmTot keeps counting them.
void ReclassRevdL(Run& R) {
  ReclassFile(R.NFB, R.M.InsTot);
  ReclassFile(R.OFB, R.M.DelTot);
}

// Emits the update record of one block from the block counters: a replace
// when both inserted and deleted lines are counted, an insert for deleted
// lines alone, a delete for inserted lines alone, nothing for none; advances
// Lindx past the new lines and Rindx past the old lines it handled.
void EmitUpdBlock(Run& R, int& Lindx, int& Rindx) {
  const int InsNum = R.L.VTots.vInsNum;
  const int DelNum = R.L.VTots.vDelNum;
  const FileBk& N = R.NFB;
  if (InsNum != 0 && DelNum != 0) {
    PrtURep(R, Rindx, N.WkPP[Lindx]->RecNum, InsNum, DelNum);
    Lindx += InsNum;
    Rindx += DelNum;
  } else if (DelNum != 0) {
    PrtUIns(R, Rindx, InsertPoint(R, Lindx), DelNum);
    Rindx += DelNum;
  } else if (InsNum != 0) {
    PrtUDel(R, N.WkPP[Lindx]->RecNum, InsNum);
    Lindx += InsNum;
  }
}

// Replace record: new lines RepStart to RepStart + InsLen - 1 are replaced by
// the DelLen old lines from old index Ridx on, which follow the record.
void PrtURep(Run& R, int Ridx, long RepStart, int InsLen, int DelLen) {
  PutURec(R, UREPFMT, RepStart, RepStart + InsLen - 1, DelLen);
  PutOldLines(R, Ridx, DelLen);
}

// Insert record: the InsLen old lines from old index Ridx on, which follow
// the record, go after new line SynNewRec (0: before the first line).
void PrtUIns(Run& R, int Ridx, long SynNewRec, int InsLen) {
  PutURec(R, UINSFMT, SynNewRec, InsLen);
  PutOldLines(R, Ridx, InsLen);
}

// Delete record: new lines DelStart to DelStart + DelLen - 1 are removed.
void PrtUDel(Run& R, long DelStart, int DelLen) {
  PutURec(R, UDELFMT, DelStart, DelStart + DelLen - 1);
}

// Trailer of the deck after the last section: the heading, then the line
// counts and the two check values. When no section differed, the last
// section's new lines are read again so that NEW-HSH covers them.
void ListSumU(Run& R) {
  MS& M = R.M;
  if (!M.MisMtch) {
    MOpen(R, &R.NFB, &R.OFB);
    for (int i = 0; i < R.NFB.WkSNum - 1; ++i) {
      MRead(M, &R.NFB);
      if (R.NFB.EndF) break;
      GenNewHVal(R);
    }
  }
  WriteL(R, UTRLHEAD, static_cast<int>(std::strlen(UTRLHEAD)));
  PutURec(R, UTRLFMT, static_cast<long>(M.NewTot), static_cast<long>(M.OldTot),
          static_cast<long>(M.InsTot), static_cast<long>(M.DelTot),
          static_cast<long>(M.NewHashV), static_cast<long>(R.L.OutUpdHashV));
}

}  // namespace kvex
