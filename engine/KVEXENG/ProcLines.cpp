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

// The size of the compressed buffer of a line of n >= 0 characters.
constexpr std::size_t CompressedRoom(int n) {
  return 2 * ((static_cast<std::size_t>(n) + 3) / 2) + CMPRESSSPARE;
}

// Keeps in the short line W what the preparation P of its text into Out
// gave: the text as read stays as RawP, the compressed text becomes the one
// the matcher compares, and its table key is taken with the other two in one
// go rather than when the matcher builds its table.
inline void KeepShort(WkS* W, char* Out, const PreparedText& P) {
  W->RawP = W->LchP;
  W->RawLen = W->UCLnLen;
  W->LchP = Out;
  W->CLnLen = P.Words;
  W->HashVal = P.Hash;
  W->CmpHash = P.Key;
  W->CmpHashSet = true;
}

// Prepares the short line W (under LAZYCMPLEN characters, no filter) into a
// compressed buffer from A: RawP keeps the text as read, LchP becomes the
// compressed text, CLnLen, HashVal and CmpHash are set (see PrepareText).
void PrepShortLine(SectionArena& A, WkS* W, bool fold);

// Prepares the long line W (LAZYCMPLEN characters or more, no filter): its
// lengths, hashes and CmpForm, with LchP left on the text as read, which
// RawP keeps too.
void PrepLongLine(WkS* W, bool fold);

// Prepares line W under the don't-process option in force: the filter works
// on a copy of the text on the stack, so the text as read stays untouched as
// RawP for the listing; a line that stays in the comparison is then folded,
// compressed into a buffer of its own and given both hashes, as PrepLine
// gives them. A whole-line don't-process line keeps its text as read and
// gets no hash. The line is counted in F's DpCounted and DpLastCounted, or
// in DpFound, for the end-mark moves.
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
  char* compressed = F.Arena.WorkText(CompressedRoom(len));
  const PreparedText P = PrepareText(filtered, len, compressed, R.M.IgCase);
  W->CLnLen = P.Words;
  W->LchP = compressed;
  W->CmpForm = CMPFORM_PACKED;
  W->HashVal = P.Hash;
  W->CmpHash = P.Key;
  W->CmpHashSet = true;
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
  if (W->UCLnLen >= LAZYCMPLEN) PrepLongLine(W, R.M.IgCase);
  else PrepShortLine(F.Arena, W, R.M.IgCase);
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

// The one-pass preparation (PrepareText) is built for the byte shuffle and
// compares in their three-operand forms, which save the register copies of
// the older two-operand forms (sixteen bytes at a time: stretches of 32 cost
// more in the mask's split than they save).
#define KVEX_PREP_TARGET __attribute__((target("avx2")))

// The shuffles of PACK for the lower eight bytes of a stretch and, from
// HIGHSEL on, the same with 8 added to each place used for the upper eight,
// so that one shuffle packs both halves (unused places keep their top bit
// and still take zero).
constexpr unsigned HIGHSEL = 256;
struct PackBothTable {
  std::uint64_t Sel[2 * HIGHSEL];
  std::uint8_t Count[HIGHSEL];  // the bits set in each byte: a load, cheaper than a bit count here
};

constexpr PackBothTable MakePackBothTable() {
  PackBothTable t{};
  const PackTable low = MakePackTable();
  for (unsigned m = 0; m < HIGHSEL; ++m) {
    t.Sel[m] = low.Sel[m];
    t.Sel[HIGHSEL + m] = low.Sel[m] + 0x0808080808080808ull;
    t.Count[m] = static_cast<std::uint8_t>(std::popcount(m));
  }
  return t;
}

constexpr PackBothTable PACKBOTH = MakePackBothTable();

// True when the processor runs the one-pass preparation; found once, when
// the program starts, so that each line reads a plain flag.
const bool FASTPREP = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}();

// x with the letters A to Z turned into a to z, every other byte unchanged.
KVEX_PREP_TARGET inline __m128i FoldLetters(__m128i x) {
  const __m128i fromA = _mm_sub_epi8(x, _mm_set1_epi8('A'));
  const __m128i upper = _mm_cmpeq_epi8(_mm_min_epu8(fromA, _mm_set1_epi8('Z' - 'A')), fromA);
  return _mm_or_si128(x, _mm_and_si128(upper, _mm_set1_epi8('a' - 'A')));
}

