// Line preparation and the don't-process filters: each line of a section
// that differs is folded, compressed and hashed for the matcher, and the
// filter in force marks the lines and comment parts it leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kvexeng.h"

namespace kvex {

void ProcLines(Run& R);
// Prepares one line record as ProcLines does when no don't-process option is
// set and a listing is written: the text as read stays as RawP, the folded,
// compressed and hashed text goes to a buffer of its own.
void PrepLine(Run& R, FileBk& F, WkS* W);
std::int16_t Cmpress(const char* SrcP, char* DestP, int ULnLen);
// Cmpress into a separate buffer of 2 * ((ULnLen + 3) / 2) + CMPRESSSPARE
// bytes, without the bounce through a buffer of its own that compressing in
// place needs; what lies past the compressed text is left undefined.
inline constexpr std::size_t CMPRESSSPARE = 16;
std::int16_t CmpressApart(const char* SrcP, char* DestP, int ULnLen);
std::uint16_t LineHash(const char* text, int words);
// What the preparation of one line's text gives: the compressed text's
// length in 16-bit words, its LineHash and its TextHash64.
struct PreparedText {
  std::int16_t Words = 0;
  std::uint16_t Hash = 0;
  std::uint64_t Key = 0;
};
// Compresses the n (0 to MAXLINE) characters at src into dst as CmpressApart
// does, with the letters A to Z folded to lower case when fold is set, and
// gives the words, LineHash and TextHash64 of the compressed text, in one
// pass over the text. dst has room for 2 * ((n + 3) / 2) + CMPRESSSPARE
// bytes; what lies past the compressed text is left undefined.
PreparedText PrepareText(const char* src, int n, char* dst, bool fold);
// Room for a compressed text made by CompressedOf.
inline constexpr std::size_t CMPTEXTROOM = MAXLINE + 2 + CMPRESSSPARE;
// The compressed (and, as prepared, folded) text of the prepared record W:
// LchP itself, or made into tmp (CMPTEXTROOM bytes) from the text as read.
// Its 2 * CLnLen bytes are the text the matcher compares.
const char* CompressedOf(const WkS* W, char* tmp);
// The steps of TextHash64, shared with the one-pass preparation that takes
// it while it compresses: a start from the byte count and one step per
// sixteen bytes (the last ones zero-extended). A step multiplies the two
// halves, one of them with the state mixed in, to 128 bits and folds the
// product: one multiplication per sixteen bytes, and each step's result is
// mixed well enough in its low and high bits to be the hash itself.
inline constexpr std::uint64_t TEXTHASHSEED = 0x9E3779B97F4A7C15ull;
inline constexpr std::uint64_t TEXTHASHKEY = 0xFF51AFD7ED558CCDull;
constexpr std::uint64_t TextHashStart(std::size_t bytes) { return TEXTHASHSEED ^ bytes; }
inline std::uint64_t TextHashStep(std::uint64_t h, std::uint64_t lo, std::uint64_t hi) {
  const unsigned __int128 p = static_cast<unsigned __int128>(lo ^ h) * (hi ^ TEXTHASHKEY);
  return static_cast<std::uint64_t>(p) ^ static_cast<std::uint64_t>(p >> 64);
}
// The r (an even number up to 8) bytes at p as the low bytes of a 64-bit
// word in memory order, in loads of fixed size that stay in registers.
inline std::uint64_t LoadUpTo8(const unsigned char* p, std::size_t r) {
  std::uint64_t x = 0;
  if (r == 8) {
    std::memcpy(&x, p, sizeof x);
    return x;
  }
  std::size_t at = 0;
  if (r >= 4) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    x = w;
    at = 4;
  }
  if (r - at >= 2) {
    std::uint16_t w;
    std::memcpy(&w, p + at, sizeof w);
    x |= static_cast<std::uint64_t>(w) << (8 * at);
  }
  return x;
}
// A 64-bit mixing hash of a compressed text of the given 16-bit words, for
// tables keyed by the text (equal texts, equal hashes): its bytes sixteen at
// a time. Inline: the matcher hashes every line of a section with it.
inline std::uint64_t TextHash64(const char* text, int words) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::size_t n = static_cast<std::size_t>(words) * 2;
  std::uint64_t h = TextHashStart(n);
  std::size_t k = 0;
  for (; k + 16 <= n; k += 16) {
    std::uint64_t lo;
    std::uint64_t hi;
    std::memcpy(&lo, p + k, sizeof lo);
    std::memcpy(&hi, p + k + 8, sizeof hi);
    h = TextHashStep(h, lo, hi);
  }
  if (k < n) {
    const std::size_t r = n - k;  // 2 to 14
    const std::uint64_t lo = LoadUpTo8(p + k, r < 8 ? r : 8);
    const std::uint64_t hi = r > 8 ? LoadUpTo8(p + k + 8, r - 8) : 0;
    h = TextHashStep(h, lo, hi);
  }
  return h;
}
// The phase a don't-process filter runs in: the compare phase blanks what it
// marks; the listing phase only marks, leaving the text as read, unless
// "xdpl" keeps comment parts out of the listing.
enum class DpPhase : std::uint8_t { Compare, Listing };
void ProcDpLines(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase);
// Blanks W's text from W->CmtOfs to the end of the line when W carries a
// comment part (WkSPCmt) and its start was recorded (CmtOfs >= 0); any other
// record is left as it is. The listing uses it in place of a second filter call.
void BlankCmtPart(WkS* W);
// The marking step and the language filters that ProcDpLines dispatches to.
void CkCmtPart(MS& M, WkS* CkLnWkS, char* LnStr, int CmtOfs, int LnStrLen, DpPhase Phase);
void DpVbComments(Run& R, WkS* LnWkS, DpPhase Phase);
void DpVbFormACmt(Run& R, WkS* LnWkS, DpPhase Phase);
void DpDLComments(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase);
void DpCppComments(Run& R, FileBk* LnFBlk, WkS* LnWkS, DpPhase Phase);

}  // namespace kvex
