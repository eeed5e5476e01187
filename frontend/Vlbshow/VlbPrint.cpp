// Printing of the captured listing. Positions are in printer pixels and are
// derived from the width and height of "X" in the print font.
#include "VlbPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include "TextCells/CellPainter.h"
#include "TextCells/TextCells.h"
#include "VlbRows.h"

namespace kvexui {

namespace {

// Columns kept free at the right of the page for "Page nnn".
constexpr int kPageNumberColumns = 16;
// Lines of a page that the heading and margins take.
constexpr int kPageReservedLines = 4;
constexpr int kLeftMarginChars = 3;
// Line position (in line heights) of the heading and of the first line.
constexpr int kHeadingLine = 2;
constexpr int kFirstBodyLine = 3;
// Heading of every page after the first in 80-column mode.
const char* const kMx80LaterHeading = "  WyKorvex Compare Listing ";

QString PageNumberText(int page) { return QStringLiteral("Page ") + QString::asprintf("%3d", page); }

// Draws text with its top edge at y, as the line positions are top edges,
// each character in its cell of the fixed-pitch font.
void DrawAt(QPainter& painter, int x, int y, const QString& text) {
  const QFontMetricsF metrics = QFontMetricsF(painter.font(), painter.device());
  kvfe::DrawInCells(painter, x, y + painter.fontMetrics().ascent(),
                    metrics.horizontalAdvance(QLatin1Char('X')), text);
}

QFont PrintFont(int pointSize) {
  QFont normal(QStringLiteral("Courier New"));
  normal.setStyleHint(QFont::Courier);
  normal.setPointSize(qMax(1, pointSize));
  return normal;
}

// The text printed for line j.
QString PrintedLine(const ListingPrintJob& job, qsizetype j) {
  return job.mx80 ? DisplayLine(job.list->at(j)) : RowText(job.list, j);
}

}  // namespace

// The widest printed line in cells, plus the left margin, times
// the width of "X" in the print font on the printer, against the paint
// width of the portrait page.
bool FitsPortrait(QPrinter& printer, const ListingPrintJob& job) {
  QPageLayout portrait = printer.pageLayout();
  portrait.setOrientation(QPageLayout::Portrait);
  const int pageWidth = portrait.paintRectPixels(printer.resolution()).width();
  const qreal w = QFontMetricsF(PrintFont(job.pointSize), &printer).horizontalAdvance(QLatin1Char('X'));
  int widest = 0;
  const qsizetype count = job.list == nullptr ? 0 : job.list->size();
  for (qsizetype j = 0; j < count; ++j) widest = qMax(widest, kvfe::TextCells(PrintedLine(job, j)));
  return (kLeftMarginChars + widest) * w <= pageWidth;
}

// Page layout as the listing's print form defines it: L = page
// height div h - 4 lines per page limit, lines from line 3 on, a new page as
// soon as line L is reached (so a full last page is followed by one holding
// only its heading).
int PrintListing(QPrinter& printer, const ListingPrintJob& job) {
  QPainter painter;
  if (!painter.begin(&printer)) return 0;

  const QFont normal = PrintFont(job.pointSize);
  QFont bold = normal;
  bold.setBold(true);

  const int wBold = qMax(1, QFontMetrics(bold, &printer).horizontalAdvance(QLatin1Char('X')));
  const int xPage = (printer.width() / wBold - kPageNumberColumns) * wBold;
  const QFontMetrics normalMetrics(normal, &printer);
  const int w = qMax(1, normalMetrics.horizontalAdvance(QLatin1Char('X')));
  const int h = qMax(1, normalMetrics.height());
  const int limit = printer.height() / h - kPageReservedLines;
  const int xLeft = kLeftMarginChars * w;

  int page = 1;
  auto heading = [&](const QString& text) {
    painter.setFont(bold);
    DrawAt(painter, xLeft, kHeadingLine * h, text);
    DrawAt(painter, xPage, kHeadingLine * h, PageNumberText(page));
    painter.setFont(normal);
  };

  heading(job.mx80 ? Mx80HeaderText(job.header) : job.header);
  int r = kFirstBodyLine;
  const qsizetype count = job.list == nullptr ? 0 : job.list->size();
  for (qsizetype j = 0; j < count; ++j) {
    DrawAt(painter, xLeft, r * h, PrintedLine(job, j));
    ++r;
    if (r >= limit) {
      printer.newPage();
      ++page;
      heading(job.mx80 ? QString::fromLatin1(kMx80LaterHeading) : job.header);
      r = kFirstBodyLine;
    }
  }
  painter.end();
  return page;
}

}  // namespace kvexui
