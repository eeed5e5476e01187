// The reader's read of a short plain line, the line most files are made
// of: inline, for the section read's every line. Reader.cpp builds every
// other line and uses the pieces here too.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "SameBytes.h"
#include "kvexeng.h"

namespace kvex {
namespace readshort {

// Line marks kept per file: one section's lines, the read past its last line
// and the first line of the next section.
constexpr std::size_t MAXMARKS = MAXRDLNS + 1;

#if defined(__SSE2__)
// The bytes with a rule of their own, sixteen at a time: the line feeds,
// and the other bytes the reader takes one by one (CR, the end-of-file
// character, the tab when tabs are expanded).
class RuleBytes {
 public:
  explicit RuleBytes(bool expandTabs)
      : tab_(_mm_set1_epi8(expandTabs ? TABCHAR : CRCHAR)) {}

  // A byte mask of the line feeds of x.
  __m128i Lf(__m128i x) const { return _mm_cmpeq_epi8(x, lf_); }
  // A byte mask of the other bytes of x with a rule of their own.
  __m128i Other(__m128i x) const {
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr_), _mm_cmpeq_epi8(x, eof_)),
                        _mm_cmpeq_epi8(x, tab_));
  }
  // One bit a byte of a byte mask.
  static std::uint64_t Bits(__m128i mask) {
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask)));
  }

 private:
  const __m128i lf_ = _mm_set1_epi8(LFCHAR);
  const __m128i cr_ = _mm_set1_epi8(CRCHAR);
  const __m128i eof_ = _mm_set1_epi8(static_cast<char>(EOFCHAR));
  const __m128i tab_;  // a CR again when tabs are kept as data
};
#endif

// Copies n bytes for a line, reading and writing nothing outside the two
// ranges: sixteen bytes at a time, the last piece overlapping the one before.
// Lines are short, and a plain memcpy of unknown size is compiled to a string
// move whose start-up costs more than such a line.
inline void CopyLine(char* out, const unsigned char* p, std::size_t n) {
  if (n >= 16) {
    std::size_t k = 0;
    for (; k + 16 <= n; k += 16) std::memcpy(out + k, p + k, 16);
    if (k < n) std::memcpy(out + n - 16, p + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(out, p, 8);
    std::memcpy(out + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(out, p, 4);
    std::memcpy(out + n - 4, p + n - 4, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<char>(p[k]);
  }
}

// True when the line delivered rel lines after the first mark is the next
// line to mark: the first delivery of each line notes where it starts, up
// to MAXMARKS marks (one section's lines and the first of the next).
inline bool MarkDue(std::int64_t rel, std::size_t marks) {
  // A line before the first mark (rel < 0) is never due: as unsigned it is
  // beyond any count of marks.
  return static_cast<std::uint64_t>(rel) == marks && marks < MAXMARKS;
}

#if defined(__SSE2__)
// Bytes of a line's first stretch looked at before any branch: lines
// shorter than this are most lines, so whether a line ends there is
// seldom mispredicted, where a step of sixteen bytes at a time stops at a
// place that varies from line to line.
constexpr std::size_t FIRSTSTRETCH = 64;

// One bit a byte of the FIRSTSTRETCH bytes loaded in x: the bytes below
// 27, among which every byte with a rule of its own is.
inline __attribute__((always_inline)) std::uint64_t LowBits(const __m128i (&x)[4]) {
  const __m128i low = _mm_set1_epi8(EOFCHAR);
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k)
    bits |= RuleBytes::Bits(_mm_cmpeq_epi8(_mm_min_epu8(x[k], low), x[k])) << (16 * k);
  return bits;
}

// One bit a byte of the FIRSTSTRETCH bytes loaded in x: the bytes with a
// rule of their own.
inline __attribute__((always_inline)) std::uint64_t RuleBits(const __m128i (&x)[4],
                                                              bool expandTabs) {
  const RuleBytes rule(expandTabs);
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k)
    bits |= RuleBytes::Bits(_mm_or_si128(rule.Lf(x[k]), rule.Other(x[k]))) << (16 * k);
  return bits;
}

// The whole read of most lines: a plain line (see PlainLine) whose line end
// lies within the buffer's whole sixteen-byte stretches, found and copied
// to out in one pass. Each stretch looked at is stored whole, also the one
// with the line end: out has room for MAXLINE + 1 bytes and no stretch
// reaches past MAXLINE, so the bytes past the line's characters are room
// the caller does not read (its closing zero is written over them).
// Delivers it as MReadInto would and returns true; false, nothing changed
// but out, for any other line. The reader's fields are taken into locals
// first: stores through out may alias them, and would otherwise make each
// one be loaded again.
inline __attribute__((always_inline)) bool ReadShortLine(bool expandTabs, FileBk* F, char* out) {
  const std::size_t avail = F->FRdSz;
  const std::uint16_t cur = F->CurOfs;
  const unsigned char* p = F->Buf1.data() + cur;
  const std::size_t lim = std::min<std::size_t>(avail, MAXLINE);
  std::size_t e = 0;  // the first byte with a rule of its own
  std::size_t at = 0;
  bool found = false;
  if (lim >= FIRSTSTRETCH) {
    // The first low byte of the stretch is the first byte with a rule of
    // its own when it is a line feed or a CR; past any other one (a tab, a
    // control byte kept as data, the end-of-file character) the rules
    // find it.
    __m128i x[4];
    for (int k = 0; k < 4; ++k) {
      x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), x[k]);
    }
    std::uint64_t bits = LowBits(x);
    if (bits != 0) {
      e = static_cast<std::size_t>(std::countr_zero(bits));
      if (p[e] != static_cast<unsigned char>(LFCHAR) && p[e] != static_cast<unsigned char>(CRCHAR)) {
        bits = RuleBits(x, expandTabs);
        e = static_cast<std::size_t>(std::countr_zero(bits));
      }
    }
    found = bits != 0;
    at = FIRSTSTRETCH;  // else a longer line: on sixteen bytes at a time
  }
  if (!found) {
    // Every byte with a rule of its own is below 27: a stretch without such
    // low bytes is tested with one compare; one with them, by the rules.
    const __m128i low = _mm_set1_epi8(EOFCHAR);
    int m = 0;
    for (;; at += 16) {
      if (at + 16 > lim) return false;
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), x);
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, low), x)) != 0) {
        const RuleBytes rule(expandTabs);
        m = _mm_movemask_epi8(_mm_or_si128(rule.Lf(x), rule.Other(x)));
        if (m != 0) break;
      }
    }
    e = at + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
  }
  std::size_t took = e + 1;
  std::uint8_t ended = LNEND_LF;
  if (p[e] != static_cast<unsigned char>(LFCHAR)) {
    // An end-of-file character, a tab to expand or a CR last in the buffer
    // need the rules of MReadInto.
    if (p[e] != static_cast<unsigned char>(CRCHAR) || e + 1 >= avail) return false;
    const bool lf = p[e + 1] == static_cast<unsigned char>(LFCHAR);
    took = lf ? e + 2 : e + 1;
    ended = lf ? LNEND_CRLF : LNEND_CR;
  }
  const std::int64_t start = F->FilePos - static_cast<std::int64_t>(avail);
  if (F->RdErr == 0 && MarkDue(F->MRdRecNum - F->MarkBase, F->Marks.size()))
    F->Marks.push_back(start);
  const auto len = static_cast<std::int16_t>(e == 0 ? 1 : e);  // an empty line is one blank
  if (e == 0) out[0] = BLKCHAR;
  out[len] = '\0';
  F->CurOfs = static_cast<std::uint16_t>(cur + took);
  F->FRdSz = static_cast<std::uint16_t>(avail - took);
  if (len > F->MaxLnLen) F->MaxLnLen = len;
  F->MRdLnLen = len;
  F->LnOfs = start;
  F->LnBytes = static_cast<std::int16_t>(e);
  F->LnEnd = ended;
  if (!F->EndF) ++F->MRdRecNum;
  return true;
}
#else
inline bool ReadShortLine(bool, FileBk*, char*) { return false; }
#endif

