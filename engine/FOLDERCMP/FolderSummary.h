// The folder summary: one fixed-column line a pair and the totals, in the
// style of the listing (lines ended by CR LF).
#pragma once

#include <string>

#include "FolderCompare.h"

namespace kvex::folder {

// Composes the summary's lines; each call returns the bytes to write.
class FolderSummary {
 public:
  // The title lines: both roots (absolute) and the option literals in force.
  static std::string Title(const std::string& newRoot, const std::string& oldRoot,
                           const std::string& optLit);
  // One line for one pair.
  static std::string Line(const PairResult& r);
  // The totals lines.
  static std::string Totals(const FolderTotals& t);
  // The end message for the totals (with its " INFORM01: " head).
  static std::string EndMessage(const FolderTotals& t, bool filtered);
};

}  // namespace kvex::folder
