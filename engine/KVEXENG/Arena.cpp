#include "Arena.h"

#include <cstring>

#include "kvexeng.h"

namespace kvex {

void* SectionArena::Take(std::size_t n, std::size_t align) {
  while (cur_ < blocks_.size()) {
    std::size_t at = (used_ + align - 1) & ~(align - 1);
    if (at + n <= blocks_[cur_].size) {
      used_ = at + n;
      return blocks_[cur_].mem.get() + at;
    }
    ++cur_;  // the rest of this block stays unused until the next section
    used_ = 0;
  }
  std::size_t size = n > BLOCK ? n : BLOCK;
  Block b;
  b.mem.reset(new unsigned char[size]);  // throws std::bad_alloc when memory is short
  b.size = size;
  blocks_.push_back(std::move(b));
  cur_ = blocks_.size() - 1;
  used_ = n;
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
}

}  // namespace kvex
