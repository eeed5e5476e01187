// The memory of one section: line records and text buffers come from a few
// large blocks that are released together when the section ends, so reading
// a section allocates once per block rather than once per line.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kvex {

struct WkS;

class SectionArena {
 public:
  SectionArena() = default;
  SectionArena(const SectionArena&) = delete;
  SectionArena& operator=(const SectionArena&) = delete;
  SectionArena(SectionArena&&) = default;
  SectionArena& operator=(SectionArena&&) = default;

  // A zero-filled line record, valid until Release().
  WkS* NewWkS();
  // A zero-filled text buffer of n bytes, valid until Release().
  char* NewText(std::size_t n);
  // A text buffer of n bytes holding the len <= n bytes at src, the rest
  // zero-filled, valid until Release().
  char* CopyText(const char* src, std::size_t len, std::size_t n);
  // Releases every record and text of the section; the blocks are reused.
  void Release();

 private:
  static constexpr std::size_t BLOCK = 256 * 1024;  // bytes per arena block
  struct Block {
    std::unique_ptr<unsigned char[]> mem;
    std::size_t size = 0;
  };
  void* Take(std::size_t n, std::size_t align);
  std::vector<Block> blocks_;
  std::size_t cur_ = 0;   // block being filled
  std::size_t used_ = 0;  // bytes used in that block
};

}  // namespace kvex
