// The listing file writer: every byte of the listing passes through here.
//
// Two paths lead to the file. The listing path (ListPut, MWrite) writes one
// 132-character line buffer as a text line: trailing blanks dropped, control
// characters made visible, optionally cut at 80 columns, ended by CR LF, and
// preceded by the page header when one is pending. The raw path (WriteL)
// writes an exact byte count unchanged and adds it to the update listing's
// check value. Both write through the run's buffered listing file; a write
// failure is remembered there and reported by the end of the run.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ListGen.h"
#include "ListInt.h"
#include "kvexeng.h"

namespace kvex {

namespace {

constexpr int TITLECOL = 11;       // "New File = " / "Old File = " occupy columns 0 to 10
constexpr int TITLEMAX = 114;      // longest part of a path copied into a title line
constexpr int DATEROOM = 19;       // 11 + 19: title prefix and " - " with the date
constexpr int DATELEN = 16;        // characters of the date stamp shown: "(mm/dd/yy hh:mm)"
constexpr int MAX80COLS = 80;      // line width with "mx80"
constexpr int UPDRECLEN = 80;      // data part of an update comment record
constexpr int UPDTITLELEN = 75;    // characters of a title line in its comment record
constexpr const char* CUTOFFMSG = " *** CHANGE SECTION CUTOFF ******************************";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

// Blank composition buffers; the separator line stays all NUL for the run.
ListState::ListState() {
  std::memset(LineOut, BLKCHAR, sizeof LineOut);
  std::memset(DsnLine1, BLKCHAR, sizeof DsnLine1);
  std::memset(DsnLine2, BLKCHAR, sizeof DsnLine2);
  std::memset(SubHead, BLKCHAR, sizeof SubHead);
  std::memset(BlkLine, 0, sizeof BlkLine);
}

// Adds len bytes to the 16-bit check value acc, two bytes at a time: a pair
// (a, b) contributes a as the high byte plus b sign-extended; a last single
// byte contributes its sign-extended value. Returns the new value.
std::uint16_t CheckValue(std::uint16_t acc, const char* bytes, int len) {
  unsigned sum = acc;
  int i = 0;
  for (; i + 1 < len; i += 2) {
    const unsigned hi = static_cast<unsigned char>(bytes[i]);
    const int lo = static_cast<signed char>(bytes[i + 1]);
    sum += (hi << 8) + static_cast<unsigned>(lo);
  }
  if (i < len) sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(bytes[i])));
  return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

namespace {

#if defined(__SSE2__)
// Substitutes the control characters (below 32, and 127) of the 16 bytes at
// src and stores them at dst.
inline void MakeVisible16(const char* src, char* dst, __m128i sub) {
  const __m128i belowBlank = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i ctrl =
      _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, belowBlank), x), _mm_cmpeq_epi8(x, del));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_or_si128(_mm_and_si128(ctrl, sub), _mm_andnot_si128(ctrl, x)));
}
#endif

// The index of the last byte of a 132-character line that is neither a blank
// nor a NUL, -1 when there is none.
int LastShown(const char* LineP) {
#if defined(__SSE2__)
  // Sixteen bytes at a time from the end; the last step, at the line's
  // start, overlaps the one before it.
  constexpr int STEP = 16;
  static_assert(LINEOUTLEN >= STEP, "a listing line holds one step");
  const __m128i blank = _mm_set1_epi8(BLKCHAR);
  const __m128i nul = _mm_setzero_si128();
  for (int at = LINEOUTLEN - STEP;; at -= STEP) {
    if (at < 0) at = 0;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(LineP + at));
    const unsigned empty = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmpeq_epi8(x, nul))));
    const unsigned shown = ~empty & 0xFFFFu;
    if (shown != 0) return at + 31 - __builtin_clz(shown);
    if (at == 0) return -1;
  }
#else
  int last = LINEOUTLEN - 1;
  while (last >= 0 && (LineP[last] == BLKCHAR || LineP[last] == '\0')) --last;
  return last;
#endif
}

// Copies the first len bytes of LineP to out, control characters replaced
// by sub.
void CopyVisible(const char* LineP, char* out, int len, char sub) {
  int i = 0;
#if defined(__SSE2__)
  constexpr int STEP = 16;
  if (len >= STEP) {
    const __m128i subv = _mm_set1_epi8(sub);
    for (; i + STEP <= len; i += STEP) MakeVisible16(LineP + i, out + i, subv);
    // The rest as one more step that ends at len, over bytes already done:
    // the same bytes come out again.
    if (i < len) MakeVisible16(LineP + len - STEP, out + len - STEP, subv);
    return;
  }
#endif
  for (; i < len; ++i) {
    const auto c = static_cast<unsigned char>(LineP[i]);
    out[i] = IsControl(c) ? sub : static_cast<char>(c);
  }
}

}  // namespace