// Packs the bytes of x whose bit is set in keep (16 bits) to Out with one
// shuffle and two eight-byte stores, and returns the end of what it packed;
// Out needs room for 16 bytes.
KVEX_PREP_TARGET inline char* PackBoth(__m128i x, unsigned keep, char* Out) {
  const unsigned lo = keep & 0xFFu;
  const unsigned hi = keep >> 8;
  const __m128i sel = _mm_set_epi64x(static_cast<long long>(PACKBOTH.Sel[HIGHSEL + hi]),
                                     static_cast<long long>(PACKBOTH.Sel[lo]));
  const __m128i packed = _mm_shuffle_epi8(x, sel);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(Out), packed);
  Out += PACKBOTH.Count[lo];
  _mm_storeh_pi(reinterpret_cast<__m64*>(Out), _mm_castsi128_ps(packed));  // any alignment
  return Out + PACKBOTH.Count[hi];
}

// The n < 16 characters at Src in a register, read without a byte past them:
// sets places to the bits of the register's bytes that hold each character
// once, in order (a line of 8 to 15 takes two overlapping eight-byte loads,
// whose repeated bytes are left out; a shorter one is put together from
// smaller loads).
KVEX_PREP_TARGET inline __m128i LoadShort(const char* Src, int n, unsigned& places) {
  if (n >= 8) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, Src, sizeof a);
    std::memcpy(&b, Src + n - 8, sizeof b);
    places = 0xFFFFu & ~(((1u << (16 - n)) - 1u) << 8);
    return _mm_set_epi64x(static_cast<long long>(b), static_cast<long long>(a));
  }
  std::uint64_t a = 0;
  if (n >= 4) {
    std::uint32_t lo;
    std::uint32_t hi;
    std::memcpy(&lo, Src, sizeof lo);
    std::memcpy(&hi, Src + n - 4, sizeof hi);
    a = lo | static_cast<std::uint64_t>(hi) << (8 * (n - 4));  // the bytes both hold are equal
  } else if (n > 0) {
    const auto* u = reinterpret_cast<const unsigned char*>(Src);
    a = u[0] | static_cast<std::uint64_t>(u[n / 2]) << (8 * (n / 2)) |
        static_cast<std::uint64_t>(u[n - 1]) << (8 * (n - 1));
  }
  places = (1u << n) - 1u;
  return _mm_cvtsi64_si128(static_cast<long long>(a));
}

// The word count, LineHash and TextHash64 of the compressed text at p in
// one walk of sixteen bytes at a time; p holds zero bytes from the text's
// end to the end of its last sixteen. The words are summed in eight 16-bit
// lanes (the sum is taken modulo 65536 anyway), the hash reads the same
// bytes as two little-endian halves.
KVEX_PREP_TARGET __attribute__((always_inline)) inline PreparedText SumPacked(const char* p,
                                                                              std::size_t words) {
  const std::size_t n = 2 * words;
  __m128i lanes = _mm_setzero_si128();
  std::uint64_t h = TextHashStart(n);
  for (const char* q = p; q < p + n; q += 16) {
    lanes = _mm_add_epi16(lanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    std::uint64_t lo;
    std::uint64_t hi;
    std::memcpy(&lo, q, sizeof lo);
    std::memcpy(&hi, q + 8, sizeof hi);
    h = TextHashStep(h, lo, hi);
  }
  lanes = _mm_hadd_epi16(lanes, lanes);  // four sums of two lanes, then two of four, then all
  lanes = _mm_hadd_epi16(lanes, lanes);
  lanes = _mm_hadd_epi16(lanes, lanes);
  PreparedText P;
  P.Words = static_cast<std::int16_t>(words);
  P.Hash = static_cast<std::uint16_t>(_mm_cvtsi128_si32(lanes));
  P.Key = h;
  return P;
}

// PrepareText sixteen characters at a time: each stretch (folded when Fold)
// packed by one shuffle, the last one read as the line's last sixteen
// characters with those already packed left out or, in a line shorter than
// that, read without a byte past the line; then the two hashes in one walk
// of the compressed text.
template <bool Fold>
KVEX_PREP_TARGET __attribute__((always_inline)) inline PreparedText PrepareCore(const char* Src, int n,
                                                                                char* Out) {
  __m128i blanks = _mm_set1_epi8(BLKCHAR);
  // Set up once for the line and kept in its register (the compiler would
  // otherwise set it up anew before each use).
  __asm__("" : "+x"(blanks));
  auto nonBlanks = [blanks](__m128i x) KVEX_PREP_TARGET {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, blanks))) ^ 0xFFFFu;
  };
  char* at = Out;
  __m128i x;
  unsigned places;
  if (n >= 16) {
    const char* last = Src + n - 16;  // the line's last sixteen characters
    const char* p = Src;
    for (; p < last; p += 16) {
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      if constexpr (Fold) x = FoldLetters(x);
      at = PackBoth(x, nonBlanks(x), at);
    }
    x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last));
    // Those before p are packed: p - last is -n modulo 16 (the upper bits
    // do not count).
    places = 0xFFFFu << (static_cast<unsigned>(-n) & 15u);
  } else {
    x = LoadShort(Src, n, places);
  }
  if constexpr (Fold) x = FoldLetters(x);
  at = PackBoth(x, nonBlanks(x) & places, at);
  // Zeros past the text: the padding of an odd length, and the rest of the
  // last sixteen bytes the hashes read.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_setzero_si128());
  return SumPacked(Out, static_cast<std::size_t>(at - Out + 1) / 2);
}

