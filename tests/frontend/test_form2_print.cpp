// GUI tests of the viewer's printing: pages printed to a PDF file and read
// back by text extraction.
#include <QComboBox>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "VlbRows.h"
#include "Vlbshow.h"
#include "test_form2_support.h"

using kvextest::FixturePath;
using kvextest::LoadListing;

namespace {

const QDateTime kOpenTime(QDate(2026, 3, 7), QTime(9, 5));
const QString kHeader = QStringLiteral(
    "Ref#  WyKvex16 Line Compare for Windows-(V1.2-04/24/97) Time-03/07/26 09:05");

// The printer settings the tests print with, in place of the print dialog.
void SetUpPdf(QPrinter& printer, const QString& path) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
}

// The pages of a PDF file as text, each page a list of its non-empty lines
// with their runs of blanks reduced to one.
QList<QStringList> PdfPages(const QString& path) {
  QProcess tool;
  tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
  if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
  QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split(QChar('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  QList<QStringList> result;
  for (const QString& page : pages) {
    QStringList lines;
    for (const QString& line : page.split(QChar('\n')))
      if (!line.trimmed().isEmpty()) lines << line.simplified();
    result << lines;
  }
  return result;
}

QString PdfFonts(const QString& path) {
  QProcess tool;
  tool.start(QStringLiteral("pdffonts"), {path});
  if (!tool.waitForFinished(60000)) return {};
  return QString::fromUtf8(tool.readAllStandardOutput());
}

// Listing lines per page the layout gives for a font size on the test
// printer: page height div line height, less 7.
int LinesPerPage(int pointSize) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpPdf(printer, QDir::temp().filePath(QStringLiteral("kvex-metrics.pdf")));
  QFont font(QStringLiteral("Courier New"));
  font.setPointSize(pointSize);
  return printer.height() / QFontMetrics(font, &printer).height() - 7;
}

// Number of lines of a page that are printed rows "<number> line".
int BodyLines(const QStringList& page) {
  static const QRegularExpression row(QStringLiteral("^\\d+ line$"));
  int n = 0;
  for (const QString& line : page) n += row.match(line).hasMatch() ? 1 : 0;
  return n;
}

// A printed line as the page shows it: its first characters, blanks reduced.
// The page cuts off what runs past its right edge, at 80 to 100 characters
// in the font sizes printed here.
bool SameAsPrinted(const QString& printed, const QString& line) {
  for (int columns = 80; columns <= 100; ++columns)
    if (printed == line.left(columns).simplified()) return true;
  return false;
}

QString Simplified(const QByteArray& bytes) { return QString::fromUtf8(bytes).simplified(); }

}  // namespace

class TestForm2Print : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  // Prints list through the viewer's Print button and returns the PDF path.
  QString Print(const QList<QByteArray>& list, bool mx80, const QString& size,
                const char* name) {
    TForm2 viewer(kvexui::ViewerSettings{[] { return QStringLiteral("Chng"); }, [mx80] { return mx80; }});
    viewer.Clock = [] { return kOpenTime; };
    viewer.Prepare(&list, size, QString(), QString());
    const QString path = dir_.filePath(QLatin1String(name));
    viewer.RunPrintDialog = [path](QPrinter& printer) {
      SetUpPdf(printer, path);
      return true;
    };
    viewer.findChild<QPushButton*>(QStringLiteral("LsButPrint"))->click();
    return path;
  }

 private slots:
  void numberedPages();
  void mx80Pages();
  void fullLastPageGetsHeadingOnlyPage();
  void fontSizeSetsLinesPerPage();
  void invalidFontSizeStopsPrint();
  void cancelledDialogPrintsNothing();
  void dialogOpensInLandscapeForWideLines_data();
  void dialogOpensInLandscapeForWideLines();
};

