// GUI tests of the results viewer: rows, colours, header, navigation, the
// bottom and size buttons, the legend and saving.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "Unit3.h"
#include "VLbListBox.h"
#include "VlbRows.h"
#include "Vlbshow.h"
#include "VlbRowDelegate.h"
#include "test_form2_support.h"
#include "test_palettes.h"

using kvextest::FixturePath;
using kvextest::LoadListing;

namespace {

// A fixed "now" lets the header be compared with constant text. The header shows minutes and drops
// the seconds, so 9:05:41 on 7 March 2026 has to end up as "03/07/26 09:05".
const QDateTime kOpenTime(QDate(2026, 3, 7), QTime(9, 5, 41));
// "Ref#  " is six characters wide, the same as the "%4d  " number in front of a row, so the two
// line up. A save with mx80 on drops both this prefix and the row numbers.
const QString kHeader = QStringLiteral(
    "Ref#  WyKvex16 Line Compare for Windows-(V1.2-04/24/97) Time-03/07/26 09:05");

// Builds a listing from a pattern, one character a row: '.' a matched line,
// 'I', 'D', 'M' (IM-), 'm' (DM-), 'N' (RN-), 'O' (RO-) change lines.
QList<QByteArray> PatternListing(const QString& pattern) {
  // One character gives exactly one line, so a position in the pattern is also the row index:
  // "..I" puts a change line on row 2. The navigation rows count their expected rows this way.
  QList<QByteArray> lines;
  for (QChar c : pattern) {
    switch (c.toLatin1()) {
      case 'I': lines << "I - ins"; break;
      case 'D': lines << "D - del"; break;
      case 'M': lines << "IM- ins moved"; break;
      case 'm': lines << "DM- del moved"; break;
      case 'N': lines << "RN- new reformat"; break;
      case 'O': lines << "RO- old reformat"; break;
      default: lines << "    matched"; break;
    }
  }
  return lines;
}

// Finds a control by object name and type at any depth below w. The Qt Test checks return from a
// void function, so they cannot be used in a helper that returns a value; a missing control
// therefore ends the whole run through qFatal, and callers need no null test.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(QLatin1String(name));
  if (child == nullptr) qFatal("control %s missing", name);
  return child;
}

}  // namespace

// Each test builds its own viewer, usually through MakeViewer, drives it by clicks, keys or direct
// calls, and compares the selected row, texts, colours, geometry or saved bytes. Qt Test runs a
// slot ending in _data first and then calls the slot of the same name once for each row it added.
// The list type, the mx80 flag, the clock and the save dialog are passed in as functions, so no
// main window or real dialog is needed. Most expected row numbers rest on the 28 lines of
// viewer_listing.txt and must change with that file.
class TestForm2 : public QObject {
  Q_OBJECT

 private:
  // Returns a viewer that is prepared but not yet shown. The listing goes in by pointer, so
  // callers declare it before the viewer, which is then destroyed first; null is allowed and
  // stands for no listing.
  std::unique_ptr<TForm2> MakeViewer(const QList<QByteArray>* list, QString listType = "Chng",
                                     bool mx80 = false) {
    // The lambdas copy listType and mx80, because the viewer calls them after this function has
    // returned and its parameters are gone.
    auto viewer = std::make_unique<TForm2>(
        kvexui::ViewerSettings{[listType] { return listType; }, [mx80] { return mx80; }});
    // The clock has to be set before Prepare, which takes the opening time for the header.
    viewer->Clock = [] { return kOpenTime; };
    viewer->Prepare(list, QStringLiteral("11"), QStringLiteral("/tmp/kvex-new/new.txt"),
                    QStringLiteral("/tmp/kvex-old/old.txt"));
    return viewer;
  }

 private slots:
  void captionsAndHints_data();
  void captionsAndHints();
  void rowTexts_data();
  void rowTexts();
  void rowColours_data();
  void rowColours();
  void changeLineTest_data();
  void changeLineTest();
  void longRowsAreCutAt255();
  void wideRowNumbers();
  void headerAndOpening();
  void emptyListing();
  void navigation_data();
  void navigation();
  void navigationThroughFixture();
  void navigationOffForOvsum();
  void toBottom();
  void sizeButtons_data();
  void sizeButtons();
  void narrowWindowKeepsListWidth();
  void homeAndEndKeys();
  void listHasFocusWhenOpened();
  void rowColoursReadableOnBothSchemes_data();
  void rowColoursReadableOnBothSchemes();
  void legendShownOnceAndClosedWithViewer();
  void legendUsableWhileViewerIsModal();
  void saveAs_data();
  void saveAs();
  void saveAsCancelledWritesNothing();
  void saveAsErrorIsShown();
};

