/*
 * Paints two aligned panes of rows and a narrow strip that marks the changes, and turns keys,
 * wheel and clicks into a current row and a top row. SetRows scans the rows once for line widths
 * and change ranges; after that paintEvent takes just the rows in sight, and PaintCell decodes,
 * lays out and colours one side of a row. top_ holds the exact vertical position, which the scroll
 * bar mirrors, in coarser steps when an int is too small. ViewMoved makes the strip repaint, and
 * the strip steers the view through SetCurrentRow. The rows are borrowed, so they must stay alive
 * while shown.
 */
#include "SbsView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

#include "SbsText.h"

namespace kvsbs {

namespace {

// Pixels between the two panes.
constexpr int kPaneGap = 6;
// Blank pixels around gutter numbers and before a line's text.
constexpr int kPad = 4;
// Characters of the gutter beyond the line number: a marker and a space.
constexpr int kMarkerChars = 2;
// Columns one press of Left or Right scrolls.
constexpr int kColumnStep = 4;
// Marks of at most this many rows are kept; the rows in sight are far fewer.
constexpr int kMarksKept = 512;
constexpr int kStripWidth = 14;

// Tells whether the two cells of a row are worth a character diff: both must be present, and the
// pair either reformatted or flagged CELL_PAIRED. MarksOf returns null for the rest.
bool Compared(const Cell& o, const Cell& n) {
  if (!o.Present() || !n.Present()) return false;
  return o.kind == LineKind::Reformat || (o.flags & CELL_PAIRED) != 0;
}

bool IsMoved(LineKind k) { return k == LineKind::MovedInsert || k == LineKind::MovedDelete; }

}  // namespace

SbsView::SbsView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The area's own horizontal bar is replaced by one under each pane.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bars must exist before the lines below: the margin is measured from hbar_[0], and setFont
  // can reach changeEvent, whose UpdateScrollBars uses both.
  for (QScrollBar*& bar : hbar_) {
    bar = new QScrollBar(Qt::Horizontal, this);
    connect(bar, &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  }
  setViewportMargins(0, 0, 0, hbar_[0]->sizeHint().height());
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  setFont(f);
  UpdateMetrics();
}

void SbsView::SetRows(const Rows* rows, int tabWidth) {
  rows_ = rows;
  // The strip compares this count with the one its cached image was drawn for, so even the same
  // pointer set again gets fresh marks.
  ++generation_;
  tabWidth_ = tabWidth < 1 ? kDefaultTabWidth : tabWidth;
  marks_.clear();
  found_ = Found{};
  changes_.clear();
  changeSides_.clear();
  widestColumns_[0] = widestColumns_[1] = 0;
  // With no current row, the SetCurrentRow(0) below counts as a change and emits
  // CurrentRowChanged, even if row 0 was current before.
  current_ = -1;
  qint64 lines = 1;
  if (rows_ != nullptr) {
    lines = std::max({lines, rows_->LineCount(Side::Old), rows_->LineCount(Side::New)});
    // A column bound from the bytes: each tab widens by at most tabWidth-1.
    for (qint64 r = 0; r < rows_->Count(); ++r) {
      for (Side s : {Side::Old, Side::New}) {
        const Cell c = rows_->At(r, s);
        const qint64 tabs = std::count(c.bytes.begin(), c.bytes.end(), '\t');
        qint64& widest = widestColumns_[int(s)];
        // The bound holds because no character takes more columns than it has UTF-8 bytes. With
        // tabs at 8, "a\tb" gives 3 + 7 = 10, while it really ends at column 9.
        widest = std::max(widest, qint64(c.bytes.size()) + tabs * (tabWidth_ - 1));
      }
    }
    for (std::size_t k = 0; k < rows_->ChangeStarts().size(); ++k) {
      const qint64 first = rows_->ChangeStarts()[k], last = rows_->ChangeLasts()[k];
      changes_.emplace_back(first, last);
      // Bit 1 stands for the old side, bit 2 for the new; the scan of a change stops as soon as
      // both are set.
      std::uint8_t sides = 0;
      for (qint64 r = first; r <= last && sides != 3; ++r) {
        if (IsChangeKind(rows_->At(r, Side::Old).kind)) sides |= 1;
        if (IsChangeKind(rows_->At(r, Side::New).kind)) sides |= 2;
      }
      changeSides_.push_back(sides);
    }
  }
  // Must be set before UpdateScrollBars, which needs the gutter width and so the digits of the
  // highest line number.
  digits_ = int(QString::number(lines).size());
  top_ = 0;
  UpdateScrollBars();
  SetTop(0);
  for (QScrollBar* bar : hbar_) bar->setValue(0);
  if (rows_ != nullptr && rows_->Count() > 0) SetCurrentRow(0);
  viewport()->update();
  emit ViewMoved();
}

void SbsView::UpdateMetrics() {
  const QFontMetrics fm(font());
  // At least 1, since columns are found by dividing by this width.
  charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('X')));
  // The two extra pixels leave one above the text, which ascent_ accounts for, and one below.
  rowHeight_ = fm.height() + 2;
  ascent_ = fm.ascent() + 1;
  colors_ = SbsColors::From(palette());
}

