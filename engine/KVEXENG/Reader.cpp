// The input file reader: turns the bytes of a file into lines, one per
// call, and positions a file at the first line of the current section.
//
// Line ends (CR, LF, CR LF), the end-of-file character 26, the 1024-character
// cut and tab expansion are decided here, always the same way whatever the
// read blocks are, so every section and the listing see exactly the same
// lines. A failed read is remembered in the file's record and ends the file.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ReadShort.h"
#include "Reader.h"
#include "kvexeng.h"

namespace kvex {

using readshort::CopyLine;
using readshort::MarkDue;
using readshort::MAXMARKS;
#if defined(__SSE2__)
using readshort::RuleBytes;
#endif
using readshort::ReadShortLine;

namespace {

// Word masks for testing eight bytes at once: any byte below a limit.
constexpr std::uint64_t LOWBYTES = 0x0101010101010101ull;
constexpr std::uint64_t HIGHBITS = 0x8080808080808080ull;

// True for the bytes the reader looks at one by one: line ends, the
// end-of-file character, and the tab when tabs are expanded.
inline bool IsSpecial(unsigned char c, bool expandTabs) {
  return c <= static_cast<unsigned char>(EOFCHAR) &&
         (c == static_cast<unsigned char>(LFCHAR) || c == static_cast<unsigned char>(CRCHAR) ||
          c == static_cast<unsigned char>(EOFCHAR) ||
          (expandTabs && c == static_cast<unsigned char>(TABCHAR)));
}

void NoteError(FileBk* F) {
  if (F->RdErr == 0) F->RdErr = errno != 0 ? errno : EIO;
}

// Fills Buf1 when it is used up; false when no byte is left (end of file or
// a read error, which is remembered and ends the file for good).
bool Refill(FileBk* F) {
  if (F->FRdSz > 0) return true;
  F->CurOfs = 0;
  if (F->RdErr != 0) return false;
  errno = 0;
  const long got = F->FHdl.Read(F->Buf1.data(), MAXBUF);
  if (got < 0) {
    NoteError(F);
    return false;
  }
  F->FRdSz = static_cast<std::uint16_t>(got);
  F->FilePos += got;
  return got > 0;
}

// Makes sure that the byte after the one at CurOfs is in the buffer when the
// file has one: a last byte of the buffer is moved to its start and the rest
// filled from the file.
void KeepNextInBuffer(FileBk* F) {
  if (F->FRdSz != 1 || F->RdErr != 0) return;
  F->Buf1[0] = F->Buf1[F->CurOfs];
  F->CurOfs = 0;
  errno = 0;
  const long got = F->FHdl.Read(F->Buf1.data() + 1, MAXBUF - 1);
  if (got < 0) {
    NoteError(F);
    return;
  }
  F->FRdSz = static_cast<std::uint16_t>(1 + got);
  F->FilePos += got;
}

void Consume(FileBk* F) {
  ++F->CurOfs;
  --F->FRdSz;
}

// The file offset of the next byte to consume (a refill keeps it).
inline std::int64_t NextOfs(const FileBk* F) { return F->FilePos - F->FRdSz; }

// After a carriage return: a line feed that follows it, also at the start of
// the next block, belongs to the same line end. Returns the line end's kind.
std::uint8_t SkipLfAfterCr(FileBk* F) {
  if (Refill(F) && F->Buf1[F->CurOfs] == static_cast<unsigned char>(LFCHAR)) {
    Consume(F);
    return LNEND_CRLF;
  }
  return LNEND_CR;
}

// After a line cut at 1024 characters: a line end that follows at once
// belongs to the cut line. Returns the kind of the line end taken, else
// LNEND_CUT when the physical line goes on in the next line, or LNEND_NONE
// when the input ends here (no byte, or an end-of-file character that ends it).
std::uint8_t TakeLineEndAfterFullLine(const MS& M, FileBk* F) {
  if (!Refill(F)) return LNEND_NONE;
  const unsigned char ch = F->Buf1[F->CurOfs];
  if (ch == static_cast<unsigned char>(LFCHAR)) {
    Consume(F);
    return LNEND_LF;
  }
  if (ch == static_cast<unsigned char>(CRCHAR)) {
    Consume(F);
    return SkipLfAfterCr(F);
  }
  if (ch == static_cast<unsigned char>(EOFCHAR)) {
    // The next call looks at the byte after it the same way.
    KeepNextInBuffer(F);
    if (F->FRdSz == 1 || !M.RdPEof) return LNEND_NONE;
  }
  return LNEND_CUT;
}

// From index at, sixteen bytes at a time: the index of the first byte
// before lim that the reader takes one by one (line end, end-of-file
// character, tab to expand), with found set; else, found clear, the index
// where fewer than sixteen bytes are left before lim. Exactly those bytes
// stop it, so tabs and other control bytes kept as data do not.
inline __attribute__((always_inline)) std::size_t Scan16(const unsigned char* p, std::size_t at,
                                                         std::size_t lim, bool expandTabs,
                                                         bool& found) {
  found = false;
#if defined(__SSE2__)
  const RuleBytes rule(expandTabs);
  for (; at + 16 <= lim; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const int m = _mm_movemask_epi8(_mm_or_si128(rule.Lf(x), rule.Other(x)));
    if (m != 0) {
      found = true;
      return at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
    }
  }
#else
  (void)p;
  (void)lim;
  (void)expandTabs;
#endif
  return at;
}

// The index of the first byte below lim that the reader takes one by one
// (line end, end-of-file character, tab to expand); lim when there is none.
inline __attribute__((always_inline)) std::size_t FirstSpecial(const unsigned char* p,
                                                                std::size_t lim, bool expandTabs) {
  bool found = false;
  std::size_t at = Scan16(p, 0, lim, expandTabs, found);
  if (found) return at;
  for (; at < lim; ++at)
    if (IsSpecial(p[at], expandTabs)) return at;
  return lim;
}

// The length of the run of ordinary bytes at p, at most n: up to the first
// byte the reader takes one by one, which stays for the rules of MReadInto.
// Sixteen bytes at a time, then eight while none of them is below 27 (no
// line end, tab or end-of-file character among them; in a word that has
// one, the lowest marked byte is the first such byte, marks above it may be
// false, never the lowest), then one by one past a byte below 27 kept as
// data.
std::size_t OrdinaryRun(const unsigned char* p, std::size_t n, bool expandTabs) {
  std::size_t run = 0;
  for (;;) {
    bool found = false;
    run = Scan16(p, run, n, expandTabs, found);
    if (found) return run;
    while (run + 8 <= n) {
      std::uint64_t x;
      std::memcpy(&x, p + run, sizeof x);
      if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
      const std::uint64_t low = (x - LOWBYTES * (EOFCHAR + 1)) & ~x & HIGHBITS;
      if (low != 0) {
        run += static_cast<std::size_t>(std::countr_zero(low) / 8);
        break;
      }
      run += 8;
    }
    while (run < n && !IsSpecial(p[run], expandTabs)) {
      ++run;
      if (run + 8 <= n) break;  // past a byte below 27 that is data: words again
    }
    if (run >= n || IsSpecial(p[run], expandTabs)) return run;
  }
}

// Notes where F's next line starts when that line is due a mark.
inline __attribute__((always_inline)) void NoteMarkIfDue(FileBk* F) {
  if (MarkDue(F->MRdRecNum - F->MarkBase, F->Marks.size())) F->Marks.push_back(NextOfs(F));
}

// A line of the avail bytes at p that needs no rule beyond its line end:
// shorter than the cut, ended by LF, CR LF or a lone CR whose next byte is
// there too, with no end-of-file character or tab to expand before it.
// Returns the bytes it takes with its line end and sets end to its length;
// 0 when the line is not such a line.
std::size_t PlainLine(const unsigned char* p, std::size_t avail, bool expandTabs,
                      std::size_t& end) {
  const std::size_t lim = std::min<std::size_t>(avail, MAXLINE);
  const std::size_t e = FirstSpecial(p, lim, expandTabs);
  end = e;
  if (e >= lim) return 0;  // the buffer ends first, or the line reaches the cut
  if (p[e] == static_cast<unsigned char>(LFCHAR)) return e + 1;
  if (p[e] == static_cast<unsigned char>(CRCHAR) && e + 1 < avail)
    return p[e + 1] == static_cast<unsigned char>(LFCHAR) ? e + 2 : e + 1;
  return 0;  // an end-of-file character, a tab to expand, or a CR last in the buffer
}

// The line MReadInto is reading: its characters so far and how it ended.
struct LineRead {
  char* out;                        // MAXLINE + 1 bytes
  int len = 0;                      // characters so far
  bool done = false;                // the line, or the input, has ended
  bool lineEnd = false;             // it ended at a line end (also one right after the cut)
  std::int64_t textEnd = 0;         // where its bytes end, before its line end
  std::uint8_t ended = LNEND_NONE;  // the kind of its line end
};

// Step "plain line": a line that ends in the buffer at a LF, CR LF or lone
// CR (its next byte in the buffer too) before the cut and before any byte
// that needs a rule of its own is taken in one step. False, nothing taken,
// for any other line.
inline __attribute__((always_inline)) bool TakePlainLine(FileBk* F, bool expandTabs,
                                                        LineRead& L) {
  if (F->FRdSz == 0) return false;
  const unsigned char* p = F->Buf1.data() + F->CurOfs;
  std::size_t e = 0;
  const std::size_t took = PlainLine(p, F->FRdSz, expandTabs, e);
  if (took == 0) return false;
  CopyLine(L.out, p, e);
  L.len = static_cast<int>(e);
  L.textEnd = NextOfs(F) + static_cast<std::int64_t>(e);
  L.ended = p[e] == static_cast<unsigned char>(LFCHAR) ? LNEND_LF
            : took - e == 2                            ? LNEND_CRLF
                                                       : LNEND_CR;
  F->CurOfs = static_cast<std::uint16_t>(F->CurOfs + took);
  F->FRdSz = static_cast<std::uint16_t>(F->FRdSz - took);
  L.lineEnd = L.done = true;
  return true;
}

// Step "cut": the line has MAXLINE characters; a line end right after it
// belongs to it, else the physical line goes on in the next line.
void EndAtCut(const MS& M, FileBk* F, LineRead& L) {
  L.textEnd = NextOfs(F);
  L.ended = TakeLineEndAfterFullLine(M, F);
  L.lineEnd = L.ended != LNEND_NONE && L.ended != LNEND_CUT;
  L.done = true;
}

// Step "ordinary run": the ordinary characters at the buffer's current
// byte, up to the next byte with a rule of its own or the cut. False when
// there is none (the current byte has a rule of its own).
bool TakeOrdinaryRun(const MS& M, FileBk* F, bool expandTabs, LineRead& L) {
  const unsigned char* p = F->Buf1.data() + F->CurOfs;
  const auto n = static_cast<std::size_t>(std::min<int>(F->FRdSz, MAXLINE - L.len));
  const std::size_t run = OrdinaryRun(p, n, expandTabs);
  if (run == 0) return false;
  CopyLine(L.out + L.len, p, run);
  L.len += static_cast<int>(run);
  F->CurOfs = static_cast<std::uint16_t>(F->CurOfs + run);
  F->FRdSz = static_cast<std::uint16_t>(F->FRdSz - run);
  if (L.len >= MAXLINE) EndAtCut(M, F, L);
  return true;
}

// Step "rule byte": the buffer's current byte by the character rules: the
// end-of-file character (the end of the input, an early end, or with "ieof"
// an ordinary character), a CR (with a LF after it) or LF ending the line,
// any other byte as a character, a tab expanded to the next tab stop.
void TakeRuleByte(const MS& M, FileBk* F, LineRead& L) {
  const unsigned char ch = F->Buf1[F->CurOfs];
  if (ch == static_cast<unsigned char>(EOFCHAR)) {
    KeepNextInBuffer(F);
    if (F->FRdSz == 1) {  // the last byte of the file: the input ends here
      L.textEnd = NextOfs(F);
      Consume(F);
      if (L.len == 0) F->EndF = true;
      L.done = true;
      return;
    }
    if (!M.RdPEof) {  // an early end: left in place so the next call ends the file
      L.textEnd = NextOfs(F);
      if (L.len == 0) {
        F->EarlyEof = true;
        F->EndF = true;
      }
      L.done = true;
      return;
    }
    F->EarlyEof = true;  // "ieof": kept as an ordinary character
  }
  if (ch == static_cast<unsigned char>(CRCHAR) || ch == static_cast<unsigned char>(LFCHAR)) {
    L.textEnd = NextOfs(F);
    Consume(F);
    L.ended = ch == static_cast<unsigned char>(CRCHAR) ? SkipLfAfterCr(F) : std::uint8_t{LNEND_LF};
    L.lineEnd = L.done = true;
    return;
  }
  Consume(F);
  L.out[L.len++] = static_cast<char>(ch);
  if (L.len >= MAXLINE) {
    EndAtCut(M, F, L);
    return;
  }
  if (ch == static_cast<unsigned char>(TABCHAR) && M.XTabChar && M.XTabVal > 0) {
    const int p = L.len - 1;
    const int w = M.XTabVal;
    const int end = std::min(p + (w - (p + 1) % w), MAXLINE);
    std::fill(L.out + p, L.out + end, BLKCHAR);
    L.len = end;
    if (L.len >= MAXLINE) EndAtCut(M, F, L);
  }
}

// Step "deliver": the line's text is closed (an empty line is one blank)
// and its length, place and line end are noted in F.
inline __attribute__((always_inline)) void DeliverLine(FileBk* F, std::int64_t start,
                                                        LineRead& L) {
  if (L.lineEnd) {
    if (L.len == 0) L.out[L.len++] = BLKCHAR;
    L.out[L.len] = '\0';
  }
  F->MaxLnLen = std::max<std::int16_t>(F->MaxLnLen, static_cast<std::int16_t>(L.len));
  F->MRdLnLen = static_cast<std::int16_t>(L.len);
  F->LnOfs = start;
  F->LnBytes = static_cast<std::int16_t>(L.textEnd - start);
  F->LnEnd = L.ended;
  if (!F->EndF) ++F->MRdRecNum;
}

}  // namespace

// Delivers the next line of FBk in RdBufP and MRdLnLen, or sets EndF when
// there is none. Every delivered line has at least one character.
void MRead(const MS& M, FileBk* FBk) { MReadInto(M, FBk, FBk->RdBufP.data()); }

namespace {

// MReadInto for a line ReadShortLine does not take, out of line so that the
// common path keeps a small frame: a plain line is taken in one step; any
// other line is built from runs of ordinary characters and the bytes with
// rules of their own, refilling the buffer as it goes, from the same place.
__attribute__((noinline)) void MReadLong(const MS& M, FileBk* F, char* out) {
  const bool expandTabs = M.XTabChar && M.XTabVal > 0;
  if (F->RdErr == 0) NoteMarkIfDue(F);
  const std::int64_t start = NextOfs(F);
  LineRead L{out};
  L.textEnd = start;
  if (!TakePlainLine(F, expandTabs, L)) {
    while (!L.done) {
      if (!Refill(F)) {  // the end of the input (or a read error)
        if (L.len == 0) F->EndF = true;
        L.textEnd = NextOfs(F);
        break;
      }
      if (!TakeOrdinaryRun(M, F, expandTabs, L)) TakeRuleByte(M, F, L);
    }
  }
  DeliverLine(F, start, L);
}

}  // namespace

// Most lines are short plain lines, read in one pass; the others take the
// steps of MReadLong.
void MReadInto(const MS& M, FileBk* F, char* out) {
  if (!ReadShortLine(M.XTabChar && M.XTabVal > 0, F, out)) MReadLong(M, F, out);
}

// Delivers F's next line without looking at it when it is sure to be the
// line the file Done has just delivered from the spot Before: the bytes Done
// took for it, and the byte after them, which every rule looks at most,
// stand in F's buffer too. Then F's line count, marks and MaxLnLen move as
// MRead would move them (RdBufP is left alone) and the result is true;
// otherwise nothing changes. Lines that met an end-of-file character ("ieof",
// the file's end) or needed a read of Done's file are left to MRead.
bool MReadSame(const MS& M, FileBk* F, const FileBk& Done, const ReadSpot& Before) {
  if (M.RdPEof || Done.EndF || Done.RdErr != 0 || F->RdErr != 0 || F->EndF) return false;
  if (Done.FilePos != Before.FilePos || Done.FRdSz == 0) return false;  // a read happened
  const std::size_t took = static_cast<std::size_t>(Done.CurOfs - Before.CurOfs);
  if (Done.CurOfs < Before.CurOfs || took == 0 || F->FRdSz <= took) return false;
  const unsigned char* src = Done.Buf1.data() + Before.CurOfs;
  if (src[took] == static_cast<unsigned char>(EOFCHAR)) return false;
  if (std::memcmp(F->Buf1.data() + F->CurOfs, src, took + 1) != 0) return false;
  NoteMarkIfDue(F);
  F->CurOfs = static_cast<std::uint16_t>(F->CurOfs + took);
  F->FRdSz = static_cast<std::uint16_t>(F->FRdSz - took);
  F->MaxLnLen = std::max(F->MaxLnLen, Done.MRdLnLen);
  F->MRdLnLen = Done.MRdLnLen;
  ++F->MRdRecNum;
  return true;
}

namespace {

// How far the bytes of two buffers agree, found a stretch at a time as far
// as the lines taken need it: a run that stops early compares little.
class EqualPrefix {
 public:
  // Bytes [0, same) are already known to agree.
  EqualPrefix(const unsigned char* p, const unsigned char* q, std::size_t avail,
              std::size_t same = 0)
      : p_(p), q_(q), avail_(avail), same_(same) {}

