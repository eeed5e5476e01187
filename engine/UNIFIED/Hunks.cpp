#include "Hunks.h"

namespace kvex::unified {

namespace {

// "start,count" of one side; a count of 1 is left out and an empty side
// names the line before it, as diff -u writes them.
std::string Range(std::int64_t start, std::int64_t count) {
  if (count == 0) return std::to_string(start - 1) + ",0";
  if (count == 1) return std::to_string(start);
  return std::to_string(start) + "," + std::to_string(count);
}

}  // namespace

void Hunks::Add(PatchOp op) {
  // Within a run of changes the removed lines come first, as diff -u
  // writes them; the rows put a new line before the old one opposite it.
  if (op.tag == '+') {
    plus_.push_back(std::move(op));
    return;
  }
  if (op.tag == ' ') FlushPlus();
  Take(std::move(op));
}

void Hunks::FlushPlus() {
  for (auto& p : plus_) Take(std::move(p));
  plus_.clear();
}

void Hunks::Take(PatchOp op) {
  if (op.tag == ' ') {
    ++oldNo_;
    ++newNo_;
    if (!open_) {
      before_.push_back(std::move(op));
      if (before_.size() > ctx_) before_.pop_front();
      return;
    }
    hunk_.push_back(std::move(op));
    if (++trailing_ > 2 * ctx_) {
      // The next change is too far away: the hunk ends N lines after its last
      // change and the last N unchanged lines may lead the next one.
      Emit(hunk_.size() - (trailing_ - ctx_));
      before_.assign(hunk_.end() - static_cast<std::ptrdiff_t>(ctx_), hunk_.end());
      hunk_.clear();
      open_ = false;
    }
    return;
  }
  if (!open_) {
    open_ = true;
    real_ = false;
    oldStart_ = oldNo_ - static_cast<std::int64_t>(before_.size()) + 1;
    newStart_ = newNo_ - static_cast<std::int64_t>(before_.size()) + 1;
    hunk_.assign(std::make_move_iterator(before_.begin()), std::make_move_iterator(before_.end()));
    before_.clear();
  }
  if (op.tag == '-') ++oldNo_; else ++newNo_;
  real_ = real_ || !op.ignorable;
  trailing_ = 0;
  hunk_.push_back(std::move(op));
}

void Hunks::Finish() {
  FlushPlus();
  if (!open_) return;
  Emit(hunk_.size() - (trailing_ > ctx_ ? trailing_ - ctx_ : 0));
  hunk_.clear();
  open_ = false;
}

void Hunks::Emit(std::size_t n) {
  // A hunk of don't-process lines only is left out, as diff -I leaves it.
  if (!real_) return;
  std::int64_t oldCount = 0, newCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (hunk_[i].tag != '+') ++oldCount;
    if (hunk_[i].tag != '-') ++newCount;
  }
  put_("@@ -" + Range(oldStart_, oldCount) + " +" + Range(newStart_, newCount) + " @@\n", hunk_,
       n);
  ++count_;
}

}  // namespace kvex::unified
