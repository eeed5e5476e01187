// Text colours made readable on any background: kept when they already
// stand out, else darkened or lightened along their hue just enough.
#include <QtTest>

#include "ReadableColour/ReadableColour.h"

class TestReadableColour : public QObject {
  Q_OBJECT
 private slots:
  void contrastRatio() {
    QCOMPARE(kvfe::ContrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(kvfe::ContrastRatio(Qt::white, Qt::black), 21.0);
    QCOMPARE(kvfe::ContrastRatio(QColor(90, 90, 90), QColor(90, 90, 90)), 1.0);
  }

  void readableOn_data() {
    QTest::addColumn<QColor>("designed");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("kept");
    const QColor blue(0, 0, 255), red(255, 0, 0), navy(0, 0, 128), green(0, 128, 0);
    QTest::newRow("blue on white") << blue << QColor(Qt::white) << true;
    QTest::newRow("navy on light grey") << navy << QColor(239, 239, 239) << true;
    QTest::newRow("red on white") << red << QColor(Qt::white) << false;  // 4.0 : 1
    QTest::newRow("blue on dark grey") << blue << QColor(42, 42, 42) << false;
    QTest::newRow("red on dark grey") << red << QColor(42, 42, 42) << false;
    QTest::newRow("navy on black") << navy << QColor(Qt::black) << false;
    QTest::newRow("green on mid grey") << green << QColor(128, 128, 128) << false;
    QTest::newRow("blue on the hardest grey") << blue << QColor(118, 118, 118) << false;
    QTest::newRow("red on dark red") << red << QColor(120, 0, 0) << false;
  }
  void readableOn() {
    QFETCH(QColor, designed);
    QFETCH(QColor, background);
    QFETCH(bool, kept);
    const QColor shown = kvfe::ReadableOn(designed, background);
    QVERIFY2(kvfe::ContrastRatio(shown, background) >= kvfe::kMinTextContrast, qPrintable(shown.name()));
    QCOMPARE(shown == designed, kept);
    // The hue stays (a colour that turns grey on its way has none left).
    if (shown.hsvHue() >= 0) QVERIFY2(qAbs(shown.hsvHue() - designed.hsvHue()) <= 2, qPrintable(shown.name()));
    // Just enough: not pushed on to black or white, only to the threshold.
    if (!kept) QVERIFY2(kvfe::ContrastRatio(shown, background) < kvfe::kMinTextContrast + 0.1, qPrintable(shown.name()));
  }
};

QTEST_MAIN(TestReadableColour)
#include "test_readable_colour.moc"