int SbsView::GutterWidth() const { return (digits_ + kMarkerChars) * charWidth_ + 2 * kPad; }

// Both panes get the same width, so callers may measure either one. A viewport of 806 pixels gives
// two panes of 400, the new one starting at x = 406.
QRect SbsView::PaneRect(Side s) const {
  const int w = std::max(0, (viewport()->width() - kPaneGap) / 2);
  const int x = s == Side::Old ? 0 : w + kPaneGap;
  return QRect(x, 0, w, viewport()->height());
}

qint64 SbsView::TopRow() const { return top_; }

// The highest top row that still fills the view: 100 rows with 30 visible give 70, and fewer rows
// than fit give 0.
qint64 SbsView::MaxTop() const {
  const qint64 count = rows_ != nullptr ? rows_->Count() : 0;
  return std::max<qint64>(0, count - VisibleRows());
}

void SbsView::SetTop(qint64 t) {
  top_ = std::clamp<qint64>(t, 0, MaxTop());
  {
    // Without the blocker the bar would call scrollContentsBy, which sets top_ from the bar's
    // value and so rounds it down to a multiple of scrollScale_.
    const QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setValue(int(top_ / scrollScale_));
  }
  viewport()->update();
  emit ViewMoved();
}

// Counts whole rows only, but at least one, so that paging moves even in a tiny view; paintEvent
// adds the row cut off at the bottom.
int SbsView::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

void SbsView::UpdateScrollBars() {
  const qint64 maxTop = MaxTop();
  // Keeps the bar's range within an int: a maxTop of 3,000,000,000 gives a scale of 2 and a range
  // up to 1,500,000,000. For ordinary files the scale is 1.
  scrollScale_ = maxTop / std::numeric_limits<int>::max() + 1;
  {
    const QSignalBlocker quiet(verticalScrollBar());
    verticalScrollBar()->setRange(0, int(maxTop / scrollScale_));
    // A taller view or fewer rows can lower the limit. The signals are blocked here, so callers
    // emit ViewMoved themselves where the strip must follow.
    top_ = std::min(top_, maxTop);
    verticalScrollBar()->setValue(int(top_ / scrollScale_));
  }
  verticalScrollBar()->setPageStep(int(std::max<qint64>(1, VisibleRows() / scrollScale_)));
  verticalScrollBar()->setSingleStep(1);
  const int textWidth = std::max(0, PaneRect(Side::Old).width() - GutterWidth() - kPad);
  const QRect vp = viewport()->geometry();
  for (Side s : {Side::Old, Side::New}) {
    QScrollBar* bar = hbar_[int(s)];
    const qint64 wide = widestColumns_[int(s)] * charWidth_ + kPad;
    // The range is what does not fit: 200 columns of 8 pixels plus the pad make 1604, and with 340
    // pixels for text the bar runs to 1264.
    bar->setRange(0, int(std::clamp<qint64>(wide - textWidth, 0, std::numeric_limits<int>::max())));
    bar->setPageStep(std::max(1, textWidth));
    bar->setSingleStep(charWidth_);
    const QRect pane = PaneRect(s);
    // The bars are children of the area, not of the viewport, so they are placed in the area's
    // coordinates, in the margin the constructor reserved below the viewport.
    bar->setGeometry(vp.left() + pane.left(), vp.bottom() + 1, pane.width(), bar->sizeHint().height());
  }
}

