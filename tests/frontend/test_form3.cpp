// GUI tests of the legend window: its fixed window, texts, fonts, colours
// and the Close button.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "test_palettes.h"

#include "Unit3.h"

class TestForm3 : public QObject {
  Q_OBJECT
 private slots:
  void window();
  void rows_data();
  void rows();
  void closeButton();
};

void TestForm3::window() {
  TForm3 legend;
  QCOMPARE(legend.windowTitle(), QStringLiteral("WyKorvex Change Flagging Legend"));
  QCOMPARE(legend.size(), QSize(494, 216));
  QCOMPARE(legend.minimumSize(), legend.maximumSize());
  QVERIFY(!legend.isModal());
  const Qt::WindowFlags flags = legend.windowFlags();
  QVERIFY(flags & Qt::WindowCloseButtonHint);
  QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
  auto* heading = legend.findChild<QLabel*>(QStringLiteral("LblHeading"));
  QVERIFY(heading != nullptr);
  QCOMPARE(heading->text(), QStringLiteral("Change Flagging ID Column  Keys :"));
  auto* close = legend.findChild<QPushButton*>(QStringLiteral("ButClose"));
  QVERIFY(close != nullptr);
  QCOMPARE(close->text(), QStringLiteral("&Close"));
  // At the top right, above the panel of keys.
  auto* panel = legend.findChild<QFrame*>(QStringLiteral("PanKeys"));
  QVERIFY(panel != nullptr);
  QCOMPARE(panel->frameShadow(), QFrame::Sunken);
  QVERIFY(close->geometry().right() > legend.width() - 20);
  QVERIFY(close->geometry().bottom() < panel->geometry().top());
  QVERIFY(heading->geometry().bottom() < panel->geometry().top());
}

void TestForm3::rows_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("flag");
  QTest::addColumn<QString>("flagFamily");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<QString>("text");
  const QColor black(0, 0, 0), blue(0, 0, 255), red(255, 0, 0);
  const QString mono = QStringLiteral("Liberation Mono"), sans = QStringLiteral("Liberation Sans");
  QTest::newRow("matched") << "Blank" << "Blank " << sans << black
      << "Matched line. Both new and old file lines compare equal. ";
  QTest::newRow("inserted") << "Ins" << "I -" << mono << blue
      << "Inserted line in new file.  Absent (sequentially) from old file.";
  QTest::newRow("deleted") << "Del" << "D -" << mono << red
      << "Deleted line from old file.  Absent (sequentially ) from new file.";
  QTest::newRow("inserted moved") << "InsMv" << "IM-" << mono << blue
      << "Inserted new file moved line.  Matched but out of sequence.";
  QTest::newRow("deleted moved") << "DelMv" << "DM-" << mono << red
      << "Deleted old file moved line.  Matched but out of sequence.";
  QTest::newRow("reformat new") << "RefNew" << "RN-" << mono << blue
      << "Reformatted new file line.  Same data content as old line.";
  QTest::newRow("reformat old") << "RefOld" << "RO-" << mono << red
      << "Reformatted old file line.  Same data content as new line.";
}

void TestForm3::rows() {
  QFETCH(QString, name);
  QFETCH(QString, flag);
  QFETCH(QString, flagFamily);
  QFETCH(QColor, colour);
  QFETCH(QString, text);
  TForm3 legend;
  legend.show();
  QVERIFY(QTest::qWaitForWindowExposed(&legend));
  auto* flagLabel = legend.findChild<QLabel*>(QStringLiteral("LblFlag") + name);
  auto* textLabel = legend.findChild<QLabel*>(QStringLiteral("LblText") + name);
  QVERIFY(flagLabel != nullptr && textLabel != nullptr);
  QCOMPARE(flagLabel->text(), flag);
  QCOMPARE(textLabel->text(), text);
  // The fonts asked for by name resolve to their stand-ins, bold.
  QCOMPARE(QFontInfo(flagLabel->font()).family(), flagFamily);
  QCOMPARE(QFontInfo(textLabel->font()).family(), QStringLiteral("Liberation Sans"));
  QVERIFY(flagLabel->font().bold() && textLabel->font().bold());
  // On the light and on a dark scheme: the matched row in the scheme's own
  // text colour, the others in their colour made readable on the window.
  kvextest::SchemeGuard guard(kvextest::LightPalette());
  for (const QPalette& scheme : {kvextest::LightPalette(), kvextest::DarkPalette()}) {
    guard.Set(scheme);
    const QColor window = legend.palette().color(QPalette::Window);
    for (QLabel* label : {flagLabel, textLabel}) {
      const QColor shown = label->palette().color(label->foregroundRole());
      if (colour == QColor(0, 0, 0))
        QCOMPARE(shown, scheme.color(QPalette::WindowText));
      else
        QVERIFY2(kvextest::ReadableFormOf(shown, colour, window), qPrintable(shown.name()));
    }
  }
  // The whole explanation fits in its row.
  QVERIFY(textLabel->fontMetrics().horizontalAdvance(text) <= textLabel->width());
  QVERIFY(textLabel->geometry().right() < legend.findChild<QFrame*>(QStringLiteral("PanKeys"))->width());
}

void TestForm3::closeButton() {
  TForm3 legend;
  legend.show();
  QVERIFY(legend.isVisible());
  legend.findChild<QPushButton*>(QStringLiteral("ButClose"))->click();
  QVERIFY(!legend.isVisible());
  legend.show();
  QVERIFY(legend.isVisible());
}

QTEST_MAIN(TestForm3)
#include "test_form3.moc"
