// Pictures of the viewer's small buttons: plain filled arrows.
#include "VlbIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QTransform>

namespace kvexui {

namespace {

constexpr int kIconSize = 16;
const QColor kArrowColor{0, 0, 128};

// An arrow pointing up, centred in the icon; the others are rotations of it.
QPolygonF UpArrow() {
  return QPolygonF({{8, 1.5}, {14.5, 8}, {10.5, 8}, {10.5, 14.5}, {5.5, 14.5}, {5.5, 8}, {1.5, 8}});
}

QPolygonF Rotated(const QPolygonF& poly, qreal degrees, qreal scale = 1.0) {
  QTransform t;
  t.translate(kIconSize / 2.0, kIconSize / 2.0);
  t.rotate(degrees);
  t.scale(scale, scale);
  t.translate(-kIconSize / 2.0, -kIconSize / 2.0);
  return t.map(poly);
}

}  // namespace

// A 16 x 16 picture in navy on a transparent ground.
QIcon ArrowIcon(ArrowPicture kind) {
  QPixmap pixmap(kIconSize, kIconSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kArrowColor);
  switch (kind) {
    case ArrowPicture::Up: painter.drawPolygon(UpArrow()); break;
    case ArrowPicture::Down: painter.drawPolygon(Rotated(UpArrow(), 180)); break;
    case ArrowPicture::Left: painter.drawPolygon(Rotated(UpArrow(), 270)); break;
    case ArrowPicture::Right: painter.drawPolygon(Rotated(UpArrow(), 90)); break;
    case ArrowPicture::Both: {
      painter.setPen(QPen(kArrowColor, 1));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(QRectF(1.5, 1.5, 7, 7));
      painter.setPen(Qt::NoPen);
      painter.setBrush(kArrowColor);
      // One arrow pointing to the lower right corner.
      painter.drawPolygon(Rotated(UpArrow(), 135, 0.75).translated(2.5, 2.5));
      break;
    }
  }
  painter.end();
  return QIcon(pixmap);
}

}  // namespace kvexui
