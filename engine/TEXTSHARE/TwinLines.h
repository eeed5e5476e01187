// One preparation for twin lines: a line whose text as read equals that of
// a line of the other file prepared before in the same section takes that
// line's preparation (compressed text, lengths, hashes) and shares its
// texts, instead of being folded, compressed and hashed again and stored a
// second time. After the first difference of two versions of a file most
// lines of the old one are such twins of a new line read a few lines
// before or after.
//
// A line's preparation follows from its text as read and the run's options
// alone only when no don't-process filter is in force (a filter carries a
// comment state from line to line), and only a short line's: a long text
// may be shared, held apart or let go (TextShare, TextBack), which is noted
// per file. The reader offers twins under those conditions only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kvex {

struct WkS;

class TwinLines {
 public:
  // Lines of at least this many characters are never offered: their texts
  // take the ways of long lines (see TextShare::MINLEN).
  static constexpr int MAXLEN = 256;

  // The key of a text as read of len < MAXLEN characters: its length and
  // its first and last eight bytes (fewer for a shorter text), read without
  // going outside the text. Lines that differ only inside share a slot,
  // which costs a twin found now and then, never a wrong one: a candidate
  // is compared in full.
  static std::uint64_t Key(const char* text, int len) {
    const auto n = static_cast<std::size_t>(len);
    std::uint64_t first = 0, last = 0;
    if (n >= 8) {
      std::memcpy(&first, text, 8);
      std::memcpy(&last, text + n - 8, 8);
    } else if (n >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, text, 4);
      std::memcpy(&hi, text + n - 4, 4);
      first = lo;
      last = hi;
    } else {
      for (std::size_t k = 0; k < n; ++k)
        first |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[k])) << (8 * k);
    }
    // One multiply after the loads: the slot and the tag are taken from
    // the product's upper bits, each of which depends on every bit of the
    // slot's word, and the lookup waits on this chain for every line read.
    // The length's part does not wait on the loads.
    const std::uint64_t word = (first ^ std::rotl(last, 29)) + n * 0x9E3779B97F4A7C15ull;
    return word * 0xFF51AFD7ED558CCDull;
  }
  // The line of the file other than side (0 the new file, 1 the old) last
  // offered with key in this section, null when none: a candidate whose
  // text the caller compares.
  // A slot whose tag differs from the key's holds a line of another text:
  // it is passed over without touching that line's record, which lies
  // anywhere in the section and is seldom in the cache.
  const WkS* Candidate(int side, std::uint64_t key) const {
    if (!used_) return nullptr;
    const std::size_t at = static_cast<std::size_t>(1 - side) * SLOTS + Slot(key);
    return tags_[at] == Tag(key) ? slots_[at] : nullptr;
  }
  // Offers W, a prepared line of side whose text as read has the key.
  void Add(int side, std::uint64_t key, const WkS* W) {
    if (!used_) Start();
    const std::size_t at = static_cast<std::size_t>(side) * SLOTS + Slot(key);
    slots_[at] = W;
    tags_[at] = Tag(key);
  }
  // The line of the other file that took or gave the preparation of side's
  // last line, null when that line had no twin: the next line's twin is
  // likely the line after it, as lines of two versions of a file go on
  // together between their changes.
  const WkS* Last(int side) const { return last_[side]; }
  void SetLast(int side, const WkS* twin) { last_[side] = twin; }
  // Forgets every line: the section's records are about to be released.
  void Reset();

 private:
  static constexpr int SLOTBITS = 10;  // slots per file: a thousand recent lines
  static constexpr std::size_t SLOTS = std::size_t{1} << SLOTBITS;
  static std::size_t Slot(std::uint64_t key) { return static_cast<std::size_t>(key >> (64 - SLOTBITS)); }
  // Bits of a key apart from its slot's, kept with the slot: keys that
  // differ there belong to different texts.
  static std::uint16_t Tag(std::uint64_t key) {
    return static_cast<std::uint16_t>(key >> (64 - SLOTBITS - 16));
  }
  // Makes the slots, all empty, at the first line offered in a run.
  void Start();

  std::unique_ptr<const WkS*[]> slots_;  // both files' slots
  // The tag of each slot's line, apart from the lines: a small table that
  // stays in the cache while the records stream past.
  std::unique_ptr<std::uint16_t[]> tags_;
  bool used_ = false;                    // some slot may be taken
  const WkS* last_[2] = {nullptr, nullptr};
};

}  // namespace kvex