  // True when bytes [0, k] agree (k < avail).
  bool Through(std::size_t k) {
    while (same_ <= k && !diff_) {
      const std::size_t chunk = std::min(STRETCH, avail_ - same_);
      if (chunk == 0) break;
      if (std::memcmp(p_ + same_, q_ + same_, chunk) == 0) {
        same_ += chunk;
      } else {
        while (p_[same_] == q_[same_]) ++same_;
        diff_ = true;
      }
    }
    return same_ > k;
  }

 private:
  static constexpr std::size_t STRETCH = 512;  // bytes compared at a time
  const unsigned char* p_;
  const unsigned char* q_;
  std::size_t avail_;
  std::size_t same_;      // bytes known to agree
  bool diff_ = false;     // same_ is the first byte that differs
};

#if defined(__SSE2__)
// The line ends of a buffer found 64 bytes at a time: for each block, a bit
// per line feed and a bit per other byte that needs a rule of its own (CR,
// end-of-file character, tab to expand). A line that lies in whole blocks and
// holds no such other byte before its line feed is taken from the bits;
// any other line is left to PlainLine, so the result is PlainLine's.
class LineEnds {
 public:
  LineEnds(const unsigned char* p, std::size_t avail, bool expandTabs)
      : p_(p), avail_(avail), expandTabs_(expandTabs) {}