void SbsView::SetCurrentRow(qint64 r, bool jump) {
  if (rows_ == nullptr || rows_->Count() == 0) return;
  r = std::clamp<qint64>(r, 0, rows_->Count() - 1);
  const qint64 top = TopRow();
  const int visible = VisibleRows();
  if (r < top || r >= top + visible) {
    // With 30 rows visible, a jump to row 500 puts row 490 on top; a plain step down to row 130
    // scrolls just enough to show it last, with 101 on top. SetTop clamps both.
    const qint64 want = jump ? r - visible / 3 : (r < top ? r : r - visible + 1);
    SetTop(want);
  }
  if (r != current_) {
    current_ = r;
    emit CurrentRowChanged(r);
  }
  viewport()->update();
}

void SbsView::SetFound(const Found& f) {
  found_ = f;
  viewport()->update();
}

void SbsView::ShowColumn(Side s, int column) {
  const int textWidth = std::max(charWidth_, PaneRect(Side::Old).width() - GutterWidth() - kPad);
  const int x = column * charWidth_;
  QScrollBar* h = hbar_[int(s)];
  // Leaves the pane alone when the whole column is in sight; otherwise it lands a third of the way
  // in, so that some text before it shows.
  if (x < h->value() || x + charWidth_ > h->value() + textWidth) h->setValue(std::max(0, x - textWidth / 3));
}

qint64 SbsView::RowAt(int y) const {
  if (rows_ == nullptr) return -1;
  const qint64 r = TopRow() + y / rowHeight_;
  return r < rows_->Count() ? r : -1;
}

// The diff is made on first request and serves both panes. The pointer leads into the cache, so
// use it before asking for another row or calling SetRows: either may empty or rearrange the
// cache.
const LineMarks* SbsView::MarksOf(qint64 r) {
  if (rows_ == nullptr || r < 0 || r >= rows_->Count()) return nullptr;
  const Cell o = rows_->At(r, Side::Old), n = rows_->At(r, Side::New);
  if (!Compared(o, n)) return nullptr;
  auto it = marks_.find(r);
  if (it == marks_.end()) {
    if (marks_.size() >= kMarksKept) marks_.clear();
    it = marks_.insert(r, DiffLine(DisplayText(o.bytes), DisplayText(n.bytes)));
  }
  return &it.value();
}

