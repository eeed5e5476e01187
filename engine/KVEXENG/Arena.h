// The memory of one section: line records and text buffers come from a few
// large blocks that are released together when the section ends, so reading
// a section allocates once per block rather than once per line.
//
// Records, texts as read and compressed texts are kept in blocks of their
// own: the matcher and the listing walk the records and the compressed texts
// many times, and packed together they share cache lines instead of being
// spread among the texts as read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

// Under AddressSanitizer every piece handed out is fenced by poisoned bytes
// and a released section is poisoned whole, so that reading past a line's
// text or using a record of an earlier section is reported like a heap fault.
#if defined(__SANITIZE_ADDRESS__)
#define KVEX_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVEX_ARENA_ASAN 1
#endif
#endif

namespace kvex {

struct WkS;

class SectionArena {
 public:
  SectionArena() = default;
  SectionArena(const SectionArena&) = delete;
  SectionArena& operator=(const SectionArena&) = delete;
  SectionArena(SectionArena&&) = default;
  SectionArena& operator=(SectionArena&&) = default;

  // A zero-filled line record, valid until Release(). Inline (kvexeng.h),
  // as the next: the reader takes one for every line.
  WkS* NewWkS();
  // A copy of the line record from, valid until Release().
  WkS* CopyWkS(const WkS& from);
  // A zero-filled text buffer of n bytes, valid until Release().
  char* NewText(std::size_t n);
  // A text buffer of n bytes holding the len <= n bytes at src, the rest
  // zero-filled, valid until Release().
  char* CopyText(const char* src, std::size_t len, std::size_t n);
  // The same from blocks of their own, for the compressed texts the matcher
  // goes through again and again: packed together, away from the texts as
  // read that only the listing needs.
  // Their pieces all have an even size (n rounded up), so that one can be
  // taken inline while the current block has room: WorkTextInBlock gives
  // null when it has none (and always under AddressSanitizer, whose fences
  // only Take sets), WorkText then goes on to a new block.
  char* WorkTextInBlock(std::size_t n) { return static_cast<char*>(work_.TakeEven(n)); }
  char* WorkText(std::size_t n) {
    if (char* p = WorkTextInBlock(n)) return p;
    return static_cast<char*>(work_.Take(EvenSize(n), 2));
  }
  // Room for a text of at most n bytes whose size is known only once it is
  // written: Reserve gives the room, Commit(used <= n) keeps its first used
  // bytes as a text buffer (valid until Release()) and gives back the rest.
  // Nothing else may be taken from the arena in between.
  char* Reserve(std::size_t n);
  void Commit(std::size_t used);
  // Releases every record and text of the section; the blocks are reused.
  void Release();

 private:
  static constexpr std::size_t BLOCK = 256 * 1024;  // bytes per arena block
  // n rounded up to an even size of at least 2.
  static constexpr std::size_t EvenSize(std::size_t n) { return n == 0 ? 2 : (n + 1) & ~std::size_t{1}; }
  struct Block {
    std::unique_ptr<unsigned char[]> mem;
    std::size_t size = 0;
  };
  // Blocks handed out front to back; a piece that does not fit in the
  // current block starts the next one.
  class Pool {
   public:
    void* Take(std::size_t n, std::size_t align);
    // A piece of EvenSize(n) bytes from the current block when it has room
    // and every piece of the pool has an even size, else null.
    void* TakeEven(std::size_t n) {
#ifndef KVEX_ARENA_ASAN
      const std::size_t even = EvenSize(n);
      if (static_cast<std::size_t>(end_ - at_) >= even) {
        void* piece = at_;
        at_ += even;
        return piece;
      }
#else
      (void)n;
#endif
      return nullptr;
    }
    void* Reserve(std::size_t n, std::size_t align);
    void Commit(std::size_t used);
    void Release();
#ifndef KVEX_ARENA_ASAN
    // Take, Reserve and Commit for the reader's every line, inline: a piece
    // that fits the current block is a pointer bump (align a power of two).
    void* TakeFast(std::size_t n, std::size_t align) {
      auto* piece = reinterpret_cast<unsigned char*>(
          (reinterpret_cast<std::uintptr_t>(at_) + align - 1) & ~(align - 1));
      // Signed: the rounding may step past the end of a full block; a pool
      // without a block has both pointers null, so no room.
      if (end_ - piece < static_cast<std::ptrdiff_t>(n)) return TakeSlow(n, align);
      at_ = piece + n;
      return piece;
    }
    void* ReserveFast(std::size_t n, std::size_t align) {
      unsigned char* piece = static_cast<unsigned char*>(TakeFast(n, align));
      at_ = piece;
      reserved_ = n;
      return piece;
    }
    void CommitFast(std::size_t used) {
      at_ += used < reserved_ ? used : reserved_;
      reserved_ = 0;
    }
    // Take for a pool whose every piece has the one size n, a multiple of
    // its alignment: each piece then ends where the next may start, so the
    // free byte stays aligned and the fast path needs no rounding; a pool
    // without a block yet has no room (both pointers null).
    void* TakeSized(std::size_t n, std::size_t align) {
      if (static_cast<std::size_t>(end_ - at_) < n) return TakeSlow(n, align);
      void* piece = at_;
      at_ += n;
      return piece;
    }
#endif

   private:
    void* TakeSlow(std::size_t n, std::size_t align);
    std::vector<Block> blocks_;
    unsigned char* at_ = nullptr;   // next free byte of the current block
    unsigned char* end_ = nullptr;  // end of the current block
    std::size_t cur_ = 0;           // index of the current block
    std::size_t reserved_ = 0;      // bytes of the open reservation at at_
  };
  // A piece for a line record of n bytes (a pointer bump when it fits the
  // block); records are the only pieces of their pool, all of one size.
  void* TakeRecord(std::size_t n, std::size_t align) {
#ifdef KVEX_ARENA_ASAN
    return records_.Take(n, align);
#else
    return records_.TakeSized(n, align);
#endif
  }
  Pool records_;
  Pool texts_;
  Pool work_;
};

#ifndef KVEX_ARENA_ASAN
inline char* SectionArena::Reserve(std::size_t n) {
  return static_cast<char*>(texts_.ReserveFast(n ? n : 1, 2));
}
inline void SectionArena::Commit(std::size_t used) { texts_.CommitFast(used ? used : 1); }
#endif

}  // namespace kvex
