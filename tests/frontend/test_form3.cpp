// GUI tests of the legend window: it explains every change flag of the
// listing in the colour the results viewer gives a line with that flag (made
// readable on the desktop's scheme), its rows can be read whole, and it is a
// fixed window that Close hides and the viewer shows again.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <map>
#include <vector>

#include "Unit3.h"
#include "VlbRows.h"
#include "test_palettes.h"

namespace {

// One row of the legend as the user sees it: the flag on the left and its
// explanation on the right, on one line.
struct KeyRow {
  QLabel* flag = nullptr;
  QLabel* text = nullptr;
};

QColor TextColour(const QLabel* l) { return l->palette().color(l->foregroundRole()); }

// The rows of a shown legend, top to bottom: labels that share a line in
// pairs. A label alone on its line (the heading) is no row.
std::vector<KeyRow> KeyRows(QWidget* legend) {
  std::map<int, std::vector<QLabel*>> lines;
  for (QLabel* l : legend->findChildren<QLabel*>())
    if (l->isVisible()) lines[l->mapTo(legend, l->rect().center()).y()].push_back(l);
  std::vector<KeyRow> rows;
  for (auto& [y, labels] : lines) {
    if (labels.size() != 2) continue;
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    rows.push_back({labels[0], labels[1]});
  }
  return rows;
}

// The colour the viewer gives a listing line.
QColor ViewerColour(const QByteArray& line) {
  const QList<QByteArray> list{line};
  return kvexui::RowColor(&list, 0);
}

bool IsChangeFlag(const QString& flag) { return kvexui::IsChangeLine(flag.toLatin1() + ' '); }

}  // namespace

class TestForm3 : public QObject {
  Q_OBJECT
 private slots:
  void flagInTheViewersColour_data();
  void flagInTheViewersColour();
  void everyRowIsAFlagOfTheListing();
  void rowsReadWhole();
  void fixedWindowBesideOthers();
  void closeHidesUntilShownAgain();
};

void TestForm3::flagInTheViewersColour_data() {
  QTest::addColumn<QByteArray>("line");  // a listing line with the flag
  QTest::newRow("matched") << QByteArray("    a matched line");
  QTest::newRow("inserted") << QByteArray("I - an inserted line");
  QTest::newRow("deleted") << QByteArray("D - a deleted line");
  QTest::newRow("inserted moved") << QByteArray("IM- a moved new line");
  QTest::newRow("deleted moved") << QByteArray("DM- a moved old line");
  QTest::newRow("reformat new") << QByteArray("RN- a  respaced new line");
  QTest::newRow("reformat old") << QByteArray("RO- a respaced  old line");
}

// The legend has one row for the flag. On the light and on a dark scheme it
// shows flag and explanation alike: the matched row in the scheme's own text
// colour, every other row in the viewer's colour for the line, made readable
// on the window.
void TestForm3::flagInTheViewersColour() {
  QFETCH(QByteArray, line);
  TForm3 legend;
  legend.show();
  QVERIFY(QTest::qWaitForWindowExposed(&legend));
  const bool change = kvexui::IsChangeLine(line);
  const QString flag = QString::fromLatin1(line.left(3));
  std::vector<KeyRow> found;
  for (const KeyRow& r : KeyRows(&legend)) {
    const QString shown = r.flag->text().trimmed();
    if (change ? shown == flag : !IsChangeFlag(shown)) found.push_back(r);
  }
  QCOMPARE(found.size(), std::size_t{1});
  const KeyRow row = found[0];
  QVERIFY(!row.text->text().trimmed().isEmpty());
  const QColor designed = ViewerColour(line);
  kvextest::SchemeGuard guard(kvextest::LightPalette());
  for (const QPalette& scheme : {kvextest::LightPalette(), kvextest::DarkPalette()}) {
    guard.Set(scheme);
    const QColor window = legend.palette().color(QPalette::Window);
    const QColor shown = TextColour(row.flag);
    QCOMPARE(TextColour(row.text), shown);
    if (change)
      QVERIFY2(kvextest::ReadableFormOf(shown, designed, window), qPrintable(shown.name()));
    else
      QCOMPARE(shown, scheme.color(QPalette::WindowText));
  }
}

