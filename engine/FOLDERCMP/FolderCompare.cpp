// The folder compare's driver: has the pairs of the two trees compared by a
// pool of workers and hands the results on in path order.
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

void Classify(const std::string& newRoot, const std::string& oldRoot, const FolderOptions& opts,
              PairScratch& buf, PendingPair& p, int newDir, int oldDir) {
  if (!p.reason.empty()) {
    p.r.status = PairStatus::Error;
    p.r.reason = p.reason;
    return;
  }
  ComparePair(newRoot, oldRoot, opts, buf, p.r, newDir, oldDir);
}

FolderTotals CompareTrees(const std::string& newRoot, const std::string& oldRoot,
                          const FolderOptions& opts,
                          const std::function<void(const PairResult&)>& sink) {
  unsigned jobs = opts.jobs != 0 ? opts.jobs : std::thread::hardware_concurrency();
  if (jobs == 0) jobs = 1;
  FolderTotals t;
  auto handOn = [&](const PairResult& r) {
    ++t.pairs;
    ++t.byStatus[static_cast<int>(r.status)];
    t.inserted += r.inserted;
    t.deleted += r.deleted;
    t.reformatted += r.reformatted;
    t.moved += r.moved;
    sink(r);
  };
  // Without row output a pair is compared by the worker that finds it, in
  // the folders it has open, while the walk goes on, and handed on straight
  // from the walk.
  if (!opts.detail) {
    WalkPairs(newRoot, oldRoot, opts, jobs, true, [&](PendingPair& p) { handOn(p.r); });
    return t;
  }
  // Row output goes through files the calling thread reads in path order:
  // those pairs are compared after the walk and handed on as soon as every
  // earlier one is done, so that few are held at once.
  std::vector<PendingPair> pairs;
  WalkPairs(newRoot, oldRoot, opts, jobs, false,
            [&](PendingPair& p) { pairs.push_back(std::move(p)); });
  if (jobs > pairs.size()) jobs = pairs.size() > 0 ? static_cast<unsigned>(pairs.size()) : 1;

  // Workers take the next pair to compare; the calling thread hands the
  // results on as soon as every earlier one is done.
  std::atomic<std::size_t> next{0};
  std::vector<char> done(pairs.size(), 0);
  std::mutex mu;
  std::condition_variable cv;
  auto work = [&] {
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

  PairScratch own;  // the calling thread's buffers when it compares alone
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    if (jobs > 1) {
      std::unique_lock<std::mutex> lock(mu);
      cv.wait(lock, [&] { return done[k] != 0; });
    } else {
      Classify(newRoot, oldRoot, opts, own, pairs[k]);
    }
    handOn(pairs[k].r);
    // The record is handed on: its texts need no longer be held.
    pairs[k].r.path.clear();
    pairs[k].r.path.shrink_to_fit();
    pairs[k].r.reason.clear();
    pairs[k].r.reason.shrink_to_fit();
  }
  return t;
}

}  // namespace kvex::folder
