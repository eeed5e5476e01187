// The folder compare under the shell interface: the summary, the pair
// records or one unified diff of the whole tree on an output stream, and
// diff's exit status.
#pragma once

#include <cstdio>
#include <string>

#include "FolderCompare.h"

namespace kvex::folder {

enum class FolderFormat { Summary, Json, Unified };

struct FolderShellSetup {
  std::string newRoot, oldRoot;  // as given: the labels of the unified diff
  FolderFormat format = FolderFormat::Summary;
  int context = 3;               // unified diff context lines
  bool color = false;            // colour the unified diff
  bool details = false;          // json: each pair's row records after its record
  bool brief = false;            // only which pairs differ, as diff -rq
  bool reportSame = false;       // also which pairs are identical, as diff -s
  FolderOptions opts;
  std::FILE* out = stdout;
};

// Runs the folder compare and writes the chosen output to s.out; returns 0
// when every pair holds the same text on both sides, 1 when some differ or
// exist on one side only, 2 on trouble (reported on standard error).
int FolderShellRun(FolderShellSetup s);

}  // namespace kvex::folder