  // PlainLine(p + at, avail - at, expandTabs, end).
  std::size_t Line(std::size_t at, std::size_t& end) {
    std::size_t block = at / BLOCK;
    std::uint64_t from = ~0ull << (at % BLOCK);
    for (;;) {
      if (!Load(block)) break;
      const std::uint64_t lf = lf_ & from;
      const std::uint64_t other = other_ & from;
      if (lf != 0 && (other == 0 || std::countr_zero(other) > std::countr_zero(lf))) {
        const std::size_t e = block * BLOCK + static_cast<std::size_t>(std::countr_zero(lf)) - at;
        if (e >= static_cast<std::size_t>(MAXLINE)) break;
        end = e;
        return e + 1;
      }
      if (other != 0) break;
      ++block;
      from = ~0ull;
      if ((block * BLOCK - at) >= static_cast<std::size_t>(MAXLINE)) break;
    }
    return PlainLine(p_ + at, avail_ - at, expandTabs_, end);
  }

 private:
  static constexpr std::size_t BLOCK = 64;  // bytes per block of bits

  // Makes the bits of block b current; false when it does not lie whole in
  // the buffer.
  bool Load(std::size_t b) {
    if (b == loaded_) return true;
    if ((b + 1) * BLOCK > avail_) return false;
    const RuleBytes rule(expandTabs_);
    std::uint64_t lf = 0, other = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_ + b * BLOCK + 16 * k));
      lf |= RuleBytes::Bits(rule.Lf(x)) << (16 * k);
      other |= RuleBytes::Bits(rule.Other(x)) << (16 * k);
    }
    lf_ = lf;
    other_ = other;
    loaded_ = b;
    return true;
  }

  const unsigned char* p_;
  std::size_t avail_;
  bool expandTabs_;
  std::size_t loaded_ = static_cast<std::size_t>(-1);  // the block whose bits are held
  std::uint64_t lf_ = 0;
  std::uint64_t other_ = 0;
};
#endif

