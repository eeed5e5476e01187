// The engine's inline byte compare of short texts, for the steps that
// compare a line with another for every line they take (the reformat test of
// matched pairs, the twin-line check of the section read): most lines are
// short, and a call to memcmp costs such a line about as much as the compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kvex {

// Lines up to this many characters are compared inline by SameBytes (four
// 16-byte steps at most); longer ones go to memcmp.
inline constexpr int INLINECMPLEN = 64;

// SameBytes for 16 <= n <= INLINECMPLEN: four 16-byte steps, at 0, at
// n - 16, and at 16 and n - 32 held inside [0, n - 16], which cover the n
// bytes for every such n. The same steps for every length: a choice by
// length would be mispredicted about as often as line lengths cross it.
[[gnu::always_inline]] inline bool SameBytes16To64(const char* a, const char* b, std::ptrdiff_t n) {
#if defined(__SSE2__)
  auto eq = [a, b](std::ptrdiff_t at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)));
  };
  const std::ptrdiff_t last = n - 16;
  const std::ptrdiff_t second = last < 16 ? last : 16;
  const std::ptrdiff_t third = n - 32 > 0 ? n - 32 : 0;
  const __m128i all =
      _mm_and_si128(_mm_and_si128(eq(0), eq(last)), _mm_and_si128(eq(second), eq(third)));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
#endif
}

// SameBytes for 4 <= n <= 16: four 4-byte steps, at 0, at n - 4, and at
// 4 and n - 8 held inside [0, n - 4], which cover the n bytes for every
// such n; like SameBytes16To64, the same steps for every length.
[[gnu::always_inline]] inline bool SameBytes4To16(const char* a, const char* b, int n) {
  auto diff = [a, b](int at) {
    std::uint32_t x, y;
    std::memcpy(&x, a + at, sizeof x);
    std::memcpy(&y, b + at, sizeof y);
    return x ^ y;
  };
  const int last = n - 4;
  const int second = last < 4 ? last : 4;
  const int third = n - 8 > 0 ? n - 8 : 0;
  return (diff(0) | diff(last) | diff(second) | diff(third)) == 0;
}

// True when the first n bytes of a and b are equal, reading none past them.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, int n) {
#if defined(__SSE2__)
  // The lengths of most lines first.
  if (static_cast<unsigned>(n - 16) <= static_cast<unsigned>(INLINECMPLEN - 16))
    return SameBytes16To64(a, b, n);
  if (n > INLINECMPLEN) return std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
  if (n >= 4) return SameBytes4To16(a, b, n);
  // One to three bytes: the first, the middle and the last cover them.
  return n <= 0 || ((a[0] ^ b[0]) | (a[n / 2] ^ b[n / 2]) | (a[n - 1] ^ b[n - 1])) == 0;
#else
  return n <= 0 || std::memcmp(a, b, static_cast<std::size_t>(n)) == 0;
#endif
}

}  // namespace kvex
