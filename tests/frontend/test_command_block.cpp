// The command block as both programs use it: a block made the front end's
// way is handed to the real engine, which must take the command line out of
// it and leave its text there for the front end to read back.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CommandBlock.h"

namespace {

const QString kEngine = QStringLiteral(KVEX_BIN_DIR "/kvexeng");

// What the engine leaves in the block when a run does not end normally.
const QByteArray kUnexpected =
    " Unexpected error has occurred.  Error condition may be better determined via the output file";

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  QCOMPARE(f.write(bytes), bytes.size());
}

}  // namespace

class TestCommandBlock : public QObject {
  Q_OBJECT

 private slots:
  void engineReadsTheFrontEndsBlock_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("commandLine");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("blockText");
    QTest::addColumn<QString>("listing");
    // Short command lines in small blocks: the block must still hold what
    // the engine writes back whole.
    QTest::newRow("no size asked, run fails")
        << 0 << QByteArray("n o long  ot=no/such/x ") << 24 << kUnexpected << QString();
    QTest::newRow("one byte short, run fails")
        << int(kUnexpected.size()) << QByteArray("n o long  ot=no/such/x ") << 24 << kUnexpected << QString();
    QTest::newRow("no size asked, files differ")
        << 0 << QByteArray("n o long  ot=out.lst ") << 0
        << QByteArray("The processed files have differences            .") << "out.lst";
    QTest::newRow("no size asked, files equal")
        << 0 << QByteArray("n n chng  ot=out.lst ") << 0
        << QByteArray("The processed files compare as equivalent files. ") << "out.lst";
    // A command line longer than the least block: the block grows to hold
    // it, and the engine reads it to its end (the listing name is last).
    const QByteArray longName = "d/" + QByteArray(150, 'x');
    QTest::newRow("command line beyond the least size")
        << 0 << QByteArray("n o long  ot=" + longName) << 0
        << QByteArray("The processed files have differences            .") << QString::fromLatin1(longName);
  }
  void engineReadsTheFrontEndsBlock() {
    QFETCH(int, size);
    QFETCH(QByteArray, commandLine);
    QFETCH(int, code);
    QFETCH(QByteArray, blockText);
    QFETCH(QString, listing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WriteFile(dir.filePath("n"), "a\nb\n");
    WriteFile(dir.filePath("o"), "a\nc\n");
    QVERIFY(QDir(dir.path()).mkpath("d"));

    std::unique_ptr<KvCommandBlock> block = KvCommandBlock::Create(std::size_t(size), commandLine);
    QVERIFY(block != nullptr);
    QCOMPARE(block->Text(), commandLine);
    QProcess engine;
    block->HandOverTo(engine);
    engine.setWorkingDirectory(dir.path());
    engine.setProcessChannelMode(QProcess::ForwardedChannels);
    engine.start(kEngine, {block->AddressArgument()});
    QVERIFY(engine.waitForFinished(-1));
    QCOMPARE(engine.exitStatus(), QProcess::NormalExit);
    QCOMPARE(engine.exitCode(), code);
    QCOMPARE(block->Text(), blockText);
    if (!listing.isEmpty()) QVERIFY(QFile::exists(dir.filePath(listing)));
  }
};

QTEST_GUILESS_MAIN(TestCommandBlock)
#include "test_command_block.moc"
