// The viewer's row text: listing bytes decoded as UTF-8 (U+FFFD for what is
// not), the fixed columns of body lines kept by display cells, and the cut
// of long rows; checked on hand-made lines and on listings of the real engine.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "ListingCapture.h"
#include "TextCells/TextCells.h"
#include "VlbRows.h"

namespace {

const QString kReplacement(QChar(0xFFFD));

// A body line laid out as the engine writes it: flag, the text cut or
// padded to 80 bytes, then the number fields.
QByteArray BodyLine(const QByteArray& flag, const QByteArray& text) {
  QByteArray line = flag + text.left(80);
  line += QByteArray(84 - line.size(), ' ');
  return line + "  00001               00002  LEN = 1";
}

// The cell at which the new-file number "00001" starts in a display text.
int NumberCell(const QString& display) {
  const qsizetype at = display.indexOf(QStringLiteral("00001"));
  return at < 0 ? -1 : kvfe::TextCells(display.left(at));
}

}  // namespace

class TestRowCells : public QObject {
  Q_OBJECT
 private slots:
  void charCells_data() {
    QTest::addColumn<uint>("code");
    QTest::addColumn<int>("cells");
    QTest::newRow("ascii") << uint('a') << 1;
    QTest::newRow("latin sharp s") << uint(0xDF) << 1;
    QTest::newRow("combining acute") << uint(0x301) << 0;
    QTest::newRow("cjk") << uint(0x65E5) << 2;
    QTest::newRow("fullwidth A") << uint(0xFF21) << 2;
    QTest::newRow("emoji") << uint(0x1F600) << 2;
    QTest::newRow("replacement") << uint(0xFFFD) << 1;
    QTest::newRow("control") << uint(0x07) << 1;
    QTest::newRow("unassigned") << uint(0x0378) << 1;
  }
  void charCells() {
    QFETCH(uint, code);
    QFETCH(int, cells);
    QCOMPARE(kvfe::CharCells(char32_t(code)), cells);
  }

  void clusters() {
    // A base letter keeps its combining marks; a wide letter takes two cells.
    const QList<kvfe::CellCluster> got =
        kvfe::CellClusters(QStringLiteral("e\u0301\u0323x\u65E5y") + QString::fromUcs4(U"\U0001F600", 1) + "z");
    QCOMPARE(got.size(), 6);
    const int cells[] = {0, 1, 2, 4, 5, 7};
    for (int k = 0; k < 6; ++k) QCOMPARE(got[k].Cell, cells[k]);
    QCOMPARE(got[0].Text, QStringLiteral("e\u0301\u0323"));
    QCOMPARE(got[2].Cells, 2);
    // A mark with nothing before it still is drawn, in no cell.
    const QList<kvfe::CellCluster> lone = kvfe::CellClusters(QStringLiteral("\u0301a"));
    QCOMPARE(lone.size(), 2);
    QCOMPARE(lone[0].Cells, 0);
    QCOMPARE(lone[1].Cell, 0);
    QCOMPARE(kvfe::PadToCells(QStringLiteral("\u65E5a"), 5), QStringLiteral("\u65E5a  "));
    QCOMPARE(kvfe::PadToCells(QStringLiteral("abc"), 2), QStringLiteral("abc"));
  }

  // Body lines as the engine lays them out in bytes: the number field stays
  // at cell 86, and the text decodes as UTF-8.
  void bodyLinesKeepTheirCells_data() {
    QTest::addColumn<QByteArray>("flag");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("shown");  // how the text columns begin
    QTest::newRow("ascii") << QByteArray("    ") << QByteArray("plain text") << QStringLiteral("plain text");
    QTest::newRow("two-byte letters") << QByteArray("I - ") << QByteArray("Stra\xc3\x9f" "e und G\xc3\xa4rten")
        << QStringLiteral("Stra\u00dfe und G\u00e4rten");
    QTest::newRow("wide letters") << QByteArray("D - ") << QByteArray("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ok")
        << QStringLiteral("\u65e5\u672c\u8a9e ok");
    QTest::newRow("combining marks") << QByteArray("RN- ") << QByteArray("e\xcc\x81te\xcc\x81")
        << QStringLiteral("e\u0301te\u0301");
    QTest::newRow("four-byte emoji") << QByteArray("IM- ") << QByteArray("smile \xf0\x9f\x98\x80 now")
        << QString::fromUcs4(U"smile \U0001F600 now");
    QTest::newRow("latin-1 bytes") << QByteArray("DM- ") << QByteArray("caf\xe9 cr\xe8me")
        << QStringLiteral("caf") + kReplacement + QStringLiteral(" cr") + kReplacement + QStringLiteral("me");
    // The engine cuts the text at 80 bytes, inside a character here.
    QTest::newRow("cut in a two-byte letter") << QByteArray("    ") << "a" + QByteArray(40, '\0').replace('\0', "\xc3\xa9")
        << "a" + QString(39, QChar(0xe9)) + kReplacement;
    QTest::newRow("cut in a wide letter") << QByteArray("I - ") << "a" + QByteArray(27, '\0').replace('\0', "\xe6\x97\xa5")
        << "a" + QString(26, QChar(0x65e5)) + kReplacement;
  }
  void bodyLinesKeepTheirCells() {
    QFETCH(QByteArray, flag);
    QFETCH(QByteArray, text);
    QFETCH(QString, shown);
    const QByteArray line = BodyLine(flag, text);
    QVERIFY(kvexui::IsColumnLine(line));
    const QString display = kvexui::DisplayLine(line);
    QCOMPARE(display.left(4), QString::fromLatin1(flag));
    QVERIFY2(display.mid(4).startsWith(shown), qPrintable(display));
    QCOMPARE(NumberCell(display), 86);
    QVERIFY(display.endsWith(QStringLiteral("00001               00002  LEN = 1")));
    // The row adds its number in front; the columns move with it.
    const QList<QByteArray> list{line};
    QCOMPARE(NumberCell(kvexui::RowText(&list, 0)), 92);
  }

