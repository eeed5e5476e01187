// Start: the name checks, the command line the engine receives through the
// command block, the capture of its listing, and the guard while it runs.
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabWidget>

#include "CmdBlockProtocol.h"
#include "ListingCapture.h"
#include "Unit3.h"
#include "test_form1_kit.h"

using kit::BlockDescriptors;
using kit::Click;
using kit::Find;
using kit::Text;

namespace {

// Command blocks this process still has mapped.
bool BlockMapped() { return kit::ReadFile("/proc/self/maps").contains(kvproto::MEMFD_NAME); }

QByteArray Lines(int n, const char* prefix = "line ") {
  QByteArray out;
  for (int i = 1; i <= n; ++i) out += prefix + QByteArray::number(i) + "\r\n";
  return out;
}

}  // namespace

class TestLaunch : public QObject {
  Q_OBJECT
  kit::PrivateDirs dirs_;
  QTemporaryDir engineDir_;  // the stand-in engine lives here
  QTemporaryDir data_;       // input files
  QString new_, old_;

  QString EnginePath(const char* file) const { return engineDir_.filePath(file); }
  // Only the exchange files go; the engine program made once in initTestCase stays. A file that
  // isn't there makes remove return false, which doesn't matter here.
  void ResetEngine() {
    for (const char* f : {"arg.txt", "cmdline.txt", "runs.txt", "hold", "release", "listing.bin", "endmsg.txt"})
      QFile::remove(EnginePath(f));
  }
  // Counts the word "run" in runs.txt. Since init deletes that file, the number covers the current
  // test row alone.
  int Runs() const { return int(kit::ReadFile(EnginePath("runs.txt")).count("run")); }

 private slots:
  // Runs once, before any data function, so new_ and old_ are already set when rows are built. The
  // two files differ in their only line.
  void initTestCase() {
    kit::MakeFakeEngine(engineDir_.path());
    new_ = data_.filePath("new.txt");
    old_ = data_.filePath("old.txt");
    kit::WriteFile(new_, "a\n");
    kit::WriteFile(old_, "b\n");
  }
  // Qt Test calls this before every data row as well, so no row sees the engine files or saved
  // settings of the row before it.
  void init() {
    ResetEngine();
    QFile::remove(dirs_.IniPath());  // each test starts from the designed state
  }

  // NEW and OLD stand for the two existing files and are filled in by the test. The column shown
  // is the name expected in the message, after trimming and any cut; focused is the box that must
  // be corrected.
  void invalidNames_data() {
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("focused");
    QTest::newRow("both empty") << "" << "" << "" << "MnCbNewFileNm";
    QTest::newRow("new missing") << "  /no/such new " << "OLD" << "/no/such new" << "MnCbNewFileNm";
    QTest::newRow("old missing") << "NEW" << "/no/such old" << "/no/such old" << "MnCbOldFileNm";
    QTest::newRow("old empty") << "NEW" << "   " << "" << "MnCbOldFileNm";
    QTest::newRow("directory") << "/" << "OLD" << "/" << "MnCbNewFileNm";
    // The name has 101 characters, the slash and 100 x. As a new name it is reported by its first
    // 80 characters, as an old name by all 101.
    const QString longName = "/" + QString(100, 'x');
    QTest::newRow("first 80 shown") << longName << "OLD" << longName.left(80) << "MnCbNewFileNm";
    QTest::newRow("old name whole") << "NEW" << longName << longName << "MnCbOldFileNm";
  }
  void invalidNames() {
    QFETCH(QString, newText);
    QFETCH(QString, oldText);
    QFETCH(QString, shown);
    QFETCH(QString, focused);
    // The replacement is case sensitive, so "/no/such new" passes through untouched and stays a
    // missing file.
    newText.replace("NEW", new_);
    oldText.replace("OLD", old_);
    TForm1 f({newText, oldText});
    f.ProgramDir = engineDir_.path();
    f.show();
    kit::ModalAnswerer answers;
    // Taken before the click, because a refused start must leave the status text as it was.
    const QString status = Text(&f, "MnEdPanStatus");
    Click(&f, "MnbutCompare");
    QCOMPARE(answers.messages, QStringList{"\" " + shown + " \" is an invalid input file name. "
                                           "Reenter or us the \"Browse Button\" for assistance."});
    QCOMPARE(answers.titles, QStringList{"WyKvex16 Compare Program"});
    // Focus can rest on an unnamed widget inside the box; then the name of its parent is the one
    // to compare.
    QCOMPARE(f.focusWidget()->objectName().isEmpty() ? f.focusWidget()->parentWidget()->objectName()
                                                      : f.focusWidget()->objectName(),
             focused);
    QCOMPARE(Text(&f, "MnCbNewFileNm"), newText.trimmed());  // trimmed in the box
    QCOMPARE(Text(&f, "MnCbOldFileNm"), oldText.trimmed());
    // A refused name must not enter the history, and below, the engine must not have run and the
    // results button must stay disabled.
    QVERIFY(kit::Items(&f, "MnCbNewFileNm").isEmpty());
    QCOMPARE(Text(&f, "MnEdPanStatus"), status);
    QCOMPARE(Runs(), 0);
    QVERIFY(!Find<QWidget>(&f, "MnButViewResults")->isEnabled());
  }

