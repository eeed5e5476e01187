// Folder compare in the front end: Start on two folders runs the real engine
// on the trees and opens the folder window on its pair records; the filter
// hides pairs without differences; opening a pair compares it and captures
// its listing, the folders staying in the name boxes and the histories; the
// window's size is kept in the settings file only once it has changed.
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "FolderRecords.h"
#include "FolderWindow.h"
#include "test_form1_kit.h"

namespace {

void Put(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  kit::WriteFile(path, bytes);
}

}  // namespace

class TestFolderWindow : public QObject {
  Q_OBJECT
  kit::PrivateDirs dirs_;
  QTemporaryDir data_;

 private slots:
  void recordsParse_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<QByteArray>("firstPath");
    QTest::addColumn<bool>("malformed");
    const QByteArray head =
        "{\"type\":\"header\",\"format\":\"kvex-folder\",\"version\":1,\"new\":{\"name\":\"/n\"},"
        "\"old\":{\"name\":\"/o\"},\"options\":{\"keywords\":\"\"}}\n";
    QTest::newRow("plain") << head + "{\"type\":\"pair\",\"path\":\"a.c\",\"status\":\"different\","
                                     "\"inserted\":1,\"deleted\":0,\"reformatted\":0,\"moved\":0}\n"
                           << 1 << QByteArray("a.c") << false;
    QTest::newRow("raw path") << head + "{\"type\":\"pair\",\"path\":\"b\\u00ff\",\"raw\":true,"
                                        "\"status\":\"identical\",\"inserted\":null}\n"
                              << 1 << QByteArray("b\xff") << false;
    QTest::newRow("cut short") << head + "{\"type\":\"pair\",\"path\":\"a.c\",\"status\":\"diff"
                               << 0 << QByteArray() << true;
  }
  void recordsParse() {
    QFETCH(QByteArray, json);
    QFETCH(int, pairs);
    QFETCH(QByteArray, firstPath);
    QFETCH(bool, malformed);
    const kvfe::FolderRecords r = kvfe::ParseFolderRecords(json);
    QCOMPARE(r.pairs.size(), pairs);
    QCOMPARE(r.newRoot, QByteArray("/n"));
    if (pairs > 0) QCOMPARE(r.pairs[0].path, firstPath);
    QCOMPARE(!r.error.isEmpty(), malformed);
  }

  void startOnFoldersOpensTheWindowAndAPair() {
    const QString n = data_.filePath("n");
    const QString o = data_.filePath("o");
    Put(n + "/same.txt", "a\n");
    Put(o + "/same.txt", "a\n");
    Put(n + "/sub/diff.txt", "x\ny\n");
    Put(o + "/sub/diff.txt", "x\nz\n");
    Put(n + "/only.txt", "n\n");

    TForm1 f({n, o});
    f.ProgramDir = QStringLiteral(KVEX_BIN_DIR);
    f.show();
    auto* viewBox = f.findChild<QCheckBox*>("MnCkViewResults");
    QVERIFY(viewBox != nullptr);
    viewBox->setChecked(true);  // the captured listing is checked, not viewed

    int shownAll = -1, shownDiff = -1;
    QByteArray captured;
    // The window is modal: it is driven from a timer once it shows, which is
    // after the engine has ended.
    QTimer poll;
    bool driven = false;
    connect(&poll, &QTimer::timeout, &f, [&] {
      FolderWindow* w = f.FolderView;
      if (driven || w == nullptr || !w->isVisible()) return;
      driven = true;
      shownAll = w->ShownPairs();
      w->SetDifferencesOnly(true);
      shownDiff = w->ShownPairs();
      QVERIFY(w->SelectPair("sub/diff.txt"));
      w->findChild<QPushButton*>("FvButOpen")->click();
      for (const QByteArray& line : f.ResultList) captured += line + '\n';
      w->resize(640, 400);
      w->close();
    });
    poll.start(20);
    kit::Click(&f, "MnbutCompare");
    QVERIFY(driven);

    QCOMPARE(shownAll, 3);
    QCOMPARE(shownDiff, 2);  // only.txt and sub/diff.txt
    QVERIFY2(captured.contains("sub/diff.txt"), captured.constData());
    QVERIFY2(captured.contains("The processed files have differences"), captured.constData());
    // The folders stay in the boxes and the pair's names in no history.
    QCOMPARE(kit::Text(&f, "MnCbNewFileNm"), n);
    auto* box = f.findChild<QComboBox*>("MnCbNewFileNm");
    for (int i = 0; i < box->count(); ++i) QVERIFY(!box->itemText(i).endsWith("diff.txt"));
    QCOMPARE(f.FolderViewSize, QSize(640, 400));
  }
};

QTEST_MAIN(TestFolderWindow)
#include "test_folder_window.moc"
