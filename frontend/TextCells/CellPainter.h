// Drawing text on a grid of character cells: each character at the cell
// that TextCells gives it, whatever advance the font (or the fallback font
// that supplies a missing character) has for it.
#pragma once

#include <QString>

class QPainter;

namespace kvfe {

// Draws Text with its baseline at Y, the cell n starting at
// X + n * CellWidth. Text of printable ASCII alone is drawn in one piece;
// other text cluster by cluster, so that wide and combining characters keep
// every later character in its cell.
void DrawInCells(QPainter& Painter, qreal X, qreal Y, qreal CellWidth, const QString& Text);

}  // namespace kvfe
