// Drawing of the viewer's rows: each character in its display cell, so the
// listing's fixed columns line up under wide and combining characters, in a
// text colour that is readable on the list's own colour scheme.
#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

namespace kvexui {

// The colour a row whose designed text colour is Designed is
// drawn in on Palette: the palette's text colour for the matched (black)
// colour, else Designed made readable on the palette's base colour.
QColor ShownRowColour(const QColor& Designed, const QPalette& Palette);

// The header row's colour: the designed navy made readable on the
// palette's button colour, where the header is drawn.
QColor ShownHeaderColour(const QPalette& Palette);

class TVLbRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TVLbRowDelegate(QObject* parent = nullptr);

  // The selection and focus as the style draws them, then the row
  // text cell by cell in the highlighted-text colour on a selected row and
  // in ShownRowColour of the row's colour otherwise.
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

}  // namespace kvexui