void SbsView::PaintCell(QPainter& p, qint64 r, Side s, int y) {
  const QRect pane = PaneRect(s);
  const Cell c = rows_->At(r, s);
  const int gutter = GutterWidth();
  const QRect gutterRect(pane.left(), y, gutter, rowHeight_);
  const QRect textRect(pane.left() + gutter, y, pane.width() - gutter, rowHeight_);
  const bool old = s == Side::Old;
  p.fillRect(gutterRect, colors_.gutter);
  if (!c.Present()) {
    p.fillRect(textRect, QBrush(colors_.filler));
    return;
  }
  const bool change = IsChangeKind(c.kind);
  p.fillRect(textRect, change ? (old ? colors_.oldLine : colors_.newLine) : colors_.base);

  // Gutter: the line number and a marker (moved, reformatted, continued).
  p.setPen(colors_.gutterText);
  const QString number = QString::number(c.line);
  p.drawText(QRect(gutterRect.left(), y, gutter - kPad - kMarkerChars * charWidth_, rowHeight_),
             Qt::AlignRight | Qt::AlignVCenter, number);
  QString marker;
  if (IsMoved(c.kind)) {
    marker = old ? QStringLiteral("\u2192") : QStringLiteral("\u2190");  // towards the other pane
    p.setPen(old ? colors_.oldStrip : colors_.newStrip);
  } else if (c.kind == LineKind::Reformat) {
    marker = QStringLiteral("\u2248");
  } else if (c.flags & CELL_CONTINUED) {
    marker = QStringLiteral("+");
  }
  if (!marker.isEmpty())
    p.drawText(QRect(gutterRect.right() - kPad - kMarkerChars * charWidth_ + 1, y, kMarkerChars * charWidth_, rowHeight_),
               Qt::AlignCenter, marker);

  const QString decoded = DisplayText(c.bytes);
  const Laid laid = LayOut(decoded, tabWidth_);
  // The x of column 0, left of the pane once it is scrolled; the clip below keeps such text out of
  // the gutter and the other pane.
  const int x0 = textRect.left() + kPad - hbar_[int(s)]->value();
  p.save();
  p.setClipRect(textRect);
  if (const LineMarks* m = MarksOf(r); m != nullptr && !m->wholeLine) {
    for (const Span& sp : old ? m->oldSpans : m->newSpans) {
      // Spans count code points of the decoded text, which column turns into display columns. For
      // "a\tb" with tabs at 8, column is 0, 1, 8, 9, so a span over the tab fills columns 1 to 7.
      const int from = laid.column[std::size_t(sp.begin)], to = laid.column[std::size_t(sp.end)];
      const QColor mark = sp.blankOnly ? (old ? colors_.oldBlank : colors_.newBlank) : (old ? colors_.oldMark : colors_.newMark);
      p.fillRect(QRect(x0 + from * charWidth_, y, std::max(1, to - from) * charWidth_, rowHeight_), mark);
    }
  }
  const bool dim = c.kind == LineKind::IgnoredNew || c.kind == LineKind::IgnoredOld;
  p.setPen(dim ? colors_.dimText : colors_.text);
  // Only the columns in sight are drawn.
  const int firstCol = std::max(0, (textRect.left() - x0) / charWidth_);
  // The two extra columns cover those cut at the left and right edges.
  const int lastCol = firstCol + textRect.width() / charWidth_ + 2;
  if (laid.plain) {
    // One character a column: the text in one piece.
    p.drawText(x0 + firstCol * charWidth_, y + ascent_, laid.text.mid(firstCol, lastCol - firstCol));
  } else {
    // Each character, with the marks that join it, at its own columns.
    auto step = [&decoded](qsizetype at) {
      return decoded.at(at).isHighSurrogate() && at + 1 < decoded.size() && decoded.at(at + 1).isLowSurrogate() ? 2 : 1;
    };
    std::size_t k = 0;  // code point
    for (qsizetype i = 0; i < decoded.size();) {
      const qsizetype start = i;
      const int col = laid.column[k];
      i += step(i);
      ++k;
      // For "e" with a combining accent column is 0, 1, 1: the accent's entry equals the next one,
      // so it is drawn together with the "e". Reading k + 1 stays in bounds because column has one
      // entry more than there are code points.
      while (i < decoded.size() && laid.column[k + 1] == laid.column[k]) {  // takes no column: joins
        i += step(i);
        ++k;
      }
      // A tab has nothing to draw, and the allowance of two columns keeps a wide character that is
      // partly scrolled off.
      if (decoded.at(start) != QLatin1Char('\t') && col + 2 >= firstCol && col <= lastCol)
        p.drawText(x0 + col * charWidth_, y + ascent_, decoded.mid(start, i - start));
    }
  }
  if (found_.row == r && found_.side == s) {
    p.setPen(QPen(colors_.current, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(x0 + found_.begin * charWidth_, y + 1, std::max(1, found_.end - found_.begin) * charWidth_,
                     rowHeight_ - 2));
  }
  p.restore();
}

void SbsView::paintEvent(QPaintEvent*) {
  QPainter p(viewport());
  p.fillRect(viewport()->rect(), colors_.base);
  if (rows_ == nullptr) return;
  p.setFont(font());
  const qint64 top = TopRow();
  const qint64 end = std::min(rows_->Count(), top + VisibleRows() + 1);
  for (qint64 r = top; r < end; ++r) {
    const int y = int(r - top) * rowHeight_;
    PaintCell(p, r, Side::Old, y);
    PaintCell(p, r, Side::New, y);
    if (r == current_) {
      p.setPen(QPen(colors_.current, 1));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRect(0, y, viewport()->width() - 1, rowHeight_ - 1));
    }
  }
  // Drawn after the rows, so that the frame of the current row does not cross the gap.
  p.fillRect(QRect(PaneRect(Side::Old).right() + 1, 0, kPaneGap, viewport()->height()), colors_.frame);
}

