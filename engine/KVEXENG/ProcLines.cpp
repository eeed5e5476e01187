// Line preparation: don't-process lines set aside, letters optionally folded,
// blanks removed, 16-bit hash; then the end marks moved in front of trailing
// don't-process lines so the matcher sees only the lines it may pair.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KVEX_CMPRESS_SHUFFLE 1
#endif

#include "AsciiCase.h"
#include "Filters.h"
#include "kvexeng.h"

namespace kvex {

namespace {

// Lines of at least this many characters are compared from their text as
// read (see PrepLine): below it a compressed copy costs little memory and
// lets the matcher compare packed texts.
constexpr int LAZYCMPLEN = 256;

// Mask of words 0 and 2 of the four 16-bit words in a 64-bit load.
constexpr std::uint64_t WORDLANES = 0x0000FFFF0000FFFFull;  // words 0 and 2 of four

// What preparing one file's list found, for the end-mark moves.
struct PrepCount {
  int Counted = 0;              // lines that stay in the comparison
  WkS* LastCounted = nullptr;   // the last of them in file order
  bool DpFound = false;         // some line was a whole-line don't-process line
};

// Folds the letters A to Z of n characters to lower case; every other byte,
// those from 128 to 255 included, is compared exactly and left alone.
void FoldCase(char* p, int n) {
  if (n > 0) AsciiLowerInPlace(p, static_cast<std::size_t>(n));
}

// Prepares line W under the don't-process option in force: the filter works
// on a copy of the text on the stack, so the text as read stays untouched as
// RawP for the listing; a line that stays in the comparison is then folded,
// compressed into a buffer of its own and hashed. A whole-line don't-process
// line keeps its text as read and gets no hash. The line is counted in F's
// DpCounted and DpLastCounted, or in DpFound, for the end-mark moves.
void PrepDpLine(Run& R, FileBk& F, WkS* W) {
  if (W->LchP == nullptr) {  // a record without text compares as an empty line
    ProcDpLines(R, &F, W, DpPhase::Compare);
    W->CLnLen = 0;
    W->HashVal = 0;
    ++F.DpCounted;
    F.DpLastCounted = W;
    return;
  }
  const int len = W->UCLnLen > 0 ? W->UCLnLen : 0;
  char filtered[MAXLINE + 1];
  std::memcpy(filtered, W->LchP, static_cast<std::size_t>(len));
  char* raw = W->LchP;
  W->RawP = raw;
  W->RawLen = W->UCLnLen;
  W->LchP = filtered;
  ProcDpLines(R, &F, W, DpPhase::Compare);
  if (W->WkSCmt) {
    W->LchP = raw;  // the matcher never looks at it; the listing reads RawP
    F.DpFound = true;
    return;
  }
  ++F.DpCounted;
  F.DpLastCounted = W;
  if (R.M.IgCase) FoldCase(filtered, len);
  char* compressed =
      F.Arena.WorkText(2 * ((static_cast<std::size_t>(len) + 3) / 2) + CMPRESSSPARE);
  W->CLnLen = CmpressApart(filtered, compressed, len);
  W->LchP = compressed;
  W->CmpForm = CMPFORM_PACKED;
  W->HashVal = LineHash(compressed, W->CLnLen);
}

// Prepares the first WkSNum - 1 records of F's list (the end record is left
// alone) unless the read prepared them: each is filtered once from the file's
// current comment state, then, unless it became a don't-process line, folded,
// compressed and hashed. last is the list's last record.
PrepCount PrepFile(Run& R, FileBk& F, WkS* last) {
  MS& M = R.M;
  PrepCount C;
  if (M.DpOpts) {
    if (!F.LinesPrepared) {
      // The form section is looked for anew in every file of every section.
      M.VbBeginCnt = 0;
      M.VbFormEndFnd = false;
      F.DpCounted = 0;
      F.DpLastCounted = nullptr;
      F.DpFound = false;
      WkS* W = F.TopWkS;
      for (int n = 0; n < F.WkSNum - 1 && W != nullptr; ++n, W = W->FwdLnk) PrepDpLine(R, F, W);
    }
    C.Counted = F.DpCounted;
    C.LastCounted = F.DpLastCounted;
    C.DpFound = F.DpFound;
    return C;
  }
  if (F.LinesPrepared) {
    // Prepared while read: every line but the end record stays in.
    C.Counted = F.WkSNum > 0 ? F.WkSNum - 1 : 0;
    C.LastCounted = C.Counted > 0 && last != nullptr ? last->BckLnk : nullptr;
    return C;
  }
  WkS* W = F.TopWkS;
  for (int n = 0; n < F.WkSNum - 1 && W != nullptr; ++n, W = W->FwdLnk) {
    if (W->LchP != nullptr) {
      PrepLine(R, F, W);
    } else {  // a record without text compares as an empty line
      W->CLnLen = 0;
      W->HashVal = 0;
    }
    ++C.Counted;
    C.LastCounted = W;
  }
  return C;
}

}  // namespace

void PrepLine(Run& R, FileBk& F, WkS* W) {
  if (R.M.DpOpts) {
    PrepDpLine(R, F, W);
    return;
  }
  const auto len = static_cast<std::size_t>(W->UCLnLen > 0 ? W->UCLnLen : 0);
  if (W->UCLnLen >= LAZYCMPLEN) {
    // A long line keeps no compressed copy: the compressed text is made here
    // for its length and hash, and again where the matcher compares it.
    char tmp[CMPTEXTROOM];
    W->RawP = W->LchP;
    W->RawLen = W->UCLnLen;
    W->CLnLen = CmpressApart(W->RawP, tmp, W->RawLen);
    if (R.M.IgCase) FoldCase(tmp, 2 * W->CLnLen);
    W->HashVal = LineHash(tmp, W->CLnLen);
    // Without blanks (and letters to fold) the compressed text is the text as
    // read with its zero padding, which the matcher can then read in place.
    const bool same = W->CLnLen == (W->RawLen + 1) / 2 &&
                      std::memcmp(tmp, W->RawP, 2 * static_cast<std::size_t>(W->CLnLen)) == 0;
    W->CmpForm = same ? CMPFORM_PACKED : R.M.IgCase ? CMPFORM_RAWFOLD : CMPFORM_RAW;
    // The matcher's table key, taken once here while the compressed text is
    // at hand; it is also the fingerprint that decides whether the text is kept.
    W->CmpHash = TextHash64(tmp, W->CLnLen);
    W->CmpHashSet = true;
    return;
  }
  char* compressed = F.Arena.WorkText(2 * ((len + 3) / 2) + CMPRESSSPARE);
  W->RawP = W->LchP;
  W->RawLen = W->UCLnLen;
  W->CLnLen = CmpressApart(W->LchP, compressed, W->UCLnLen);
  W->LchP = compressed;
  if (R.M.IgCase) FoldCase(W->LchP, 2 * W->CLnLen);  // folding keeps blanks where they are
  W->HashVal = LineHash(W->LchP, W->CLnLen);
  // The matcher's table key, taken while the compressed text is in the
  // cache rather than when the matcher builds its table.
  W->CmpHash = TextHash64(W->LchP, W->CLnLen);
  W->CmpHashSet = true;
}

const char* CompressedOf(const WkS* W, char* tmp) {
  if (W->CmpForm == CMPFORM_PACKED) return W->LchP;
  const std::int16_t words = CmpressApart(W->RawP, tmp, W->RawLen);
  if (W->CmpForm == CMPFORM_RAWFOLD) FoldCase(tmp, 2 * words);
  return tmp;
}

// Prepares the current section of both files for the matcher: new file first,
// then old. When a don't-process line was found in either file, each file's
// High is set to its counted lines - 1 and the record after its last counted
// line becomes the end mark (a file with no counted line keeps its own end
// record and gets High -1).
void ProcLines(Run& R) {
  const PrepCount NC = PrepFile(R, R.NFB, R.NWkSP);
  const PrepCount OC = PrepFile(R, R.OFB, R.OWkSP);
  if (!NC.DpFound && !OC.DpFound) return;  // the reader's end marks stand

  R.NFB.High = static_cast<std::int16_t>(NC.Counted - 1);
  if (NC.Counted != 0 && NC.LastCounted->FwdLnk != nullptr) {
    WkS* E = NC.LastCounted->FwdLnk;
    E->MchIdx = static_cast<std::int16_t>(OC.Counted);
    E->WkSEnd = true;
    E->WkSBar = true;
  }
  R.OFB.High = static_cast<std::int16_t>(OC.Counted - 1);
  if (OC.Counted != 0 && OC.LastCounted->FwdLnk != nullptr) {
    WkS* E = OC.LastCounted->FwdLnk;
    E->MchIdx = static_cast<std::int16_t>(NC.Counted);
    E->HChain = static_cast<std::int16_t>(OC.Counted);
    E->WkSEnd = true;
    E->WkSBar = true;
  }
}

namespace {

// Copies the non-blanks of SrcP[j..n) to DestP from i on, a character at a
// time, and returns the new i.
int CmpressTail(const char* SrcP, char* DestP, int i, int j, int n) {
  // Without a branch per character (blanks come too irregularly to be
  // predicted): a blank stores back the byte already at DestP[i] and does not
  // advance, which leaves DestP exactly as the plain copy of the non-blanks
  // would (i never passes j, so nothing unread is overwritten).
  for (; j < n; ++j) {
    const char c = SrcP[j];
    const bool keep = c != BLKCHAR;
    DestP[i] = keep ? c : DestP[i];
    i += keep;
  }
  return i;
}

#ifdef KVEX_CMPRESS_SHUFFLE
// For each set of kept bytes among eight (bit b: byte b is no blank), the
// byte shuffle that packs them to the front; unused places take 0x80 (zero).
struct PackTable {
  std::uint64_t Sel[256];
};

constexpr PackTable MakePackTable() {
  PackTable t{};
  for (unsigned m = 0; m < 256; ++m) {
    std::uint64_t v = 0;
    int k = 0;
    for (int b = 0; b < 8; ++b)
      if ((m >> b) & 1u) v |= static_cast<std::uint64_t>(b) << (8 * k++);
    for (; k < 8; ++k) v |= 0x80ull << (8 * k);
    t.Sel[m] = v;
  }
  return t;
}

constexpr PackTable PACK = MakePackTable();

// Packs the bytes of x whose bit is set in keep (16 bits) to Out + i and
// returns the new i; stores eight bytes a half, so Out needs room for i + 16.
__attribute__((target("ssse3,popcnt"))) inline int PackKept(__m128i x, unsigned keep, char* Out,
                                                            int i) {
  const unsigned lo = keep & 0xFFu;
  const unsigned hi = keep >> 8;
  const __m128i selLo = _mm_cvtsi64_si128(static_cast<long long>(PACK.Sel[lo]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i), _mm_shuffle_epi8(x, selLo));
  i += _mm_popcnt_u32(lo);
  const __m128i selHi = _mm_cvtsi64_si128(static_cast<long long>(PACK.Sel[hi]));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + i),
                   _mm_shuffle_epi8(_mm_srli_si128(x, 8), selHi));
  return i + _mm_popcnt_u32(hi);
}

