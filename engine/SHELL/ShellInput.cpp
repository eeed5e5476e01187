/*
 * Gives each input a path that can be opened repeatedly, and compares two paths byte by byte.
 * Prepare keeps a regular file's own path, refuses a folder and sends the rest through CopyFrom. A
 * copy's path leads through a descriptor that the object owns, so it works only until the
 * destructor closes it.
 */
#include "ShellInput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform.h"

namespace kvex::shell {

namespace {

constexpr std::size_t COPYBLOCK = 256 * 1024;  // bytes moved per read of a copied input

std::string Reason(const std::string& name, int err) { return name + ": " + std::strerror(err); }

// An unlinked private file for a copy: a memory file, or where the system
// has none an unlinked file in the temporary directory.
int PrivateFile() {
  int fd = memfd_create("kvexeng-input", MFD_CLOEXEC);
  if (fd >= 0) return fd;
  return OpenUnlinkedTempFile();
}

// A write may take only part of the data, so this goes on from where it stopped; a result of 0
// counts as failure, which rules out an endless loop.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t put = write(fd, p, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    p += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}

// Returns 0 at the end of input and a negative count on error, with errno left for the caller's
// message.
long ReadSome(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t got = read(fd, buf, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

}  // namespace

ShellInput::~ShellInput() {
  if (copyFd_ >= 0) close(copyFd_);
}

bool ShellInput::CopyFrom(int fd, std::string& err) {
  copyFd_ = PrivateFile();
  if (copyFd_ < 0) {
    err = Reason(name_, errno) + " (no private file for the copy)";
    return false;
  }
  std::vector<char> buf(COPYBLOCK);
  for (;;) {
    const long got = ReadSome(fd, buf.data(), buf.size());
    if (got < 0) {
      err = Reason(name_, errno);
      return false;
    }
    if (got == 0) break;
    if (!WriteAll(copyFd_, buf.data(), static_cast<std::size_t>(got))) {
      err = Reason(name_, errno) + " (while copying)";
      return false;
    }
  }
  clock_gettime(CLOCK_REALTIME, &mtime_);
  // Opening this path starts at offset 0, so the copy needs no rewind after writing.
  path_ = "/proc/self/fd/" + std::to_string(copyFd_);
  return true;
}

bool ShellInput::Prepare(const std::string& name, std::string& err) {
  name_ = name;
  if (name == "-") return CopyFrom(STDIN_FILENO, err);
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) {
    err = Reason(name, errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    err = Reason(name, EISDIR);
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    path_ = name;
    mtime_ = st.st_mtim;
    return true;
  }
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = Reason(name, errno);
    return false;
  }
  const bool ok = CopyFrom(fd, err);
  close(fd);
  return ok;
}

bool BytesDiffer(const std::string& a, const std::string& b) {
  const int fa = open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = open(b.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened counts as a difference and skips the loop.
  bool differ = fa < 0 || fb < 0;
  std::vector<char> ba(COPYBLOCK), bb(COPYBLOCK);
  while (!differ) {
    const long na = ReadSome(fa, ba.data(), ba.size());
    long nb = 0;
    // Read b up to the same count so that the blocks line up.
    while (na > 0 && nb < na) {
      // Reads can be short: if na is 1000 and b first yields 600, the next call asks for 400 at
      // offset 600.
      const long got = ReadSome(fb, bb.data() + nb, static_cast<std::size_t>(na - nb));
      if (got <= 0) break;
      nb += got;
    }
    if (na <= 0) {
      char extra;
      // When a has ended, one more read shows whether b is longer; a failed read is also nonzero
      // and counts as a difference.
      differ = na < 0 || ReadSome(fb, &extra, 1) != 0;
      break;
    }
    // The counts are compared first, so memcmp never looks at bytes of bb that this round did not
    // fill.
    differ = nb != na || std::memcmp(ba.data(), bb.data(), static_cast<std::size_t>(na)) != 0;
  }
  if (fa >= 0) close(fa);
  if (fb >= 0) close(fb);
  return differ;
}

}  // namespace kvex::shell
