// Where the side-by-side view's navigation goes: changes, found text, lines
// of either file and the partners of moved lines.
#pragma once

#include <QString>

#include "SbsRows.h"

namespace kvsbs {

struct Hit {
  qint64 row = -1;
  Side side = Side::Old;
  bool operator==(const Hit&) const = default;
};

class Navigator {
 public:
  explicit Navigator(const Rows& rows) : rows_(rows) {}

  // The first row of the first change that starts after row from;
  // -1 when there is none.
  qint64 NextChange(qint64 from) const;
  // The first row of the last change that starts before row from;
  // -1 when there is none.
  qint64 PrevChange(qint64 from) const;
  qint64 ChangeCount() const { return qint64(rows_.ChangeStarts().size()); }
  // How many changes start at or before row (0 before the first).
  qint64 ChangeNumber(qint64 row) const;
  // "change k of n" for the change at or before row; "n changes"
  // before the first; "no changes" when there are none.
  QString CounterText(qint64 row) const;

  // The next row after from (forward) or before it (backward)
  // where either side's shown text holds needle, ignoring case, the old side
  // tried first; the search wraps round once and includes row from itself
  // last. No hit: row -1.
  Hit Find(const QString& needle, qint64 from, bool forward) const;

  // The row of line n of side s; -1 when the file has no line n.
  qint64 LineRow(Side s, qint64 n) const { return rows_.RowOfLine(s, n); }
  // The row of the partner of the moved line in row r (either
  // side, the new side tried first); -1 when row r holds no moved line.
  qint64 PartnerOf(qint64 r) const;

 private:
  const Rows& rows_;
};

}  // namespace kvsbs