void TestForm2::captionsAndHints_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("hint");
  // The texts are compared whole, with the ampersand that marks the Alt key and any trailing
  // space, as in "To&Bottom ".
  QTest::newRow("LsButReturn") << "LsButReturn" << "&Return" << "Return to Main Tabbed Panel";
  QTest::newRow("LsButLegend") << "LsButLegend" << "&Legend" << "Show listing change flagging";
  QTest::newRow("LsButSaveAs") << "LsButSaveAs" << "&SaveAs"
                               << "Save list box contents to a selected file";
  QTest::newRow("LsButPrint") << "LsButPrint" << "&Print..."
                              << "Specify Printer before printing Korvex output";
  QTest::newRow("LsButBottom") << "LsButBottom" << "To&Bottom "
                               << "Advance to bottom summary section";
  QTest::newRow("Label1") << "Label1" << "Next Change"
                          << "Find next block change section line in list box";
  QTest::newRow("LblAdjListBox") << "LblAdjListBox" << "Adjust Listbox:"
                                 << "Use icons to adjust view of output";
  QTest::newRow("BbBoth") << "BbBoth" << ""
                          << "Enlarge list box in both horizontal and vertical direction";
  QTest::newRow("Label2") << "Label2" << "Print Font Size:"
                          << "Specify Print \"Courier New\" Font Size";
  QTest::newRow("BitChngDown") << "BitChngDown" << "" << "";
  QTest::newRow("BitChngUp") << "BitChngUp" << "" << "";
}

void TestForm2::captionsAndHints() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QString, hint);
  TForm2 viewer;
  QWidget* control = viewer.findChild<QWidget*>(name);
  QVERIFY(control != nullptr);
  // Labels and buttons share no base class with a text() method, so the text is read as a Qt
  // property. A control without that property yields an empty string.
  const QString text = control->property("text").toString();
  QCOMPARE(text, caption);
  QCOMPARE(control->toolTip(), hint);
  auto* sizes = viewer.findChild<QComboBox*>(QStringLiteral("CbFontSize"));
  QVERIFY(sizes != nullptr && sizes->isEditable());
  QStringList entries;
  for (int i = 0; i < sizes->count(); ++i) entries << sizes->itemText(i);
  QCOMPARE(entries, (QStringList{"8", "9", "10", "11", "12"}));
  // 10 is the size before any Prepare call; Prepare replaces it with the size it is given.
  QCOMPARE(sizes->currentText(), QStringLiteral("10"));
}

void TestForm2::rowTexts_data() {
  QTest::addColumn<int>("row");
  QTest::addColumn<QString>("text");
  // A row is the line number, counted from 1 and right-aligned in four cells, then two spaces,
  // then the line. A blank line still shows its number.
  QTest::newRow("blank first line") << 0 << QStringLiteral("   1  ");
  QTest::newRow("new file title") << 1
      << QStringLiteral("   2  New File = /home/user/work/report-new.txt - (05/29/97 14:03)");
  // The padding brings the new file's line number to the same cell in all three padded rows: 31
  // characters of text and 55 spaces here, 28 and 58 in the UTF-8 row, 27 and 59 in the Latin-1
  // row, each 86 cells after the row number.
  QTest::newRow("insert line")
      << 7 << QStringLiteral("   8  I - Sales rose in every region.") + QString(55, ' ') +
                  QStringLiteral("00004  INSERT(NEW)         LEN = 2");
  // Two bytes of the listing make one cell: the numbers keep their cells.
  QTest::newRow("utf-8 line") << 10
      << QStringLiteral("  11      Caf\u00e9 opened in the lobby") + QString(58, ' ') +
             QStringLiteral("00007               00005");
  // Bytes that are no UTF-8 show as U+FFFD, one cell each: the columns stay.
  QTest::newRow("latin-1 line") << 14
      << QStringLiteral("  15      Caf\ufffd menu: cr\ufffdme br\ufffdl\ufffde") + QString(59, ' ') +
             QStringLiteral("00009               00008  LEN = 1");
  QTest::newRow("last line") << 27
      << QStringLiteral("  28   INFORM01: The processed files have differences            .");
  // An index outside the listing returns an error text that contains the index. Both edges are
  // tried: -1, and 28, which is the first index past a 28-line listing.
  QTest::newRow("negative index") << -1
      << QStringLiteral("*** Orpheus VCL Program Error  - Negative index\" -1\" to GetItem*** ");
  QTest::newRow("index past the end") << 28
      << QStringLiteral("*** Orpheus VCL Program Error  - Negative index\" 28\" to GetItem*** ");
}

void TestForm2::rowTexts() {
  QFETCH(int, row);
  QFETCH(QString, text);
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  QCOMPARE(list.size(), 28);
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->VLbListbox1GetItem(row), text);
  // The list box must show the same text as the method returns. The model is asked only for rows
  // it has, so the two error texts are checked on the method alone.
  if (row >= 0 && row < list.size()) {
    auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
    QCOMPARE(box->model()->index(row, 0).data().toString(), text);
  }
}

void TestForm2::rowColours_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QColor>("colour");
  const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
  QTest::newRow("matched") << QByteArray("    text  00001") << black;
  QTest::newRow("empty") << QByteArray() << black;
  QTest::newRow("I -") << QByteArray("I - x") << blue;
  QTest::newRow("IM-") << QByteArray("IM- x") << blue;
  QTest::newRow("RN-") << QByteArray("RN- x") << blue;
  QTest::newRow("D -") << QByteArray("D - x") << red;
  QTest::newRow("DM-") << QByteArray("DM- x") << red;
  QTest::newRow("RO- alone") << QByteArray("RO-") << red;
  QTest::newRow("new title") << QByteArray("New File = a.txt") << blue;
  QTest::newRow("old title") << QByteArray("Old File = b.txt") << red;
  // The near misses from here on stay black: a title needs its " =", and a flag needs the right
  // case, column 0 and all three characters.
  QTest::newRow("title without =") << QByteArray("New File: a.txt") << black;
  QTest::newRow("lower-case flag") << QByteArray("i - x") << black;
  QTest::newRow("flag not at column 0") << QByteArray(" I - x") << black;
  QTest::newRow("two flag characters") << QByteArray("I ") << black;
}