  // The command line reaches the engine whole through the block named by
  // its only argument, and the engine's end message comes back.
  void commandLineThroughBlock_data() {
    // A checked box replaces its option word by the word with a value, as in subc="#" or xtab=8. A
    // box has no effect when its word is absent, and a word whose box is unchecked is passed on as
    // it stands. The text None means no options, even with SUBC checked.
    QTest::addColumn<QString>("optsText");
    QTest::addColumn<bool>("subc");
    QTest::addColumn<bool>("xtab");
    QTest::addColumn<QString>("subcBox");
    QTest::addColumn<QString>("tabWidth");
    QTest::addColumn<QString>("listType");
    QTest::addColumn<bool>("blankNames");
    QTest::addColumn<QString>("expectOptions");
    QTest::newRow("no options") << "None" << false << false << "\".\"" << "4" << "Long" << false << "";
    QTest::newRow("None, SUBC checked") << "None" << true << false << "\"#\"" << "4" << "Chng" << false << "";
    QTest::newRow("icas subc xtab")
        << "icas subc xtab" << true << true << "\"#\"" << "8" << "Chng" << false << "icas subc=\"#\" xtab=8";
    QTest::newRow("dblk alone") << "dblk" << false << false << "\".\"" << "4" << "Delta" << false << "dblk";
    QTest::newRow("subc kept plain when unchecked")
        << "dcpp subc" << false << true << "\".\"" << "3" << "Chng" << false << "dcpp subc xtab=3";
    QTest::newRow("names with blanks") << "icas" << false << false << "\".\"" << "4" << "Ovsum" << true << "icas";
  }
  void commandLineThroughBlock() {
    QFETCH(QString, optsText);
    QFETCH(bool, subc);
    QFETCH(bool, xtab);
    QFETCH(QString, subcBox);
    QFETCH(QString, tabWidth);
    QFETCH(QString, listType);
    QFETCH(bool, blankNames);
    QFETCH(QString, expectOptions);
    QString n = new_, o = old_;
    if (blankNames) {
      // Long names with blanks: the line passes 255 characters and is not cut.
      QDir(data_.path()).mkpath(QString("dir with blanks ") + QString(120, 'd'));
      // The directory name has 136 characters and "/new file.txt" 13 more, so the two names alone
      // already take 2 x 149 = 298 characters.
      n = data_.filePath(QString("dir with blanks ") + QString(120, 'd') + "/new file.txt");
      o = data_.filePath(QString("dir with blanks ") + QString(120, 'd') + "/old file.txt");
      kit::WriteFile(n, "n");
      kit::WriteFile(o, "o");
    }
    kit::WriteFile(EnginePath("listing.bin"), "first\r\nsecond\r\n");
    kit::WriteFile(EnginePath("endmsg.txt"), "The processed files have differences            .");
    // The added outer blanks must be gone from both the command line and the history.
    TForm1 f({"  " + n, o + " "});
    f.ProgramDir = engineDir_.path();
    f.show();
    kit::SetEditText(&f, "MnCbListType", listType);
    // The option text is put straight into the label that Start reads, without going through the
    // options page.
    Find<QLabel>(&f, "MnlblOptsUsed")->setText(optsText);
    Find<QCheckBox>(&f, "PrCkSubC")->setChecked(subc);
    Find<QCheckBox>(&f, "PrCkXTab")->setChecked(xtab);
    Find<QLineEdit>(&f, "PrEdSubC")->setText(subcBox);
    Find<QComboBox>(&f, "PrCbXTab")->setEditText(tabWidth);
    // Checked, this box keeps the viewer from opening after the run, so viewerOpens stays 0 below;
    // capture() leaves it alone and sees the viewer open once.
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    kit::ModalAnswerer answers;
    Click(&f, "MnbutCompare");

    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(Runs(), 1);
    // The argument holds nothing but a decimal number after "Adr="; names and options must not
    // show up in it.
    QVERIFY(QRegularExpression("^Adr=[0-9]+$").match(kit::ReadFile(EnginePath("arg.txt"))).hasMatch());
    // Quoting for blanks is enough here, as none of this test's names holds a double quote.
    auto q = [](const QString& s) { return s.contains(' ') ? '"' + s + '"' : s; };
    // Two blanks stand before ot=, and the blank after the listing name stays even without
    // options: the first row expects new, old, "Long", two blanks, ot= with the listing name, and
    // one closing blank.
    const QString expected = q(n) + ' ' + q(o) + ' ' + listType + "  ot=" + f.TempListingName + ' ' + expectOptions;
    QCOMPARE(QString::fromUtf8(kit::ReadFile(EnginePath("cmdline.txt"))), expected);
    QCOMPARE(f.EngineOptions, expectOptions);
    QCOMPARE(f.ResultList, (QList<QByteArray>{"first", "second"}));
    // The run of blanks before the full stop belongs to the message and must come through
    // unshortened.
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("The processed files have differences            ."));
    QCOMPARE(kit::Items(&f, "MnCbNewFileNm"), QStringList{n});
    QCOMPARE(kit::Items(&f, "MnCbOldFileNm"), QStringList{o});
    // A completed run enables the results button, which a refused start leaves disabled, and moves
    // the focus to Exit.
    QVERIFY(Find<QWidget>(&f, "MnButViewResults")->isEnabled());
    QCOMPARE(f.focusWidget(), Find<QWidget>(&f, "MnButExit"));
    QCOMPARE(answers.viewerOpens, 0);
    // The block is gone: no descriptor left open, no mapping left.
    QCOMPARE(BlockDescriptors(), 0);
    QVERIFY(!BlockMapped());
  }

  // Names reach the engine's command line quoted where they hold a blank or
  // a double quote, each double quote inside doubled.
  void namesQuotedForTheEngine_data() {
    // The column quoted is written out by hand, so it checks the rule independently of the helper
    // in the test. For "q.txt the inner quote is doubled to ""q.txt and the whole is then
    // enclosed, giving """q.txt".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "plain.txt" << "plain.txt";
    QTest::newRow("blank") << "a b.txt" << "\"a b.txt\"";
    QTest::newRow("leading quote") << "\"q.txt" << "\"\"\"q.txt\"";
    QTest::newRow("trailing quote") << "q.txt\"" << "\"q.txt\"\"\"";
    QTest::newRow("quoted words") << "he said \"hi\" x.txt" << "\"he said \"\"hi\"\" x.txt\"";
    QTest::newRow("doubled quotes") << "two\"\"q" << "\"two\"\"\"\"q\"";
    QTest::newRow("leading dash") << "-dash.txt" << "-dash.txt";
    // The blank is what calls for quotes here; the accented and Japanese characters must merely
    // arrive intact.
    QTest::newRow("non-ascii") << "caf\u00e9 \u65e5.txt" << "\"caf\u00e9 \u65e5.txt\"";
  }
  void namesQuotedForTheEngine() {
    QFETCH(QString, name);
    QFETCH(QString, quoted);
    // The prefix "old " puts a blank into the old name, so that one is quoted in every row, also
    // where the new name stays plain.
    const QString n = data_.filePath(name), o = data_.filePath("old " + name);
    kit::WriteFile(n, "n");
    kit::WriteFile(o, "o");
    QTemporaryDir listingDir(data_.path() + "/listing dir \"XXXXXX");  // the listing name is quoted too
    TForm1 f({n, o});
    f.ProgramDir = engineDir_.path();
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    // Set after construction and before Start, so this run's listing is written under a name
    // holding both a blank and a double quote.
    f.TempListingName = listingDir.filePath("Kvx1");
    kit::ModalAnswerer answers;
    Click(&f, "MnbutCompare");
    QVERIFY(answers.messages.isEmpty());
    const QString dir = data_.path() + "/";
    const auto q = [](QString s) {
      return s.contains(' ') || s.contains('"') ? '"' + s.replace("\"", "\"\"") + '"' : s;
    };
    // A blank or quote in the data directory itself would make plain names need quotes too, and
    // the column quoted would no longer fit.
    QVERIFY(!dir.contains(' ') && !dir.contains('"'));
    // The directory belongs inside the opening quote: "a b.txt" loses its first quote, then a
    // quote and the directory go in front. The list type is not set by this test, so Chng is the
    // form's default.
    const QString expected = (quoted.startsWith('"') ? '"' + dir + quoted.mid(1) : dir + quoted) + ' ' +
                             q(o) + " Chng  ot=" + q(f.TempListingName) + ' ';
    QCOMPARE(QString::fromUtf8(kit::ReadFile(EnginePath("cmdline.txt"))), expected);
    QVERIFY(f.TempListingName.contains('"'));
  }

  // Names given relative (on the command line or typed) are made absolute
  // against the working directory before they are checked, passed, kept in
  // the history and saved; a start from another directory finds them again.
  void relativeNamesKeptAbsolute() {
    struct BackToStart {  // the working directory is the process's: put it back on every path
      QString dir = QDir::currentPath();
      ~BackToStart() { QDir::setCurrent(dir); }
    } backToStart;
    QVERIFY(QDir::setCurrent(data_.path()));
    {
      // No directory sub exists under data_, so the second name comes out as old_ only if "sub/.."
      // is removed as text.
      TForm1 f({"new.txt", "./sub/../old.txt"});
      f.ProgramDir = engineDir_.path();
      QCOMPARE(Text(&f, "MnCbNewFileNm"), new_);
      QCOMPARE(Text(&f, "MnCbOldFileNm"), old_);
      kit::SetEditText(&f, "MnCbOldFileNm", "  old.txt ");  // typed
      Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
      kit::ModalAnswerer answers;
      Click(&f, "MnbutCompare");
      QVERIFY(answers.messages.isEmpty());
      QVERIFY(kit::ReadFile(EnginePath("cmdline.txt")).startsWith((new_ + ' ' + old_ + ' ').toUtf8()));
      QCOMPARE(kit::Items(&f, "MnCbNewFileNm"), QStringList{new_});
      QCOMPARE(kit::Items(&f, "MnCbOldFileNm"), QStringList{old_});
      // This file doesn't exist and no run uses it. It must be saved as the current name, made
      // absolute, but stay out of the history, where NFCombo0 is still new_.
      kit::SetEditText(&f, "MnCbNewFileNm", "typed-only.txt");  // typed, never started with
      QVERIFY(f.close());
    }
    // The settings are written when the form closes, so they are read only after that block has
    // ended.
    const QByteArray ini = dirs_.ReadIni();
    QVERIFY(ini.contains(("NewFileNm=" + data_.path() + "/typed-only.txt\r\n").toUtf8()));
    QVERIFY(ini.contains(("NFCombo0=" + new_ + "\r\n").toUtf8()));
    QVERIFY(ini.contains(("OFCombo0=" + old_ + "\r\n").toUtf8()));
    // From this directory the relative forms "new.txt" and "old.txt" would no longer lead to the
    // files, so the history is useful only if it was saved absolute.
    QVERIFY(QDir::setCurrent(engineDir_.path()));
    {
      TForm1 f({});
      QCOMPARE(kit::Items(&f, "MnCbNewFileNm"), QStringList{new_});
      QVERIFY(QFileInfo(kit::Items(&f, "MnCbOldFileNm").value(0)).isFile());
    }
  }

  // Three starts use new_, then other, then new_ again. The second puts other above new_; the
  // third neither adds an entry nor moves the existing one up, though the box keeps showing new_.
  void historyGrowsAtTheTop() {
    kit::WriteFile(EnginePath("endmsg.txt"), "done");
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    kit::ModalAnswerer answers;
    Click(&f, "MnbutCompare");
    const QString other = data_.filePath("other.txt");
    kit::WriteFile(other, "x");
    kit::SetEditText(&f, "MnCbNewFileNm", other);
    Click(&f, "MnbutCompare");
    kit::SetEditText(&f, "MnCbNewFileNm", new_);  // already there: not added again
    Click(&f, "MnbutCompare");
    QCOMPARE(kit::Items(&f, "MnCbNewFileNm"), (QStringList{other, new_}));
    QCOMPARE(kit::Items(&f, "MnCbOldFileNm"), QStringList{old_});
    QCOMPARE(Text(&f, "MnCbNewFileNm"), new_);
    QCOMPARE(Runs(), 3);
  }

  // What the capture makes of a listing file's bytes.
  void capture_data() {
    // Only CR LF ends a line. A final CR LF adds no empty line after it, yet a file of no bytes
    // still gives one empty line.
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::newRow("empty file gives one empty line") << QByteArray() << QList<QByteArray>{""};
    QTest::newRow("CR LF lines") << QByteArray("a\r\n\r\nb\r\n") << QList<QByteArray>{"a", "", "b"};
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QList<QByteArray>{"a", "b"};
    QTest::newRow("bare LF and CR stay in the line")
        << QByteArray("a\nb\rc\r\n") << QList<QByteArray>{"a\nb\rc"};
    // The 45 characters past the limit are dropped, not carried into a further line: the next
    // entry is "next".
    QTest::newRow("300 characters cut to 255")
        << QByteArray(300, 'x') + "\r\nnext" << QList<QByteArray>{QByteArray(255, 'x'), "next"};
    // One single-byte é and two UTF-8 ones share the line, so any decoding and encoding on the way
    // would change bytes.
    QTest::newRow("bytes kept unchanged")
        << QByteArray("caf\xe9 \xc3\xa9t\xc3\xa9\r\n") << QList<QByteArray>{"caf\xe9 \xc3\xa9t\xc3\xa9"};
  }
  void capture() {
    QFETCH(QByteArray, listing);
    QFETCH(QList<QByteArray>, expected);
    kit::WriteFile(EnginePath("listing.bin"), listing);
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    // Earlier results must be replaced by the new listing, not added to.
    f.ResultList = {"previous", "results"};
    kit::ModalAnswerer answers;
    QString viewerStatus;
    int blocksWhileViewing = -1;
    // Runs while the viewer is open. The status must still be the preparing text, and the command
    // block must already be closed, not held until the viewer is dismissed.
    answers.onViewer = [&] {
      viewerStatus = Text(&f, "MnEdPanStatus");
      blocksWhileViewing = BlockDescriptors();
    };
    Click(&f, "MnbutCompare");
    QCOMPARE(answers.viewerOpens, 1);
    QCOMPARE(viewerStatus, QStringLiteral("Preparing Output Report."));
    QCOMPARE(blocksWhileViewing, 0);
    QCOMPARE(f.ResultList, expected);
    QVERIFY(!f.KeepTempFile);
  }

  // A CR LF split across the reader's chunks still ends the line.
  void captureChunkEdges() {
    // crAt is the index of the CR. For a reader taking 65536 bytes at a time, 65535 puts CR and LF
    // in different chunks, 65536 puts both in the second and 65534 both in the first.
    for (qsizetype crAt : {65535, 65536, 65534}) {
      // For 65535 this starts with 135 p. The loop then adds 641 pieces of 102 bytes and a last
      // one of 18, reaching crAt exactly. The longest line is 135 + 100 = 235 characters, so the
      // cut at 255 never interferes.
      QByteArray bytes(crAt % 200, 'p');
      while (bytes.size() < crAt) bytes += QByteArray(qMin<qsizetype>(100, crAt - bytes.size() - 2), 'q') + "\r\n";
      // The last CR LF is taken off and two r fill its place, so the line before the tested CR LF
      // ends in r and a lost or misplaced byte shows.
      bytes.chop(2);
      bytes.resize(crAt, 'r');
      bytes += "\r\nlast";
      QCOMPARE(bytes.at(crAt), '\r');
      const QString path = data_.filePath("chunks.lst");
      kit::WriteFile(path, bytes);
      QList<QByteArray> got;
      // The capture is called directly, with no form or engine, so the file's bytes are exactly
      // those built above.
      const kvfe::CaptureOutcome out = kvfe::CaptureListing(path, got);
      QVERIFY(!out.Overflow);
      QCOMPARE(got.size(), out.LineCounter);
      QCOMPARE(got.last(), QByteArray("last"));
      QVERIFY(got.at(got.size() - 2).endsWith('r'));
      for (const QByteArray& l : got) QVERIFY(!l.contains('\r') && !l.contains('\n'));
    }
  }

  // 16368 lines are the most the list takes. One more is dropped from the list, and the message
  // then names 16369, the first count that doesn't fit.
  void resultListLimit_data() {
    QTest::addColumn<int>("lines");
    QTest::newRow("16368 fit") << 16368;
    QTest::newRow("16369 overflow") << 16369;
  }
  void resultListLimit() {
    QFETCH(int, lines);
    kit::WriteFile(EnginePath("listing.bin"), Lines(lines));
    kit::WriteFile(EnginePath("endmsg.txt"), "end of run");
    QString temp;
    {
      TForm1 f({new_, old_});
      f.ProgramDir = engineDir_.path();
      // Copied because the form is gone by the time the file's fate is checked.
      temp = f.TempListingName;
      kit::ModalAnswerer answers;
      int rowsInViewer = -1;
      // An overflow doesn't stop the viewer: it opens with the 16368 lines that were kept.
      answers.onViewer = [&] { rowsInViewer = int(f.ResultList.size()); };
      Click(&f, "MnbutCompare");
      QCOMPARE(f.ResultList.size(), 16368);
      QCOMPARE(f.ResultList.first(), QByteArray("line 1"));
      QCOMPARE(f.ResultList.last(), QByteArray("line 16368"));
      QCOMPARE(rowsInViewer, 16368);
      QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("end of run"));
      if (lines == 16368) {
        QVERIFY(answers.messages.isEmpty());
        QVERIFY(!f.KeepTempFile);
      } else {
        QCOMPARE(answers.messages,
                 QStringList{"Results exceeded StingList maximum number of \" 16369 \".\n"
                             "Results prematurely terminated.\n"
                             "Temporary File \" " + temp + " \" contains complete results."});
        QVERIFY(f.KeepTempFile);
      }
      QVERIFY(f.close());
    }
    // The temporary listing goes with the form unless an overflow set KeepTempFile. It is then the
    // only complete copy, so it must hold all 16369 lines and is removed by the test itself.
    QCOMPARE(QFileInfo::exists(temp), lines == 16369);
    if (lines == 16369) QCOMPARE(kit::ReadFile(temp), Lines(lines));
    QFile::remove(temp);
  }

  // The viewer's change navigation follows the listing-type box of its own
  // main window, and its saved form that window's MX80 preference, also
  // while another main window with other settings exists.
  void viewerFollowsItsOwnMainWindow() {
    // Counted from 0, the only inserted line is row 5. Moving to the next change must land there
    // with Chng, while with Ovsum the selection is at row 0.
    kit::WriteFile(EnginePath("listing.bin"),
                   "h0\r\nh1\r\nh2\r\nh3\r\nbody\r\nI - one\r\nbody\r\nend\r\n");
    // In the first pass this window differs from f in both settings, so a viewer that took them
    // from the wrong window would give the wrong row and the wrong saved form.
    TForm1 other({});
    kit::SetEditText(&other, "MnCbListType", "Chng");
    Find<QCheckBox>(&other, "PrCkMx80")->setChecked(true);
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    const QString saved = data_.filePath("saved.Txt");
    for (const bool ovsum : {true, false}) {
      kit::SetEditText(&f, "MnCbListType", ovsum ? "Ovsum" : "Chng");
      Find<QCheckBox>(&f, "PrCkMx80")->setChecked(!ovsum);
      kit::ModalAnswerer answers;
      int landed = -2;
      answers.onViewer = [&] {
        f.Form2->BitChngDownClick();
        landed = f.Form2->SelectedRow();
        // Returns a fixed path in place of running the file dialog, so the save goes through
        // without a user.
        f.Form2->RunSaveDialog = [&saved](QFileDialog&) { return saved; };
        f.Form2->LsButSaveAsClick();
      };
      Click(&f, "MnbutCompare");
      QCOMPARE(answers.viewerOpens, 1);
      QCOMPARE(landed, ovsum ? 0 : 5);
      // The MX80 form saves the lines without their row numbers.
      QCOMPARE(kit::ReadFile(saved).contains("\r\nh0\r\n"), !ovsum);
    }
    QVERIFY(f.close());
    QVERIFY(other.close());
  }

  // Once the viewer closes, the legend opened from it must be hidden, the font size chosen there
  // taken back into the main form, and the engine's end message put in the status.
  void viewerSteps() {
    kit::WriteFile(EnginePath("listing.bin"), "x\r\n");
    kit::WriteFile(EnginePath("endmsg.txt"), "finished");
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    f.FontSizeText = "12";
    kit::ModalAnswerer answers;
    QString boxText;
    answers.onViewer = [&] {
      f.Form3->show();  // the legend, opened from the viewer
      boxText = f.Form2->FontSizeBoxText();
    };
    Click(&f, "MnbutCompare");
    QCOMPARE(answers.viewerOpens, 1);
    QVERIFY(!f.Form3->isVisible());
    QCOMPARE(f.FontSizeText, boxText.left(2));
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("finished"));
    // View Latest Results shows the same list again.
    f.ResultList = {"kept"};
    Click(&f, "MnButViewResults");
    QCOMPARE(answers.viewerOpens, 2);
    QCOMPARE(f.ResultList, QList<QByteArray>{"kept"});
    QCOMPARE(Runs(), 1);
  }

  void engineMissing_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("no program") << 0;
    QTest::newRow("not executable") << 1;
  }
  // Both rows make the start itself fail. The status reports it without a message box, and
  // everything taken for the run, that is the wait cursor and the command block with its
  // descriptor and mapping, must be given back on this path too.
  void engineMissing() {
    QFETCH(int, how);
    QTemporaryDir empty;
    if (how == 1) kit::WriteFile(empty.filePath("kvexeng"), "#!/bin/sh\n");
    TForm1 f({new_, old_});
    f.ProgramDir = empty.path();
    f.ResultList = {"previous"};
    kit::ModalAnswerer answers;
    Click(&f, "MnbutCompare");
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("Error Executing Compare Operation."));
    // No listing was produced, so the earlier results stay, and the button to view them is
    // enabled.
    QCOMPARE(f.ResultList, QList<QByteArray>{"previous"});
    QCOMPARE(answers.viewerOpens, 0);
    QVERIFY(answers.messages.isEmpty());
    QVERIFY(Find<QWidget>(&f, "MnButViewResults")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(BlockDescriptors(), 0);
    QVERIFY(!BlockMapped());
    QCOMPARE(Runs(), 0);
  }

  // While the engine runs, the window stays live but Start, View Latest
  // Results, Exit and closing are refused.
  void guardWhileEngineRuns() {
    // The file hold keeps the engine waiting until release appears, which gives the checks a
    // stretch of time in which it is surely running.
    kit::WriteFile(EnginePath("hold"), "");
    kit::WriteFile(EnginePath("listing.bin"), "captured\r\n");
    kit::WriteFile(EnginePath("endmsg.txt"), "over");
    QFile::remove(dirs_.IniPath());
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    f.show();
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    // With a result present and the button enabled, the click on View Latest Results below can be
    // refused only because the engine is running.
    f.ResultList = {"earlier"};
    Find<QWidget>(&f, "MnButViewResults")->setEnabled(true);
    kit::ModalAnswerer answers(&f);
    // A failed check inside the lambda returns from the lambda alone. The flag is set as its last
    // step, so the test after the run knows that every check was reached.
    bool checked = false;
    answers.onEngineRunning = [&] {
      // Whatever fails below, the engine is let go at the end.
      const auto release = qScopeGuard([&] { kit::WriteFile(EnginePath("release"), ""); });
      QCOMPARE(Text(&f, "MnEdPanStatus"),
               QStringLiteral("Compare Task Activated -- only yielding control when completed."));
      QVERIFY(QApplication::overrideCursor() != nullptr);
      // The block stays open for as long as the engine runs; the other tests find the count back
      // at 0 afterwards.
      QCOMPARE(BlockDescriptors(), 1);
      // This click comes from inside the first one, which is still waiting. A second start would
      // raise Runs() to 2 at the end.
      Click(&f, "MnbutCompare");
      Click(&f, "MnButViewResults");
      Click(&f, "MnButExit");
      QVERIFY(!f.close());
      QVERIFY(f.isVisible());
      QVERIFY(!QFileInfo::exists(dirs_.IniPath()));  // no close sequence ran
      QCOMPARE(answers.viewerOpens, 0);
      // The pages can still be browsed.
      auto* nb = Find<QTabWidget>(&f, "AATabbedNotebook1");
      nb->setCurrentIndex(2);
      Click(&f, "PrButReturn");
      QCOMPARE(nb->currentIndex(), 0);
      // The list changes only after the engine has ended, so the earlier result is still in place
      // here.
      QCOMPARE(f.ResultList, QList<QByteArray>{"earlier"});
      checked = true;
    };
    Click(&f, "MnbutCompare");
    QVERIFY(checked);
    QCOMPARE(Runs(), 1);
    QCOMPARE(f.ResultList, QList<QByteArray>{"captured"});
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("over"));
    // With the engine gone the refusal is lifted, and the same close that failed above now
    // succeeds.
    QVERIFY(!f.EngineRunning());
    QVERIFY(f.close());
  }

  // The real engine reads back every name the front end quoted: it opens
  // the right files and titles them by their whole names.
  void realEngineReadsQuotedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("blank") << "a b.txt";
    QTest::newRow("leading quote") << "\"q.txt";
    QTest::newRow("trailing quote") << "q.txt\"";
    QTest::newRow("quoted words") << "he said \"hi\" x.txt";
    QTest::newRow("doubled quotes") << "two\"\"q";
    QTest::newRow("leading dash") << "-dash.txt";
  }
  // Each pair shares its first line and differs in the second, so the message about differences
  // shows that both files were found and read.
  void realEngineReadsQuotedNames() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString n = dir.filePath(name), o = dir.filePath("old " + name);
    kit::WriteFile(n, "same\nnew\n");
    kit::WriteFile(o, "same\nold\n");
    TForm1 f({n, o});
    f.ProgramDir = QStringLiteral(KVEX_BIN_DIR);
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    kit::ModalAnswerer answers;
    Click(&f, "MnbutCompare");
    QVERIFY(answers.messages.isEmpty());
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("The processed files have differences            ."));
    // Guards the access to entries 1 and 2, which hold the two title lines. The " - (" right after
    // the name shows that it was neither cut nor left with extra quotes.
    QVERIFY(f.ResultList.size() > 3);
    QVERIFY2(f.ResultList.at(1).startsWith("New File = " + n.toUtf8() + " - ("), f.ResultList.at(1).constData());
    QVERIFY2(f.ResultList.at(2).startsWith("Old File = " + o.toUtf8() + " - ("), f.ResultList.at(2).constData());
  }

  // The real engine program, from the build's program directory, end to end.
  void realEngineOnSamplePair() {
    const QString n = QStringLiteral(KVEX_SAMPLES "/new.c");
    const QString o = QStringLiteral(KVEX_SAMPLES "/old.c");
    TForm1 f({n, o});
    f.ProgramDir = QStringLiteral(KVEX_BIN_DIR);
    QVERIFY(QFileInfo(f.ProgramDir + "/kvexeng").isExecutable());
    Find<QComboBox>(&f, "MnCbListType")->setEditText("Long");
    kit::ModalAnswerer answers;
    QList<QByteArray> shown;
    // Copies the list while the viewer is open, to show later that it was complete by then and did
    // not change afterwards.
    answers.onViewer = [&] { shown = f.ResultList; };
    Click(&f, "MnbutCompare");
    QCOMPARE(answers.viewerOpens, 1);
    QVERIFY(answers.messages.isEmpty());
    const QByteArray differ = "The processed files have differences            .";
    QCOMPARE(Text(&f, "MnEdPanStatus"), QString::fromLatin1(differ));
    // The file is split a second time by the test kit, independently of the capture. It can be
    // read here because the form that owns the temporary listing still exists.
    QCOMPARE(f.ResultList, kit::CrLfLines(kit::ReadFile(f.TempListingName)));
    QCOMPARE(shown, f.ResultList);
    QVERIFY(f.ResultList.size() > 5);
    QVERIFY(f.ResultList.at(1).startsWith("New File = " + n.toUtf8() + " - ("));
    QVERIFY(f.ResultList.at(2).startsWith("Old File = " + o.toUtf8() + " - ("));
    QCOMPARE(f.ResultList.last(), " INFORM01: " + differ);
    QVERIFY(f.ResultList.contains("I - #include <stdlib.h>                                                               "
                                  "00003  INSERT(NEW)         LEN = 1"));
    // The size after one run, against which the appended listing must be longer.
    const qsizetype once = f.ResultList.size();

    // With APND the second run appends to the same temporary listing.
    Find<QLabel>(&f, "MnlblOptsUsed")->setText("apnd");
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    Click(&f, "MnbutCompare");
    QCOMPARE(f.EngineOptions, QStringLiteral("apnd"));
    QVERIFY(f.ResultList.size() > once);
    // Each run ends its listing with this line, so two of them mean that the first listing was
    // kept and the second added behind it.
    QCOMPARE(f.ResultList.count(" INFORM01: " + differ), 2);

    // The same file twice: equivalent files.
    Find<QLabel>(&f, "MnlblOptsUsed")->setText("None");
    kit::SetEditText(&f, "MnCbOldFileNm", n);
    Click(&f, "MnbutCompare");
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("The processed files compare as equivalent files. "));
    QCOMPARE(f.ResultList.count(" INFORM01: " + differ), 0);
  }
};

QTEST_MAIN(TestLaunch)
#include "test_launch.moc"
