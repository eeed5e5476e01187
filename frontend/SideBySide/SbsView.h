// The side-by-side view itself: two panes (old file left, new file right)
// with line-number gutters, one shared vertical scroll, painting only the
// rows in sight; and the overview strip that shows where the changes are.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <vector>

#include "SbsCharDiff.h"
#include "SbsColors.h"
#include "SbsRows.h"

namespace kvsbs {

class SbsView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit SbsView(QWidget* parent = nullptr);

  // Shows rows (not owned; nullptr shows nothing), tabs at
  // tabWidth (the default width when < 1); the first row becomes current.
  void SetRows(const Rows* rows, int tabWidth);
  const Rows* RowsShown() const { return rows_; }
  // Counts the SetRows calls: what was drawn for an older count is stale.
  quint64 Generation() const { return generation_; }

  qint64 CurrentRow() const { return current_; }
  // Makes row r (clamped to the rows) current and brings it into
  // sight; with jump, it is placed a third down the view when it was out of
  // sight.
  void SetCurrentRow(qint64 r, bool jump = false);
  // Scrolls pane s horizontally so that the column is in sight.
  void ShowColumn(Side s, int column);
  // The horizontal scroll bar of pane s: each pane scrolls through its
  // file's whole lines on its own.
  QScrollBar* PaneScrollBar(Side s) const { return hbar_[int(s)]; }
  qint64 TopRow() const;
  int VisibleRows() const;
  int RowHeight() const { return rowHeight_; }
  int TabWidth() const { return tabWidth_; }
  // The first and the last row of each change, in row order.
  const std::vector<std::pair<qint64, qint64>>& Changes() const { return changes_; }
  // For each change: 1 when it changes old lines, 2 new lines, 3 both.
  const std::vector<std::uint8_t>& ChangeSides() const { return changeSides_; }
  // The marks within row r's pair (for rows whose two lines are compared);
  // null for other rows.
  const LineMarks* MarksOf(qint64 r);
  // The text found last: row, side and its columns [begin, end), framed
  // when painted; row -1 when none.
  struct Found {
    qint64 row = -1;
    Side side = Side::Old;
    int begin = 0, end = 0;
    bool operator==(const Found&) const = default;
  };
  void SetFound(const Found& f);
  const Found& FoundText() const { return found_; }
  // The pane of side s in viewport coordinates, gutter included.
  QRect PaneRect(Side s) const;
  const SbsColors& Colors() const { return colors_; }

 signals:
  void CurrentRowChanged(qint64 row);
  // Enter, a double click or a click on a moved line's arrow.
  void PartnerRequested(qint64 row);
  void ViewMoved();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void changeEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateMetrics();
  void UpdateScrollBars();
  // Makes row t (clamped) the top row and moves the scroll bar
  // to match without it scrolling again.
  void SetTop(qint64 t);
  qint64 MaxTop() const;
  qint64 RowAt(int y) const;
  int GutterWidth() const;
  void PaintCell(QPainter& p, qint64 r, Side s, int y);

  const Rows* rows_ = nullptr;
  quint64 generation_ = 0;
  // The top row in 64 bits; the scroll bar counts in int, so with more rows
  // than an int holds each of its steps is scrollScale_ rows.
  qint64 top_ = 0;
  qint64 scrollScale_ = 1;
  int tabWidth_ = 8;
  qint64 current_ = -1;
  int rowHeight_ = 16;
  int charWidth_ = 8;
  int ascent_ = 12;
  int digits_ = 1;
  qint64 widestColumns_[2] = {0, 0};
  QScrollBar* hbar_[2] = {nullptr, nullptr};
  std::vector<std::pair<qint64, qint64>> changes_;
  std::vector<std::uint8_t> changeSides_;
  Found found_;
  QHash<qint64, LineMarks> marks_;  // rows in sight, recomputed as they come into sight
  SbsColors colors_;
};

// The strip beside the scroll bar: a mark for every change (old red, new
// blue), the rows in sight framed; a click brings that part of the files
// into sight.
class SbsOverview : public QWidget {
  Q_OBJECT
 public:
  explicit SbsOverview(SbsView* view, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The row a click at height y of the strip goes to.
  qint64 RowAtY(int y) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void PaintChanges(QPainter& p) const;

  SbsView* view_;
  // The change marks drawn once for the rows, size and colours they were
  // drawn for; a repaint adds only the frame of the rows in sight.
  QImage marks_;
  quint64 marksGeneration_ = ~quint64(0);
  QRgb marksBase_ = 0;
};

}  // namespace kvsbs