void TestForm2::rowColours() {
  QFETCH(QByteArray, line);
  QFETCH(QColor, colour);
  // The leading empty line puts the tested line on row 1 and makes 2 the first index past the end,
  // which the last check below uses.
  const QList<QByteArray> list{"", line};
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->VLbListbox1GetItemColor(1), colour);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  QCOMPARE(box->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), colour);
  // Green marks an index outside the listing on either side, so it cannot be taken for a matched,
  // inserted or deleted row.
  QCOMPARE(viewer->VLbListbox1GetItemColor(-1), QColor(0, 128, 0));
  QCOMPARE(viewer->VLbListbox1GetItemColor(2), QColor(0, 128, 0));
}

void TestForm2::changeLineTest_data() {
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<bool>("change");
  for (const char* flag : {"I -", "D -", "IM-", "DM-", "RN-", "RO-"})
    QTest::newRow(flag) << QByteArray(flag) + " text" << true;
  QTest::newRow("matched") << QByteArray("    text") << false;
  QTest::newRow("cutoff line") << QByteArray(" *** CHANGE SECTION CUTOFF ***") << false;
  QTest::newRow("lower case") << QByteArray("rn- text") << false;
  QTest::newRow("short") << QByteArray("IM") << false;
  // A title line is coloured like a change but is not one, so the Next Change buttons must not
  // stop on it.
  QTest::newRow("new title") << QByteArray("New File = x") << false;
}

void TestForm2::changeLineTest() {
  QFETCH(QByteArray, line);
  QFETCH(bool, change);
  QCOMPARE(kvexui::IsChangeLine(line), change);
}

void TestForm2::longRowsAreCutAt255() {
  // A 255-byte line: the row is cut to 255 characters.
  const QList<QByteArray> list{QByteArray(255, 'a'), QByteArray(127, '\0').replace('\0', "\xc3\xa9")};
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->VLbListbox1GetItem(0), QStringLiteral("   1  ") + QString(249, 'a'));
  // A 254-byte UTF-8 line: the cut does not split a character, and the row
  // still shows as UTF-8 (124 characters of two bytes after the number).
  QCOMPARE(viewer->VLbListbox1GetItem(1), QStringLiteral("   2  ") + QString(124, QChar(0xe9)));
  // The number takes 6 of the 255 bytes and leaves 249 for text. That is 124 whole characters, 248
  // bytes, and one odd byte, which is dropped: 6 + 248 = 254.
  QCOMPARE(kvexui::RowBytes(list, 1).size(), 254);

  // A UTF-8 line whose last character the capture's byte cut split: the
  // row's own cut leaves a split character out; one split before the row
  // cut shows as U+FFFD, and the rest still shows as UTF-8.
  const QByteArray halfCut = QByteArray(127, '\0').replace('\0', "\xc3\xa9") + "\xc3";
  // Row 0 is long, so its own cut at 249 text bytes comes before the broken end of the line. Row 1
  // is "x", one whole character and a lone lead byte; nothing is cut there, so the lone byte stays
  // and shows as U+FFFD.
  const QList<QByteArray> cut{halfCut, "x" + halfCut.right(3)};
  auto cutViewer = MakeViewer(&cut);
  QCOMPARE(cutViewer->VLbListbox1GetItem(0), QStringLiteral("   1  ") + QString(124, QChar(0xe9)));
  QCOMPARE(cutViewer->VLbListbox1GetItem(1), QStringLiteral("   2  x") + QChar(0xe9) + QChar(0xfffd));
}

void TestForm2::wideRowNumbers() {
  // 10001 lines reach both sides of the step from four digits to five. From row 10000 on the
  // number grows past its four cells and pushes the text one cell to the right; it is neither cut
  // nor wrapped.
  QList<QByteArray> list(10001, QByteArray("x"));
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->VLbListbox1GetItem(998), QStringLiteral(" 999  x"));
  QCOMPARE(viewer->VLbListbox1GetItem(9998), QStringLiteral("9999  x"));
  QCOMPARE(viewer->VLbListbox1GetItem(9999), QStringLiteral("10000  x"));
  QCOMPARE(viewer->VLbListbox1GetItem(10000), QStringLiteral("10001  x"));
}

