#include "TextKeep.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kvex {

namespace {
constexpr char TAB = 9;
constexpr char BLANK = 32;
}  // namespace

int ExpandLineBytes(const char* bytes, int n, int tabWidth, int maxChars, char* out) {
  const int lim = std::min(maxChars, READCUT);
  int len = 0;
  if (tabWidth <= 0) {
    len = std::min(n, lim);
    if (len > 0) std::memcpy(out, bytes, static_cast<std::size_t>(len));
    return len;
  }
  for (int k = 0; k < n && len < lim; ++k) {
    const char c = bytes[k];
    // A tab in the last place before the cut stays a tab: the reader cuts
    // the line before it widens the tab.
    if (c != TAB || len + 1 >= READCUT) {
      out[len++] = c;
      continue;
    }
    // The tab's own place and the blanks after it, as the reader widens it:
    // up to p + (w - (p + 1) % w) for a tab at place p, cut at READCUT.
    const int end = std::min(len + (tabWidth - (len + 1) % tabWidth), READCUT);
    std::fill(out + len, out + std::min(end, lim), BLANK);
    len = std::min(end, lim);
  }
  return len;
}

const char* LineBack::Bytes(int fd, std::int64_t ofs, std::size_t n, std::size_t& got) {
  if (!buf_) buf_.reset(new char[WINDOW]);
  const auto inWindow = [&] {
    return ofs >= start_ && ofs + static_cast<std::int64_t>(n) <= start_ + static_cast<std::int64_t>(have_);
  };
  if (fd != fd_ || !inWindow()) {
    // The window starts at the line: the lines asked for next follow it.
    fd_ = fd;
    start_ = ofs;
    have_ = 0;
    while (have_ < WINDOW) {
      const ssize_t r = ::pread(fd, buf_.get() + have_, WINDOW - have_,
                                static_cast<off_t>(ofs + static_cast<std::int64_t>(have_)));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r == 0) errno = 0;  // the end of the file
        break;
      }
      have_ += static_cast<std::size_t>(r);
    }
  }
  const std::int64_t avail = start_ + static_cast<std::int64_t>(have_) - ofs;
  got = avail <= 0 ? 0 : std::min(n, static_cast<std::size_t>(avail));
  return buf_.get() + (ofs - start_);
}

bool LineBack::Text(int fd, std::int64_t ofs, int nbytes, int tabWidth, int chars, char* out) {
  if (chars <= 0) return true;
  // A line's bytes never exceed its characters: each byte gives at least one.
  const std::size_t want = static_cast<std::size_t>(std::clamp(nbytes, 0, chars));
  std::size_t got = 0;
  const char* p = want > 0 ? Bytes(fd, ofs, want, got) : nullptr;
  const int len = got > 0 ? ExpandLineBytes(p, static_cast<int>(got), tabWidth, chars, out) : 0;
  // The reader gives a line without bytes (an empty line) one blank.
  std::fill(out + len, out + chars, BLANK);
  return got == want;
}

std::uint32_t FpSet::Key(std::uint64_t fp) {
  const auto k = static_cast<std::uint32_t>(fp >> 32);
  return k != 0 ? k : 1;
}

namespace {
// The first slot to probe for a key.
std::size_t SlotOf(std::uint32_t key, std::size_t mask) {
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
}  // namespace

void FpSet::Insert(std::uint64_t fp) {
  // At most half the slots in use, so that every probe ends at a free one.
  if (2 * (count_ + 1) > slots_.size()) Grow();
  const std::uint32_t key = Key(fp);
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = SlotOf(key, mask);
  for (; slots_[at] != 0; at = (at + 1) & mask)
    if (slots_[at] == key) return;
  slots_[at] = key;
  ++count_;
}

bool FpSet::Contains(std::uint64_t fp) const {
  if (count_ == 0) return false;
  const std::uint32_t key = Key(fp);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = SlotOf(key, mask); slots_[at] != 0; at = (at + 1) & mask)
    if (slots_[at] == key) return true;
  return false;
}

void FpSet::Clear() {
  if (count_ != 0) std::fill(slots_.begin(), slots_.end(), 0u);
  count_ = 0;
}

void FpSet::Grow() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.empty() ? MINSLOTS : 2 * old.size(), 0u);
  const std::size_t mask = slots_.size() - 1;
  for (const std::uint32_t key : old) {
    if (key == 0) continue;
    std::size_t at = SlotOf(key, mask);
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = key;
  }
}

}  // namespace kvex
