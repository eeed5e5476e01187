// Display cells of text on a character-cell screen: how many columns of a
// fixed-pitch font each character takes (0 for a combining mark, 2 for a
// wide East Asian character, 1 for the others), as terminals count them.
#pragma once

#include <QList>
#include <QString>

namespace kvfe {

// The cells the code point Code takes: 0, 1 or 2. Control
// characters and code points without a width of their own take 1, so that
// every character that is drawn keeps a cell.
int CharCells(char32_t Code);

// The cells Text takes, the sum of CharCells over its code points.
int TextCells(const QString& Text);

// One drawn unit: a character that takes cells, with the zero-width
// characters (combining marks) that follow it, and the cell it starts at.
struct CellCluster {
  int Cell = 0;   // first cell, counted from 0
  int Cells = 0;
  QString Text;
};

// Text cut into clusters in order, each starting at the cell
// after the one before it; a zero-width character with no character before
// it is a cluster of its own that takes no cell.
QList<CellCluster> CellClusters(const QString& Text);

// Text followed by blanks up to Cells cells; unchanged when it
// already takes Cells or more.
QString PadToCells(const QString& Text, int Cells);

}  // namespace kvfe
