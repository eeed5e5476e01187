#include "Arena.h"

#include <cstdint>
#include <cstring>

// Under AddressSanitizer (KVEX_ARENA_ASAN, see Arena.h) every piece handed
// out is fenced by poisoned bytes and a released section is poisoned whole,
// so that reading past a line's text or using a record of an earlier section
// is reported like a heap fault.

#ifdef KVEX_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define KVEX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define KVEX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define KVEX_POISON(p, n) ((void)(p), (void)(n))
#define KVEX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kvex {

namespace {
#ifdef KVEX_ARENA_ASAN
constexpr std::size_t FENCE = 16;  // poisoned bytes after each piece
constexpr std::size_t GRAIN = 8;   // pieces start on the sanitizer's granule
#else
constexpr std::size_t FENCE = 0;
constexpr std::size_t GRAIN = 1;
#endif
}  // namespace

void* SectionArena::Pool::Take(std::size_t n, std::size_t align) {
  if (align < GRAIN) align = GRAIN;
  if (at_ != nullptr) {
    const auto p = reinterpret_cast<std::uintptr_t>(at_);
    auto* piece = reinterpret_cast<unsigned char*>((p + align - 1) & ~(align - 1));
    if (piece <= end_ && static_cast<std::size_t>(end_ - piece) >= n + FENCE) {
      at_ = piece + n + FENCE;
      KVEX_UNPOISON(piece, n);
      return piece;
    }
  }
  return TakeSlow(n, align);
}

void* SectionArena::Pool::TakeSlow(std::size_t n, std::size_t align) {
  // The rest of the current block stays unused until the next section; the
  // next block that is large enough takes the piece (blocks start aligned
  // for any record).
  std::size_t next = at_ == nullptr ? 0 : cur_ + 1;
  while (next < blocks_.size() && blocks_[next].size < n + FENCE) ++next;
  if (next >= blocks_.size()) {
    std::size_t size = n + FENCE > BLOCK ? n + FENCE : BLOCK;
    Block b;
    b.mem.reset(new unsigned char[size]);  // throws std::bad_alloc when memory is short
    b.size = size;
    KVEX_POISON(b.mem.get(), size);
    blocks_.push_back(std::move(b));
    next = blocks_.size() - 1;
  }
  cur_ = next;
  unsigned char* piece = blocks_[cur_].mem.get();
  (void)align;  // new[] memory is aligned for every type a piece holds
  at_ = piece + n + FENCE;
  end_ = piece + blocks_[cur_].size;
  KVEX_UNPOISON(piece, n);
  return piece;
}

void* SectionArena::Pool::Reserve(std::size_t n, std::size_t align) {
  // The piece is taken whole and its tail given back by Commit.
  unsigned char* piece = static_cast<unsigned char*>(Take(n, align));
  at_ = piece;
  reserved_ = n;
  return piece;
}

void SectionArena::Pool::Commit(std::size_t used) {
  if (used > reserved_) used = reserved_;
  KVEX_POISON(at_ + used, reserved_ - used);
  at_ += used + FENCE;
  reserved_ = 0;
}

void SectionArena::Pool::Release() {
  at_ = end_ = nullptr;
  cur_ = 0;
  for (auto& b : blocks_) KVEX_POISON(b.mem.get(), b.size);
}

char* SectionArena::NewText(std::size_t n) {
  char* p = static_cast<char*>(texts_.Take(n ? n : 1, 2));
  std::memset(p, 0, n ? n : 1);
  return p;
}

char* SectionArena::CopyText(const char* src, std::size_t len, std::size_t n) {
  if (len > n) len = n;
  char* p = static_cast<char*>(texts_.Take(n ? n : 1, 2));
  if (len > 0) std::memcpy(p, src, len);
  std::memset(p + len, 0, (n ? n : 1) - len);
  return p;
}

#ifdef KVEX_ARENA_ASAN
char* SectionArena::Reserve(std::size_t n) {
  return static_cast<char*>(texts_.Reserve(n ? n : 1, 2));
}

void SectionArena::Commit(std::size_t used) { texts_.Commit(used ? used : 1); }
#endif

void SectionArena::Release() {
  // The blocks are kept for the next section, so a run's memory is bounded by
  // its largest section and steady-state reading allocates nothing.
  records_.Release();
  texts_.Release();
  work_.Release();
}

}  // namespace kvex
