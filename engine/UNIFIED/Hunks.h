// Groups the lines of an edit into the hunks of a unified diff: changes
// with up to N unchanged lines around them, hunks closer than 2N + 1
// unchanged lines merged into one, as diff -u does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "PatchLines.h"

namespace kvex::unified {

class Hunks {
 public:
  // put receives each complete hunk: its "@@ ... @@" line and its lines.
  using Put = std::function<void(const std::string& head, const std::vector<PatchOp>& lines,
                                 std::size_t count)>;
  Hunks(int context, Put put) : ctx_(static_cast<std::size_t>(context)), put_(std::move(put)) {}

  void Add(PatchOp op);
  // Writes the hunk still open.
  void Finish();
  // Hunks handed out so far.
  std::int64_t Count() const { return count_; }

 private:
  void Emit(std::size_t n);
  void Take(PatchOp op);
  void FlushPlus();
  std::vector<PatchOp> plus_;   // added lines of the current run of changes
  std::size_t ctx_;
  Put put_;
  std::deque<PatchOp> before_;  // unchanged lines that may lead the next hunk
  std::vector<PatchOp> hunk_;
  bool open_ = false;
  bool real_ = false;           // the hunk holds a change that is not ignorable
  std::size_t trailing_ = 0;    // unchanged lines after the hunk's last change
  std::int64_t oldNo_ = 0, newNo_ = 0;      // lines of each file passed so far
  std::int64_t oldStart_ = 0, newStart_ = 0;  // the hunk's first line numbers
  std::int64_t count_ = 0;
};

}  // namespace kvex::unified