// The line starts of a run of lines taken from both readers at once, as
// offsets from the run's first byte (a run lies in one read buffer, so they
// fit 16 bits). The marks MRead would note line by line are added once the
// run ends, the same for both files: each line's first delivery notes its
// offset.
class RunStarts {
 public:
  void Note(std::size_t at) { starts_[count_++] = static_cast<std::uint16_t>(at); }

  // Adds F's marks for the run's lines, F standing where the run began.
  void MarkLines(FileBk* F) const {
    const std::int64_t rel = F->MRdRecNum - F->MarkBase;
    const std::size_t have = F->Marks.size();
    // The run's line due the next mark; from it on every line is due one
    // (both counts grow together) until MAXMARKS are held.
    if (rel > static_cast<std::int64_t>(have)) return;
    const auto first = static_cast<std::size_t>(static_cast<std::int64_t>(have) - rel);
    if (!MarkDue(rel + static_cast<std::int64_t>(first), have)) return;
    const std::size_t last = std::min(count_, first + (MAXMARKS - have));
    if (first >= last) return;
    const std::int64_t base = NextOfs(F);
    F->Marks.resize(have + (last - first));
    std::int64_t* out = F->Marks.data() + have;
    for (std::size_t k = first; k < last; ++k) *out++ = base + starts_[k];
  }