void TestForm2::headerAndOpening() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->HeaderText(), kHeader);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  QCOMPARE(box->model()->headerData(0, Qt::Horizontal).toString(), kHeader);
  QCOMPARE(box->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(),
           QColor(0, 0, 128));
  QVERIFY(!box->horizontalHeader()->isHidden());
  QCOMPARE(box->model()->rowCount(), 28);
  // Opening selects the first row, so the navigation buttons have a row to start from.
  QCOMPARE(viewer->SelectedRow(), 0);
  QCOMPARE(viewer->FontSizeBoxText(), QStringLiteral("11"));
  QCOMPARE(Child<QLabel>(viewer.get(), "NFName")->text(), QStringLiteral("/tmp/kvex-new/new.txt"));
  QCOMPARE(Child<QLabel>(viewer.get(), "OFName")->text(), QStringLiteral("/tmp/kvex-old/old.txt"));
  QCOMPARE(viewer->windowTitle(),
           QStringLiteral("WyKorvex Display of Comparison Results in a Virtual Listbox"));
  QCOMPARE(box->verticalHeader()->defaultSectionSize(), 16);
  QCOMPARE(box->geometry().topLeft(), QPoint(10, 86));
  QCOMPARE(QFontInfo(box->font()).family(), QStringLiteral("Liberation Mono"));

  // Reopening takes the new time and starts again at the top.
  viewer->SelectRow(20);
  // The same viewer is prepared a second time. The clock is changed first, since the header takes
  // its time from Prepare, and row 20 was selected so that a return to the top can be seen.
  viewer->Clock = [] { return QDateTime(QDate(2027, 12, 31), QTime(23, 59)); };
  viewer->Prepare(&list, QStringLiteral("9"), QString(), QString());
  QVERIFY(viewer->HeaderText().endsWith(QStringLiteral("Time-12/31/27 23:59")));
  QCOMPARE(viewer->SelectedRow(), 0);
  QCOMPARE(box->verticalScrollBar()->value(), 0);
  QCOMPARE(viewer->FontSizeBoxText(), QStringLiteral("9"));
}

// With no rows there is nothing to select, so the selected row is -1 and must stay -1 after each
// button. A null listing has to behave like an empty one.
void TestForm2::emptyListing() {
  const QList<QByteArray> list;
  auto viewer = MakeViewer(&list);
  QCOMPARE(viewer->SelectedRow(), -1);
  viewer->BitChngDownClick();
  viewer->BitChngUpClick();
  viewer->LsButBottomClick();
  QCOMPARE(viewer->SelectedRow(), -1);
  auto nullViewer = MakeViewer(nullptr);
  nullViewer->BitChngDownClick();
  nullViewer->LsButBottomClick();
  QCOMPARE(nullViewer->SelectedRow(), -1);
}

// Next looks for the first line of a later block and otherwise rests on the row before the last.
// Previous looks for the last line of an earlier block and does not go above row 4, as the rows
// before it belong to the heading.
void TestForm2::navigation_data() {
  QTest::addColumn<QString>("pattern");
  QTest::addColumn<int>("start");  // -1: no row selected
  QTest::addColumn<bool>("down");
  QTest::addColumn<int>("rests");
  // One-line listing: both buttons leave the selection on row 0.
  QTest::newRow("one line, next") << "." << 0 << true << 0;
  QTest::newRow("one line, previous") << "." << 0 << false << 0;
  // No change lines: next rests before the last row, previous on row 4.
  QTest::newRow("no change, next") << "........" << 0 << true << 6;
  // With eight rows and no change, next ends on 8 - 2 = 6, while previous goes up to the limit at
  // row 4.
  QTest::newRow("no change, previous") << "........" << 7 << false << 4;
  QTest::newRow("no change, previous, none selected") << "........" << -1 << false << 4;
  // Three rows do not reach row 4, so previous has nowhere to go and leaves the list without a
  // selection.
  QTest::newRow("short, previous, none selected") << "..." << -1 << false << -1;
  // Next from a heading row to the first change block, and over a block.
  QTest::newRow("next to first block") << "....II..I." << 0 << true << 4;
  QTest::newRow("next over block") << "....II..I." << 4 << true << 8;
  // Starting from the middle of a block gives the same result as starting from its first line: the
  // rest of the block is passed over.
  QTest::newRow("next from inside block") << "....II..I." << 5 << true << 8;
  // Without a selection next starts from row 3. Here row 3 already lies in the block of rows 3 to
  // 6, so that block is passed and the search stops on row 9.
  QTest::newRow("next, none selected, from row 3") << "...IIDD..N." << -1 << true << 9;
  QTest::newRow("next, none selected, row 3 plain") << "......I..." << -1 << true << 6;
  // A list too short to have a row 3 goes straight to the row before the last, 3 - 2 = 1.
  QTest::newRow("next, none selected, short list") << "I.." << -1 << true << 1;
  // A change at row 0 (heading rows are only skipped by previous).
  QTest::newRow("change at row 0, next") << "I.....I." << 0 << true << 6;
  QTest::newRow("change at row 0, previous") << "I......." << 7 << false << 4;
  // The only change line is the last row: next stops on the row before it.
  QTest::newRow("change on last row, next") << "......I" << 0 << true << 5;
  QTest::newRow("block running into last row") << "....IIII" << 0 << true << 4;
  // The block runs to the end, so no later block is found and next rests on row 6, the row before
  // the last, although that row is still inside the same block.
  QTest::newRow("next from block reaching last row") << "....IIII" << 4 << true << 6;
  // Previous lands on the last line of the block above.
  QTest::newRow("previous to block above") << "....II..I." << 8 << false << 5;
  // Without a selection previous searches up from the end and finds the lowest block, here on row
  // 7.
  QTest::newRow("previous, none selected") << "....I..I.." << -1 << false << 7;
  QTest::newRow("previous from first block") << "....II..." << 4 << false << 4;
  QTest::newRow("previous from inside first block") << "....II..." << 5 << false << 4;
  // Rows 0 to 3 are all change lines, yet previous stops on row 4.
  QTest::newRow("previous skips heading changes") << "IDNO..." << 6 << false << 4;
  // A start above row 4 is left where it is; previous must not move the selection down to the
  // limit.
  QTest::newRow("previous from row 2") << "..I...." << 2 << false << 2;
  QTest::newRow("every flag counts") << "....MmNO..D.." << 12 << false << 10;
}

