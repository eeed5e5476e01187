// Steps of the folder compare shared between its files.
#pragma once

#include <string>
#include <vector>

#include "FolderCompare.h"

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
std::vector<TreeEntry> WalkTree(const std::string& root, const FolderOptions& opts);

// Compares the pair at rel under both roots (both kinds known) into out.
void ComparePair(const std::string& newRoot, const std::string& oldRoot,
                 const FolderOptions& opts, PairResult& out);

}  // namespace kvex::folder
