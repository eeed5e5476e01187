// Walking the two trees side by side: each folder that either tree holds is
// listed on both sides at once and its names paired there, so that no tree
// is held whole before its pairs are known. Links and special files are taken
// as they are and never followed or opened, so the walk cannot loop.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "FolderInt.h"

namespace kvex::folder {

namespace {

// Names that version-control systems keep their own data under.
constexpr const char* DEFAULTEXCLUDES[] = {".git", ".hg", ".svn"};

// Flags of every folder opened by the walk: never through a link.
constexpr int DIRFLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool Excluded(const char* name, const FolderOptions& opts) {
  if (opts.defaultExcludes)
    for (const char* d : DEFAULTEXCLUDES)
      if (std::strcmp(name, d) == 0) return true;
  for (const std::string& p : opts.excludes)
    if (fnmatch(p.c_str(), name, 0) == 0) return true;
  return false;
}

bool Skipped(const struct stat& st, const FolderOptions& opts) {
  for (const auto& [dev, ino] : opts.skipFiles)
    if (static_cast<std::uint64_t>(st.st_dev) == dev &&
        static_cast<std::uint64_t>(st.st_ino) == ino)
      return true;
  return false;
}

bool MaySkip(ino_t ino, const FolderOptions& opts) {
  for (const auto& f : opts.skipFiles)
    if (static_cast<std::uint64_t>(ino) == f.second) return true;
  return false;
}

EntryKind KindOfType(unsigned char t) {
  switch (t) {
    case DT_REG: return EntryKind::File;
    case DT_DIR: return EntryKind::Dir;
    case DT_LNK: return EntryKind::Link;
    default: return EntryKind::Other;
  }
}

EntryKind KindOf(mode_t m) {
  if (S_ISREG(m)) return EntryKind::File;
  if (S_ISDIR(m)) return EntryKind::Dir;
  if (S_ISLNK(m)) return EntryKind::Link;
  return EntryKind::Other;
}

// One name of a listed folder.
struct Name {
  std::string name;
  EntryKind kind = EntryKind::Missing;
  std::string reason;  // for Unreadable: why
};

// Longest path handed to one open call; the system refuses longer ones.
constexpr std::size_t PATHSTEP = PATH_MAX / 2;

// Opens the folder at rel under the open folder root (root itself for an
// empty rel); -1 with errno set when it cannot. A path too long for one call
// is opened a stretch of whole steps at a time, so that any depth the walk
// reaches can be opened.
int OpenFolder(int root, const std::string& rel) {
  if (rel.empty()) return openat(root, ".", DIRFLAGS);
  if (rel.size() < PATHSTEP) return openat(root, rel.c_str(), DIRFLAGS);
  int at = root;
  std::size_t from = 0;
  while (true) {
    std::size_t to = rel.size();
    if (to - from >= PATHSTEP) {
      to = rel.rfind('/', from + PATHSTEP);
      if (to == std::string::npos || to <= from) to = rel.find('/', from);  // one long name
      if (to == std::string::npos) to = rel.size();
    }
    const std::string part = rel.substr(from, to - from);
    const int fd = openat(at, part.c_str(), DIRFLAGS);
    const int err = errno;
    if (at != root) close(at);
    if (fd < 0) {
      errno = err;
      return -1;
    }
    if (to >= rel.size()) return fd;
    at = fd;
    from = to + 1;
  }
}

// What the walk found at a folder pair, filled by the worker that lists it:
// the pairs of its names in name order and the nodes of its subfolders.
struct FolderNode {
  std::vector<PendingPair> own;    // the folder's own pair, where it has one
  std::vector<PendingPair> names;  // the pairs of its names that are no folder
  std::vector<std::pair<std::string, std::unique_ptr<FolderNode>>> subs;  // by name
};

// A path that is a folder in at least one tree, with what each side holds
// there; listed by one worker.
struct FolderPair {
  std::string rel;  // empty for the roots
  EntryKind kind[2] = {EntryKind::Dir, EntryKind::Dir};  // new, old
  std::string reason[2];                                 // for Unreadable
  FolderNode* node = nullptr;                            // where its pairs go
};

// Hands the pairs found under node to each, ordered by their whole paths,
// and lets go of them.
// A folder's names are in order, but a subfolder "a" holds paths "a/..."
// that sort after a name such as "a.c" beside it: the subfolder's own pair
// sorts as "a", its contents as "a/", among the names of the folder.
void Visit(FolderNode& node, const std::function<void(PendingPair&)>& each) {
  struct Item {
    std::string_view key;
    int what;  // 0: a name's pair, 1: a subfolder's own pair, 2: its contents
    std::size_t at;
  };
  std::vector<std::string> contentKeys(node.subs.size());
  std::vector<Item> items;
  items.reserve(node.names.size() + 2 * node.subs.size());
  for (std::size_t k = 0; k < node.names.size(); ++k) {
    const std::string& path = node.names[k].r.path;
    const std::size_t slash = path.rfind('/');
    items.push_back({std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1),
                     0, k});
  }
  for (std::size_t k = 0; k < node.subs.size(); ++k) {
    if (!node.subs[k].second->own.empty()) items.push_back({node.subs[k].first, 1, k});
    contentKeys[k] = node.subs[k].first + "/";
    items.push_back({contentKeys[k], 2, k});
  }
  std::sort(items.begin(), items.end(),
            [](const Item& a, const Item& b) { return a.key < b.key; });
  for (const Item& it : items) {
    if (it.what == 0) {
      each(node.names[it.at]);
    } else if (it.what == 1) {
      for (PendingPair& p : node.subs[it.at].second->own) each(p);
    } else {
      Visit(*node.subs[it.at].second, each);
      node.subs[it.at].second.reset();
    }
  }
  node.names = {};
}

// One side of a folder pair while it is listed: the open folder, its names.
class Listing {
 public:
  Listing() = default;
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;
  ~Listing() {
    if (dir_ != nullptr) closedir(dir_);
  }