void TestForm2::navigation() {
  QFETCH(QString, pattern);
  QFETCH(int, start);
  QFETCH(bool, down);
  QFETCH(int, rests);
  const QList<QByteArray> list = PatternListing(pattern);
  auto viewer = MakeViewer(&list);
  viewer->SelectRow(start);
  QCOMPARE(viewer->SelectedRow(), start);
  // The click goes through the real button, so the test also covers its connection to the handler.
  QPushButton* button = Child<QPushButton>(viewer.get(), down ? "BitChngDown" : "BitChngUp");
  button->click();
  QCOMPARE(viewer->SelectedRow(), rests);
}

void TestForm2::navigationThroughFixture() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  viewer->show();
  // Wait until the window is on screen, since the scrolling checks below need a list that has been
  // laid out.
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  QList<int> seen;
  for (int i = 0; i < 5; ++i) {
    viewer->BitChngDownClick();
    seen << viewer->SelectedRow();
  }
  // Going down, the stops are the first lines of the blocks. The last stop, 26, is the row before
  // the last of the 28, reached because no block follows row 17.
  QCOMPARE(seen, (QList<int>{7, 11, 15, 17, 26}));
  seen.clear();
  for (int i = 0; i < 6; ++i) {
    viewer->BitChngUpClick();
    seen << viewer->SelectedRow();
    // The selected row is scrolled into view.
    const QRect rect = box->visualRect(box->model()->index(viewer->SelectedRow(), 0));
    QVERIFY(box->viewport()->rect().intersects(rect));
  }
  // Going up, the stops are the last lines of the blocks. The block on rows 11 to 13 is entered at
  // 13 here and at 11 on the way down, and the one on rows 7 and 8 at 8 and at 7. The second 4
  // shows that the upper limit holds.
  QCOMPARE(seen, (QList<int>{17, 15, 13, 8, 4, 4}));
}

void TestForm2::navigationOffForOvsum() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  // The type is matched without regard to case, and with it both buttons leave the selection
  // alone.
  for (const char* type : {"Ovsum", "OVSUM", "ovsum"}) {
    auto viewer = MakeViewer(&list, QLatin1String(type));
    viewer->BitChngDownClick();
    QCOMPARE(viewer->SelectedRow(), 0);
    viewer->SelectRow(20);
    viewer->BitChngUpClick();
    QCOMPARE(viewer->SelectedRow(), 20);
  }
  // The viewer reads the type it was handed each time it walks, and never a
  // control of another window that happens to carry the main window's name.
  QWidget other;
  // The box is always set to the opposite of the type handed in. A viewer that read the box would
  // move in the first check and stay in the second, so either check would fail.
  auto* foreignBox = new QComboBox(&other);
  foreignBox->setObjectName(QStringLiteral("MnCbListType"));
  foreignBox->addItems({"Chng", "Delta", "Long", "Ovsum"});
  foreignBox->setCurrentText(QStringLiteral("Delta"));
  QString type = QStringLiteral("Ovsum");
  // The type is captured by reference, so assigning to it later changes what this same viewer
  // sees. It is declared before the viewer and outlives it.
  TForm2 viewer(kvexui::ViewerSettings{[&type] { return type; }, [] { return false; }});
  viewer.Prepare(&list, QStringLiteral("10"), QString(), QString());
  viewer.BitChngDownClick();
  QCOMPARE(viewer.SelectedRow(), 0);
  type = QStringLiteral("Delta");
  foreignBox->setCurrentText(QStringLiteral("Ovsum"));
  viewer.BitChngDownClick();
  QCOMPARE(viewer.SelectedRow(), 7);
}

void TestForm2::toBottom() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  QList<QByteArray> longList = list;
  // The filler makes 528 rows, so the list has a real scroll range. It goes in at row 10, which
  // keeps the summary lines at the end.
  for (int i = 0; i < 500; ++i) longList.insert(10, QByteArray("    filler"));
  auto viewer = MakeViewer(&longList);
  viewer->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  Child<QPushButton>(viewer.get(), "LsButBottom")->click();
  QCOMPARE(viewer->SelectedRow(), longList.size() - 1);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  QCOMPARE(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
}

