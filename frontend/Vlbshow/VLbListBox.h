// The viewer's virtual list: a one-column table whose rows are produced on
// demand from the captured listing, with a header row and uniform rows.
#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QTableView>

namespace kvexui {

// Row source of the virtual list. Holds no copy of the listing: every row's
// text and colour are taken from the list when the view asks for them.
class TVLbModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TVLbModel(QObject* parent = nullptr);

  // Points the model at a listing (nullptr: empty) and sets the header text.
  void SetSource(const QList<QByteArray>* list, const QString& header);
  const QList<QByteArray>* Source() const { return list_; }
  const QString& Header() const { return header_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const QList<QByteArray>* list_ = nullptr;
  QString header_;
};

}  // namespace kvexui

// The list control itself: uniform 16-pixel rows, a header row, single row
// selection, both scroll bars, and Home/End moving to the first/last row.
class TVLbListBox : public QTableView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 16;

  explicit TVLbListBox(QWidget* parent = nullptr);

  // The row that is selected, -1 when none.
  int SelectedRow() const;
  // Selects row (and scrolls it into view); -1 clears the selection.
  void SelectRow(int row);
  // Sizes the single column to the widest row text of the listing.
  void FitColumnToListing();

 protected:
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
};