// The bits of the bytes of x that are no blank.
__attribute__((target("ssse3,popcnt"))) inline unsigned NonBlanks(__m128i x) {
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(BLKCHAR)))) &
         0xFFFFu;
}

// The non-blanks of the whole 16-byte stretches of Src[0..n) packed into Out
// (which has room for n + 8 bytes: each half's store ends within the stretch
// it packs); returns how many were packed and sets j to the first character
// not yet looked at.
__attribute__((target("ssse3,popcnt"))) int PackStretches(const char* Src, char* Out, int n,
                                                           int& j) {
  int i = 0;
  for (j = 0; j + 16 <= n; j += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + j));
    i = PackKept(x, NonBlanks(x), Out, i);
  }
  return i;
}

// The non-blanks of Src[j..n), n >= 16 and n - j < 16, appended to Out at i
// (which has room for i + 16 bytes); returns the new i. The stretch read is
// the line's last sixteen characters, with those before j masked out, so
// nothing past the line is read.
__attribute__((target("ssse3,popcnt"))) int PackLastWindow(const char* Src, char* Out, int i,
                                                           int j, int n) {
  if (j >= n) return i;
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Src + n - 16));
  const unsigned seen = (1u << (16 - (n - j))) - 1u;  // characters already packed
  return PackKept(x, NonBlanks(x) & ~seen, Out, i);
}