  // Lines that are no body lines are decoded whole and not padded.
  void otherLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("columns");
    QTest::newRow("body line") << BodyLine("    ", "x") << true;
    QTest::newRow("deleted, no new number") << QByteArray("D - x").leftJustified(86, ' ') + "       DELETE(OLD)  00004" << true;
    QTest::newRow("six-digit number") << QByteArray("    x").leftJustified(86, ' ') + "123456 " << true;
    QTest::newRow("title") << "New File = /home/u/Stra\xc3\x9f" "e/" + QByteArray(80, 'n') + " - (05/29/97 14:03)" << false;
    QTest::newRow("lower-case flag") << BodyLine("i - ", "x") << false;
    QTest::newRow("flag without blank") << BodyLine("I -x", "x") << false;
    QTest::newRow("text past column 84") << BodyLine("    ", "x").replace(85, 1, "y") << false;
    QTest::newRow("letters in number field") << QByteArray("    x").leftJustified(86, ' ') + "0a001" << false;
    QTest::newRow("short") << QByteArray("    x") << false;
  }
  void otherLines() {
    QFETCH(QByteArray, line);
    QFETCH(bool, columns);
    QCOMPARE(kvexui::IsColumnLine(line), columns);
    if (!columns) QCOMPARE(kvexui::DisplayLine(line), QString::fromUtf8(line));
  }

  // The row's own cut at 255 bytes never splits a UTF-8 character.
  void rowCut_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("kept");
    QTest::newRow("short") << QByteArray(10, 'a') << 10;
    QTest::newRow("ascii cut") << QByteArray(300, 'a') << 249;
    QTest::newRow("two-byte at the cut") << QByteArray(248, 'a') + "\xc3\xa9" << 248;
    QTest::newRow("three-byte at the cut") << QByteArray(247, 'a') + "\xe6\x97\xa5" << 247;
    QTest::newRow("three-byte ends at the cut") << QByteArray(246, 'a') + "\xe6\x97\xa5" + "b" << 249;
    QTest::newRow("latin-1 byte at the cut") << QByteArray(248, 'a') + "\xe9\xe8" << 249;
  }
  void rowCut() {
    QFETCH(QByteArray, line);
    QFETCH(int, kept);
    const QList<QByteArray> list{line};
    QCOMPARE(kvexui::RowLineBytes(list, 0), line.left(kept));
    QCOMPARE(kvexui::RowBytes(list, 0), "   1  " + line.left(kept));
  }

  // The real engine's listing of lines in several scripts: every body row
  // has its numbers at the same cells, and the listing bytes are kept.
  void realEngineListing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray newText =
        QByteArray("plain\n"
        "Stra\xc3\x9f" "e und G\xc3\xa4rten\n"
        "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"
        "e\xcc\x81te\xcc\x81\n") +
        "a" + QByteArray(40, '\0').replace('\0', "\xc3\xa9") + "\n" + "caf\xe9\n";
    QFile n(dir.filePath("new.txt")), o(dir.filePath("old.txt"));
    QVERIFY(n.open(QIODevice::WriteOnly) && o.open(QIODevice::WriteOnly));
    n.write(newText);
    o.write("plain\nother\n");
    n.close();
    o.close();
    QProcess engine;
    engine.setWorkingDirectory(dir.path());
    engine.start(QStringLiteral(KVEX_BIN_DIR "/kvexeng"), {"new.txt", "old.txt", "long", "ot=out.lst"});
    QVERIFY(engine.waitForFinished(60000));
    QCOMPARE(engine.exitCode(), 0);
    QList<QByteArray> list;
    kvfe::CaptureListing(dir.filePath("out.lst"), list);
    int bodyRows = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (!kvexui::IsColumnLine(list[i])) continue;
      ++bodyRows;
      const QString row = kvexui::RowText(&list, i);
      const qsizetype at = row.indexOf(QRegularExpression(QStringLiteral("[0-9]{5}"), QRegularExpression::NoPatternOption), 10);
      QVERIFY2(at > 0 && kvfe::TextCells(row.left(at)) == 92 + (list[i].at(86) == ' ' ? 20 : 0),
               qPrintable(row));
    }
    QCOMPARE(bodyRows, 7);  // six new lines and one deleted old line
  }
};

QTEST_MAIN(TestRowCells)
#include "test_row_cells.moc"
