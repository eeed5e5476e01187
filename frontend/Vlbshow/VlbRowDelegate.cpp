/*
 * Paints one list row in two passes: the style draws the background, selection and focus from an
 * option without text, then the text goes on top cell by cell. The two colour functions adapt the
 * designed colours to the palette in use.
 */
#include "VlbRowDelegate.h"

#include <QApplication>
#include <QBrush>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include "ReadableColour/ReadableColour.h"
#include "TextCells/CellPainter.h"
#include "VlbRows.h"

namespace kvexui {

QColor ShownRowColour(const QColor& Designed, const QPalette& Palette) {
  return kvfe::ShownTextColour(Designed, Palette, QPalette::Text, QPalette::Base);
}

QColor ShownHeaderColour(const QPalette& Palette) {
  return kvfe::ReadableOn(kHeaderTextColor, Palette.color(QPalette::Active, QPalette::Button));
}

TVLbRowDelegate::TVLbRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void TVLbRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // Left in place, the text would be drawn twice, first in the style's own spacing.
  opt.text.clear();  // the style draws background, selection and focus only
  const QWidget* widget = opt.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const bool selected = opt.state & QStyle::State_Selected;
  // A row without a foreground brush yields black, the matched colour.
  const QColor designed = index.data(Qt::ForegroundRole).value<QBrush>().color();
  const QColor colour = selected ? opt.palette.color(QPalette::Active, QPalette::HighlightedText)
                                 : ShownRowColour(designed, opt.palette);
  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const QFontMetricsF metrics(opt.font);
  // Centres the line vertically: top 10, height 20, font height 14 and ascent 11 give baseline 10
  // + 3 + 11 = 24.
  const qreal baseline = textRect.top() + (textRect.height() - metrics.height()) / 2 + metrics.ascent();
  const qreal margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;

  // The view's painter is shared between rows, so the clip, font and pen must not outlast this
  // one.
  painter->save();
  painter->setClipRect(opt.rect);
  painter->setFont(opt.font);
  painter->setPen(colour);
  kvfe::DrawInCells(*painter, textRect.left() + margin, baseline,
                    metrics.horizontalAdvance(QLatin1Char('X')), text);
  painter->restore();
}

}  // namespace kvexui