// True when the processor has the byte shuffle and the bit count.
bool HasShuffle() {
  static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return has;
}
#endif

}  // namespace

// Copies the ULnLen characters at SrcP without their blanks to DestP, pads
// to an even length with a NUL and returns the number of 16-bit words.
// SrcP and DestP may be the same buffer (the copy never overtakes the read).
// Only DestP[0..words * 2) is written, as a plain copy would.
std::int16_t Cmpress(const char* SrcP, char* DestP, int ULnLen) {
  int i = 0;
#ifdef KVEX_CMPRESS_SHUFFLE
  // Sixteen characters at a time through a byte shuffle when the processor
  // has one: packed into a buffer of its own, so that the shuffle's spare
  // bytes never reach DestP, then copied.
  if (ULnLen >= 16 && ULnLen <= MAXLINE && HasShuffle()) {
    char packed[MAXLINE + 8];
    int j = 0;
    i = PackStretches(SrcP, packed, ULnLen, j);
    std::memcpy(DestP, packed, static_cast<std::size_t>(i));
    i = CmpressTail(SrcP, DestP, i, j, ULnLen);
    if (i & 1) DestP[i++] = '\0';
    return static_cast<std::int16_t>(i / 2);
  }
#endif
  i = CmpressTail(SrcP, DestP, 0, 0, ULnLen);
  if (i & 1) DestP[i++] = '\0';
  return static_cast<std::int16_t>(i / 2);
}

