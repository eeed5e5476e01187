// GUI tests of the help window: it opens at the guide's contents, the guide
// covers the program's choices, and its links lead somewhere.
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QtTest>

#include "Help/HelpWindow.h"

class TestHelp : public QObject {
  Q_OBJECT
 private slots:
  void opensAtContents();
  void reopeningReturnsToContents();
  void guideCoversTheChoices_data();
  void guideCoversTheChoices();
  void internalLinksHaveTargets();
};

void TestHelp::opensAtContents() {
  QVERIFY(THelpWindow::Instance() == nullptr);
  QWidget main;
  main.show();
  ShowHelpContents(&main);
  THelpWindow* help = THelpWindow::Instance();
  QVERIFY(help != nullptr);
  QVERIFY(help->isVisible());
  QCOMPARE(help->Browser()->source(), THelpWindow::ContentsUrl());
  QVERIFY(help->Browser()->toPlainText().contains(QStringLiteral("Contents")));
  QCOMPARE(help->Browser()->verticalScrollBar()->value(), 0);
  // The help window does not keep the program running on its own.
  QVERIFY(!help->testAttribute(Qt::WA_QuitOnClose));
}

void TestHelp::reopeningReturnsToContents() {
  ShowHelpContents(nullptr);
  THelpWindow* help = THelpWindow::Instance();
  help->Browser()->setSource(QUrl(QStringLiteral("qrc:/help/index.html#viewer")));
  help->Browser()->verticalScrollBar()->setValue(help->Browser()->verticalScrollBar()->maximum());
  help->close();
  ShowHelpContents(nullptr);
  QCOMPARE(THelpWindow::Instance(), help);  // one window, shown again
  QVERIFY(help->isVisible());
  QCOMPARE(help->Browser()->source(), THelpWindow::ContentsUrl());
  QCOMPARE(help->Browser()->verticalScrollBar()->value(), 0);
}

void TestHelp::guideCoversTheChoices_data() {
  QTest::addColumn<QString>("term");
  for (const char* type : {"Chng", "Delta", "Long", "Ovsum", "cntl", "revdel"})
    QTest::newRow(type) << QString::fromLatin1(type);
  for (const char* option : {"ICAS", "ROVR", "FMVL", "XDPL", "APND", "MX80", "LORL", "NOSS", "IEOF",
                             "SUBC", "XTAB"})
    QTest::newRow(option) << QString::fromLatin1(option);
  for (const char* option : {"NONE", "DSEM", "DREM", "DBLK", "DDLC", "DCPP", "DVBC", "DVFS", "DVFC",
                             "DPDS"})
    QTest::newRow(option) << QString::fromLatin1(option);
  for (const char* flag : {"I -", "D -", "IM-", "DM-", "RN-", "RO-"})
    QTest::newRow(flag) << QString::fromLatin1(flag);
  for (const char* control : {"Return", "Legend", "SaveAs", "Print...", "ToBottom", "Next Change",
                              "Adjust Listbox", "Print Font Size", "File Select", "Use As New",
                              "Use As Old", "Browse", "Start", "View Latest Results"})
    QTest::newRow(control) << QString::fromLatin1(control);
}

void TestHelp::guideCoversTheChoices() {
  QFETCH(QString, term);
  ShowHelpContents(nullptr);
  QVERIFY2(THelpWindow::Instance()->Browser()->toPlainText().contains(term), qPrintable(term));
}

void TestHelp::internalLinksHaveTargets() {
  QFile file(QStringLiteral(":/help/index.html"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(file.readAll());
  static const QRegularExpression href(QStringLiteral("href=\"#([^\"]+)\""));
  int links = 0;
  for (const QRegularExpressionMatch& m : href.globalMatch(html)) {
    ++links;
    const QString anchor = QStringLiteral("name=\"%1\"").arg(m.captured(1));
    QVERIFY2(html.contains(anchor), qPrintable(m.captured(1)));
  }
  QVERIFY(links >= 11);
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
