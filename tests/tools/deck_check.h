// The 16-bit check value of an update deck, shared by the deck tool and the
// update tests so that both compute it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvexdeck {

// Adds the check value of one line to acc: bytes in pairs, the first as the
// high byte, the second sign-extended; a last single byte sign-extended.
inline std::uint16_t CheckSum(std::uint16_t acc, const std::string& s) {
  unsigned sum = acc;
  std::size_t i = 0;
  for (; i + 1 < s.size(); i += 2)
    sum += (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 8) +
           static_cast<unsigned>(static_cast<int>(static_cast<signed char>(s[i + 1])));
  if (i < s.size()) sum += static_cast<unsigned>(static_cast<int>(static_cast<signed char>(s[i])));
  return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

}  // namespace kvexdeck
