// The folder compare as data: JSON Lines, one record a pair between a
// header and the totals ("kvex-folder", version 1; see docs/folder-format.md).
#pragma once

#include <string>

#include "FolderCompare.h"

namespace kvex::folder {

class FolderJson {
 public:
  // The first record: format, version, both roots and the options in force.
  static std::string Header(const std::string& newRoot, const std::string& oldRoot,
                            const std::string& keywords);
  // One record for one pair.
  static std::string Pair(const PairResult& r);
  // The last record: the totals and the end message.
  static std::string Totals(const FolderTotals& t, const std::string& endMessage);
};

// A byte string as a JSON string value: itself when it is valid UTF-8,
// otherwise one code point a byte and raw set, so the bytes can be rebuilt.
std::string JsonText(const std::string& bytes, bool& raw);

}  // namespace kvex::folder