// PrepareText on the processors that have what PrepareCore is built for.
template <bool Fold>
KVEX_PREP_TARGET PreparedText PrepareFast(const char* Src, int n, char* Out) {
  return PrepareCore<Fold>(Src, n, Out);
}

// PrepShortFast for a line whose buffer starts a new block of the arena:
// apart, so that the common case makes no call that would need registers
// saved around it.
template <bool Fold>
KVEX_PREP_TARGET __attribute__((noinline)) void PrepShortInNewBlock(SectionArena& A, WkS* W, int n) {
  char* Out = A.WorkText(CompressedRoom(n));
  KeepShort(W, Out, PrepareCore<Fold>(W->LchP, n, Out));
}

// PrepShortLine on the processors that have what PrepareCore is built for.
template <bool Fold>
KVEX_PREP_TARGET void PrepShortFast(SectionArena& A, WkS* W) {
  const int n = W->UCLnLen > 0 ? W->UCLnLen : 0;
  char* Out = A.WorkTextInBlock(CompressedRoom(n));
  if (Out == nullptr) {
    PrepShortInNewBlock<Fold>(A, W, n);
    return;
  }
  KeepShort(W, Out, PrepareCore<Fold>(W->LchP, n, Out));
}

#undef KVEX_PREP_TARGET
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

namespace {

// PrepareText one step at a time as the functions it stands for do: the
// compression, the folding of the compressed text and each hash apart.
__attribute__((noinline)) PreparedText PreparePlain(const char* src, int n, char* dst, bool fold) {
  PreparedText P;
  P.Words = CmpressApart(src, dst, n);
  if (fold) FoldCase(dst, 2 * P.Words);
  P.Hash = LineHash(dst, P.Words);
  P.Key = TextHash64(dst, P.Words);
  return P;
}

}  // namespace

PreparedText PrepareText(const char* src, int n, char* dst, bool fold) {
#ifdef KVEX_CMPRESS_SHUFFLE
  if (n <= MAXLINE && FASTPREP)
    return fold ? PrepareFast<true>(src, n, dst) : PrepareFast<false>(src, n, dst);
#endif
  return PreparePlain(src, n, dst, fold);
}

namespace {

// PrepShortLine one step at a time (see PreparePlain).
__attribute__((noinline)) void PrepShortPlain(SectionArena& A, WkS* W, bool fold) {
  const int n = W->UCLnLen > 0 ? W->UCLnLen : 0;
  char* Out = A.WorkText(CompressedRoom(n));
  KeepShort(W, Out, PreparePlain(W->LchP, n, Out, fold));
}

void PrepShortLine(SectionArena& A, WkS* W, bool fold) {
#ifdef KVEX_CMPRESS_SHUFFLE
  if (FASTPREP) {
    if (fold) PrepShortFast<true>(A, W);
    else PrepShortFast<false>(A, W);
    return;
  }
#endif
  PrepShortPlain(A, W, fold);
}

void PrepLongLine(WkS* W, bool fold) {
  // A long line keeps no compressed copy: the compressed text is made here
  // for its length and hashes, and again where the matcher compares it.
  W->RawP = W->LchP;
  W->RawLen = W->UCLnLen;
  char tmp[CMPTEXTROOM];
  const PreparedText P = PrepareText(W->RawP, W->RawLen, tmp, fold);
  W->CLnLen = P.Words;
  W->HashVal = P.Hash;
  // Without blanks (and letters to fold) the compressed text is the text as
  // read with its zero padding, which the matcher can then read in place.
  const bool same = W->CLnLen == (W->RawLen + 1) / 2 &&
                    std::memcmp(tmp, W->RawP, 2 * static_cast<std::size_t>(W->CLnLen)) == 0;
  W->CmpForm = same ? CMPFORM_PACKED : fold ? CMPFORM_RAWFOLD : CMPFORM_RAW;
  // The matcher's table key; it is also the fingerprint that decides whether
  // the text is kept.
  W->CmpHash = P.Key;
  W->CmpHashSet = true;
}

}  // namespace

}  // namespace kvex
