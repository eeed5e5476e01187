// The engine's one case-folding rule: the letters A to Z become a to z and
// every other byte stays as it is, so that bytes 128 to 255 (any code page,
// UTF-8) always compare exactly. Keywords, option names and, with "icas",
// line texts are all folded by it.
#pragma once

#include <cstddef>

namespace kvex {

// c with A to Z turned into a to z; any other byte unchanged.
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Folds the n bytes at p in place.
inline void AsciiLowerInPlace(char* p, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k) p[k] = AsciiLower(p[k]);
}

}  // namespace kvex