 private:
  static_assert(MAXBUF <= 65535, "line starts within a read buffer are 16-bit");
  std::array<std::uint16_t, MAXRDLNS> starts_;
  std::size_t count_ = 0;
};

#if defined(__SSE2__)
// The lines of a run that lie in 64-byte blocks equal in both buffers and
// free of every byte with a rule of its own but the line feed (no CR, no
// end-of-file character, no tab to expand): each line feed there ends a
// plain line whose next byte is present, equal and no end-of-file
// character, so the line is one the line-by-line walk of MReadSameRun would
// take; only its length is left to look at. A line feed in a block's last
// byte waits for the next block, which holds that next byte. Stops before a
// block that is not such a block, at a line that reaches the cut, or at
// maxLines; the walk goes on from there.
struct BlockRun {
  std::size_t at = 0;        // the first byte not taken
  std::size_t verified = 0;  // bytes [0, verified) agree in both buffers
  int count = 0;
  std::int16_t maxLen = 0;   // the longest line taken, or less when no
                             // longer than floor (see TakeEqualBlocks)
  std::int16_t lastLen = 0;
};

// The bits of the bytes of the 64 at x (and at y) that are line feeds, and
// in bad those that differ between x and y or need a rule of their own.
inline __attribute__((always_inline)) std::uint64_t BlockBits(const unsigned char* x,
                                                              const unsigned char* y,
                                                              const RuleBytes& rule, bool& bad) {
  const auto* px = reinterpret_cast<const __m128i*>(x);
  const auto* py = reinterpret_cast<const __m128i*>(y);
  const __m128i x0 = _mm_loadu_si128(px), x1 = _mm_loadu_si128(px + 1);
  const __m128i x2 = _mm_loadu_si128(px + 2), x3 = _mm_loadu_si128(px + 3);
  __m128i diff = _mm_or_si128(
      _mm_or_si128(_mm_xor_si128(x0, _mm_loadu_si128(py)), _mm_xor_si128(x1, _mm_loadu_si128(py + 1))),
      _mm_or_si128(_mm_xor_si128(x2, _mm_loadu_si128(py + 2)),
                   _mm_xor_si128(x3, _mm_loadu_si128(py + 3))));
  diff = _mm_or_si128(diff, _mm_or_si128(_mm_or_si128(rule.Other(x0), rule.Other(x1)),
                                         _mm_or_si128(rule.Other(x2), rule.Other(x3))));
  bad = _mm_movemask_epi8(_mm_cmpeq_epi8(diff, _mm_setzero_si128())) != 0xFFFF;
  return RuleBytes::Bits(rule.Lf(x0)) | RuleBytes::Bits(rule.Lf(x1)) << 16 |
         RuleBytes::Bits(rule.Lf(x2)) << 32 | RuleBytes::Bits(rule.Lf(x3)) << 48;
}