// Cmpress into a buffer apart from SrcP, with CMPRESSSPARE bytes to spare
// past the text's even size for the eight-byte stores of the packing.
std::int16_t CmpressApart(const char* SrcP, char* DestP, int ULnLen) {
  int i = 0;
  int j = 0;
#ifdef KVEX_CMPRESS_SHUFFLE
  if (ULnLen >= 16 && ULnLen <= MAXLINE && HasShuffle()) {
    i = PackStretches(SrcP, DestP, ULnLen, j);
    i = PackLastWindow(SrcP, DestP, i, j, ULnLen);
    j = ULnLen;
  }
#endif
  // The rest a character at a time, each stored where the next kept one
  // goes: a blank is overwritten by what follows it or left past the end
  // of the text (the buffer is the caller's own, so nothing there matters).
  for (; j < ULnLen; ++j) {
    const char c = SrcP[j];
    DestP[i] = c;
    i += c != BLKCHAR;
  }
  if (i & 1) DestP[i++] = '\0';
  return static_cast<std::int16_t>(i / 2);
}

// Sum modulo 65536 of the words of a compressed text; each word has its
// first byte as the low half. Four words are added at a time in two 32-bit
// lanes each (a line has at most 512 words, so no lane overflows).
std::uint16_t LineHash(const char* text, int words) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  std::uint64_t lanes = 0;
  int k = 0;
  for (; k + 4 <= words; k += 4) {
    std::uint64_t x;
    std::memcpy(&x, b + 2 * k, sizeof x);
    if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
    lanes += (x & WORDLANES) + ((x >> 16) & WORDLANES);
  }
  std::uint32_t sum = static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
  for (; k < words; ++k) sum += static_cast<std::uint32_t>(b[2 * k] | (b[2 * k + 1] << 8));
  return static_cast<std::uint16_t>(sum);
}

}  // namespace kvex
