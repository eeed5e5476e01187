#include "SafeOut.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform.h"

namespace kvex {

namespace {

constexpr int MAXLINKS = 40;          // links followed from a listing name, as the kernel does
constexpr int TEMPTRIES = 100;        // names tried for a temporary file before giving up
constexpr std::size_t MAXBASE = 200;  // characters of the target's name kept in the temporary name
constexpr const char* TEMPMARK = ".kvex";

// ---- Temporary files to remove on a signal ----------------------------------
//
// A signal handler can reach nothing but static storage, so the temporary
// listings in progress are kept in this one fixed table for the whole
// process: the only state of a run that is not in its own objects. Each run
// takes a slot while its temporary file exists. A slot's state is an atomic
// word (lock-free, so reading it in a handler is safe): FREE, FILLING while
// its path is being copied in, READY once the handler may use the path.
constexpr int MAXPENDING = 64;  // temporary listings in progress at once in one process
enum SlotState : int { FREE = 0, FILLING = 1, READY = 2 };
struct PendingSlot {
  std::atomic<int> state{FREE};
  char path[PATH_MAX];
};
// Initialised before the program starts (all zero), so that starting the
// program touches none of its pages.
constinit PendingSlot gPending[MAXPENDING]{};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slot states");

// Takes a slot for path; -1 when all are taken (the file is then not removed
// on a signal) or the path is too long to hold.
int RegisterTemp(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < MAXPENDING; ++i) {
    int expected = FREE;
    if (gPending[i].state.compare_exchange_strong(expected, FILLING)) {
      std::memcpy(gPending[i].path, path.c_str(), path.size() + 1);
      gPending[i].state.store(READY, std::memory_order_release);
      return i;
    }
  }
  return -1;
}

void UnregisterTemp(int slot) {
  if (slot >= 0) gPending[slot].state.store(FREE, std::memory_order_release);
}

// Removes every registered temporary file, then lets the signal take its
// default course (the handler was installed to reset itself). Only calls
// that are safe in a signal handler: unlink and raise.
extern "C" void RemoveTempsOnSignal(int sig) {
  const int saved = errno;
  for (auto& s : gPending)
    if (s.state.load(std::memory_order_acquire) == READY) unlink(s.path);
  errno = saved;
  raise(sig);  // delivered once the handler returns, with the default action
}

// ---- Names ------------------------------------------------------------------

std::string DirOf(const std::string& p) {
  const std::size_t s = p.rfind('/');
  if (s == std::string::npos) return ".";
  return s == 0 ? "/" : p.substr(0, s);
}

std::string BaseOf(const std::string& p) {
  const std::size_t s = p.rfind('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// True for names under /dev and /proc: devices, and the links that stand for
// descriptors such as /dev/stdout; their file is written, never replaced.
bool IsSystemName(const std::string& name) {
  const std::string full = FullPath(name);
  return full.rfind("/dev/", 0) == 0 || full.rfind("/proc/", 0) == 0 || full == "/dev" ||
         full == "/proc";
}

// The name of the file the links of name's last step lead to (name itself
// when it is no link, also when it does not exist). Sets system when a name
// on the way is a system name, or the links do not end.
std::string FollowLinks(const std::string& name, bool& system) {
  std::string p = name;
  for (int i = 0; i < MAXLINKS; ++i) {
    if (IsSystemName(p)) system = true;
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[PATH_MAX];
    const ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    const std::string to(buf, static_cast<std::size_t>(n));
    p = to[0] == '/' ? to : DirOf(p) + "/" + to;
  }
  system = true;  // the open reports the loop as it always did
  return p;
}

// A name suffix unlikely to be taken: the process, a counter and the clock.
std::string TempSuffix() {
  static std::atomic<unsigned> counter{0};
  timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  unsigned long long v = static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ull ^
                         static_cast<unsigned long long>(ts.tv_nsec) * 0xBF58476D1CE4E5B9ull ^
                         (static_cast<unsigned long long>(counter.fetch_add(1)) << 40);
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s;
  for (int i = 0; i < 8; ++i, v /= 36) s += digits[v % 36];
  return s;
}

bool IsInputId(const struct stat& st, const std::vector<FileId>& inputs) {
  const FileId id{st.st_dev, st.st_ino};
  for (const FileId& in : inputs)
    if (in == id) return true;
  return false;
}

}  // namespace

bool IdOfName(const std::string& name, FileId& id) {
  struct stat st {};
  if (name.empty() || stat(name.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

ListingOpen ListingTarget::Fail(const char* step, int err) {
  step_ = step;
  errNo_ = err;
  return ListingOpen::Failed;
}

ListingOpen ListingTarget::Open(const std::string& name, bool append,
                                const std::vector<FileId>& inputs) {
  Discard();
  step_ = "";
  errNo_ = 0;
  if (append) return OpenAppend(name, inputs);
  bool system = false;
  const std::string target = FollowLinks(name, system);
  if (system) return OpenDirect(name, inputs);
  // The target as it stands, opened without truncation: an input stops the
  // run here; a pipe or device is written directly through this descriptor.
  // O_NONBLOCK keeps a pipe without a reader from blocking this look; the
  // direct open then waits for one as it always did.
  bool exists = false;
  struct stat st {};
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    if (fstat(fd, &st) != 0) {
      const int err = errno;
      close(fd);
      return Fail("cannot create the listing file", err);
    }
    if (IsInputId(st, inputs)) {
      close(fd);
      return ListingOpen::IsInput;
    }
    // A rename would not reach what this name stands for (a device, a pipe,
    // the other names of a file), or would take another user's file from
    // them (and fail in a sticky folder): write it directly.
    const bool othersFile = st.st_uid != geteuid() && geteuid() != 0;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || othersFile) {
      const int fl = fcntl(fd, F_GETFL);
      if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
      if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
        const int err = errno;
        close(fd);
        return Fail("cannot create the listing file", err);
      }
      fd_ = fd;
      return ListingOpen::Opened;
    }
    close(fd);
    exists = true;
  } else if (errno != ENOENT) {
    return OpenDirect(name, inputs);  // the direct open reports what stands in the way
  }
  if (!MakeTemp(target)) return OpenDirect(name, inputs);
  if (exists) {
    // The replacement keeps the mode and, where allowed, the owner of the file it replaces.
    fchmod(fd_, st.st_mode & 07777);
    if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd_, st.st_uid, st.st_gid) != 0) {
      // Only a privileged run may give a file away; the listing is then the caller's.
    }
  }
  return ListingOpen::Opened;
}