// Besides the matched line, every row explains a flag the listing has.
void TestForm3::everyRowIsAFlagOfTheListing() {
  TForm3 legend;
  legend.show();
  QVERIFY(QTest::qWaitForWindowExposed(&legend));
  const std::vector<KeyRow> rows = KeyRows(&legend);
  QStringList flags;
  int matched = 0;
  for (const KeyRow& r : rows) {
    const QString shown = r.flag->text().trimmed();
    if (IsChangeFlag(shown)) {
      QVERIFY2(!flags.contains(shown), qPrintable(shown + " twice"));
      flags << shown;
    } else {
      ++matched;
    }
  }
  QCOMPARE(matched, 1);
  QCOMPARE(flags.size(), 6);  // I -, D -, IM-, DM-, RN-, RO-
}

// Every text shows whole inside the window, the rows do not overlap, and
// the change flags are in a fixed-pitch font as in the listing's ID column.
void TestForm3::rowsReadWhole() {
  TForm3 legend;
  legend.show();
  QVERIFY(QTest::qWaitForWindowExposed(&legend));
  const QRect window = legend.rect();
  int lastBottom = -1;
  for (const KeyRow& r : KeyRows(&legend)) {
    for (QLabel* l : {r.flag, r.text}) {
      const QString text = l->text();
      QVERIFY2(l->fontMetrics().horizontalAdvance(text) <= l->width(), qPrintable(text));
      QVERIFY2(l->fontMetrics().height() <= l->height(), qPrintable(text));
      const QRect at(l->mapTo(&legend, QPoint(0, 0)), l->size());
      QVERIFY2(window.contains(at), qPrintable(text));
      QVERIFY2(at.top() > lastBottom, qPrintable(text));
    }
    QVERIFY(r.flag->geometry().right() < r.text->geometry().left());
    lastBottom = std::max(r.flag->mapTo(&legend, r.flag->rect().bottomLeft()).y(),
                          r.text->mapTo(&legend, r.text->rect().bottomLeft()).y());
    if (IsChangeFlag(r.flag->text().trimmed())) QVERIFY(QFontInfo(r.flag->font()).fixedPitch());
  }
  QVERIFY(lastBottom >= 0);
}

// The legend keeps its size, offers no minimise or maximise box, and does
// not hold the input of the other windows.
void TestForm3::fixedWindowBesideOthers() {
  TForm3 legend;
  legend.show();
  QVERIFY(QTest::qWaitForWindowExposed(&legend));
  const QSize size = legend.size();
  legend.resize(size + QSize(120, 80));
  QCOMPARE(legend.size(), size);
  legend.resize(size - QSize(120, 80));
  QCOMPARE(legend.size(), size);
  const Qt::WindowFlags flags = legend.windowFlags();
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
  QVERIFY(!legend.isModal());
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Close hides the window without destroying it; shown again it has its rows.
void TestForm3::closeHidesUntilShownAgain() {
  QPointer<TForm3> legend = new TForm3;
  legend->show();
  QVERIFY(QTest::qWaitForWindowExposed(legend));
  const std::size_t rows = KeyRows(legend).size();
  // Its one button closes it.
  std::vector<QPushButton*> buttons;
  for (QPushButton* b : legend->findChildren<QPushButton*>())
    if (b->isVisible()) buttons.push_back(b);
  QCOMPARE(buttons.size(), std::size_t{1});
  QTest::mouseClick(buttons[0], Qt::LeftButton);
  QVERIFY(legend != nullptr);
  QVERIFY(!legend->isVisible());
  legend->show();
  QVERIFY(QTest::qWaitForWindowExposed(legend));
  QCOMPARE(KeyRows(legend).size(), rows);
  delete legend;
}

QTEST_MAIN(TestForm3)
#include "test_form3.moc"