void SbsView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  // UpdateScrollBars may have lowered top_ silently, and the number of visible rows may differ, so
  // the strip must redraw its frame.
  emit ViewMoved();
}

// The scroll bar moved (dragged, clicked, wheel): its step is the top row.
void SbsView::scrollContentsBy(int, int) {
  // Reached when the user moves the bar, since SetTop and UpdateScrollBars block its signals. At a
  // scale of 2, value 10 means row 20.
  top_ = std::clamp<qint64>(qint64(verticalScrollBar()->value()) * scrollScale_, 0, MaxTop());
  viewport()->update();
  emit ViewMoved();
}

void SbsView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
    UpdateMetrics();
    // The new metrics change how many rows fit and how far each pane scrolls.
    UpdateScrollBars();
    viewport()->update();
  }
  QAbstractScrollArea::changeEvent(event);
}

// A sideways wheel (or Shift with the wheel) scrolls the pane under the
// pointer; an upright wheel scrolls the rows.
void SbsView::wheelEvent(QWheelEvent* event) {
  const QPoint d = event->angleDelta();
  const bool sideways = d.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
  if (!sideways) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  const int steps = (d.x() != 0 ? d.x() : d.y()) / 120;
  const Side s = event->position().x() < PaneRect(Side::New).left() ? Side::Old : Side::New;
  QScrollBar* bar = hbar_[int(s)];
  // A wheel notch is 120 units, so one notch moves four columns; a positive delta scrolls left.
  bar->setValue(bar->value() - steps * kColumnStep * charWidth_);
  event->accept();
}

