// Steps of the folder compare shared between its files.
#pragma once

#include <fcntl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FolderCompare.h"
#include "kvexeng.h"

namespace kvex::folder {

// Bytes read at a time when two files are compared byte for byte; the first
// block of each file is also where a NUL marks it as binary.
inline constexpr std::size_t CMPBLOCK = 64 * 1024;

// The read buffers of one worker, allocated once and not cleared: every
// byte compared has been read into them first.
struct PairScratch {
  std::unique_ptr<char[]> a{new char[CMPBLOCK]};
  std::unique_ptr<char[]> b{new char[CMPBLOCK]};
};

// A pair before it is compared: the path and what each side holds there.
struct PendingPair {
  PairResult r;
  std::string reason;  // a side that could not be read
};

// Walks the trees under newRoot and oldRoot side by side with up to threads
// workers and then hands each pair to each, sorted by path, on the calling
// thread. Excluded names are left out and not descended into; a folder that
// cannot be read is an error pair and the walk goes on past it. With
// compare, each pair is compared (Classify) by the worker that found it.
void WalkPairs(const std::string& newRoot, const std::string& oldRoot, const FolderOptions& opts,
               unsigned threads, bool compare, const std::function<void(PendingPair&)>& each);

// Compares the pair at out.path under both roots (both kinds known) into out.
// newDir and oldDir are the open folders holding the pair's two names; with
// AT_FDCWD (the default) they are opened by their whole paths.
void ComparePair(const std::string& newRoot, const std::string& oldRoot,
                 const FolderOptions& opts, PairScratch& buf, PairResult& out,
                 int newDir = AT_FDCWD, int oldDir = AT_FDCWD);

// Compares a pending pair into its result; one whose side could not be read
// is an error with that reason.
void Classify(const std::string& newRoot, const std::string& oldRoot, const FolderOptions& opts,
              PairScratch& buf, PendingPair& p, int newDir = AT_FDCWD, int oldDir = AT_FDCWD);

// The options in force as the summary of a two-file run names them.
std::string OptionLiterals(const MS& M);

// True when an option of M may hide differences that the bytes show.
bool Filtering(const MS& M);

}  // namespace kvex::folder