void TestForm2::sizeButtons_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<QSize>("delta");
  // BbBoth grows each direction by 40, twice the step of the buttons that change one direction.
  QTest::newRow("BbBoth") << "BbBoth" << QSize(40, 40);
  QTest::newRow("BbRWidth") << "BbRWidth" << QSize(20, 0);
  QTest::newRow("BbDHeight") << "BbDHeight" << QSize(0, 20);
  QTest::newRow("BbLWidth") << "BbLWidth" << QSize(-20, 0);
  QTest::newRow("BbUHeight") << "BbUHeight" << QSize(0, -20);
}

void TestForm2::sizeButtons() {
  QFETCH(QString, button);
  QFETCH(QSize, delta);
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  viewer->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  const QSize before = viewer->size();
  Child<QPushButton>(viewer.get(), button.toLatin1().constData())->click();
  // A shown window may take its new size only after some events have run, so the comparison is
  // repeated until it holds or times out.
  QTRY_COMPARE(viewer->size(), before + delta);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  auto* panel = Child<QWidget>(viewer.get(), "Panel1");
  // The list keeps its corner at (10, 86) and gives up 40 pixels of width. Its height leaves 86
  // for the area above and 41 for the bottom panel, which spans the full width.
  QCOMPARE(box->geometry(), QRect(10, 86, viewer->width() - 40, viewer->height() - 86 - 41));
  QCOMPARE(panel->geometry(), QRect(0, viewer->height() - 41, viewer->width(), 41));
  // Tags other than 0 to 4 do nothing.
  viewer->ChangeSize(5);
  viewer->ChangeSize(-1);
  QCOMPARE(viewer->size(), before + delta);
}

void TestForm2::narrowWindowKeepsListWidth() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  // Lower the minimum size first; otherwise the window could refuse the small sizes this test
  // needs.
  viewer->setMinimumSize(1, 1);
  viewer->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  viewer->resize(100, 300);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  // The usual rule still applies at this width: 100 - 40 = 60.
  QCOMPARE(box->width(), 60);
  // Once the window is no wider than twice the list's left offset, the width
  // stays; the height still follows the window.
  const int frameExtra = viewer->frameGeometry().width() - viewer->width();
  // The limit is measured on the window with its frame, but resize sets the size without it, so
  // the frame's share is taken off. With the list at x = 10 the outer width becomes 20, where
  // width - 40 would be negative.
  viewer->resize(2 * box->x() - frameExtra, 250);
  QCOMPARE(viewer->frameGeometry().width(), 2 * box->x());
  QCOMPARE(box->width(), 60);
  QCOMPARE(box->height(), 250 - 86 - 41);
}

// The keys work at once: the list has the focus whenever the viewer opens,
// also after a save gave it to Return the time before.
void TestForm2::listHasFocusWhenOpened() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  viewer->show();
  QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
  QCOMPARE(viewer->SelectedRow(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
  // Page Down from row 1 must move by more than a single row, but how far depends on the visible
  // height, so no exact row is expected.
  QVERIFY(viewer->SelectedRow() > 2);
  // The accelerators work from the list too: Alt+B is "To&Bottom ", whose
  // press shows before it clicks.
  QTest::keyClick(viewer->windowHandle(), Qt::Key_B, Qt::AltModifier);
  QTRY_COMPARE(viewer->SelectedRow(), int(list.size()) - 1);
  // Opened again after Return had the focus: the list takes it back.
  Child<QWidget>(viewer.get(), "LsButReturn")->setFocus();
  viewer->hide();
  viewer->Prepare(&list, QStringLiteral("10"), QString(), QString());
  viewer->show();
  // This asks the viewer for its own focus widget, which is known even if the reopened window has
  // not become active yet.
  QCOMPARE(viewer->focusWidget(), static_cast<QWidget*>(box));
}

// On a light and on a dark scheme, matched rows take the scheme's text
// colour and change rows their colour made readable on the list's base.
void TestForm2::rowColoursReadableOnBothSchemes_data() {
  QTest::addColumn<bool>("dark");
  QTest::addColumn<QByteArray>("line");
  QTest::addColumn<QColor>("designed");
  const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
  for (bool dark : {false, true}) {
    const char* scheme = dark ? "dark" : "light";
    // The scheme is part of each row name, so a failure tells which of the two palettes it came
    // from.
    QTest::addRow("%s matched", scheme) << dark << QByteArray("    text") << black;
    QTest::addRow("%s inserted", scheme) << dark << QByteArray("I - text") << blue;
    QTest::addRow("%s deleted", scheme) << dark << QByteArray("D - text") << red;
    QTest::addRow("%s old title", scheme) << dark << QByteArray("Old File = b") << red;
  }
}

void TestForm2::rowColoursReadableOnBothSchemes() {
  QFETCH(bool, dark);
  QFETCH(QByteArray, line);
  QFETCH(QColor, designed);
  const QPalette scheme = dark ? kvextest::DarkPalette() : kvextest::LightPalette();
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this line.
  // Declared before the viewer, it also lasts until the viewer is gone.
  kvextest::SchemeGuard guard(scheme);
  const QList<QByteArray> list{"", line};
  auto viewer = MakeViewer(&list);
  viewer->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  QVERIFY(qobject_cast<kvexui::TVLbRowDelegate*>(box->itemDelegate()) != nullptr);
  const QColor role = box->model()->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color();
  // The model hands out the designed colour whatever the scheme. Fitting it to the palette is a
  // separate step, ShownRowColour, used by the row delegate and called here directly.
  QCOMPARE(role, designed);
  const QColor shown = kvexui::ShownRowColour(role, box->palette());
  const QColor base = box->palette().color(QPalette::Base);
  QCOMPARE(base, scheme.color(QPalette::Base));
  // Black means "no special colour", so it is replaced by the scheme's own text colour; plain
  // black would be hard to see on a dark base. Red and blue carry meaning and must stay
  // recognisable.
  if (designed == QColor(0, 0, 0))
    QCOMPARE(shown, scheme.color(QPalette::Text));
  else
    QVERIFY2(kvextest::ReadableFormOf(shown, designed, base), qPrintable(shown.name()));
  // The file names of the bottom panel in the new and old colours.
  const QColor window = viewer->palette().color(QPalette::Window);
  for (const char* name : {"LblNewFile", "NFName", "LblOldFile", "OFName"}) {
    auto* label = Child<QLabel>(viewer.get(), name);
    const QColor colour = label->palette().color(label->foregroundRole());
    // "LblNewFile" matches by "New" and "NFName" by its start, so both expect blue; the two
    // old-file labels fall through to red.
    const QColor panelDesigned = QByteArray(name).contains("New") || QByteArray(name).startsWith("NF")
                                     ? QColor(0, 0, 255)
                                     : QColor(255, 0, 0);
    QVERIFY2(kvextest::ReadableFormOf(colour, panelDesigned, window), name);
  }
  // The header row's text stands out from the button face it is drawn on.
  const QColor header = box->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color();
  QVERIFY(kvfe::ContrastRatio(header, scheme.color(QPalette::Button)) >= kvfe::kMinTextContrast);
}

void TestForm2::homeAndEndKeys() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  auto viewer = MakeViewer(&list);
  viewer->show();
  QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
  auto* box = Child<TVLbListBox>(viewer.get(), "VLbListbox1");
  box->setFocus();
  QTest::keyClick(box, Qt::Key_End);
  // The last of 28 rows has index 27.
  QCOMPARE(viewer->SelectedRow(), 27);
  QTest::keyClick(box, Qt::Key_Up);
  QCOMPARE(viewer->SelectedRow(), 26);
  QTest::keyClick(box, Qt::Key_Home);
  QCOMPARE(viewer->SelectedRow(), 0);
  QTest::keyClick(box, Qt::Key_PageDown);
  QVERIFY(viewer->SelectedRow() > 1);
}