void SbsView::keyPressEvent(QKeyEvent* event) {
  if (rows_ == nullptr || rows_->Count() == 0 || (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  // No current row counts as row 0. The moves below need no bounds checks, as SetCurrentRow
  // clamps.
  const qint64 cur = std::max<qint64>(current_, 0);
  switch (event->key()) {
    case Qt::Key_Down: SetCurrentRow(cur + 1); break;
    case Qt::Key_Up: SetCurrentRow(cur - 1); break;
    case Qt::Key_PageDown: SetCurrentRow(cur + VisibleRows()); break;
    case Qt::Key_PageUp: SetCurrentRow(cur - VisibleRows()); break;
    case Qt::Key_Home: SetCurrentRow(0); break;
    case Qt::Key_End: SetCurrentRow(rows_->Count() - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Left:
      // The keys scroll both panes alike; each pane's bar scrolls it alone.
      for (QScrollBar* bar : hbar_)
        bar->setValue(bar->value() + (event->key() == Qt::Key_Right ? 1 : -1) * kColumnStep * charWidth_);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit PartnerRequested(cur); break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

void SbsView::mousePressEvent(QMouseEvent* event) {
  const qint64 r = RowAt(int(event->position().y()));
  if (r < 0) return;
  SetCurrentRow(r);
  // A click on a moved line's arrow goes to its partner.
  for (Side s : {Side::Old, Side::New}) {
    const QRect pane = PaneRect(s);
    // The same left edge as the marker's rectangle in PaintCell; change both together, or clicks
    // will miss the arrow.
    const int markerLeft = pane.left() + GutterWidth() - kPad - kMarkerChars * charWidth_;
    if (IsMoved(rows_->At(r, s).kind) && event->position().x() >= markerLeft &&
        event->position().x() < pane.left() + GutterWidth())
      emit PartnerRequested(r);
  }
}

void SbsView::mouseDoubleClickEvent(QMouseEvent* event) {
  const qint64 r = RowAt(int(event->position().y()));
  if (r >= 0) emit PartnerRequested(r);
}

// ---- Overview strip ---------------------------------------------------------

SbsOverview::SbsOverview(SbsView* view, QWidget* parent) : QWidget(parent), view_(view) {
  setFixedWidth(kStripWidth);
  setCursor(Qt::PointingHandCursor);
  connect(view_, &SbsView::ViewMoved, this, qOverload<>(&QWidget::update));
}

QSize SbsOverview::sizeHint() const { return QSize(kStripWidth, 100); }

qint64 SbsOverview::RowAtY(int y) const {
  const Rows* rows = view_->RowsShown();
  if (rows == nullptr || rows->Count() == 0 || height() <= 0) return -1;
  // Proportional: in a strip 200 pixels high over 1000 rows, y = 50 gives row 250. The clamp
  // covers positions outside the strip.
  return std::clamp<qint64>(qint64(double(y) / height() * double(rows->Count())), 0, rows->Count() - 1);
}

void SbsOverview::PaintChanges(QPainter& p) const {
  const SbsColors& c = view_->Colors();
  p.fillRect(rect(), c.gutter);
  const Rows* rows = view_->RowsShown();
  if (rows == nullptr || rows->Count() == 0) return;
  const double scale = double(height()) / double(rows->Count());
  for (std::size_t k = 0; k < view_->Changes().size(); ++k) {
    const auto [first, last] = view_->Changes()[k];
    // A change is coloured by the sides it changes: old red, new blue.
    const bool oldSide = view_->ChangeSides()[k] & 1, newSide = view_->ChangeSides()[k] & 2;
    const int y0 = int(first * scale);
    // At least two pixels, so that a single changed row stays visible: at 10,000 rows in 500
    // pixels, row 4000 alone would cover no full pixel, yet is drawn from 200 to 202.
    const int y1 = std::max(y0 + 2, int((last + 1) * scale));
    p.fillRect(QRect(1, y0, width() - 2, y1 - y0), oldSide && newSide ? c.bothStrip : (oldSide ? c.oldStrip : c.newStrip));
  }
}

void SbsOverview::paintEvent(QPaintEvent*) {
  const SbsColors& c = view_->Colors();
  // The gutter colour stands for the whole colour set when deciding whether the image is out of
  // date.
  if (marks_.size() != size() || marksGeneration_ != view_->Generation() || marksBase_ != c.gutter.rgb()) {
    marks_ = QImage(size(), QImage::Format_RGB32);
    QPainter m(&marks_);
    PaintChanges(m);
    marksGeneration_ = view_->Generation();
    marksBase_ = c.gutter.rgb();
  }
  QPainter p(this);
  p.drawImage(0, 0, marks_);
  const Rows* rows = view_->RowsShown();
  if (rows == nullptr || rows->Count() == 0) return;
  const double scale = double(height()) / double(rows->Count());
  const int top = int(view_->TopRow() * scale);
  // The frame is at least three pixels high, however small a share of the rows is in sight.
  const int bottom = std::max(top + 3, int((view_->TopRow() + view_->VisibleRows()) * scale));
  p.setPen(QPen(c.text, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRect(0, top, width() - 1, std::min(bottom, height()) - top - 1));
}

void SbsOverview::mousePressEvent(QMouseEvent* event) {
  const qint64 r = RowAtY(int(event->position().y()));
  if (r >= 0) view_->SetCurrentRow(r, true);
}

}  // namespace kvsbs