// A line that lies inside one block is at most this long: between two line
// feeds of the same 64 bytes.
constexpr int INBLOCKMAX = 62;

// Lines no longer than floor change no file's longest line. Without line
// starts to note, once floor or the longest line taken reaches INBLOCKMAX,
// a block's lines are taken at once: only the first one, which may have
// begun in an earlier block, and the last one need their lengths.
template <bool NoteStarts>
inline __attribute__((always_inline)) BlockRun TakeEqualBlocks(
    const unsigned char* p, const unsigned char* q, std::size_t avail, bool expandTabs,
    int maxLines, std::int16_t floor, RunStarts& starts) {
  constexpr std::size_t BLOCK = 64;
  std::size_t at = 0, verified = 0;
  int count = 0;
  std::int16_t maxLen = 0, lastLen = 0;
  bool stop = false;
  // Takes the lines ended by the line feeds of mask m (bit k: byte from + k).
  auto take = [&](std::uint64_t m, std::size_t from) __attribute__((always_inline)) {
    while (m != 0) {
      const std::size_t pos = from + static_cast<std::size_t>(std::countr_zero(m));
      const std::size_t e = pos - at;
      if (e >= static_cast<std::size_t>(MAXLINE)) {
        stop = true;
        return;
      }
      const auto len = static_cast<std::int16_t>(e == 0 ? 1 : e);  // an empty line is one blank
      if constexpr (NoteStarts) starts.Note(at);
      maxLen = std::max(maxLen, len);
      lastLen = len;
      at = pos + 1;
      if (++count >= maxLines) {
        stop = true;
        return;
      }
      m &= m - 1;
    }
  };
  // Takes all lines ended by the line feeds of m at once when that is sure
  // to give what take gives; false, nothing taken, otherwise.
  auto takeAll = [&](std::uint64_t m, std::size_t from) __attribute__((always_inline)) {
    if (NoteStarts || std::max(maxLen, floor) < INBLOCKMAX) return false;
    const int n = std::popcount(m);
    if (count + n >= maxLines) return false;
    const int first = std::countr_zero(m);
    const std::size_t e = from + static_cast<std::size_t>(first) - at;
    if (e >= static_cast<std::size_t>(MAXLINE)) return false;
    const auto firstLen = static_cast<std::int16_t>(e == 0 ? 1 : e);
    maxLen = std::max(maxLen, firstLen);
    const int last = 63 - std::countl_zero(m);
    if (n >= 2) {
      const int before = 63 - std::countl_zero(m & ~(1ull << last));
      lastLen = static_cast<std::int16_t>(last - before == 1 ? 1 : last - before - 1);
    } else {
      lastLen = firstLen;
    }
    at = from + static_cast<std::size_t>(last) + 1;
    count += n;
    return true;
  };
  const RuleBytes rule(expandTabs);
  std::uint64_t carry = 0;  // a line feed in the last byte of the block before
  while (verified + BLOCK <= avail) {
    bool bad = false;
    const std::uint64_t lf = BlockBits(p + verified, q + verified, rule, bad);
    if (bad) break;
    const std::size_t base = verified;
    verified += BLOCK;
    // The line feeds whose next byte is now verified: the one carried from
    // the block before, then all of this block's but one in its last byte.
    if (carry != 0) take(carry, base - BLOCK);
    const std::uint64_t ends = lf & ~(1ull << 63);
    if (!stop && ends != 0 && !takeAll(ends, base)) take(ends, base);
    if (stop) break;
    carry = lf & (1ull << 63);
    if (verified - at > static_cast<std::size_t>(MAXLINE)) break;  // a line at the cut
  }
  BlockRun b;
  b.at = at;
  b.verified = verified;
  b.count = count;
  b.maxLen = maxLen;
  b.lastLen = lastLen;
  return b;
}

