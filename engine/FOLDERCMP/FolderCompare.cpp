// The folder compare's driver: pairs the two walks by path and has a pool of
// workers compare the pairs, handing results on in path order.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FolderInt.h"

namespace kvex::folder {

const char* StatusName(PairStatus s) {
  switch (s) {
    case PairStatus::OnlyNew: return "only in new";
    case PairStatus::OnlyOld: return "only in old";
    case PairStatus::Identical: return "identical";
    case PairStatus::Equivalent: return "equivalent";
    case PairStatus::FilteredEquivalent: return "filtered equivalent";
    case PairStatus::Different: return "different";
    case PairStatus::BinaryDifferent: return "binary and different";
    case PairStatus::Error: return "error";
  }
  return "error";
}

bool FolderTotals::AnyDifferent() const {
  for (PairStatus s : {PairStatus::OnlyNew, PairStatus::OnlyOld, PairStatus::Different,
                       PairStatus::BinaryDifferent})
    if (byStatus[static_cast<int>(s)] != 0) return true;
  return false;
}

namespace {

// A pair before it is compared: the path and what each side holds there.
struct PendingPair {
  PairResult r;
  std::string reason;  // a side that could not be read
};

// Merges the two sorted walks into the list of pairs. Folders present on
// both sides give no pair (their contents do); a folder on one side only
// gives its files, and a pair of its own only when it is empty, so that an
// empty folder is not lost.
// A folder that one side cannot read gives one error pair; what the other
// side holds under it is not reported as being on one side only.
std::vector<PendingPair> PairUp(const std::vector<TreeEntry>& nw,
                                const std::vector<TreeEntry>& ow) {
  std::vector<PendingPair> out;
  std::vector<std::string> unreadable;
  for (const auto* w : {&nw, &ow})
    for (const TreeEntry& e : *w)
      if (e.kind == EntryKind::Unreadable) unreadable.push_back(e.rel);
  std::sort(unreadable.begin(), unreadable.end());
  auto under = [&](const std::string& rel) {
    for (std::size_t s = rel.find('/'); s != std::string::npos; s = rel.find('/', s + 1))
      if (std::binary_search(unreadable.begin(), unreadable.end(), rel.substr(0, s))) return true;
    return false;
  };
  std::size_t i = 0, j = 0;
  auto add = [&](const TreeEntry* a, const TreeEntry* b) {
    const TreeEntry& t = a != nullptr ? *a : *b;
    if (!unreadable.empty() && under(t.rel)) return;
    const EntryKind ak = a != nullptr ? a->kind : EntryKind::Missing;
    const EntryKind bk = b != nullptr ? b->kind : EntryKind::Missing;
    if (ak == EntryKind::Dir && bk == EntryKind::Dir) return;
    if ((ak == EntryKind::Dir && bk == EntryKind::Missing && !a->empty) ||
        (bk == EntryKind::Dir && ak == EntryKind::Missing && !b->empty))
      return;
    PendingPair p;
    p.r.path = t.rel;
    if (ak == EntryKind::Dir || bk == EntryKind::Dir) {
      if (ak == EntryKind::Missing || bk == EntryKind::Missing) p.r.path += "/";
    }
    p.r.newKind = ak;
    p.r.oldKind = bk;
    if (ak == EntryKind::Unreadable) p.reason = "cannot read the new " + t.rel + ": " + a->reason;
    if (bk == EntryKind::Unreadable && p.reason.empty())
      p.reason = "cannot read the old " + t.rel + ": " + b->reason;
    out.push_back(std::move(p));
  };
  while (i < nw.size() || j < ow.size()) {
    if (j >= ow.size() || (i < nw.size() && nw[i].rel < ow[j].rel)) {
      add(&nw[i++], nullptr);
    } else if (i >= nw.size() || ow[j].rel < nw[i].rel) {
      add(nullptr, &ow[j++]);
    } else {
      add(&nw[i++], &ow[j++]);
    }
  }
  return out;
}

void Classify(const std::string& newRoot, const std::string& oldRoot,
              const FolderOptions& opts, PairScratch& buf, PendingPair& p) {
  if (!p.reason.empty()) {
    p.r.status = PairStatus::Error;
    p.r.reason = p.reason;
    return;
  }
  ComparePair(newRoot, oldRoot, opts, buf, p.r);
}

}  // namespace

FolderTotals CompareTrees(const std::string& newRoot, const std::string& oldRoot,
                          const FolderOptions& opts,
                          const std::function<void(const PairResult&)>& sink) {
  unsigned jobs = opts.jobs != 0 ? opts.jobs : std::thread::hardware_concurrency();
  if (jobs == 0) jobs = 1;
  // The two walks are independent: the old tree is walked beside the new,
  // each with half the workers.
  const unsigned walkers = jobs > 1 ? jobs / 2 : 1;
  std::vector<TreeEntry> oldWalk;
  std::vector<TreeEntry> newWalk;
  {
    std::jthread other([&] { oldWalk = WalkTree(oldRoot, opts, walkers); });
    newWalk = WalkTree(newRoot, opts, walkers);
  }
  std::vector<PendingPair> pairs = PairUp(newWalk, oldWalk);
  newWalk = {};
  oldWalk = {};
  if (jobs > pairs.size()) jobs = pairs.size() > 0 ? static_cast<unsigned>(pairs.size()) : 1;

  // Workers take the next pair to compare; the calling thread hands the
  // results on as soon as every earlier one is done.
  std::atomic<std::size_t> next{0};
  std::vector<char> done(pairs.size(), 0);
  std::mutex mu;
  std::condition_variable cv;
  auto work = [&] {
    // Opening and closing descriptors takes a lock on the table the threads
    // of a process share; with a table of its own a worker opens and closes
    // its files without waiting for the others (it keeps sharing when the
    // system refuses). Not when pairs leave output files behind for the
    // calling thread: their descriptors must be the process's own.
    if (!opts.detail) (void)unshare(CLONE_FILES);
    PairScratch buf;
    for (;;) {
      const std::size_t k = next.fetch_add(1);
      if (k >= pairs.size()) return;
      Classify(newRoot, oldRoot, opts, buf, pairs[k]);
      {
        std::lock_guard<std::mutex> lock(mu);
        done[k] = 1;
      }
      cv.notify_one();
    }
  };
  std::vector<std::jthread> pool;
  if (jobs > 1)
    for (unsigned w = 0; w < jobs; ++w) pool.emplace_back(work);

  FolderTotals t;
  PairScratch own;  // the calling thread's buffers when it compares alone
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (jobs > 1) {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return done[k] != 0; });
    } else {
      Classify(newRoot, oldRoot, opts, own, pairs[k]);
    }
    const PairResult& r = pairs[k].r;
    ++t.pairs;
    ++t.byStatus[static_cast<int>(r.status)];
    t.inserted += r.inserted;
    t.deleted += r.deleted;
    t.reformatted += r.reformatted;
    t.moved += r.moved;
    sink(r);
    // The record is handed on: its texts need no longer be held.
    pairs[k].r.path.clear();
    pairs[k].r.path.shrink_to_fit();
    pairs[k].r.reason.clear();
    pairs[k].r.reason.shrink_to_fit();
  }
  return t;
}

}  // namespace kvex::folder