void TestForm2::legendShownOnceAndClosedWithViewer() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  // The legend is declared before the viewer that gets its address, so it is destroyed after it.
  TForm3 legend;
  auto viewer = MakeViewer(&list);
  viewer->SetLegend(&legend);
  viewer->show();
  auto* button = Child<QPushButton>(viewer.get(), "LsButLegend");
  button->click();
  QVERIFY(legend.isVisible());
  button->click();
  QVERIFY(legend.isVisible());
  // A second click must not open another legend, so the visible TForm3 windows of the whole
  // application are counted.
  int legends = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TForm3*>(w) != nullptr && w->isVisible()) ++legends;
  QCOMPARE(legends, 1);
  QVERIFY(!legend.isModal());
  Child<QPushButton>(viewer.get(), "LsButReturn")->click();
  QVERIFY(!viewer->isVisible());
  // Return closes the viewer as accepted, and the legend must go with it.
  QCOMPARE(viewer->result(), int(QDialog::Accepted));
  QVERIFY(!legend.isVisible());
}

void TestForm2::legendUsableWhileViewerIsModal() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  TForm3 legend;
  auto viewer = MakeViewer(&list);
  viewer->SetLegend(&legend);
  bool legendClosedByClick = false;
  // exec() blocks until the dialog closes, so the clicks are queued beforehand and run inside its
  // event loop. Each step starts the next one, which gives the windows time to appear. The viewer
  // as context object cancels a pending step if it is destroyed.
  QTimer::singleShot(50, viewer.get(), [&] {
    Child<QPushButton>(viewer.get(), "LsButLegend")->click();
    QTimer::singleShot(50, viewer.get(), [&] {
      // A real mouse click through the window system: the modal viewer must
      // not block its legend.
      QPushButton* close = Child<QPushButton>(&legend, "ButClose");
      const QPoint at = close->mapTo(&legend, close->rect().center());
      // windowHandle() exists only once the legend has been shown, which is why this waits for the
      // step after the Legend click.
      QTest::mouseClick(legend.windowHandle(), Qt::LeftButton, {}, at);
      legendClosedByClick = !legend.isVisible();
      // Open the legend again so that reject() finds it visible; the last check then proves that
      // this way of closing the viewer hides the legend too.
      viewer->LsButLegendClick();
      QTimer::singleShot(50, viewer.get(), [&] { viewer->reject(); });
    });
  });
  viewer->exec();
  QVERIFY(legendClosedByClick);
  QVERIFY(!legend.isVisible());
}