void TestForm2Print::numberedPages() {
  QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  for (int i = 0; i < 120; ++i) list.insert(20, QByteArray("    filler line ") + QByteArray::number(i));
  const QString pdf = Print(list, false, QStringLiteral("10"), "numbered.pdf");
  const QList<QStringList> pages = PdfPages(pdf);
  const int perPage = LinesPerPage(10);
  QVERIFY(perPage > 10);
  const int expectedPages = int(list.size()) / perPage + 1;
  QCOMPARE(pages.size(), expectedPages);
  qsizetype next = 0;
  for (int p = 0; p < pages.size(); ++p) {
    const QStringList& lines = pages[p];
    // Heading: the whole header text and the page number "Page %3d".
    QCOMPARE(lines.first(), Simplified(kHeader.toLatin1()) + QStringLiteral(" Page ") +
                                QString::number(p + 1));
    const qsizetype body = lines.size() - 1;
    if (p + 1 < pages.size()) QCOMPARE(body, qsizetype(perPage));
    for (qsizetype k = 1; k < lines.size(); ++k, ++next) {
      // Text beyond the page's right edge is cut off by the page.
      const QString expected =
          QString::asprintf("%4d  ", int(next + 1)) + kvexui::ListingText(list[next]);
      QVERIFY2(SameAsPrinted(lines[k], expected),
               qPrintable(lines[k] + QStringLiteral(" | ") + expected));
    }
  }
  QCOMPARE(next, list.size());
  const QString fonts = PdfFonts(pdf);
  QVERIFY2(fonts.contains(QStringLiteral("LiberationMono-Bold")), qPrintable(fonts));
  QVERIFY2(fonts.contains(QStringLiteral("LiberationMono ")) ||
               fonts.contains(QStringLiteral("LiberationMono-Regular")),
           qPrintable(fonts));
}

void TestForm2Print::mx80Pages() {
  QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  for (int i = 0; i < 80; ++i) list.insert(20, QByteArray("    filler line ") + QByteArray::number(i));
  const QList<QStringList> pages = PdfPages(Print(list, true, QStringLiteral("10"), "mx80.pdf"));
  QVERIFY(pages.size() >= 2);
  QCOMPARE(pages[0].first(), Simplified(kHeader.mid(6).toLatin1()) + QStringLiteral(" Page 1"));
  for (int p = 1; p < pages.size(); ++p)
    QCOMPARE(pages[p].first(), QStringLiteral("WyKorvex Compare Listing Page ") + QString::number(p + 1));
  // Lines without row numbers: the fixture's lines, blank lines left out.
  QStringList printed;
  for (const QStringList& page : pages) printed += page.mid(1);
  QStringList expected;
  for (const QByteArray& line : list)
    if (!line.trimmed().isEmpty()) expected << QString::fromUtf8(line);
  // The UTF-8 line prints as UTF-8; each byte of the Latin-1 line that is
  // no UTF-8 prints as the replacement character.
  QVERIFY(expected.contains(QStringLiteral("    Caf\ufffd menu: cr\ufffdme br\ufffdl\ufffde") + QString(59, ' ') +
                            QStringLiteral("00009               00008  LEN = 1")));
  QCOMPARE(printed.size(), expected.size());
  for (qsizetype k = 0; k < printed.size(); ++k)
    QVERIFY2(SameAsPrinted(printed[k], expected[k]),
             qPrintable(printed[k] + QStringLiteral(" | ") + expected[k]));
}

void TestForm2Print::fullLastPageGetsHeadingOnlyPage() {
  const int perPage = LinesPerPage(12);
  const QList<QByteArray> list(2 * perPage, QByteArray("    line"));
  const QList<QStringList> pages = PdfPages(Print(list, false, QStringLiteral("12"), "full.pdf"));
  QCOMPARE(pages.size(), 3);
  QCOMPARE(BodyLines(pages[0]), perPage);
  QCOMPARE(BodyLines(pages[1]), perPage);
  // The last page holds only its heading.
  QCOMPARE(BodyLines(pages[2]), 0);
  QVERIFY(pages[2].join(' ').contains(QStringLiteral("Page 3")));
  // One line fewer fits on two pages.
  const QList<QByteArray> shorter(2 * perPage - 1, QByteArray("    line"));
  QCOMPARE(PdfPages(Print(shorter, false, QStringLiteral("12"), "short.pdf")).size(), 2);
}

