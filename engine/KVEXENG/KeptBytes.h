// Memory that a step of the section work needs again at every section, kept
// by the run from one section to the next.
//
// A block of a hundred kilobytes or more that is freed at the end of each
// section goes back to the system (the allocator trims the top of its heap
// or unmaps the block), so the next section takes fresh pages again: one
// page fault and one page cleared by the system per 4 KiB, and caches
// filled with those zeros. Kept, the next section writes into pages that
// are mapped and, as a rule, still cached.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace kvex {

class KeptBytes {
 public:
  KeptBytes() = default;
  KeptBytes(const KeptBytes&) = delete;
  KeptBytes& operator=(const KeptBytes&) = delete;
  // A move hands the memory on and leaves none behind.
  KeptBytes(KeptBytes&& from) noexcept
      : mem_(std::move(from.mem_)), size_(std::exchange(from.size_, 0)) {}
  KeptBytes& operator=(KeptBytes&& from) noexcept {
    mem_ = std::move(from.mem_);
    size_ = std::exchange(from.size_, 0);
    return *this;
  }

  // Room for n bytes, aligned for any type, whose contents are undefined
  // (what the last user left); valid until the next call with a larger n or
  // until the owner goes. Grows only: a run's sections need about the same.
  // Throws std::bad_alloc when memory is short.
  void* Room(std::size_t n) {
    if (n > size_) {
      const std::size_t units = (n + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
      // The old block goes first, so that the peak holds one of them; a
      // failed allocation then leaves no room rather than a wrong size.
      size_ = 0;
      mem_.reset();
      mem_ = std::make_unique_for_overwrite<std::max_align_t[]>(units);
      size_ = units * sizeof(std::max_align_t);
    }
    return mem_.get();
  }

 private:
  std::unique_ptr<std::max_align_t[]> mem_;
  std::size_t size_ = 0;
};

}  // namespace kvex
