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
// Room for a compressed text made by CompressedOf.
inline constexpr std::size_t CMPTEXTROOM = MAXLINE + 2 + CMPRESSSPARE;
// The compressed (and, as prepared, folded) text of the prepared record W:
// LchP itself, or made into tmp (CMPTEXTROOM bytes) from the text as read.
// Its 2 * CLnLen bytes are the text the matcher compares.
const char* CompressedOf(const WkS* W, char* tmp);
// A 64-bit mixing hash of a compressed text of the given 16-bit words, for
// tables keyed by the text (equal texts, equal hashes): its bytes eight at a
// time. Inline: the matcher hashes every line of a section with it.
inline std::uint64_t TextHash64(const char* text, int words) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const std::size_t n = static_cast<std::size_t>(words) * 2;
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + k, sizeof x);
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  if (k < n) {
    // The last two, four or six bytes (the length is even), in loads of
    // fixed size that stay in registers.
    std::uint64_t x = 0;
    std::size_t r = k;
    if (n - r >= 4) {
      std::uint32_t w;
      std::memcpy(&w, p + r, sizeof w);
      x = w;
      r += 4;
    }
    if (n - r >= 2) {
      std::uint16_t w;
      std::memcpy(&w, p + r, sizeof w);
      x |= static_cast<std::uint64_t>(w) << (8 * (r - k));
    }
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 32;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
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