  // Lists the folder open as fd (taken over): every name not excluded,
  // sorted by bytes, with its kind. empty tells whether the folder holds
  // any name not excluded (a name left out by identity still counts).
  void Read(int fd, const FolderOptions& opts) {
    dir_ = fdopendir(fd);
    if (dir_ == nullptr) {
      close(fd);
      return;
    }
    // The kind comes from the folder entry itself where the file system
    // gives it, which saves a status call for every name; only an entry that
    // may be a file left out by identity is looked at more closely.
    struct Raw {
      std::string name;
      unsigned char type;
      ino_t ino;
    };
    std::vector<Raw> raw;
    while (const dirent* e = readdir(dir_)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      if (Excluded(e->d_name, opts)) continue;
      raw.push_back({e->d_name, e->d_type, e->d_ino});
    }
    std::sort(raw.begin(), raw.end(), [](const Raw& a, const Raw& b) { return a.name < b.name; });
    empty = raw.empty();
    names.reserve(raw.size());
    for (Raw& r : raw) {
      Name n;
      if (r.type == DT_UNKNOWN || MaySkip(r.ino, opts)) {
        struct stat st {};
        if (fstatat(dirfd(dir_), r.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          n.kind = EntryKind::Unreadable;
          n.reason = std::strerror(errno);
        } else if (Skipped(st, opts)) {
          continue;
        } else {
          n.kind = KindOf(st.st_mode);
        }
      } else {
        n.kind = KindOfType(r.type);
      }
      n.name = std::move(r.name);
      names.push_back(std::move(n));
    }
  }

  // The open folder, for opening the names in it; AT_FDCWD when none is.
  int Fd() const { return dir_ != nullptr ? dirfd(dir_) : AT_FDCWD; }

  std::vector<Name> names;
  bool empty = true;

 private:
  DIR* dir_ = nullptr;
};

// The folder pairs still to list, shared by the workers of one walk.
class FolderQueue {
 public:
  // Up to n more workers may be started as folders wait to be listed.
  explicit FolderQueue(unsigned n) : room_(n) {}

