// Line preparation: blanks removed, letters optionally folded, 16-bit hash.
#include "kvexeng.h"

namespace kvex {

// Placeholder for the section pass (ProcLines); the compression and hash
// below are final.
void ProcLines(Run&) {}

// Copies the ULnLen characters at SrcP without their blanks to DestP, pads
// to an even length with a NUL and returns the number of 16-bit words.
// SrcP and DestP may be the same buffer (the copy never overtakes the read).
std::int16_t Cmpress(const char* SrcP, char* DestP, int ULnLen) {
  int i = 0;
  for (int j = 0; j < ULnLen; ++j)
    if (SrcP[j] != BLKCHAR) DestP[i++] = SrcP[j];
  if (i & 1) DestP[i++] = '\0';
  return static_cast<std::int16_t>(i / 2);
}

// Sum modulo 65536 of the words of a compressed text; each word has its
// first byte as the low half.
std::uint16_t LineHash(const char* text, int words) {
  const auto* b = reinterpret_cast<const unsigned char*>(text);
  std::uint16_t sum = 0;
  for (int k = 0; k < words; ++k)
    sum = static_cast<std::uint16_t>(sum + (b[2 * k] | (b[2 * k + 1] << 8)));
  return sum;
}

}  // namespace kvex