BlockRun TakeEqualBlocksNoted(const unsigned char* p, const unsigned char* q, std::size_t avail,
                              bool expandTabs, int maxLines, std::int16_t floor,
                              RunStarts& starts) {
  return TakeEqualBlocks<true>(p, q, avail, expandTabs, maxLines, floor, starts);
}

// Counting a block's line feeds at once wants the processor's population
// count, which the baseline instruction set lacks: a copy for processors
// that have it is chosen when the program is loaded.
__attribute__((target_clones("arch=x86-64-v3", "popcnt", "default"))) BlockRun TakeEqualBlocksUnnoted(
    const unsigned char* p, const unsigned char* q, std::size_t avail, bool expandTabs,
    int maxLines, std::int16_t floor, RunStarts& starts) {
  return TakeEqualBlocks<false>(p, q, avail, expandTabs, maxLines, floor, starts);
}
#endif

}  // namespace

// The lines taken are those MRead delivers from bytes alone: shorter than
// the cut, ended by LF, CR LF or a lone CR, with the bytes up to and
// including the one after the line end present and equal in both buffers
// and that byte no end-of-file character (the conditions under which
// MReadSame would take O's line from N's). No read happens, so a buffer
// that runs out ends the run.
int MReadSameRun(const MS& M, FileBk* N, FileBk* O, int maxLines, RunMarks marks) {
  if (maxLines <= 0 || M.RdPEof || N->EndF || O->EndF || N->RdErr != 0 || O->RdErr != 0)
    return 0;
  maxLines = std::min(maxLines, MAXRDLNS);  // the run's line starts are held for a section
  const bool expandTabs = M.XTabChar && M.XTabVal > 0;
  const unsigned char* p = N->Buf1.data() + N->CurOfs;
  const unsigned char* q = O->Buf1.data() + O->CurOfs;
  const std::size_t avail = std::min(N->FRdSz, O->FRdSz);
  RunStarts starts;
  std::size_t at = 0;
  int count = 0;
  std::int16_t maxLen = 0, lastLen = 0;
  std::size_t same = 0;
  const bool noteStarts = marks == RunMarks::Note;
#if defined(__SSE2__)
  const std::int16_t floor = std::min(N->MaxLnLen, O->MaxLnLen);
  const BlockRun blocks =
      noteStarts ? TakeEqualBlocksNoted(p, q, avail, expandTabs, maxLines, floor, starts)
                 : TakeEqualBlocksUnnoted(p, q, avail, expandTabs, maxLines, floor, starts);
  at = blocks.at;
  count = blocks.count;
  maxLen = blocks.maxLen;
  lastLen = blocks.lastLen;
  same = blocks.verified;
  LineEnds ends(p, avail, expandTabs);
#endif
  EqualPrefix equal(p, q, avail, same);
  while (count < maxLines) {
    std::size_t e = 0;
#if defined(__SSE2__)
    const std::size_t took = ends.Line(at, e);
#else
    const std::size_t took = PlainLine(p + at, avail - at, expandTabs, e);
#endif
    const std::size_t next = at + took;  // the byte after the line end
    if (took == 0 || next >= avail || p[next] == static_cast<unsigned char>(EOFCHAR) ||
        !equal.Through(next))
      break;
    const auto len = static_cast<std::int16_t>(e == 0 ? 1 : e);  // an empty line is one blank
    if (noteStarts) starts.Note(at);
    if (len > maxLen) maxLen = len;
    lastLen = len;
    at = next;
    ++count;
  }
  // Both readers move past the lines taken, as line-by-line reads leave them.
  for (FileBk* F : {N, O}) {
    if (noteStarts) starts.MarkLines(F);
    F->CurOfs = static_cast<std::uint16_t>(F->CurOfs + at);
    F->FRdSz = static_cast<std::uint16_t>(F->FRdSz - at);
    if (count > 0) {
      if (maxLen > F->MaxLnLen) F->MaxLnLen = maxLen;
      F->MRdLnLen = lastLen;
      F->MRdRecNum += count;
    }
  }
  return count;
}