// MReadShort for a line whose text is known: the len characters at text
// (1 <= len < MAXLINE), a line delivered before, in either file. When F's
// next bytes are those characters followed by a line end in the buffer,
// the line is F's next plain line and its text is those bytes: none of them
// has a rule of its own (no delivered text holds a line end or a tab to
// expand, and without "ieof" none holds the end-of-file character), and
// an empty line, which is delivered as one blank, does not begin with it.
inline __attribute__((always_inline)) bool ReadKnownLine(const MS& M, FileBk* F, const char* text,
                                                         int len) {
  if (M.RdPEof) return false;
  const std::size_t avail = F->FRdSz;
  const auto n = static_cast<std::size_t>(len);
  if (n >= avail) return false;
  const std::uint16_t cur = F->CurOfs;
  const unsigned char* p = F->Buf1.data() + cur;
  std::size_t took = n + 1;
  std::uint8_t ended = LNEND_LF;
  if (p[n] != static_cast<unsigned char>(LFCHAR)) {
    if (p[n] != static_cast<unsigned char>(CRCHAR) || n + 1 >= avail) return false;
    const bool lf = p[n + 1] == static_cast<unsigned char>(LFCHAR);
    took = lf ? n + 2 : n + 1;
    ended = lf ? LNEND_CRLF : LNEND_CR;
  }
  if (!SameBytes(reinterpret_cast<const char*>(p), text, len)) return false;
  const std::int64_t start = F->FilePos - static_cast<std::int64_t>(avail);
  if (F->RdErr == 0 && MarkDue(F->MRdRecNum - F->MarkBase, F->Marks.size()))
    F->Marks.push_back(start);
  const auto len16 = static_cast<std::int16_t>(len);
  F->CurOfs = static_cast<std::uint16_t>(cur + took);
  F->FRdSz = static_cast<std::uint16_t>(avail - took);
  if (len16 > F->MaxLnLen) F->MaxLnLen = len16;
  F->MRdLnLen = len16;
  F->LnOfs = start;
  F->LnBytes = len16;
  F->LnEnd = ended;
  if (!F->EndF) ++F->MRdRecNum;
  return true;
}

}  // namespace readshort

// MReadInto for the lines ReadShortLine takes: true when it took F's next
// line (a short plain line), else false and nothing changed; the caller
// then reads the line with MReadInto.
inline __attribute__((always_inline)) bool MReadShort(const MS& M, FileBk* F, char* out) {
  return readshort::ReadShortLine(M.XTabChar && M.XTabVal > 0, F, out);
}

// Delivers F's next line as MRead would, RdBufP aside, when it is known
// to be the len characters at text (a text delivered before, 1 <= len <
// MAXLINE) and they stand in F's buffer followed by a line end: true; else
// false and nothing changed. The line's text is then text itself.
inline __attribute__((always_inline)) bool MReadKnown(const MS& M, FileBk* F, const char* text,
                                                      int len) {
  return readshort::ReadKnownLine(M, F, text, len);
}

}  // namespace kvex