// Writes the 132-character buffer LineP as one listing line: trailing blanks
// and NULs dropped (a single blank when nothing is left), control characters
// replaced by the substitution character, cut at 80 with "mx80", CR LF added.
void MWrite(Run& R, const char* LineP) {
  MS& M = R.M;
  if (M.NoListL || !M.OutFHdl.IsOpen()) return;
  const int last = LastShown(LineP);
  // The line is composed where the file's buffer takes it.
  char* out = M.OutFHdl.Room(LINEOUTLEN + 2);
  if (out == nullptr) return;
  int len = 0;
  if (last < 0) {
    out[len++] = BLKCHAR;
  } else {
    len = last + 1;
    CopyVisible(LineP, out, len, M.SubChar);
  }
  if (M.Max80L && len > MAX80COLS) len = MAX80COLS;
  out[len++] = CRCHAR;
  out[len++] = LFCHAR;
  M.OutFHdl.Commit(static_cast<std::size_t>(len));
}

// Writes the pending page header, if any, then LineOut as one listing line.
void ListPut(Run& R) { ListPutLine(R, R.L.LineOut); }

namespace {

// The header lines of a new page, written before its first listing line;
// the first header of a run has no separator, later ones get a blank line.
void PutPendingHeader(Run& R) {
  MS& M = R.M;
  ListState& L = R.L;
  if (!M.NewPgF || M.RevdL) return;
  M.NewPgF = false;
  if (!M.LPageHdr) {
    M.LPageHdr = true;
  } else {
    MWrite(R, L.BlkLine);
  }
  MWrite(R, L.DsnLine1);
  MWrite(R, L.DsnLine2);
  if (!(L.SubHead[20] == BLKCHAR && L.SubHead[21] == BLKCHAR && L.SubHead[22] == BLKCHAR))
    MWrite(R, L.SubHead);
}

// Line numbers below this keep to their columns (five to seven digits, and
// the number after them starts where it always does).
constexpr std::int64_t SHORTNUMLIMIT = 10000000;

// Writes v (below SHORTNUMLIMIT) as at least five digits at d; returns how
// many. Each width is a constant, so the digit steps unfold.
int PutShortNum(char* d, std::int64_t v) {
  const auto u = static_cast<unsigned long>(v);
  if (u < 100000) {
    WriteDigits(d, u, 5);
    return 5;
  }
  if (u < 1000000) {
    WriteDigits(d, u, 6);
    return 6;
  }
  WriteDigits(d, u, 7);
  return 7;
}

// Composes the match line of the pair (Lw, Rw) at out as MWrite writes what
// ComposeMatch puts on a blank line: flag blanks, the visible text, both
// line numbers and on a run's first line its length; the blanks and
// terminators after the last field are the trailing ones MWrite drops.
// Returns the line's length without CR LF, or -1 (nothing decided) for a
// number that could run into the next field.
int ComposeMatchOut(const WkS* Lw, const WkS* Rw, bool first, char* out, char sub) {
  if (Lw->RecNum < 0 || Lw->RecNum >= SHORTNUMLIMIT || Rw->RecNum < 0 ||
      Rw->RecNum >= SHORTNUMLIMIT || (first && Lw->ItemLen < 0))
    return -1;
  // Blanks up to the run length's value in one fixed-size step; the fields
  // are written over them.
  std::memset(out, BLKCHAR, ZLENVAL);
  if (Lw->LchP != nullptr && Lw->UCLnLen > 0) {
    const int n = Lw->UCLnLen < ZCARDLEN ? Lw->UCLnLen : ZCARDLEN;
    CopyVisible(Lw->LchP, out + ZCARDOUT, n, sub);
  }
  PutShortNum(out + ZLREF, Lw->RecNum);
  const int len = ZRREF + PutShortNum(out + ZRREF, Rw->RecNum);
  if (!first) return len;
  std::memcpy(out + ZLENTIT, "LEN = ", ZLENVAL - ZLENTIT);
  return ZLENVAL + PutDigits(out + ZLENVAL, static_cast<unsigned long>(Lw->ItemLen), 1);
}

}  // namespace

void ListPutLine(Run& R, const char* line) {
  if (R.M.NoListL) return;
  PutPendingHeader(R);
  MWrite(R, line);
}

