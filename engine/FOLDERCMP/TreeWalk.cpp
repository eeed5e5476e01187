// Walking one tree: every name under a root, links and special files taken
// as they are and never followed or opened, so the walk cannot loop.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <thread>
#include <cerrno>
#include <cstring>

#include "FolderInt.h"

namespace kvex::folder {

namespace {

// Names that version-control systems keep their own data under.
constexpr const char* DEFAULTEXCLUDES[] = {".git", ".hg", ".svn"};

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

// Adds the entries of the folder open as dirFd (whose path is prefix) to out,
// descending into subfolders. Takes ownership of dirFd.
// A folder found at the top of a tree, walked later by a thread of its own.
struct Deferred {
  int fd;
  std::string rel;
  std::size_t at;  // its entry in the top folder's list
};

void WalkInto(int dirFd, const std::string& prefix, const FolderOptions& opts,
              std::vector<TreeEntry>& out, bool& empty, std::vector<Deferred>* defer = nullptr) {
  empty = true;
  DIR* d = fdopendir(dirFd);
  if (d == nullptr) {
    close(dirFd);
    return;
  }
  // The kind comes from the folder entry itself where the file system gives
  // it, which saves a status call for every name; only an entry that may be
  // a file left out by identity is looked at more closely.
  struct Name {
    std::string name;
    unsigned char type;
    ino_t ino;
  };
  std::vector<Name> names;
  while (const dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (Excluded(e->d_name, opts)) continue;
    names.push_back({e->d_name, e->d_type, e->d_ino});
  }
  std::sort(names.begin(), names.end(),
            [](const Name& a, const Name& b) { return a.name < b.name; });
  empty = names.empty();
  for (const Name& n : names) {
    TreeEntry t;
    t.rel = prefix.empty() ? n.name : prefix + "/" + n.name;
    const bool maySkip = MaySkip(n.ino, opts);
    if (n.type == DT_UNKNOWN || maySkip) {
      struct stat st {};
      if (fstatat(dirfd(d), n.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        t.kind = EntryKind::Unreadable;
        t.reason = std::strerror(errno);
        out.push_back(std::move(t));
        continue;
      }
      if (Skipped(st, opts)) continue;
      t.kind = KindOf(st.st_mode);
    } else {
      t.kind = KindOfType(n.type);
    }
    if (t.kind != EntryKind::Dir) {
      out.push_back(std::move(t));
      continue;
    }
    const int sub =
        openat(dirfd(d), n.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0) {
      t.kind = EntryKind::Unreadable;
      t.reason = std::strerror(errno);
      out.push_back(std::move(t));
      continue;
    }
    const std::size_t at = out.size();
    out.push_back(t);
    if (defer != nullptr) {
      defer->push_back({sub, t.rel, at});
      continue;
    }
    bool subEmpty = true;
    WalkInto(sub, t.rel, opts, out, subEmpty);
    out[at].empty = subEmpty;
  }
  closedir(d);
}

}  // namespace

bool IsFolder(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<TreeEntry> WalkTree(const std::string& root, const FolderOptions& opts,
                                unsigned threads) {
  std::vector<TreeEntry> out;
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return out;
  bool empty = true;
  // The folders at the top are walked side by side: a walk is mostly waiting
  // for the file system, and trees are wide at the top.
  std::vector<Deferred> top;
  WalkInto(fd, "", opts, out, empty, &top);
  std::vector<std::vector<TreeEntry>> parts(top.size());
  std::vector<char> partEmpty(top.size(), 1);
  std::atomic<std::size_t> next{0};
  auto walk = [&] {
    for (std::size_t k; (k = next.fetch_add(1)) < top.size();) {
      bool e = true;
      WalkInto(top[k].fd, top[k].rel, opts, parts[k], e);
      partEmpty[k] = e;
    }
  };
  {
    const unsigned n = static_cast<unsigned>(std::min<std::size_t>(threads, top.size()));
    std::vector<std::jthread> pool;
    for (unsigned w = 1; w < n; ++w) pool.emplace_back(walk);
    walk();
  }
  for (std::size_t k = 0; k < top.size(); ++k) {
    out[top[k].at].empty = partEmpty[k] != 0;
    out.insert(out.end(), std::make_move_iterator(parts[k].begin()),
               std::make_move_iterator(parts[k].end()));
  }
  // Each folder's names are sorted, but "a/b" and "a.c" must be ordered by
  // their whole paths to pair the two trees.
  std::sort(out.begin(), out.end(),
            [](const TreeEntry& a, const TreeEntry& b) { return a.rel < b.rel; });
  return out;
}

}  // namespace kvex::folder