void TestForm2Print::fontSizeSetsLinesPerPage() {
  const QList<QByteArray> list(300, QByteArray("    line"));
  const QList<QStringList> small = PdfPages(Print(list, false, QStringLiteral("8"), "size8.pdf"));
  const QList<QStringList> large = PdfPages(Print(list, false, QStringLiteral("12"), "size12.pdf"));
  QVERIFY(!small.isEmpty() && !large.isEmpty());
  QCOMPARE(BodyLines(small[0]), LinesPerPage(8));
  QCOMPARE(BodyLines(large[0]), LinesPerPage(12));
  QVERIFY(LinesPerPage(8) > LinesPerPage(12));
}

void TestForm2Print::invalidFontSizeStopsPrint() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  kvextest::MessageBoxCatcher catcher;
  catcher.Arm();
  const QString pdf = Print(list, false, QStringLiteral("1x"), "invalid.pdf");
  QVERIFY(catcher.Seen());
  QCOMPARE(catcher.Text(), QStringLiteral("'1x' is not a valid integer value"));
  QCOMPARE(catcher.Title(), QStringLiteral("WyKvex16 Compare Program"));
  QVERIFY(!QFile::exists(pdf));
}

void TestForm2Print::cancelledDialogPrintsNothing() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  TForm2 viewer;
  viewer.Prepare(&list, QStringLiteral("10"), QString(), QString());
  const QString path = dir_.filePath(QStringLiteral("cancelled.pdf"));
  viewer.RunPrintDialog = [path](QPrinter& printer) {
    SetUpPdf(printer, path);
    return false;
  };
  viewer.LsButPrintClick();
  QVERIFY(!QFile::exists(path));
}

void TestForm2Print::dialogOpensInLandscapeForWideLines_data() {
  QTest::addColumn<int>("lineChars");
  QTest::addColumn<bool>("mx80");
  QTest::addColumn<QString>("size");
  QTest::addColumn<bool>("landscape");
  // A portrait page is about 100 columns wide at size 10 (A4 or Letter).
  QTest::newRow("listing-wide rows at 10") << 132 << false << "10" << true;
  QTest::newRow("100 columns at 10") << 100 << false << "10" << true;
  QTest::newRow("60 columns at 10") << 60 << false << "10" << false;
  QTest::newRow("80 columns without numbers at 8") << 80 << true << "8" << false;
  QTest::newRow("80 columns with numbers at 12") << 80 << false << "12" << true;
  QTest::newRow("short lines at 12") << 10 << false << "12" << false;
  QTest::newRow("size not a number") << 132 << false << "1x" << false;
}

void TestForm2Print::dialogOpensInLandscapeForWideLines() {
  QFETCH(int, lineChars);
  QFETCH(bool, mx80);
  QFETCH(QString, size);
  QFETCH(bool, landscape);
  const QList<QByteArray> list{" ", QByteArray(lineChars, 'w'), "short"};
  TForm2 viewer(kvexui::ViewerSettings{[] { return QStringLiteral("Chng"); }, [mx80] { return mx80; }});
  viewer.Prepare(&list, size, QString(), QString());
  bool asked = false;
  QPageLayout::Orientation offered = QPageLayout::Portrait;
  viewer.RunPrintDialog = [&](QPrinter& printer) {
    asked = true;
    offered = printer.pageLayout().orientation();
    return false;
  };
  viewer.LsButPrintClick();
  QVERIFY(asked);
  QCOMPARE(offered, landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

QTEST_MAIN(TestForm2Print)
#include "test_form2_print.moc"