// Makes the temporary file beside target; false when the folder takes none.
bool ListingTarget::MakeTemp(const std::string& target) {
  const std::string stem =
      DirOf(target) + "/." + BaseOf(target).substr(0, MAXBASE) + TEMPMARK;
  for (int i = 0; i < TEMPTRIES; ++i) {
    const std::string path = stem + TempSuffix();
    // Registered before it exists, so no moment passes in which a signal
    // would leave it behind.
    const int slot = RegisterTemp(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_ = fd;
      target_ = target;
      tempPath_ = path;
      slot_ = slot;
      return true;
    }
    const int err = errno;
    UnregisterTemp(slot);
    if (err != EEXIST) return false;
  }
  return false;
}

ListingOpen ListingTarget::OpenDirect(const std::string& name, const std::vector<FileId>& inputs) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail("cannot create the listing file", errno);
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return Fail("cannot create the listing file", err);
  }
  if (IsInputId(st, inputs)) {
    close(fd);
    return ListingOpen::IsInput;
  }
  if (S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    const int err = errno;
    close(fd);
    return Fail("cannot create the listing file", err);
  }
  fd_ = fd;
  return ListingOpen::Opened;
}

ListingOpen ListingTarget::OpenAppend(const std::string& name, const std::vector<FileId>& inputs) {
  const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return Fail("cannot open the listing file", errno);
  struct stat st {};
  if (fstat(fd, &st) == 0 && IsInputId(st, inputs)) {
    close(fd);
    return ListingOpen::IsInput;
  }
  // Waits for another run appending to the same file to end. A file that
  // takes no lock (some network file systems) is appended to without one.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  fd_ = fd;
  return ListingOpen::Opened;
}

void ListingTarget::DropTemp() {
  if (tempPath_.empty()) return;
  unlink(tempPath_.c_str());
  UnregisterTemp(slot_);
  tempPath_.clear();
  target_.clear();
  slot_ = -1;
}

bool ListingTarget::Finish() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    const int err = errno;
    DropTemp();
    Fail("cannot close the listing file", err);
    return false;
  }
  if (tempPath_.empty()) return true;
  if (rename(tempPath_.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    DropTemp();
    Fail("cannot replace the listing file", err);
    return false;
  }
  // The name is the target's now; a signal from here on has nothing to remove.
  UnregisterTemp(slot_);
  tempPath_.clear();
  target_.clear();
  slot_ = -1;
  return true;
}

void ListingTarget::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  DropTemp();
}

void InstallListingSignalCleanup() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa {};
    sa.sa_handler = RemoveTempsOnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // the raise in the handler then ends the program
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace kvex