  // Adds the first folder pair, which the caller lists itself.
  void Seed(FolderPair f) {
    std::lock_guard<std::mutex> lock(mu_);
    todo_.push_back(std::move(f));
  }
  // Adds folder pairs to list; returns how many more workers to start for
  // them (a worker is started only for a folder that no idle worker takes).
  unsigned Push(std::vector<FolderPair>& more) {
    if (more.empty()) return 0;
    unsigned start = 0;
    {
      std::lock_guard<std::mutex> lock(mu_);
      for (FolderPair& f : more) todo_.push_back(std::move(f));
      if (todo_.size() > idle_)
        start = static_cast<unsigned>(std::min<std::size_t>(room_, todo_.size() - idle_));
      room_ -= start;
    }
    more.clear();
    cv_.notify_all();
    return start;
  }
  // Takes the next folder pair into f; false when none is left and no worker
  // is listing one (so none can be added).
  bool Take(FolderPair& f) {
    std::unique_lock<std::mutex> lock(mu_);
    ++idle_;
    cv_.wait(lock, [&] { return !todo_.empty() || busy_ == 0; });
    --idle_;
    if (todo_.empty()) return false;
    f = std::move(todo_.back());
    todo_.pop_back();
    ++busy_;
    return true;
  }
  // The folder pair taken last by a worker is done.
  void Done() {
    std::lock_guard<std::mutex> lock(mu_);
    if (--busy_ == 0 && todo_.empty()) cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<FolderPair> todo_;  // taken from the back: depth first, few held at once
  unsigned busy_ = 0;             // workers listing a folder
  unsigned idle_ = 0;             // workers waiting for one
  unsigned room_;                 // workers that may still be started
};

// The walk of two trees: the roots, the options, what is found.
class PairWalk {
 public:
  PairWalk(const std::string& newRoot, const std::string& oldRoot, const FolderOptions& opts,
           unsigned threads, bool compare)
      : newRoot_(newRoot), oldRoot_(oldRoot), opts_(opts), compare_(compare), queue_(threads - 1) {
    // A root that cannot be opened holds nothing: every name of the other
    // tree is then on one side only.
    root_[0] = open(newRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    root_[1] = open(oldRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~PairWalk() {
    for (int fd : root_)
      if (fd >= 0) close(fd);
  }
  PairWalk(const PairWalk&) = delete;
  PairWalk& operator=(const PairWalk&) = delete;

  // Walks both trees with the calling thread and up to threads - 1 workers
  // more, then hands each pair to each, sorted by path, on the calling thread.
  void Run(const std::function<void(PendingPair&)>& each) {
    FolderNode top;
    FolderPair roots;
    roots.node = &top;
    queue_.Seed(std::move(roots));  // the calling thread lists the roots itself
    Work(true);
    // Every folder is listed once the calling thread's share ends; the
    // pairs are handed on while the other workers wind down.
    Visit(top, each);
    // No worker starts another now that every folder is listed; the pool
    // is joined as it goes.
    std::vector<std::jthread> pool;
    {
      std::lock_guard<std::mutex> lock(poolMu_);
      pool.swap(pool_);
    }
  }

 private:
  // Lists folder pairs until none is left. Opening and closing descriptors
  // takes a lock on the table the threads of a process share; with a table
  // of its own a worker opens and closes its files without waiting for the
  // others (it keeps sharing when the system refuses). The roots are open
  // before, so every table holds them. Not for the calling thread (own), nor
  // when pairs leave output files behind for the calling thread: their
  // descriptors must be the process's own.
  void Work(bool own) {
    if (!own && !opts_.detail) (void)unshare(CLONE_FILES);
    PairScratch buf;
    FolderPair f;
    while (queue_.Take(f)) {
      List(f, buf);
      queue_.Done();
    }
  }

  // Starts n more workers. Workers are started as folders wait, so that a
  // small tree is not walked with more threads than it has folders.
  void StartWorkers(unsigned n) {
    if (n == 0) return;
    std::lock_guard<std::mutex> lock(poolMu_);
    for (unsigned k = 0; k < n; ++k) pool_.emplace_back([this] { Work(false); });
  }

  // Lists the folder pair f on both sides into its node: its own pair where
  // it has one, the pairs of its names (compared at once when the walk
  // compares), a node for each subfolder, which goes into the queue.
  void List(const FolderPair& f, PairScratch& buf) {
    FolderNode& node = *f.node;
    EntryKind kind[2] = {f.kind[0], f.kind[1]};
    std::string reason[2] = {f.reason[0], f.reason[1]};
    Listing side[2];
    int fd[2] = {-1, -1};
    for (int s = 0; s < 2; ++s) {
      if (kind[s] != EntryKind::Dir) continue;
      if (root_[s] < 0) continue;  // a root not opened holds nothing, so no folder under it
      fd[s] = OpenFolder(root_[s], f.rel);
      if (fd[s] < 0) {
        kind[s] = EntryKind::Unreadable;
        reason[s] = std::strerror(errno);
      }
    }
    // A folder that one side cannot read gives one error pair; what the
    // other side holds under it is not reported as being on one side only.
    if (kind[0] == EntryKind::Unreadable || kind[1] == EntryKind::Unreadable) {
      for (int s = 0; s < 2; ++s)
        if (fd[s] >= 0) close(fd[s]);
      Add(f.rel, kind, reason, false, AT_FDCWD, AT_FDCWD, buf, node.own);
      return;
    }
    for (int s = 0; s < 2; ++s)
      if (fd[s] >= 0) side[s].Read(fd[s], opts_);
    if (!f.rel.empty()) {
      // Folders on both sides give no pair (their contents do); a folder on
      // one side only gives its files, and a pair of its own only when it is
      // empty, so that an empty folder is not lost; a folder against any
      // other kind is a pair of its own besides its contents.
      const bool dir0 = kind[0] == EntryKind::Dir, dir1 = kind[1] == EntryKind::Dir;
      if (!(dir0 && dir1)) {
        const bool oneSided = kind[0] == EntryKind::Missing || kind[1] == EntryKind::Missing;
        if (!oneSided || side[dir0 ? 0 : 1].empty)
          Add(f.rel, kind, reason, oneSided, AT_FDCWD, AT_FDCWD, buf, node.own);
      }
    }
    // The two sorted lists merged by name.
    std::vector<FolderPair> sub;
    const std::vector<Name>& a = side[0].names;
    const std::vector<Name>& b = side[1].names;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      const Name* n[2] = {nullptr, nullptr};
      if (j >= b.size() || (i < a.size() && a[i].name < b[j].name)) {
        n[0] = &a[i++];
      } else if (i >= a.size() || b[j].name < a[i].name) {
        n[1] = &b[j++];
      } else {
        n[0] = &a[i++];
        n[1] = &b[j++];
      }
      EntryKind k[2];
      std::string why[2];
      for (int s = 0; s < 2; ++s) {
        k[s] = n[s] != nullptr ? n[s]->kind : EntryKind::Missing;
        if (n[s] != nullptr) why[s] = n[s]->reason;
      }
      const std::string& name = n[0] != nullptr ? n[0]->name : n[1]->name;
      std::string rel = f.rel.empty() ? name : f.rel + "/" + name;
      if (k[0] == EntryKind::Dir || k[1] == EntryKind::Dir) {
        FolderPair p;
        p.rel = std::move(rel);
        node.subs.emplace_back(name, std::make_unique<FolderNode>());
        p.node = node.subs.back().second.get();
        for (int s = 0; s < 2; ++s) {
          p.kind[s] = k[s];
          p.reason[s] = std::move(why[s]);
        }
        sub.push_back(std::move(p));
        continue;
      }
      Add(rel, k, why, false, side[0].Fd(), side[1].Fd(), buf, node.names);
    }
    StartWorkers(queue_.Push(sub));
  }

  // Files the pair at rel with the kinds and reasons of both sides into out,
  // comparing it when the walk compares; newDir and oldDir are the open
  // folders that hold it (AT_FDCWD: opened by its whole path). With
  // folderMark (an empty folder on one side only) the path ends in '/'.
  void Add(const std::string& rel, const EntryKind kind[2], const std::string reason[2],
           bool folderMark, int newDir, int oldDir, PairScratch& buf,
           std::vector<PendingPair>& out) {
    PendingPair p;
    p.r.path = rel;
    if (folderMark) p.r.path += '/';
    p.r.newKind = kind[0];
    p.r.oldKind = kind[1];
    if (kind[0] == EntryKind::Unreadable)
      p.reason = "cannot read the new " + rel + ": " + reason[0];
    if (kind[1] == EntryKind::Unreadable && p.reason.empty())
      p.reason = "cannot read the old " + rel + ": " + reason[1];
    if (compare_) Classify(newRoot_, oldRoot_, opts_, buf, p, newDir, oldDir);
    out.push_back(std::move(p));
  }

  const std::string& newRoot_;
  const std::string& oldRoot_;
  const FolderOptions& opts_;
  const bool compare_;
  int root_[2] = {-1, -1};
  FolderQueue queue_;
  std::mutex poolMu_;
  std::vector<std::jthread> pool_;  // the workers besides the calling thread
};

}  // namespace

bool IsFolder(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void WalkPairs(const std::string& newRoot, const std::string& oldRoot, const FolderOptions& opts,
               unsigned threads, bool compare, const std::function<void(PendingPair&)>& each) {
  PairWalk walk(newRoot, oldRoot, opts, threads == 0 ? 1 : threads, compare);
  walk.Run(each);
}

}  // namespace kvex::folder