void TestForm2::saveAs_data() {
  QTest::addColumn<bool>("mx80");
  QTest::newRow("numbered rows") << false;
  QTest::newRow("mx80") << true;
}

void TestForm2::saveAs() {
  QFETCH(bool, mx80);
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  QTemporaryDir dir;
  const QString newFile = dir.filePath(QStringLiteral("new.txt"));
  // Built here and not by MakeViewer because the new file's path must lie in the temporary
  // directory: the save dialog is expected to open in that file's directory.
  auto viewer = std::make_unique<TForm2>(
      kvexui::ViewerSettings{[] { return QStringLiteral("Chng"); }, [mx80] { return mx80; }});
  viewer->Clock = [] { return kOpenTime; };
  viewer->Prepare(&list, QStringLiteral("10"), newFile, QStringLiteral("old.txt"));
  const QString target = dir.filePath(QStringLiteral("result.Txt"));
  QFile::remove(target);
  {
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'z'));  // overwritten, not appended to
  }
  QString title, suffix, directory;
  QStringList filters;
  bool saveMode = false, confirms = false, dialogRun = false;
  // Called in place of running the dialog, after the viewer has set it up. The settings are copied
  // out during the call and compared later, and the returned path acts as the user's choice.
  viewer->RunSaveDialog = [&](QFileDialog& dialog) -> QString {
    dialogRun = true;
    title = dialog.windowTitle();
    suffix = dialog.defaultSuffix();
    saveMode = dialog.acceptMode() == QFileDialog::AcceptSave;
    confirms = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
    filters = dialog.nameFilters();
    // Both sides are compared as canonical paths, since the temporary directory may be reached
    // through a symbolic link.
    directory = QDir(dialog.directory()).canonicalPath();
    return target;
  };
  viewer->show();
  Child<QPushButton>(viewer.get(), "LsButSaveAs")->click();
  QVERIFY(dialogRun);
  QCOMPARE(title, QStringLiteral("Save Compare Results"));
  QCOMPARE(suffix, QStringLiteral("Txt"));
  QVERIFY(saveMode);
  QVERIFY(confirms);
  QCOMPARE(filters, (QStringList{"All , *.* (*)", "Txt, (*.Txt)"}));
  QCOMPARE(directory, QDir(dir.path()).canonicalPath());
  QFile saved(target);
  QVERIFY(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  // The saved file starts with a line holding one space, then the header, then the rows. Each line
  // ends in CR LF, and the file is read back without text translation so that these bytes can be
  // checked.
  QByteArray expected(" \r\n");
  if (mx80) {
    expected += "WyKvex16 Line Compare for Windows-(V1.2-04/24/97) Time-03/07/26 09:05\r\n";
    for (const QByteArray& line : list) expected += line + "\r\n";
  } else {
    expected += kHeader.toLatin1() + "\r\n";
    for (qsizetype i = 0; i < list.size(); ++i)
      expected += QString::asprintf("%4d  ", int(i + 1)).toLatin1() + list[i] + "\r\n";
  }
  QCOMPARE(bytes, expected);
  // The Latin-1 line is saved as its own bytes, not re-encoded.
  QVERIFY(bytes.contains("Caf\xe9 menu: cr\xe8me br\xfbl\xe9" "e"));
  QVERIFY(viewer->isVisible());
  // Saving leaves the viewer open with the focus on Return, the state from which
  // listHasFocusWhenOpened expects the list to take the focus back on the next opening.
  QCOMPARE(viewer->focusWidget(), Child<QWidget>(viewer.get(), "LsButReturn"));
}

void TestForm2::saveAsCancelledWritesNothing() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  QTemporaryDir dir;
  auto viewer = MakeViewer(&list);
  bool asked = false;
  viewer->RunSaveDialog = [&](QFileDialog&) -> QString {
    asked = true;
    // An empty path is how the dialog function reports that the user cancelled.
    return QString();
  };
  viewer->LsButSaveAsClick();
  QVERIFY(asked);
  QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

void TestForm2::saveAsErrorIsShown() {
  const QList<QByteArray> list = LoadListing(FixturePath("viewer_listing.txt"));
  QTemporaryDir dir;
  auto viewer = MakeViewer(&list);
  viewer->show();
  // The directories in this path do not exist, and opening a file for writing does not create
  // them, so the save must fail.
  viewer->RunSaveDialog = [&](QFileDialog&) -> QString { return dir.filePath(QStringLiteral("missing/dir/out.Txt")); };
  kvextest::MessageBoxCatcher catcher;
  // Arm the catcher before the save, so that it is already waiting when the message box appears.
  catcher.Arm();
  viewer->LsButSaveAsClick();
  QVERIFY(catcher.Seen());
  QCOMPARE(catcher.Title(), QStringLiteral("WyKvex16 Compare Program"));
  // The message has to name the file that could not be written, and the viewer stays open so that
  // another path can be tried.
  QVERIFY(catcher.Text().contains(QStringLiteral("out.Txt")));
  QVERIFY(viewer->isVisible());
}

// Creates the application object the widgets need and runs the slots. The test class is defined in
// a .cpp file, so its moc code has to be included below.
QTEST_MAIN(TestForm2)
#include "test_form2.moc"
