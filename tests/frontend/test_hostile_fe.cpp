// The front end under hostile conditions: an engine that dies in the
// middle of a run, a settings file full of junk, and a temporary directory
// that cannot hold the listing file.
#include <QCheckBox>
#include <QFileInfo>

#include "test_form1_kit.h"

using kit::BlockDescriptors;
using kit::Click;
using kit::Find;
using kit::Text;

namespace {

// What the engine leaves in the block once it has copied the command line.
const QByteArray UNEXPECTED_ERROR =
    " Unexpected error has occurred.  Error condition may be better determined via the output file";

// A stand-in engine in Dir. With a file "die" in Dir it stops by SIGKILL:
// when "die" holds "early" at once, with the command line still in the
// block; otherwise after putting the unexpected-error text into the block
// and half a listing (the last line without its CR LF) into the listing
// file. Without "die" it writes "whole 1" to "whole 3" and the end message
// "done" as a normal run does.
void MakeMortalEngine(const QString& Dir) {
  const QByteArray script = R"sh(#!/bin/sh
here=$(dirname "$0")
echo run >> "$here/runs.txt"
blk=/proc/self/fd/${1#Adr=}
cmd=$(tr -d '\000' < "$blk")
ot=${cmd#* ot=}
ot=${ot%% *}
if [ -e "$here/die" ]; then
  if [ "$(cat "$here/die")" = early ]; then kill -9 $$; fi
  { printf '%s' ")sh" + UNEXPECTED_ERROR + R"sh("; printf '\000'; } 1<> "$blk"
  printf 'partial 1\r\npartial 2\r\npart' > "$ot"
  kill -9 $$
fi
printf 'whole 1\r\nwhole 2\r\nwhole 3\r\n' > "$ot"
{ printf 'done'; printf '\000'; } 1<> "$blk"
exit 0
)sh";
  const QString path = Dir + QStringLiteral("/kvexeng");
  kit::WriteFile(path, script);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The bytes of a literal, embedded NULs included.
template <std::size_t N>
QByteArray Bytes(const char (&s)[N]) {
  return QByteArray(s, qsizetype(N - 1));
}

// Names of "Kvx..." files in Dir: a listing file made where it should not be.
QStringList KvxFiles(const QString& Dir) {
  return QDir(Dir).entryList({QStringLiteral("Kvx*")}, QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

class TestHostileFe : public QObject {
  Q_OBJECT
  kit::PrivateDirs dirs_;
  QTemporaryDir engineDir_;
  QTemporaryDir data_;
  QString new_, old_;

  int Runs() const { return int(kit::ReadFile(engineDir_.filePath("runs.txt")).count("run")); }

 private slots:
  void initTestCase() {
    MakeMortalEngine(engineDir_.path());
    new_ = data_.filePath("new.txt");
    old_ = data_.filePath("old.txt");
    kit::WriteFile(new_, "a\n");
    kit::WriteFile(old_, "b\n");
  }
  void init() {
    QFile::remove(engineDir_.filePath("runs.txt"));
    QFile::remove(engineDir_.filePath("die"));
    QFile::remove(dirs_.IniPath());
  }

  // The engine is killed in the middle: the status line shows what the
  // block holds, the lines written so far are captured, the window is left
  // usable, and the next Start runs normally.
  void engineDiesMidway_data() {
    QTest::addColumn<QByteArray>("when");
    QTest::addColumn<QList<QByteArray>>("captured");
    QTest::newRow("after its failure text") << QByteArray("late")
                                            << QList<QByteArray>{"partial 1", "partial 2", "part"};
    QTest::newRow("before copying the command line out") << QByteArray("early") << QList<QByteArray>{""};
  }
  void engineDiesMidway() {
    QFETCH(QByteArray, when);
    QFETCH(QList<QByteArray>, captured);
    kit::WriteFile(engineDir_.filePath("die"), when);
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    f.show();
    kit::ModalAnswerer answers(&f);
    QList<QByteArray> shown;
    answers.onViewer = [&] { shown = f.ResultList; };
    Click(&f, "MnbutCompare");
    QCOMPARE(Runs(), 1);
    const QString commandLine = new_ + " " + old_ + " Chng  ot=" + f.TempListingName + " ";
    const QString blockText = when == "early" ? commandLine.left(128) : QString::fromLatin1(UNEXPECTED_ERROR);
    QCOMPARE(Text(&f, "MnEdPanStatus"), blockText);
    QCOMPARE(f.ResultList, captured);
    QCOMPARE(shown, captured);
    QVERIFY(answers.messages.isEmpty());
    QVERIFY(!f.EngineRunning());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(Find<QWidget>(&f, "MnButViewResults")->isEnabled());
    QVERIFY(Find<QWidget>(&f, "MnbutCompare")->isEnabled());
    QCOMPARE(BlockDescriptors(), 0);

    // The results can be viewed again, and a second Start works.
    Click(&f, "MnButViewResults");
    QCOMPARE(answers.viewerOpens, 2);
    QFile::remove(engineDir_.filePath("die"));
    Click(&f, "MnbutCompare");
    QCOMPARE(Runs(), 2);
    QCOMPARE(Text(&f, "MnEdPanStatus"), QStringLiteral("done"));
    QCOMPARE(f.ResultList, (QList<QByteArray>{"whole 1", "whole 2", "whole 3"}));
    QCOMPARE(answers.viewerOpens, 3);
    QVERIFY(f.close());
  }

  // Junk in the settings file: the start takes the designed state for what
  // it cannot use, nothing crashes, and the next close writes a clean file.
  void garbageSettings_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("options");
    const QByteArray longName = "/" + QByteArray(200000, 'n');
    QTest::newRow("binary bytes") << Bytes("[WyKvex16]\r\nTop=\x01\x02\xff\r\nLeft=\xfe\xfe\r\n"
                                                "NewFileNm=\xff\xfe\x00\x80zz\r\nListType=\x1b[31m\r\n"
                                                "SubC=\x00\r\nXTab=\xc3\r\nOptsUsed=\x00\x01\x02\x03\x04\xff\r\n"
                                                "\x00\x00\x00=\x00\r\n\xff\xff\r\n")
                                  << "None";
    QTest::newRow("no section, only junk") << Bytes("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00[\x00]\n=\n")
                                           << "None";
    QTest::newRow("very long lines")
        << "[WyKvex16]\nTop=" + QByteArray(100000, '9') + "\nLeft=-" + QByteArray(5000, '1') +
               "\nNewFileNm=" + longName + "\nNFCombo0=" + longName + "\nOldFileNm=" + longName +
               "\nSubC=" + QByteArray(100000, '#') + "\nFontSz=" + QByteArray(100000, '7') +
               "\nOptsUsed=icas " + QByteArray(100000, 'x') + "\n" + QByteArray(300000, '[') + "\n"
        << "icas";
    QTest::newRow("numbers out of range") << QByteArray("[WyKvex16]\nTop=2147483648\nLeft=-2147483649\n"
                                                        "OptsUsed=dxxx zzzz\n")
                                          << "None";
  }
  void garbageSettings() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, options);
    dirs_.WriteIni(ini);
    {
      TForm1 f({});
      QCOMPARE(f.pos(), QPoint(180, 157));
      QCOMPARE(Text(&f, "MnlblOptsUsed"), options);
      const QString subc = Text(&f, "PrEdSubC");
      QCOMPARE(subc.size(), 3);
      QVERIFY(subc.startsWith('"') && subc.endsWith('"'));
      QVERIFY(f.FontSizeText.size() <= 2);
      QVERIFY(!f.TempListingName.isEmpty());
      QVERIFY(f.close());
    }
    // What the close wrote reads back without trouble.
    const QByteArray written = dirs_.ReadIni();
    QVERIFY(written.contains("[WyKvex16]\r\nTop=157\r\nLeft=180\r\n"));
    TForm1 g({});
    QCOMPARE(g.pos(), QPoint(180, 157));
    QCOMPARE(Text(&g, "MnlblOptsUsed"), options);
    QVERIFY(g.close());
  }

  // Sections of other programs keep their bytes, whatever their encoding.
  void otherSectionsKeptByteForByte() {
    dirs_.WriteIni(Bytes("[Other]\nname=caf\xe9\nbin=\x00\x01\xff\r\n[WyKvex16]\nTop=1\n[Tail]\nx=\xfe\n"));
    TForm1 f({});
    QVERIFY(f.close());
    const QByteArray written = dirs_.ReadIni();
    QVERIFY2(written.startsWith(Bytes("[Other]\r\nname=caf\xe9\r\nbin=\x00\x01\xff\r\n[Tail]\r\nx=\xfe\r\n"
                                      "\r\n[WyKvex16]\r\nTop=")),
             written.toPercentEncoding().constData());
  }

  // A temporary directory that cannot hold the listing file: the user is
  // told at start, the status line keeps saying so, no listing file is made
  // anywhere else, and Start refuses without running the engine.
  void unusableTemporaryDirectory_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("missing") << 0;
    QTest::newRow("not a directory") << 1;
    QTest::newRow("read-only") << 2;
  }
  void unusableTemporaryDirectory() {
    QFETCH(int, how);
    QTemporaryDir base;
    QString tmp = base.filePath("gone");
    if (how == 1) {
      tmp = base.filePath("plain");
      kit::WriteFile(tmp, "x");
    } else if (how == 2) {
      QDir().mkdir(tmp);
      QFile::setPermissions(tmp, QFile::ReadOwner | QFile::ExeOwner);
      // The super-user writes through file modes: a system directory that
      // refuses new files stands in then.
      if (QFile probe(tmp + "/probe"); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        tmp = QStringLiteral("/proc");
      }
    }
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
      qputenv("TMPDIR", savedTmp);
      QFile::setPermissions(base.filePath("gone"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    qputenv("TMPDIR", tmp.toUtf8());
    const QStringList elsewhere{"/", QDir::currentPath(), "/tmp", QDir::homePath(),
                                QString::fromUtf8(savedTmp)};
    QList<QStringList> before;
    for (const QString& d : elsewhere) before << KvxFiles(d);

    kit::ModalAnswerer answers;
    TForm1 f({new_, old_});
    f.ProgramDir = engineDir_.path();
    QCOMPARE(answers.messages.size(), 1);
    const QString message = answers.messages.first();
    QCOMPARE(message, TForm1::TempDirectoryMessage());
    QVERIFY2(message.contains('"' + tmp + '"'), qPrintable(message));
    QCOMPARE(answers.titles, QStringList{"WyKvex16 Compare Program"});
    QCOMPARE(Text(&f, "MnEdPanStatus"), message);
    QVERIFY(f.TempListingName.isEmpty());
    for (int i = 0; i < elsewhere.size(); ++i) QCOMPARE(KvxFiles(elsewhere[i]), before[i]);

    f.ResultList = {"previous"};
    Click(&f, "MnbutCompare");
    QCOMPARE(answers.messages, (QStringList{message, message}));
    QCOMPARE(Runs(), 0);
    QCOMPARE(BlockDescriptors(), 0);
    QCOMPARE(Text(&f, "MnEdPanStatus"), message);
    QCOMPARE(f.ResultList, QList<QByteArray>{"previous"});
    QCOMPARE(kit::Items(&f, "MnCbNewFileNm"), QStringList{});
    QVERIFY(!Find<QWidget>(&f, "MnButViewResults")->isEnabled());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    for (int i = 0; i < elsewhere.size(); ++i) QCOMPARE(KvxFiles(elsewhere[i]), before[i]);
    QVERIFY(f.close());
  }
};

QTEST_MAIN(TestHostileFe)
#include "test_hostile_fe.moc"
