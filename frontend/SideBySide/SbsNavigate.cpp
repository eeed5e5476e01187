/*
 * Answers where to go from a given row by reading Rows. Change lookups are binary searches over
 * ChangeStarts, which must therefore be ascending, while text search walks the rows one by one. A
 * row of -1 means there is nowhere to go.
 */
#include "SbsNavigate.h"

#include <algorithm>

#include "SbsText.h"

namespace kvsbs {

qint64 Navigator::NextChange(qint64 from) const {
  const auto& s = rows_.ChangeStarts();
  // Strictly after: with starts 4 and 9, from 4 gives 9.
  const auto it = std::upper_bound(s.begin(), s.end(), from);
  return it == s.end() ? -1 : *it;
}

qint64 Navigator::PrevChange(qint64 from) const {
  const auto& s = rows_.ChangeStarts();
  const auto it = std::lower_bound(s.begin(), s.end(), from);
  return it == s.begin() ? -1 : *(it - 1);
}

qint64 Navigator::ChangeNumber(qint64 row) const {
  const auto& s = rows_.ChangeStarts();
  return qint64(std::upper_bound(s.begin(), s.end(), row) - s.begin());
}

QString Navigator::CounterText(qint64 row) const {
  const qint64 n = ChangeCount();
  if (n == 0) return QStringLiteral("no changes");
  const qint64 k = ChangeNumber(row);
  if (k == 0) return n == 1 ? QStringLiteral("1 change") : QStringLiteral("%1 changes").arg(n);
  return QStringLiteral("change %1 of %2").arg(k).arg(n);
}

Hit Navigator::Find(const QString& needle, qint64 from, bool forward) const {
  const qint64 n = rows_.Count();
  if (needle.isEmpty() || n == 0) return {};
  // An invalid start is placed so that step 1 tests the first row, or the last when going
  // backward.
  if (from < 0 || from >= n) from = forward ? n - 1 : 0;
  for (qint64 step = 1; step <= n; ++step) {
    // The added n keeps the index from going negative: from 0, step 1, n 5 gives 4.
    const qint64 r = forward ? (from + step) % n : ((from - step) % n + n) % n;
    for (Side s : {Side::Old, Side::New}) {
      const Cell c = rows_.At(r, s);
      if (c.Present() && DisplayText(c.bytes).contains(needle, Qt::CaseInsensitive)) return {r, s};
    }
  }
  return {};
}

qint64 Navigator::PartnerOf(qint64 r) const {
  if (r < 0 || r >= rows_.Count()) return -1;
  const qint64 p = rows_.PartnerRow(r, Side::New);
  return p >= 0 ? p : rows_.PartnerRow(r, Side::Old);
}

}  // namespace kvsbs
