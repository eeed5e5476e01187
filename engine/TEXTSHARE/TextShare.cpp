#include "TextShare.h"

#include <cstring>

namespace kvex {

// A mixing hash of the bytes: four independent lanes of eight bytes each,
// so that a long line costs a quarter of a chained hash's latency; the last
// bytes zero-padded.
std::uint64_t TextShare::Hash(const char* text, int len) {
  constexpr std::uint64_t MUL = 0xFF51AFD7ED558CCDull;
  const auto n = static_cast<std::size_t>(len);
  std::uint64_t h[4] = {0x9E3779B97F4A7C15ull ^ n, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                        0x27D4EB2F165667C5ull};
  std::size_t k = 0;
  for (; k + 32 <= n; k += 32) {
    for (int l = 0; l < 4; ++l) {
      std::uint64_t x;
      std::memcpy(&x, text + k + 8 * l, sizeof x);
      h[l] = (h[l] ^ x) * MUL;
      h[l] ^= h[l] >> 29;
    }
  }
  for (int l = 0; k < n; k += 8, ++l) {
    std::uint64_t x = 0;
    std::memcpy(&x, text + k, n - k < 8 ? n - k : 8);
    h[l] = (h[l] ^ x) * MUL;
  }
  std::uint64_t r = h[0] ^ (h[1] * 0x9E3779B97F4A7C15ull) ^ (h[2] * MUL) ^ (h[3] * 0xC4CEB9FE1A85EC53ull);
  r ^= r >> 32;
  r *= 0xC4CEB9FE1A85EC53ull;
  r ^= r >> 29;
  return r;
}

const char* TextShare::Find(const char* text, int len) const {
  if (used_ == 0) return nullptr;
  const std::uint64_t h = Hash(text, len);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = static_cast<std::size_t>(h) & mask;; at = (at + 1) & mask) {
    const Slot& s = slots_[at];
    if (s.text == nullptr) return nullptr;
    if (s.hash == static_cast<std::uint32_t>(h) && s.len == len &&
        std::memcmp(s.text, text, static_cast<std::size_t>(len)) == 0)
      return s.text;
  }
}

void TextShare::Add(const char* text, int len) {
  // At most half the slots in use, so that every probe ends at a free one.
  if (2 * (used_ + 1) > slots_.size()) Grow();
  const std::uint64_t h = Hash(text, len);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = static_cast<std::size_t>(h) & mask;
  while (slots_[at].text != nullptr) at = (at + 1) & mask;
  slots_[at] = Slot{text, static_cast<std::uint32_t>(h), len};
  ++used_;
}

void TextShare::Grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? MINSLOTS : 2 * old.size(), Slot{});
  used_ = 0;
  for (const Slot& s : old)
    if (s.text != nullptr) Add(s.text, s.len);
}

void TextShare::Reset() {
  // The table keeps its size: the next section's long lines need about as many.
  if (used_ != 0) slots_.assign(slots_.size(), Slot{});
  used_ = 0;
}

}  // namespace kvex
