// Routines shared inside the listing module: classification, the walks and
// printers of the listing body, the summary and the update deck.
#pragma once

#include <cstdint>
#include <cstring>

#include "ListGen.h"
#include "SameBytes.h"
#include "kvexeng.h"

namespace kvex {

// ---- Column layout of a listing line -----------------------------------------
inline constexpr int ZFLAG = 0;       // change flag, columns 0 to 3
inline constexpr int ZFLAGLEN = 4;
inline constexpr int ZCARDOUT = 4;    // line text
inline constexpr int ZCARDLEN = 80;
inline constexpr int ZLREF = 86;      // new-file line number, "%05ld  "
inline constexpr int ZREFLEN = 7;
inline constexpr int ZINFO = 93;      // change type text
inline constexpr int ZINFOLEN = 13;
inline constexpr int ZRREF = 106;     // old-file line number, "%05ld  "
inline constexpr int ZLENTIT = 113;   // "LEN = "
inline constexpr int ZLENVAL = 119;   // run length, "%-d"
inline constexpr int ZLENEND = 130;   // last column blanked with the run length

// ---- Composing LineOut --------------------------------------------------------
// Inline, as every listed line is composed of these: with the columns
// known where they are called, the clamps fold away.
// Fills columns [from, from + n) of a 132-character line with blanks.
inline void BlankCols(char* line, int from, int n) {
  if (from < 0) {
    n += from;
    from = 0;
  }
  if (from + n > LINEOUTLEN) n = LINEOUTLEN - from;
  if (n > 0) std::memset(line + from, BLKCHAR, static_cast<std::size_t>(n));
}
// Copies n characters of text to column col (cut at the end of the line).
inline void PutCols(char* line, int col, const char* text, int n) {
  if (col < 0 || col >= LINEOUTLEN) return;
  if (col + n > LINEOUTLEN) n = LINEOUTLEN - col;
  if (n > 0) std::memcpy(line + col, text, static_cast<std::size_t>(n));
}
// Copies a NUL-terminated text to column col, without its terminator.
inline void PutStr(char* line, int col, const char* text) {
  PutCols(line, col, text, static_cast<int>(std::strlen(text)));
}
// Formats like sprintf at column col, terminator included, cut at the end of
// the line; a longer result than fits leaves no terminator.
void PutFmt(char* line, int col, const char* fmt, long value);

// Writes exactly n decimal digits of v at buf (leading zeros where v has
// fewer; the highest ones dropped where it has more), no terminator.
// Inline: every listed line needs it.
inline void WriteDigits(char* buf, unsigned long v, int n) {
  // "00" to "99", for two digits at a time.
  static constexpr char DIGITPAIRS[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // From the last digit back, so that no second pass reverses them; in
  // 32-bit steps, which divide faster, once the value fits.
  int k = n;
  while (k >= 2 && v > UINT32_MAX) {
    std::memcpy(buf + k - 2, DIGITPAIRS + 2 * (v % 100), 2);
    v /= 100;
    k -= 2;
  }
  // (A value still above the 32-bit range leaves at most one digit to write.)
  auto w = static_cast<std::uint32_t>(v > UINT32_MAX ? v % 100 : v);
  while (k >= 2) {
    std::memcpy(buf + k - 2, DIGITPAIRS + 2 * (w % 100), 2);
    w /= 100;
    k -= 2;
  }
  if (k == 1) buf[0] = static_cast<char>('0' + w % 10);
}

// The listing's one number formatter: writes the decimal digits of v, at
// least minDigits of them with leading zeros, at buf (no terminator) and
// returns their count, at most 20. Line numbers, run lengths and the
// summary's counts all go through it.
inline int PutDigits(char* buf, unsigned long v, int minDigits) {
  int n = 1;
  for (unsigned long t = 10; n < 20 && v >= t; t *= 10) ++n;
  if (n < minDigits) n = minDigits;
  WriteDigits(buf, v, n);
  return n;
}

// ---- Classification (one section) --------------------------------------------
// Puts the text as read back into a line record, in a buffer of the file's
// section arena with room for two more bytes (the update deck's line end).
void SetLnText(FileBk& F, WkS* W, const char* src, int len);
// True when the first n characters of a and b are equal, the letters A to Z
// equal to their lower-case forms.
bool SameCharsFolded(const char* a, const char* b, int n);
// True when the first n characters of a and b are equal; with icas the
// letters A to Z equal their lower-case forms. Inline: every matched pair
// takes the reformat test.
inline bool SameChars(const char* a, const char* b, int n, bool igCase) {
  if (igCase) return SameCharsFolded(a, b, n);
  return SameBytes(a, b, n);
}
// Builds the index arrays of a section in which no difference was found.
void InitWkMat(Run& R);
// Classifies a section that differs: every line gets back its text as read,
// matched pairs get the reformat test, the section is added to the totals,
// and the reformat runs are measured (reclassified for the update listing).
// Without a don't-process option or the update deck, a section whose pairs
// follow both files' order (every section the matcher leaves) takes one pass
// over the new lines; any other takes ClassifySectionInTwoPasses.
void ClassifySection(Run& R);
// ClassifySection by two passes over the records, old file first, which
// every section can take; the one-pass form must leave the same records and
// totals (the tests compare the two).
void ClassifySectionInTwoPasses(Run& R);
// Classifies the section, then runs the walk of the listing type.
void ListingL(Run& R);
// Writes what the context filter still holds at the end of the run.
void FlushChngCtx(Run& R);

// ---- Walks ----------------------------------------------------------------------
// Long, cntl and Chng: every new line in file order, changes interleaved.
void WalkFull(Run& R);
// Delta, Ovsum and the update listing: block by block.
void WalkBlocks(Run& R);
// The pairing count WalkFull adds, for a section that is not listed.
void CountPairsFull(Run& R);

// ---- Printers -------------------------------------------------------------------
void PrintIns(Run& R, int Lidx, int Ridx, int i);
void PrintDel(Run& R, int Lidx, int Ridx, int i);
void PrintRef(Run& R, WkS* LWkSP, WkS* RWkSP, int i);
void PrtNDpCmt(Run& R, WkS* LCmtWkS);
void PrintMatch(Run& R, WkS* LWkSP, WkS* RWkSP, bool first);
// Prints the n lines of the match run that starts at new index Lidx and old
// index Ridx (all inside the section), the run's length on its first line.
void PrintMatchRun(Run& R, int Lidx, int Ridx, int n);
// Composes a match line in lo as PrintMatch hands it on, over what lo holds.
void ComposeMatch(char* lo, const WkS* LWkSP, const WkS* RWkSP, bool first);
// Brings LineOut up to date when a match line of the change listing was
// left to be composed (R.L.PendMatch); every other writer of LineOut calls
// it first.
void MaterializeLineOut(Run& R);
// Blanks the whole of LineOut (no match line is left to compose).
void BlankLineOut(Run& R);
void PrintVHead(Run& R);
// The whole-line don't-process lines that follow the printed new line.
void PrintDpAfter(Run& R, WkS* printed);
// Hands LineOut on: straight to ListPut in Delta, else through the context filter.
void HandOn(Run& R);
void CkChngL(Run& R);
// CkChngL for a match line held as its pair, composed only when written.
void HoldMatch(Run& R, WkS* LWkSP, WkS* RWkSP, bool first);
// For the next m match lines of a run, with nothing else between them, that
// the context filter is to take: how many leading ones it may drop without
// seeing them, 0 when it must see each. Those dropped are accounted for as
// if each had been held (the cutoff line they owe is written); the caller
// steps over them and hands the others on one by one.
int SkipHeldMatches(Run& R, int m);
// Composes every held match line and LineOut, before the section's records
// are released.
void SettleHeldMatches(Run& R);
// Writes the match line of the pair (Lw, Rw) through ListPut's page-header
// logic as if ComposeMatch had put it on a blank line, composing it straight
// into the listing file's buffer; scratch (LINEOUTLEN bytes) takes the line
// only where it has to be composed first. LineOut is left as it was.
void ListPutMatch(Run& R, const WkS* Lw, const WkS* Rw, bool first, char* scratch);
// Writes a 132-character line through ListPut, leaving LineOut as it was.
void PutHeld(Run& R, const char* line);

// Summary and statistics section, after the last section.
void ListSum(Run& R);

// Update listing ("revdel").
void ReclassRevdL(Run& R);
// One block of the update walk: from the block counters R.L.VTots, writes the
// replace, insert or delete record for the block starting at new index Lindx
// and old index Ridx, and advances both past it.
void EmitUpdBlock(Run& R, int& Lindx, int& Rindx);
void PrtURep(Run& R, int Ridx, long RepStart, int InsLen, int DelLen);
void PrtUIns(Run& R, int Ridx, long SynNewRec, int InsLen);
void PrtUDel(Run& R, long DelStart, int DelLen);
void ListSumU(Run& R);

}  // namespace kvex
