// One copy of each long text as read within a section: a line whose bytes
// equal those of a long line read before in the same section (of either
// file) uses that line's buffer instead of a copy of its own. Files made of
// long lines compared with an edited copy of themselves then hold most of
// their texts once rather than twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvex {

class TextShare {
 public:
  // Lines shorter than this keep a buffer of their own: their copies cost
  // little and looking them up would cost every ordinary line a hash.
  static constexpr int MINLEN = 256;

  // The buffer of an earlier text of len bytes equal to text, or null when
  // there is none; the caller then keeps text and offers it with Add.
  const char* Find(const char* text, int len) const;
  // Records text (len bytes; the buffer stays valid until Reset) for Find.
  void Add(const char* text, int len);
  // Forgets every text: the section's buffers are about to be released.
  void Reset();

 private:
  struct Slot {
    const char* text = nullptr;  // null: free
    std::uint32_t hash = 0;      // low half of the text's hash
    std::int32_t len = 0;
  };
  static constexpr std::size_t MINSLOTS = 1024;  // first table size (a power of two)
  static std::uint64_t Hash(const char* text, int len);
  void Grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace kvex
