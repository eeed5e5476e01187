// Steps of the folder compare shared between its files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FolderCompare.h"
#include "kvexeng.h"

namespace kvex::folder {

// One name found in a tree.
struct TreeEntry {
  std::string rel;  // path relative to the root
  EntryKind kind = EntryKind::Missing;
  bool empty = false;   // a folder that holds no entry (after exclusions)
  std::string reason;   // for Unreadable: why
};

// Every name under root (root itself not included), sorted by path bytes;
// excluded names are left out and not descended into. Folders that cannot be
// read are entries of kind Unreadable; the walk goes on past them.
// The folders at the top of the tree are walked by up to threads threads.
std::vector<TreeEntry> WalkTree(const std::string& root, const FolderOptions& opts,
                                unsigned threads = 1);

// Bytes read at a time when two files are compared byte for byte; the first
// block of each file is also where a NUL marks it as binary.
inline constexpr std::size_t CMPBLOCK = 64 * 1024;

// The read buffers of one worker, allocated once and not cleared: every
// byte compared has been read into them first.
struct PairScratch {
  std::unique_ptr<char[]> a{new char[CMPBLOCK]};
  std::unique_ptr<char[]> b{new char[CMPBLOCK]};
};

// Compares the pair at out.path under both roots (both kinds known) into out.
void ComparePair(const std::string& newRoot, const std::string& oldRoot,
                 const FolderOptions& opts, PairScratch& buf, PairResult& out);

// The options in force as the summary of a two-file run names them.
std::string OptionLiterals(const MS& M);

// True when an option of M may hide differences that the bytes show.
bool Filtering(const MS& M);

}  // namespace kvex::folder
