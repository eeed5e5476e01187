// The viewer's virtual list and its on-demand row source.
#include "VLbListBox.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPalette>

#include "VlbRowDelegate.h"
#include "VlbRows.h"

namespace kvexui {

TVLbModel::TVLbModel(QObject* parent) : QAbstractTableModel(parent) {}

// The view forgets every row it asked for; rows are read anew.
void TVLbModel::SetSource(const QList<QByteArray>* list, const QString& header) {
  beginResetModel();
  list_ = list;
  header_ = header;
  endResetModel();
}

// One row per listing line, none without a listing.
int TVLbModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || list_ == nullptr) return 0;
  return static_cast<int>(list_->size());
}

int TVLbModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

// The row text and its text colour; the background stays the view's.
QVariant TVLbModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return RowText(list_, index.row());
    case Qt::ForegroundRole:
      return QBrush(RowColor(list_, index.row()));
    default:
      return {};
  }
}

// The header row: the header text in navy on the button face.
QVariant TVLbModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section != 0) return {};
  switch (role) {
    case Qt::DisplayRole:
      return header_;
    case Qt::ForegroundRole:
      return QBrush(ShownHeaderColour(QApplication::palette()));
    case Qt::BackgroundRole:
      return QApplication::palette().brush(QPalette::Button);
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
      return {};
  }
}

}  // namespace kvexui

// A list look on a table: no grid, no row header, fixed rows.
TVLbListBox::TVLbListBox(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setItemDelegate(new kvexui::TVLbRowDelegate(this));
}

// The selected row, -1 when no row is selected.
int TVLbListBox::SelectedRow() const {
  const QItemSelectionModel* sel = selectionModel();
  if (sel == nullptr) return -1;
  const QModelIndexList rows = sel->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

// Selects one whole row and scrolls it into view; -1 or a row
// outside the list clears the selection.
void TVLbListBox::SelectRow(int row) {
  QItemSelectionModel* sel = selectionModel();
  if (sel == nullptr || model() == nullptr) return;
  if (row < 0 || row >= model()->rowCount()) {
    sel->clear();
    return;
  }
  const QModelIndex index = model()->index(row, 0);
  sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

// The column is as wide as the widest row (header included) in the
// list's fixed-pitch font, so the horizontal scroll bar reaches every column.
// Byte lengths bound the character counts; scanning them reads no row text.
void TVLbListBox::FitColumnToListing() {
  auto* source = qobject_cast<kvexui::TVLbModel*>(model());
  qsizetype widest = 0;
  if (source != nullptr && source->Source() != nullptr) {
    const QList<QByteArray>& list = *source->Source();
    for (const QByteArray& line : list) widest = qMax(widest, line.size());
    const qsizetype numberChars = QString::number(list.size()).size();
    widest = qMin(widest + qMax<qsizetype>(4, numberChars) + 2, kvexui::kMaxRowChars);
  }
  const QFontMetrics rowMetrics(font());
  const QFontMetrics headMetrics(horizontalHeader()->font());
  constexpr int kPadding = 12;
  int width = rowMetrics.horizontalAdvance(QLatin1Char('X')) * static_cast<int>(widest) + kPadding;
  if (source != nullptr)
    width = qMax(width, headMetrics.horizontalAdvance(source->Header()) + kPadding);
  horizontalHeader()->resizeSection(0, width);
}

// Home and End go to the first and last row, as in a list box.
QModelIndex TVLbListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (model() != nullptr && model()->rowCount() > 0) {
    if (cursorAction == MoveHome) return model()->index(0, 0);
    if (cursorAction == MoveEnd) return model()->index(model()->rowCount() - 1, 0);
  }
  return QTableView::moveCursor(cursorAction, modifiers);
}
