// The front end as a process: --help and --version without a window, the
// ending signals that remove the temporary listing, and the command block's
// descriptor reaching the engine only.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <fcntl.h>

#include "CommandBlock.h"
#include "EndSignals/EndSignals.h"
#include "StartOptions/StartOptions.h"
#include "Unit1.h"

namespace {

const QString kProgram = QStringLiteral(KVEX_BIN_DIR "/wykvex16");

// The temporary listing files "Kvx*" in a directory.
QStringList Listings(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("Kvx*")}, QDir::Files | QDir::Hidden);
}

// An environment for the program: its own settings and temporary directory.
QProcessEnvironment OwnDirs(const QString& config, const QString& temp) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  env.insert(QStringLiteral("TMPDIR"), temp);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), temp);
  return env;
}

}  // namespace

class TestFeProcess : public QObject {
  Q_OBJECT
 private slots:
  void startOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("request");
    QTest::addColumn<QStringList>("files");
    const int run = int(kvfe::StartRequest::Run), help = int(kvfe::StartRequest::Help),
              version = int(kvfe::StartRequest::Version);
    QTest::newRow("none") << QStringList{} << run << QStringList{};
    QTest::newRow("two names") << QStringList{"n.c", "o.c"} << run << QStringList{"n.c", "o.c"};
    QTest::newRow("help") << QStringList{"--help"} << help << QStringList{"--help"};
    QTest::newRow("help after a name") << QStringList{"n.c", "--help"} << help << QStringList{"n.c", "--help"};
    QTest::newRow("version") << QStringList{"--version", "--help"} << version << QStringList{"--version", "--help"};
    QTest::newRow("names after --") << QStringList{"--", "--help", "-o"} << run << QStringList{"--help", "-o"};
    QTest::newRow("old first") << QStringList{"--old-first", "o.c", "n.c"} << run << QStringList{"n.c", "o.c"};
    QTest::newRow("old first, names after --")
        << QStringList{"--old-first", "--", "-o.c", "n.c"} << run << QStringList{"n.c", "-o.c"};
    QTest::newRow("other dash word is a name") << QStringList{"-h", "--helpme"} << run << QStringList{"-h", "--helpme"};
  }
  void startOptions() {
    QFETCH(QStringList, args);
    QFETCH(int, request);
    QFETCH(QStringList, files);
    QCOMPARE(int(kvfe::ScanStartOptions(args)), request);
    QCOMPARE(kvfe::FileArguments(args), files);
  }

  // The program answers without a display: a window would need one.
  void helpAndVersionOpenNoWindow_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("out");
    QTest::newRow("help") << "--help" << kvfe::UsageText();
    QTest::newRow("version") << "--version" << kvfe::VersionText();
  }
  void helpAndVersionOpenNoWindow() {
    QFETCH(QString, option);
    QFETCH(QString, out);
    QTemporaryDir dir;
    QProcessEnvironment env = OwnDirs(dir.path(), dir.path());
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(kProgram, {option});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
    QCOMPARE(p.readAllStandardError(), QByteArray());
    QVERIFY(Listings(dir.path()).isEmpty());
    QVERIFY(!QFileInfo::exists(dir.filePath("WyKvex16/WyKvex16.ini")));
    QVERIFY(out.startsWith(option == "--help" ? "Usage: wykvex16" : "wykvex16 (kvex) "));
  }

  // Signalled while it runs, the program removes its temporary listing and
  // ends by that signal.
  void endingSignalRemovesListing_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
  }
  void endingSignalRemovesListing() {
    QFETCH(int, signal);
    QTemporaryDir config, temp;
    QProcess p;
    QProcessEnvironment env = OwnDirs(config.path(), temp.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(kProgram, {});
    QVERIFY(p.waitForStarted(60000));
    // The listing exists once the main window is made; the handlers are in
    // place before that.
    QTRY_VERIFY_WITH_TIMEOUT(!Listings(temp.path()).isEmpty(), 60000);
    QCOMPARE(::kill(pid_t(p.processId()), signal), 0);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Listings(temp.path()), QStringList{});
  }

  // In the program's own loop: the pipe turns a signal into Received.
  void signalReachesTheLoop() {
    KvEndSignals watcher;
    QList<int> got;
    connect(&watcher, &KvEndSignals::Received, this, [&got](int s) { got << s; });
    QCOMPARE(::raise(SIGHUP), 0);  // the process lives on: only the pipe is written
    QTRY_COMPARE_WITH_TIMEOUT(got, QList<int>{SIGHUP}, 60000);
  }

  // The overflow rule keeps the listing on a signal too.
  void overflowKeepsListing_data() {
    QTest::addColumn<bool>("overflowed");
    QTest::newRow("kept after an overflow") << true;
    QTest::newRow("removed otherwise") << false;
  }
  void overflowKeepsListing() {
    QFETCH(bool, overflowed);
    QTemporaryDir config, temp;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("TMPDIR", temp.path().toUtf8());
    TForm1 f({});
    QVERIFY(QFileInfo::exists(f.TempListingName));
    f.KeepTempFile = overflowed;
    f.EndBySignal();
    QCOMPARE(QFileInfo::exists(f.TempListingName), overflowed);
    QVERIFY(!QFileInfo::exists(config.filePath("WyKvex16/WyKvex16.ini")));  // no settings written
    QFile::remove(f.TempListingName);
  }

  // The block's descriptor is close-on-exec in the front end and reaches a
  // child only when handed over to it.
  void blockReachesOnlyTheEngine_data() {
    QTest::addColumn<bool>("handedOver");
    QTest::newRow("handed over") << true;
    QTest::newRow("another child") << false;
  }
  void blockReachesOnlyTheEngine() {
    QFETCH(bool, handedOver);
    std::unique_ptr<KvCommandBlock> block = KvCommandBlock::Create(128, "a b long");
    QVERIFY(block != nullptr);
    QVERIFY(fcntl(block->Fd(), F_GETFD) & FD_CLOEXEC);
    QProcess child;
    if (handedOver) block->HandOverTo(child);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("[ -e /proc/$$/fd/%1 ]").arg(block->Fd())});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode() == 0, handedOver);
    // The front end's own descriptor stays close-on-exec.
    QVERIFY(fcntl(block->Fd(), F_GETFD) & FD_CLOEXEC);
  }
};

QTEST_MAIN(TestFeProcess)
#include "test_fe_process.moc"
