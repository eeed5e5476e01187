/*
 * Wraps the Linux calls behind the engine's input, listing and command block. Paths are settled by
 * text alone, while file checks use the opened descriptor, so they describe the file really read
 * or written. Listing output collects in one buffer, and the first failure is remembered until the
 * listing is opened again, so callers may write on and ask once at the end. A listing opened
 * through its target object borrows that object's descriptor, which decides who closes it. The
 * command block is one shared mapping that either side reads and overwrites as NUL-terminated
 * text.
 */
#include "Platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvex {

// Works on the text only: "/a/./b/../c" is cut into steps, "b" is pushed and popped again, and
// "/a/c" results, even if b is a link. When the current directory cannot be read, a relative name
// comes back unchanged.
std::string FullPath(const std::string& name) {
  std::string abs;
  if (!name.empty() && name[0] == '/') {
    abs = name;
  } else {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return name;
    abs = cwd;
    abs += '/';
    abs += name;
  }
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < abs.size()) {
    std::size_t j = abs.find('/', i);
    if (j == std::string::npos) j = abs.size();
    std::string step = abs.substr(i, j - i);
    if (step.empty() || step == ".") {
    } else if (step == "..") {
      // A ".." at the root has nothing to pop and is dropped, so "/../x" gives "/x".
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(step);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Links are followed, and a name that cannot be examined makes the answer false, so two missing
// files never count as the same.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

int OpenUnlinkedTempFile() {
  return open(TempFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

std::string MakePrivateDir(const std::string& stem) {
  // mkdtemp overwrites the six X characters in place, so name holds the final folder name
  // afterwards.
  std::string name = TempFolder() + "/" + stem + "XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return std::string();
  return name;
}

// ---- InFile -------------------------------------------------------------------

bool InFile::Open(const std::string& name) {
  Close();
  if (name.empty()) return false;
  // O_NONBLOCK keeps a named pipe from blocking the open; regular files ignore it.
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  // Checked on the descriptor, not the name, so the answer holds for the very file opened even if
  // the name is changed meanwhile. Until this passes, fd_ stays -1 and the object counts as
  // closed.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  fd_ = fd;
  id_ = {st.st_dev, st.st_ino};
  size_ = st.st_size;
  mtimeSec_ = st.st_mtim.tv_sec;
  mtimeNsec_ = st.st_mtim.tv_nsec;
  changed_ = false;
  return true;
}

// Returns true while no difference has been seen. A difference sticks until the next Open, and
// when the status cannot be read the earlier verdict stands.
bool InFile::CheckUnchanged() {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return !changed_;
  if (st.st_size != size_ || st.st_mtim.tv_sec != mtimeSec_ || st.st_mtim.tv_nsec != mtimeNsec_)
    changed_ = true;
  return !changed_;
}

// May give fewer than n bytes before the end of the file, so only 0 means the end. A read
// interrupted by a signal is repeated.
long InFile::Read(void* buf, std::size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    ssize_t got = read(fd_, buf, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

bool InFile::Seek(long long at) {
  return fd_ >= 0 && lseek(fd_, static_cast<off_t>(at), SEEK_SET) == static_cast<off_t>(at);
}

bool InFile::ModTimeStamp(char out[18]) const {
  // Cleared first, so each early return leaves an empty string.
  std::memset(out, 0, 18);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  struct tm lt {};
  time_t t = st.st_mtime;
  if (localtime_r(&t, &lt) == nullptr) return false;
  char tmp[64];
  // tm_mon counts from 0 and tm_year from 1900: month 2, day 5, year 124 at 9:07 gives "(03/05/24
  // 09:07) ", exactly 17 characters.
  std::snprintf(tmp, sizeof tmp, "(%02i/%02i/%02i %02i:%02i) ", lt.tm_mon + 1, lt.tm_mday,
                lt.tm_year % 100, lt.tm_hour, lt.tm_min);
  std::strncpy(out, tmp, 17);
  out[17] = '\0';
  return true;
}

void InFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

// ---- OutFile ------------------------------------------------------------------

bool OutFile::Create(const std::string& name) {
  // Closing comes before the reset, since flushing the earlier file may itself set failed_ and
  // error_.
  Close();
  failed_ = false;
  error_.clear();
  fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail("cannot create the listing file", errno);
  return fd_ >= 0;
}

bool OutFile::OpenAppend(const std::string& name) {
  Close();
  failed_ = false;
  error_.clear();
  fd_ = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) Fail("cannot open the listing file", errno);
  return fd_ >= 0;
}

ListingOpen OutFile::OpenListing(const std::string& name, bool append,
                                 const std::vector<FileId>& inputs) {
  Close();
  failed_ = false;
  error_.clear();
  const ListingOpen got = target_.Open(name, append, inputs);
  if (got == ListingOpen::Failed) Fail(target_.Step(), target_.ErrNo());
  // Borrowed from target_, so Close and Discard must end it through target_ and not close it here.
  fd_ = target_.Fd();
  return got;
}

OutFile::~OutFile() {
  if (target_.Replacing())
    Discard();
  else
    Close();
}

void OutFile::Discard() {
  // Drops the buffered bytes unwritten; this is what separates it from Close, which flushes them.
  used_ = 0;
  if (target_.IsOpen())
    target_.Discard();
  else if (fd_ >= 0)
    close(fd_);
  fd_ = -1;
}

void OutFile::Fail(const char* what, int err) {
  // Keeps the first cause only, as later failures usually follow from it.
  if (!failed_) error_ = std::string(what) + ": " + std::strerror(err);
  failed_ = true;
}

void OutFile::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return;
  const char* p = static_cast<const char*>(data);
  if (buf_ == nullptr) buf_ = std::make_unique<char[]>(BUFSIZE);
  // Buffered bytes must go out before a large block is written directly, or the order would break.
  // With 60000 bytes held, 6000 more exceed 65536 and force a flush; with none held, a block of
  // exactly 65536 needs none.
  if (used_ + n > BUFSIZE && !Flush()) return;
  if (n >= BUFSIZE) {
    while (n > 0 && !failed_) {
      ssize_t w = write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        Fail("cannot write the listing file", w < 0 ? errno : ENOSPC);
        return;
      }
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return;
  }
  std::memcpy(buf_.get() + used_, p, n);
  used_ += n;
}

char* OutFile::MakeRoom(std::size_t n) {
  // A request of BUFSIZE or more also gets null, so callers must check the result.
  if (fd_ < 0 || n >= BUFSIZE) return nullptr;
  if (buf_ == nullptr) buf_ = std::make_unique<char[]>(BUFSIZE);
  // A failed write is remembered; the buffer is emptied either way.
  if (used_ + n > BUFSIZE) Flush();
  return buf_.get() + used_;
}

bool OutFile::Flush() {
  std::size_t off = 0;
  // After an earlier failure the loop is skipped and the bytes are dropped, which keeps room in
  // the buffer for callers that go on writing.
  while (off < used_ && !failed_) {
    ssize_t w = write(fd_, buf_.get() + off, used_ - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      Fail("cannot write the listing file", w < 0 ? errno : ENOSPC);
      break;
    }
    off += static_cast<std::size_t>(w);
  }
  used_ = 0;
  return !failed_;
}

bool OutFile::OpenId(FileId& id) const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

bool OutFile::Close() {
  // Closing again is harmless and repeats the remembered result.
  if (fd_ < 0) return !failed_;
  Flush();
  if (target_.IsOpen()) {
    // A listing that could not be written whole does not replace its target.
    if (failed_)
      target_.Discard();
    else if (!target_.Finish())
      Fail(target_.Step(), target_.ErrNo());
  } else if (close(fd_) != 0) {
    Fail("cannot close the listing file", errno);
  }
  fd_ = -1;
  return !failed_;
}

// ---- CmdBlock -----------------------------------------------------------------

CmdBlock::~CmdBlock() {
  // An attached block unmaps its memory but leaves the descriptor open, as ownFd_ is set only by
  // Create.
  if (mem_ != nullptr) munmap(mem_, size_);
  if (ownFd_ && fd_ >= 0) close(fd_);
}

std::unique_ptr<CmdBlock> CmdBlock::Attach(const std::string& token, std::string& err) {
  // The token is a decimal descriptor number, optionally signed, nothing else.
  std::size_t i = 0;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
  // At most nine digits, so the largest value, 999999999, fits an int. "+7" gives 7, while "-5"
  // passes here and is refused by the sign test below.
  if (i == token.size() || token.find_first_not_of("0123456789", i) != std::string::npos ||
      token.size() - i > 9) {
    err = "the command block token \"" + token + "\" is not a descriptor number";
    return nullptr;
  }
  long fd = std::strtol(token.c_str(), nullptr, 10);
  if (fd < 0 || fd > INT_MAX) {
    err = "the command block token \"" + token + "\" is not a descriptor number";
    return nullptr;
  }
  struct stat st {};
  if (fstat(static_cast<int>(fd), &st) != 0) {
    err = "descriptor " + token + " is not open: no command block";
    return nullptr;
  }
  // Only an anonymous memory file qualifies: a memfd shows as "/memfd:..." in
  // /proc and reports file seals; a regular file, pipe or device does not.
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%ld", fd);
  ssize_t n = readlink(link, target, sizeof target - 1);
  // readlink adds no NUL, so one byte is held back for it and it is set before the prefix is
  // compared.
  bool isMemfd = n > 0 && (target[n] = '\0', std::string_view(target).starts_with(kvproto::MEMFD_LINK_PREFIX));
  if (!isMemfd || !S_ISREG(st.st_mode) || fcntl(static_cast<int>(fd), F_GET_SEALS) < 0) {
    err = "descriptor " + token + " is not a shared memory command block";
    return nullptr;
  }
  int acc = fcntl(static_cast<int>(fd), F_GETFL);
  // A shared mapping with write access needs a descriptor opened for both reading and writing.
  if (acc < 0 || (acc & O_ACCMODE) != O_RDWR) {
    err = "descriptor " + token + " is not writable: no command block";
    return nullptr;
  }
  if (st.st_size < static_cast<off_t>(MINSIZE)) {
    err = "the command block of descriptor " + token + " is too small";
    return nullptr;
  }
  void* mem = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ | PROT_WRITE,
                   MAP_SHARED, static_cast<int>(fd), 0);
  if (mem == MAP_FAILED) {
    err = "the command block of descriptor " + token + " cannot be mapped: " +
          std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<CmdBlock> b(new CmdBlock());
  b->fd_ = static_cast<int>(fd);
  b->mem_ = static_cast<char*>(mem);
  b->size_ = static_cast<std::size_t>(st.st_size);
  return b;
}

std::unique_ptr<CmdBlock> CmdBlock::Create(std::size_t size, const std::string& text) {
  if (size < MINSIZE) size = MINSIZE;
  if (size < text.size() + 1) size = text.size() + 1;
  int fd = memfd_create(kvproto::MEMFD_NAME, 0);  // no MFD_CLOEXEC: the engine inherits it
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return nullptr;
  }
  void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  std::unique_ptr<CmdBlock> b(new CmdBlock());
  b->fd_ = fd;
  b->ownFd_ = true;
  b->mem_ = static_cast<char*>(mem);
  b->size_ = size;
  b->SetText(text);
  return b;
}

std::string CmdBlock::Text() const {
  char* const text = mem_ + kvproto::TEXT_OFFSET;
  const std::size_t room = size_ - kvproto::TEXT_OFFSET - 1;
  // The search stops at room, so a block without a NUL is not read past its end.
  return std::string(text, strnlen(text, room));
}

void CmdBlock::SetText(const std::string& text) {
  char* const to = mem_ + kvproto::TEXT_OFFSET;
  const std::size_t room = size_ - kvproto::TEXT_OFFSET - 1;
  // Longer text is cut to room bytes; the byte left out of room takes the NUL.
  const std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(to, text.data(), n);
  to[n] = '\0';
}

}  // namespace kvex
