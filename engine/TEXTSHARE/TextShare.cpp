#include "TextShare.h"

#include <cstring>

namespace kvex {

// A mixing hash of the bytes, eight at a time, the last few zero-padded.
std::uint64_t TextShare::Hash(const char* text, int len) {
  const auto n = static_cast<std::size_t>(len);
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  std::size_t k = 0;
  for (; k + 8 <= n; k += 8) {
    std::uint64_t x;
    std::memcpy(&x, text + k, sizeof x);
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  if (k < n) {
    std::uint64_t x = 0;
    std::memcpy(&x, text + k, n - k);
    h = (h ^ x) * 0xFF51AFD7ED558CCDull;
  }
  h ^= h >> 32;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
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
