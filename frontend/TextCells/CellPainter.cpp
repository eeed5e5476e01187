/*
 * Sends text to QPainter::drawText in one call or cluster by cluster, PrintableAscii choosing the
 * way and CellClusters supplying the pieces.
 */
#include "CellPainter.h"

#include <QPainter>
#include <QPointF>

#include "TextCells.h"

namespace kvfe {

namespace {
bool PrintableAscii(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}
}  // namespace

void DrawInCells(QPainter& Painter, qreal X, qreal Y, qreal CellWidth, const QString& Text) {
  if (PrintableAscii(Text)) {
    Painter.drawText(QPointF(X, Y), Text);
    return;
  }
  // With X 10 and CellWidth 8, a cluster at cell 3 is drawn at 34, however wide the earlier ones
  // came out.
  for (const CellCluster& cluster : CellClusters(Text))
    Painter.drawText(QPointF(X + cluster.Cell * CellWidth, Y), cluster.Text);
}

}  // namespace kvfe
