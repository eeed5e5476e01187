// Folder compare: two trees walked side by side, their files paired by the
// path relative to each root, and every pair compared with the options of
// the run, by a pool of worker threads, each with run state of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kvex {
class RowSink;
}

namespace kvex::folder {

// What a name in a tree is. Links are never followed: a link is the text of
// its target.
enum class EntryKind : std::uint8_t { Missing, File, Dir, Link, Other, Unreadable };

// The outcome of one pair.
enum class PairStatus : std::uint8_t {
  OnlyNew,             // the path exists in the new tree only
  OnlyOld,             // the path exists in the old tree only
  Identical,           // the same bytes
  Equivalent,          // the engine finds no difference
  FilteredEquivalent,  // no difference once the options' filters have run
  Different,           // the engine lists changes
  BinaryDifferent,     // a binary file on either side, and the bytes differ
  Error,               // could not be compared; reason says why
};

// The status as the outputs name it ("only in new", "filtered equivalent", ...).
const char* StatusName(PairStatus s);

// True for the statuses that count as "no differences" for the exit status.
inline bool IsSame(PairStatus s) {
  return s == PairStatus::Identical || s == PairStatus::Equivalent ||
         s == PairStatus::FilteredEquivalent;
}

struct PairResult;

// Makes the row output of one pair's run (a unified diff, row records) for a
// worker; it may leave in the result where that output went. Called on the
// worker's thread; null: no output for this pair.
using DetailMaker = std::function<std::shared_ptr<kvex::RowSink>(
    PairResult& r, const std::string& newPath, const std::string& oldPath)>;

struct FolderOptions {
  // The option keywords of the run (icas dcpp rovr ...), applied to every
  // pair as a two-file run applies them; list types and names in it have no
  // effect on the pairs.
  std::string keywords;
  bool countMoved = false;            // "fmvl" is among the keywords: count moved lines
  unsigned jobs = 0;                  // worker threads; 0 takes the number of cores
  std::vector<std::string> excludes;  // shell patterns matched against each name
  bool defaultExcludes = true;        // leave out .git, .hg and .svn
  // Files left out wherever they are found (device, inode): the run's own
  // outputs, which may lie inside a tree and grow while it is walked.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> skipFiles;
  // Row output of each pair compared line by line; with emptyFile (the name
  // of an empty regular file) files on one side only are compared against
  // it as well, as diff -N does.
  DetailMaker detail;
  std::string emptyFile;
};

struct PairResult {
  std::string path;  // relative to both roots, '/' between its steps
  PairStatus status = PairStatus::Error;
  EntryKind newKind = EntryKind::Missing;
  EntryKind oldKind = EntryKind::Missing;
  bool counted = false;  // the counts below come from a run of the engine
  std::int64_t inserted = 0, deleted = 0, reformatted = 0, moved = 0;
  std::string reason;  // for Error: the cause in plain words
  // Where a DetailMaker put this pair's output: an open file, or a named
  // file to read and remove once the result is handed on.
  std::shared_ptr<std::FILE> detailFile;
  std::string detailPath;
};

struct FolderTotals {
  std::int64_t pairs = 0;
  std::int64_t byStatus[8] = {};
  std::int64_t inserted = 0, deleted = 0, reformatted = 0, moved = 0;
  bool AnyDifferent() const;
  bool AnyError() const { return byStatus[static_cast<int>(PairStatus::Error)] != 0; }
};

// True when name is a folder, or a link to one: the roots a user names are
// followed, the names found inside them never.
bool IsFolder(const std::string& name);

// Compares the tree under newRoot with the tree under oldRoot and hands each
// pair's result to sink, sorted by path, on the calling thread; returns the
// totals. The order and the results do not depend on the number of workers.
FolderTotals CompareTrees(const std::string& newRoot, const std::string& oldRoot,
                          const FolderOptions& opts,
                          const std::function<void(const PairResult&)>& sink);

}  // namespace kvex::folder
