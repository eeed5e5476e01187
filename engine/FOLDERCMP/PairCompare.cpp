// Comparing one pair of the two trees: identical bytes first, binary files
// byte-wise only, text files by a run of the engine with the run's options.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "Driver.h"
#include "FolderInt.h"
#include "RowFeed.h"
#include "RowSink.h"
#include "kvexeng.h"

namespace kvex::folder {

namespace {


// A file opened for the byte compare; closed on every path.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// Reads up to n bytes, as many as the file has; -1 on a read error.
long ReadFull(int fd, char* buf, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t k = read(fd, buf + got, n - got);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return -1;
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return static_cast<long>(got);
}

// A name to open: the folder it is in (AT_FDCWD: the name is a whole path).
struct At {
  int dir;
  const char* name;
};

std::string SpecialName(At at) {
  struct stat st {};
  if (fstatat(at.dir, at.name, &st, AT_SYMLINK_NOFOLLOW) != 0) return "not a regular file";
  if (S_ISFIFO(st.st_mode)) return "is a FIFO, not compared";
  if (S_ISSOCK(st.st_mode)) return "is a socket, not compared";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device, not compared";
  return "not a regular file, not compared";
}

bool OpenRegular(At at, Fd& f, std::string& reason) {
  f.fd = openat(at.dir, at.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (f.fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = "not a regular file";
    return false;
  }
  return true;
}

// Opens a name the walk found to be a regular file, for reading. The walk's
// kind may be stale (the name replaced by a FIFO, a device or a folder since
// it was listed): one status call on the open descriptor, far cheaper than
// one by name, makes sure that only a regular file is compared.
bool OpenFile(At at, Fd& f, std::string& reason) { return OpenRegular(at, f, reason); }

// Reads up to n bytes in one call (again when interrupted): a regular file
// gives as many as it has left, up to n, so fewer than n mark its end and no
// further call is spent on learning that it has ended. -1 on a read error.
long ReadBlock(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t k = read(fd, buf, n);
    if (k < 0 && errno == EINTR) continue;
    return static_cast<long>(k);
  }
}

// What the byte compare of two regular files found.
enum class Bytes { Same, Differ, Binary, Failed };

Bytes CompareBytes(At n, At o, PairScratch& buf, std::string& reason) {
  Fd nf, of;
  std::string why;
  if (!OpenFile(n, nf, why)) {
    reason = "cannot open the new file: " + why;
    return Bytes::Failed;
  }
  if (!OpenFile(o, of, why)) {
    reason = "cannot open the old file: " + why;
    return Bytes::Failed;
  }
  char* a = buf.a.get();
  char* b = buf.b.get();
  // Block by block; files of different lengths differ in the first block
  // where one ends, and the first block tells whether they are binary.
  bool first = true;
  bool binary = false;
  for (;;) {
    const long ka = ReadBlock(nf.fd, a, CMPBLOCK);
    const long kb = ReadBlock(of.fd, b, CMPBLOCK);
    if (ka < 0 || kb < 0) {
      reason = std::string("read error on the ") + (ka < 0 ? "new" : "old") +
               " file: " + std::strerror(errno);
      return Bytes::Failed;
    }
    if (first) {
      binary = std::memchr(a, '\0', static_cast<std::size_t>(ka)) != nullptr ||
               std::memchr(b, '\0', static_cast<std::size_t>(kb)) != nullptr;
      first = false;
    }
    if (ka != kb || std::memcmp(a, b, static_cast<std::size_t>(ka)) != 0)
      return binary ? Bytes::Binary : Bytes::Differ;
    if (static_cast<std::size_t>(ka) < CMPBLOCK) return Bytes::Same;  // both ended, alike
  }
}

// True when the file's first block holds a NUL byte.
bool IsBinary(const std::string& path, PairScratch& buf) {
  Fd f;
  std::string why;
  if (!OpenRegular({AT_FDCWD, path.c_str()}, f, why)) return false;
  const long k = ReadFull(f.fd, buf.a.get(), CMPBLOCK);
  return k > 0 && std::memchr(buf.a.get(), '\0', static_cast<std::size_t>(k)) != nullptr;
}

std::string LinkText(At at, std::string& reason) {
  std::vector<char> buf(4096);
  for (;;) {
    const ssize_t k = readlinkat(at.dir, at.name, buf.data(), buf.size());
    if (k < 0) {
      reason = std::strerror(errno);
      return {};
    }
    if (static_cast<std::size_t>(k) < buf.size()) return std::string(buf.data(), buf.data() + k);
    buf.resize(buf.size() * 2);
  }
}

// Takes the moved-line count of a run from the end of its rows.
class MovedCount : public RowSink {
 public:
  bool begin(const RowRunInfo&) override { return true; }
  void row(const Row&) override {}
  bool end(const RowTotals& t) override {
    moved = t.moved;
    return true;
  }
  std::int64_t moved = 0;
};

// Runs the engine on the pair and files its totals into out.
void EngineCompare(const std::string& n, const std::string& o, const FolderOptions& opts,
                   PairResult& out) {
  auto run = std::make_unique<Run>();
  // Moved lines are counted only in the rows, which cost a walk of their own.
  std::shared_ptr<MovedCount> moved;
  if (opts.countMoved) {
    moved = std::make_shared<MovedCount>();
    AttachRowSink(*run, moved);
  }
  if (opts.detail)
    if (auto sink = opts.detail(out, n, o)) AttachRowSink(*run, std::move(sink));
  const std::uint16_t rc = RunFiles(*run, n, o, opts.keywords);
  const MS& M = run->M;
  if (rc != CMPOK) {
    out.status = PairStatus::Error;
    std::string text = run->ErrText;
    const std::string head = "kvexeng: ";
    if (text.compare(0, head.size(), head) == 0) text.erase(0, head.size());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    out.reason = text.empty() ? "the comparison ended with code " + std::to_string(rc) : text;
    return;
  }
  out.counted = true;
  // A file on one side only keeps its status; the counts say what it holds.
  if (out.status == PairStatus::OnlyNew || out.status == PairStatus::OnlyOld) {
    out.inserted = M.InsTot;
    out.deleted = M.DelTot;
    return;
  }
  out.inserted = M.InsTot;
  out.deleted = M.DelTot;
  out.reformatted = M.RefmTot;
  if (moved) out.moved = moved->moved;
  if (M.RefmTot + M.InsTot + M.DelTot != 0)
    out.status = PairStatus::Different;
  else if (M.DpOpts || M.IgCase || M.RefmOv)
    out.status = PairStatus::FilteredEquivalent;
  else
    out.status = PairStatus::Equivalent;
}

}  // namespace

void ComparePair(const std::string& newRoot, const std::string& oldRoot,
                 const FolderOptions& opts, PairScratch& buf, PairResult& out, int newDir,
                 int oldDir) {
  const std::string n = newRoot + "/" + out.path;
  const std::string o = oldRoot + "/" + out.path;
  // In open folders a name is opened by its last step, which spares the
  // system the lookup of every folder above it.
  const std::size_t slash = out.path.rfind('/');
  const char* leaf = out.path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  const At na = newDir == AT_FDCWD ? At{AT_FDCWD, n.c_str()} : At{newDir, leaf};
  const At oa = oldDir == AT_FDCWD ? At{AT_FDCWD, o.c_str()} : At{oldDir, leaf};
  const EntryKind nk = out.newKind, ok = out.oldKind;
  if (nk == EntryKind::Missing || ok == EntryKind::Missing) {
    out.status = nk == EntryKind::Missing ? PairStatus::OnlyOld : PairStatus::OnlyNew;
    // With an empty stand-in the file is compared against nothing, so that
    // its lines appear as added or removed; a binary file is not.
    const EntryKind k = nk == EntryKind::Missing ? ok : nk;
    if (opts.detail && !opts.emptyFile.empty() && k == EntryKind::File &&
        !IsBinary(nk == EntryKind::Missing ? o : n, buf))
      EngineCompare(nk == EntryKind::Missing ? opts.emptyFile : n,
                    ok == EntryKind::Missing ? opts.emptyFile : o, opts, out);
    return;
  }
  out.status = PairStatus::Error;
  if (nk == EntryKind::Other || ok == EntryKind::Other) {
    out.reason = (nk == EntryKind::Other ? "the new name " : "the old name ") +
                 SpecialName(nk == EntryKind::Other ? na : oa);
    return;
  }
  if ((nk == EntryKind::Dir) != (ok == EntryKind::Dir)) {
    out.reason = nk == EntryKind::Dir ? "a folder in the new tree, a file in the old"
                                      : "a file in the new tree, a folder in the old";
    return;
  }
  if (nk == EntryKind::Link || ok == EntryKind::Link) {
    if (nk != ok) {
      out.status = PairStatus::Different;
      out.reason = nk == EntryKind::Link ? "a symbolic link in the new tree, a file in the old"
                                         : "a file in the new tree, a symbolic link in the old";
      return;
    }
    std::string why;
    const std::string a = LinkText(na, why);
    if (!why.empty()) {
      out.reason = "cannot read the new link: " + why;
      return;
    }
    const std::string b = LinkText(oa, why);
    if (!why.empty()) {
      out.reason = "cannot read the old link: " + why;
      return;
    }
    out.status = a == b ? PairStatus::Identical : PairStatus::Different;
    return;
  }
  switch (CompareBytes(na, oa, buf, out.reason)) {
    case Bytes::Same: out.status = PairStatus::Identical; return;
    case Bytes::Binary: out.status = PairStatus::BinaryDifferent; return;
    case Bytes::Failed: out.status = PairStatus::Error; return;
    case Bytes::Differ: EngineCompare(n, o, opts, out); return;
  }
}

}  // namespace kvex::folder