void ListPutMatch(Run& R, const WkS* Lw, const WkS* Rw, bool first, char* scratch) {
  MS& M = R.M;
  if (M.NoListL) return;
  PutPendingHeader(R);
  if (!M.OutFHdl.IsOpen()) return;
  char* out = M.OutFHdl.Room(LINEOUTLEN + 2);
  if (out == nullptr) return;
  int len = ComposeMatchOut(Lw, Rw, first, out, M.SubChar);
  if (len < 0) {
    // Not committed: the plain path composes the line and writes it.
    BlankCols(scratch, 0, LINEOUTLEN);
    ComposeMatch(scratch, Lw, Rw, first);
    MWrite(R, scratch);
    return;
  }
  if (M.Max80L && len > MAX80COLS) len = MAX80COLS;
  out[len++] = CRCHAR;
  out[len++] = LFCHAR;
  M.OutFHdl.Commit(static_cast<std::size_t>(len));
}

// Writes LineLen bytes unchanged (the caller ends them with CR LF) and adds
// all but the last two to the raw-path check value.
void WriteL(Run& R, const char* LineBufP, int LineLen) {
  if (LineLen <= 0) return;
  if (LineLen > 2) R.L.OutUpdHashV = CheckValue(R.L.OutUpdHashV, LineBufP, LineLen - 2);
  if (R.M.OutFHdl.IsOpen()) R.M.OutFHdl.Write(LineBufP, static_cast<std::size_t>(LineLen));
}

// Writes Msg as one listing line from column 0 (the NUL that ends it becomes
// a blank) and leaves LineOut blank.
void PutOutMsg(Run& R, const char* Msg) {
  R.L.PendMatch = {};  // the whole line is written over
  char* LineOut = R.L.LineOut;
  std::memset(LineOut, BLKCHAR, LINEOUTLEN);
  const std::size_t n = std::min<std::size_t>(std::strlen(Msg), LINEOUTLEN);
  std::memcpy(LineOut, Msg, n);
  if (n < static_cast<std::size_t>(LINEOUTLEN)) LineOut[n] = BLKCHAR;
  ListPut(R);
  std::memset(LineOut, BLKCHAR, LINEOUTLEN);
}

// Ends a cut-off change context: clears the owed-cutoff flag and writes the
// cutoff line.
void PutTrMsg(Run& R) {
  R.M.TrailMsg = false;
  PutOutMsg(R, CUTOFFMSG);
}

namespace {

// One title line: the prefix, up to 114 characters of the path and, for a
// path of at most 84 characters, " - " and the 16-character date stamp.
void BuildTitle(char* Line, const char* Prefix, const FileBk& F) {
  std::memset(Line, BLKCHAR, LINEOUTLEN);
  std::memcpy(Line, Prefix, TITLECOL);
  const int n = static_cast<int>(F.FName.size());
  std::memcpy(Line + TITLECOL, F.FName.data(), static_cast<std::size_t>(std::min(n, TITLEMAX)));
  if (n + TITLECOL + DATEROOM <= TITLEMAX) {
    std::memcpy(Line + n + TITLECOL, " - ", 3);
    std::memcpy(Line + n + TITLECOL + 3, F.FCreate, DATELEN);
  }
}

// One title line as an update comment record: "./ * ", 75 characters of the
// title, blanks to column 79, CR LF.
void WriteTitleRecord(Run& R, const char* Title) {
  char* LineOut = R.L.LineOut;
  std::memset(LineOut, BLKCHAR, UPDRECLEN);
  std::memcpy(LineOut, "./ * ", 5);
  std::memcpy(LineOut + 5, Title, UPDTITLELEN);
  LineOut[UPDRECLEN] = CRCHAR;
  LineOut[UPDRECLEN + 1] = LFCHAR;
  WriteL(R, LineOut, UPDRECLEN + 2);
}

}  // namespace

// Builds both file-title lines for the section about to be listed; the
// update listing also gets them as two comment records.
void Inita2(Run& R) {
  BuildTitle(R.L.DsnLine1, "New File = ", R.NFB);
  BuildTitle(R.L.DsnLine2, "Old File = ", R.OFB);
  if (R.M.RevdL) {
    WriteTitleRecord(R, R.L.DsnLine1);
    WriteTitleRecord(R, R.L.DsnLine2);
  }
}

// Adds the new-file line just read to the new file's check value.
void GenNewHVal(Run& R) {
  R.M.NewHashV = CheckValue(R.M.NewHashV, R.NFB.RdBufP.data(), R.NFB.MRdLnLen);
}

}  // namespace kvex
