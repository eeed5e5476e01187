// Character-level differences of a line pair, computed with dtl.
#include "SbsCharDiff.h"

#include <QList>

#include <dtl/dtl.hpp>

#include <algorithm>

namespace kvsbs {

namespace {

using Text = std::vector<char32_t>;

Text CodePoints(const QString& s) {
  const QList<uint> ucs = s.toUcs4();
  return Text(ucs.begin(), ucs.end());
}

// Character equality with a budget: once the budget is spent every pair
// compares equal, which ends the edit script's search at once (its result
// is then not used).
class BudgetCompare : public dtl::Compare<char32_t> {
 public:
  BudgetCompare() = default;
  explicit BudgetCompare(long long* left) : left_(left) {}
  bool impl(const char32_t& a, const char32_t& b) const override {
    if (*left_ <= 0) return true;
    --*left_;
    return a == b;
  }

 private:
  long long* left_ = nullptr;
};

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t'; }

// Closes the span list's last run at end, marking it blank-only
// when every character in it is a blank.
void AddTo(std::vector<Span>& spans, const Text& text, int begin, int end) {
  if (begin >= end) return;
  if (!spans.empty() && spans.back().end == begin) {
    spans.back().end = end;
  } else {
    spans.push_back({begin, end, false});
  }
  Span& s = spans.back();
  s.blankOnly = std::all_of(text.begin() + s.begin, text.begin() + s.end, IsBlank);
}

LineMarks Whole(const Text& a, const Text& b) {
  LineMarks m;
  m.wholeLine = true;
  if (!a.empty()) m.oldSpans.push_back({0, int(a.size()), false});
  if (!b.empty()) m.newSpans.push_back({0, int(b.size()), false});
  return m;
}

}  // namespace

LineMarks DiffLine(const QString& oldText, const QString& newText) {
  const Text a = CodePoints(oldText);
  const Text b = CodePoints(newText);
  LineMarks m;
  // The common start and end cost nothing to set aside and are never marked.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
    ++tail;
  const Text ma(a.begin() + long(head), a.end() - long(tail));
  const Text mb(b.begin() + long(head), b.end() - long(tail));
  if (ma.empty() && mb.empty()) return m;
  if (ma.empty() || mb.empty()) {
    AddTo(m.oldSpans, a, int(head), int(a.size() - tail));
    AddTo(m.newSpans, b, int(head), int(b.size() - tail));
    return m;
  }
  if (ma.size() > std::size_t(kMaxDiffChars) || mb.size() > std::size_t(kMaxDiffChars)) return Whole(a, b);

  long long left = kMaxCompareSteps;
  dtl::Diff<char32_t, Text, BudgetCompare> diff(ma, mb, BudgetCompare(&left));
  diff.compose();
  if (left <= 0) return Whole(a, b);
  const double share = double(diff.getEditDistance()) / double(a.size() + b.size());
  if (share > kMaxEditShare) return Whole(a, b);
  // The script's positions are 1-based within the compared middle parts.
  for (const auto& [c, info] : diff.getSes().getSequence()) {
    (void)c;
    if (info.type == dtl::SES_DELETE) {
      const int at = int(head) + int(info.beforeIdx) - 1;
      AddTo(m.oldSpans, a, at, at + 1);
    } else if (info.type == dtl::SES_ADD) {
      const int at = int(head) + int(info.afterIdx) - 1;
      AddTo(m.newSpans, b, at, at + 1);
    }
  }
  return m;
}

}  // namespace kvsbs