void SkipMarksTo(FileBk* F) {
  // A read that found the end delivered no line: its spot is that of the
  // line after the last one.
  F->Marks.assign(1, F->LnOfs);
  F->MarkBase = F->EndF ? F->MRdRecNum : F->MRdRecNum - 1;
}

namespace {

// Positions one file so that its next read delivers line FStNum + 1: at the
// line's mark when it has one, else from the last mark before it (or the
// start of the file) by reading the lines in between. Marks before the target
// are dropped: sections only move forward.
void Position(const MS& M, FileBk* F) {
  if (F->Buf1.size() < static_cast<std::size_t>(MAXBUF)) F->Buf1.assign(MAXBUF, 0);
  if (F->RdBufP.size() < static_cast<std::size_t>(MAXLINE + 1)) F->RdBufP.assign(MAXLINE + 1, 0);
  if (F->Marks.capacity() < MAXMARKS) F->Marks.reserve(MAXMARKS);
  const std::int64_t target = F->FStNum;
  std::size_t k = 0;        // the mark to start from
  std::int64_t at = 0;      // its offset
  std::int64_t from = 0;    // lines before it
  if (target >= F->MarkBase && !F->Marks.empty()) {
    k = std::min(static_cast<std::size_t>(target - F->MarkBase), F->Marks.size() - 1);
    at = F->Marks[k];
    from = F->MarkBase + static_cast<std::int64_t>(k);
    F->Marks.erase(F->Marks.begin(), F->Marks.begin() + static_cast<std::ptrdiff_t>(k));
    F->MarkBase = from;
  } else {
    F->Marks.clear();
    F->MarkBase = 0;
  }
  F->EndF = false;
  // The bytes held in the buffer are the file's bytes just before FilePos;
  // a start among them (the line after the last section's end, as a rule)
  // is taken from there rather than read again.
  const std::int64_t held = static_cast<std::int64_t>(F->CurOfs) + F->FRdSz;
  if (F->RdErr == 0 && at >= F->FilePos - held && at < F->FilePos) {
    F->CurOfs = static_cast<std::uint16_t>(at - (F->FilePos - held));
    F->FRdSz = static_cast<std::uint16_t>(F->FilePos - at);
  } else {
    F->FRdSz = 0;
    F->CurOfs = 0;
    errno = 0;
    if (!F->FHdl.Seek(at)) NoteError(F);
    F->FilePos = at;
  }
  F->MRdRecNum = from;
  for (std::int64_t i = from; i < target && !F->EndF; ++i) MRead(M, F);
  F->MRdRecNum = target;
}

}  // namespace

// Positions the new and the old file at the first line of the section.
void MOpen(Run& R, FileBk* NFBkP, FileBk* OFBkP) {
  Position(R.M, NFBkP);
  Position(R.M, OFBkP);
}

}  // namespace kvex
