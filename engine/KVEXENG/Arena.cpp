#include "Arena.h"

#include <cstring>

#include "kvexeng.h"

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

void* SectionArena::Take(std::size_t n, std::size_t align) {
  if (align < GRAIN) align = GRAIN;
  while (cur_ < blocks_.size()) {
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (at + n + FENCE <= blocks_[cur_].size) {
      used_ = at + n + FENCE;
      KVEX_UNPOISON(blocks_[cur_].mem.get() + at, n);
      return blocks_[cur_].mem.get() + at;
    }
    ++cur_;  // the rest of this block stays unused until the next section
    used_ = 0;
  }
  std::size_t size = n + FENCE > BLOCK ? n + FENCE : BLOCK;
  Block b;
  b.mem.reset(new unsigned char[size]);  // throws std::bad_alloc when memory is short
  b.size = size;
  KVEX_POISON(b.mem.get(), size);
  blocks_.push_back(std::move(b));
  cur_ = blocks_.size() - 1;
  used_ = n + FENCE;
  KVEX_UNPOISON(blocks_[cur_].mem.get(), n);
  return blocks_[cur_].mem.get();
}

WkS* SectionArena::NewWkS() {
  void* p = Take(sizeof(WkS), alignof(WkS));
  return new (p) WkS();  // WkS is trivially destructible: nothing to run on release
}

char* SectionArena::NewText(std::size_t n) {
  char* p = static_cast<char*>(Take(n ? n : 1, 2));
  std::memset(p, 0, n ? n : 1);
  return p;
}

char* SectionArena::CopyText(const char* src, std::size_t len, std::size_t n) {
  if (len > n) len = n;
  char* p = static_cast<char*>(Take(n ? n : 1, 2));
  if (len > 0) std::memcpy(p, src, len);
  std::memset(p + len, 0, (n ? n : 1) - len);
  return p;
}

void SectionArena::Release() {
  // The blocks are kept for the next section, so a run's memory is bounded by
  // its largest section and steady-state reading allocates nothing.
  cur_ = 0;
  used_ = 0;
  for (auto& b : blocks_) KVEX_POISON(b.mem.get(), b.size);
}

}  // namespace kvex
