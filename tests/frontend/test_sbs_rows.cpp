// The side-by-side core: reading comparison data into rows, the layout of
// rows, the marks within line pairs, the shown text and the navigation
// targets, each driven by a table of small comparisons.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "SbsCharDiff.h"
#include "SbsNavigate.h"
#include "SbsRows.h"
#include "SbsText.h"

using namespace kvsbs;

namespace {

// KVEX_TEST_DATA must be a macro for a string literal: it is joined to the rest of the path at
// compile time, which a variable could not be.
QString PairsFixture(const char* name) {
  return QStringLiteral(KVEX_TEST_DATA "/frontend/pairs/") + QLatin1String(name);
}

// A cell as one token: a kind sign and the line number ("." for a filler).
QString Code(const Cell& c) {
  // The sign is picked by the numeric value of the kind, so this string must keep the order of
  // LineKind; a kind added in the middle would shift the signs after it. The last two entries
  // share '#', so the tables below cannot tell those two kinds apart.
  static const char kSigns[] = ".=~+-><##";
  // A filler stands for no line of the file, so it is sorted out before its kind and line number
  // are read.
  if (!c.Present()) return QStringLiteral(".");
  return QLatin1Char(kSigns[int(c.kind)]) + QString::number(c.line);
}

// Every row as "old:new".
QStringList RowCodes(const Rows& rows) {
  QStringList out;
  for (qint64 r = 0; r < rows.Count(); ++r) out << Code(rows.At(r, Side::Old)) + ':' + Code(rows.At(r, Side::New));
  return out;
}

using Starts = QList<qint64>;

QByteArray HeaderLine() {
  return "{\"type\":\"header\",\"format\":\"kvex-pairs\",\"version\":1,\"new\":{\"name\":\"/n\",\"size\":0,\"mtime\":\"\"},"
         "\"old\":{\"name\":\"/o\",\"size\":0,\"mtime\":\"\"},\"options\":{\"listing\":\"long\",\"keywords\":[],\"xtab\":null}}"
         "\n";
}
// The counts stay 0 whatever rows come before. The section-cut case still expects a line count of
// 8005 for both files, so that count has to come from the rows and not from this record.
QByteArray TotalsLine() {
  return "{\"type\":\"totals\",\"new_lines\":0,\"old_lines\":0,\"end_message\":\"\",\"return_code\":0}"
         "\n";
}
QByteArray MatchLine(qint64 n, qint64 o, const char* text) {
  // %3 stands twice in the pattern, so one argument fills the text of both sides. The text is put
  // in last, so a percent sign in it cannot be taken for a place marker.
  return QStringLiteral("{\"type\":\"row\",\"kind\":\"match\",\"new\":%1,\"old\":%2,\"new_text\":\"%3\",\"old_text\":\"%3\","
                        "\"block\":null,\"new_eol\":\"lf\",\"old_eol\":\"lf\",\"new_cut\":false,\"old_cut\":false}")
             .arg(n)
             .arg(o)
             .arg(QLatin1String(text))
             .toUtf8() +
         '\n';
}
// Builds the record of a line that only one file has. Side must be "new" or "old" and becomes part
// of the key names; the other side's fields are null. The text is not escaped here either.
QByteArray OneSideLine(const char* kind, const char* side, qint64 n, const char* text) {
  const QString other = QLatin1String(side) == QLatin1String("new") ? QStringLiteral("old") : QStringLiteral("new");
  // The arguments fill the lowest markers still open, so the order of the calls matters: kind and
  // side take %1 and %2, the number %3, the other side's name and the text %4 and %5. With
  // "insert", "new", 1 and "x" this gives "new":1, "old":null, "new_text":"x" and "old_text":null.
  return QStringLiteral("{\"type\":\"row\",\"kind\":\"%1\",\"%2\":%3,\"%4\":null,\"%2_text\":\"%5\",\"%4_text\":null,"
                        "\"block\":1,\"%2_eol\":\"lf\",\"%4_eol\":null,\"%2_cut\":false,\"%4_cut\":null}")
             .arg(QLatin1String(kind), QLatin1String(side))
             .arg(n)
             .arg(other, QLatin1String(text))
             .toUtf8() +
         '\n';
}

// A comparison of two files of 8005 lines whose change straddles the
// engine's section cut after line 8000: the inserted lines are listed at
// the end of the first section, the deleted ones at the start of the next.
QByteArray SectionCutPairs() {
  // 7998 matches, two inserts, two deletes and five matches make 8009 records but 8005 rows,
  // because the two deleted lines have to face the two inserted ones. The single change then
  // starts at row 7998, counted from 0.
  QByteArray out = HeaderLine();
  for (int i = 1; i <= 7998; ++i) out += MatchLine(i, i, "same");
  out += OneSideLine("insert", "new", 7999, "new 7999");
  out += OneSideLine("insert", "new", 8000, "new 8000");
  out += OneSideLine("delete", "old", 7999, "old 7999");
  out += OneSideLine("delete", "old", 8000, "old 8000");
  for (int i = 8001; i <= 8005; ++i) out += MatchLine(i, i, "same");
  return out + TotalsLine();
}

// Deleted lines listed before the inserted lines they face.
QByteArray DeletesFirstPairs() {
  return HeaderLine() + OneSideLine("delete", "old", 1, "gone 1") + OneSideLine("delete", "old", 2, "gone 2") +
         OneSideLine("insert", "new", 1, "new 1") + MatchLine(2, 3, "kept") + TotalsLine();
}

// "section-cut" and "deletes-first" are built in memory; other names are taken as files of the
// fixture directory. The result is null when loading fails, so callers check it before use.
std::unique_ptr<Rows> Load(const QString& fixture) {
  QString error;
  std::unique_ptr<Rows> rows;
  if (fixture == QLatin1String("section-cut"))
    rows = LoadRowsFromBytes(SectionCutPairs(), &error);
  else if (fixture == QLatin1String("deletes-first"))
    rows = LoadRowsFromBytes(DeletesFirstPairs(), &error);
  else
    rows = LoadRows(PairsFixture(fixture.toLatin1().constData()), &error);
  // The loader's message would be lost with this function, and the caller's check would only
  // report a null pointer.
  if (rows == nullptr) qWarning("%s: %s", qPrintable(fixture), qPrintable(error));
  return rows;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name and "_data" at its end, so
// a new case usually needs just a new table row. The column names are strings that must match the
// names fetched in the test.
class TestSbsRows : public QObject {
  Q_OBJECT

 private slots:
  void Layout_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<Starts>("changes");
    QTest::newRow("insert") << "insert.jsonl" << QStringList{"=1:=1", ".:+2", "=2:=3"} << Starts{1};
    QTest::newRow("delete") << "delete.jsonl" << QStringList{"=1:=1", "-2:.", "=3:=2"} << Starts{1};
    QTest::newRow("reformat") << "reformat.jsonl" << QStringList{"~1:~1", "=2:=2"} << Starts{0};
    // I D I: the first inserted line faces the deleted one, the second a filler.
    QTest::newRow("paired change") << "paired.jsonl" << QStringList{"=1:=1", "-2:+2", ".:+3", "=3:=4"}
                                   << Starts{1};
    // Each moved line stands alone; the two ends are separate changes.
    QTest::newRow("moved") << "moved.jsonl" << QStringList{".:>1", "=1:=2", "=2:=3", "<3:."} << Starts{0, 3};
    // Adjacent don't-process lines of the two files share a row; they are no change.
    QTest::newRow("don't-process") << "dp.jsonl" << QStringList{"#1:#1", "=2:=2", ".:#3"} << Starts{};
    // A paired block with a don't-process line after its inserted line (as
    // the long listing prints it): the pair still faces each other, the
    // comment keeps its place, and the change goes on across it; a lone
    // old comment before a deletion is part of the next change.
    QTest::newRow("don't-process lines within changes")
        << "dp-in-change.jsonl" << QStringList{"=1:=1", "-2:+2", ".:#3", ".:+4", "=3:=5", "#4:.", "-5:.", "=6:=6"}
        << Starts{1, 6};
    // Here the first deleted line shares row 0 with the inserted one, although both deletions were
    // listed before it.
    QTest::newRow("deleted lines first") << "deletes-first" << QStringList{"-1:+1", "-2:.", "=3:=2"} << Starts{0};
    QTest::newRow("empty new file") << "empty-new.jsonl" << QStringList{"-1:.", "-2:."} << Starts{0};
    QTest::newRow("both empty") << "both-empty.jsonl" << QStringList{} << Starts{};
    // The pieces of a cut line are numbered like lines of their own: Cells() checks that row 0 of
    // this fixture is cut and row 1 continues it.
    QTest::newRow("line cut at 1024") << "long.jsonl" << QStringList{"=1:=1", "=2:=2", "=3:=3"} << Starts{};
    QTest::newRow("invalid UTF-8") << "raw.jsonl" << QStringList{"-1:+1"} << Starts{0};
    // The row list stays empty because 8005 codes are too many to write out; Layout() checks the
    // count and the rows around the cut instead.
    QTest::newRow("section cut") << "section-cut" << QStringList{} << Starts{7998};
  }
  void Layout() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, rows);
    QFETCH(Starts, changes);
    const std::unique_ptr<Rows> got = Load(fixture);
    QVERIFY(got != nullptr);
    const QStringList codes = RowCodes(*got);
    if (fixture == QLatin1String("section-cut")) {
      QCOMPARE(codes.size(), 8005);
      QCOMPARE(codes.mid(7997, 4), (QStringList{"=7998:=7998", "-7999:+7999", "-8000:+8000", "=8001:=8001"}));
      QCOMPARE(got->RowOfLine(Side::Old, 8005), 8004);
    } else {
      QCOMPARE(codes, rows);
    }
    // Copied into a QList because QCOMPARE needs the same type on both sides.
    QCOMPARE(Starts(got->ChangeStarts().begin(), got->ChangeStarts().end()), changes);
    // Every line of each file is in exactly one row, in order.
    for (Side s : {Side::Old, Side::New}) {
      // The expected number moves on only at a cell that is present, so a gap, a repeat or a wrong
      // order fails at its row. In the delete case the new side reads 1, filler, 2 and ends with
      // next at 3.
      qint64 next = 1;
      for (qint64 r = 0; r < got->Count(); ++r)
        if (got->At(r, s).Present()) QCOMPARE(got->At(r, s).line, next++);
      // Lines missing at the end leave no gap to notice, so the last number is also held against
      // the file's line count.
      QCOMPARE(next - 1, got->LineCount(s));
    }
  }

  void Cells() {
    const std::unique_ptr<Rows> longRows = Load(QStringLiteral("long.jsonl"));
    QVERIFY(longRows != nullptr);
    QCOMPARE(longRows->FileHeader().xtab, 4);
    // A piece cut at 1024 bytes has no line end of its own, because the line goes on in the next
    // row.
    const Cell first = longRows->At(0, Side::New);
    QCOMPARE(first.bytes.size(), 1024);
    QVERIFY(first.flags & CELL_CUT);
    QCOMPARE(first.End(), LineEnd::None);
    const Cell rest = longRows->At(1, Side::Old);
    QVERIFY(rest.flags & CELL_CONTINUED);
    // The flag must end with the long line: row 2 is an ordinary line again.
    QVERIFY(!(longRows->At(2, Side::Old).flags & CELL_CONTINUED));
    // The bytes are decoded first and the tabs widened after that, with the tab width of 4 that
    // this fixture's header gives.
    QCOMPARE(LayOut(DisplayText(longRows->At(2, Side::New).bytes), 4).text, QStringLiteral("    end"));

    const std::unique_ptr<Rows> raw = Load(QStringLiteral("raw.jsonl"));
    QVERIFY(raw != nullptr);
    const Cell old = raw->At(0, Side::Old);
    QVERIFY(old.flags & CELL_RAW);
    // The cell keeps the file's exact bytes. Only the shown text replaces what is not UTF-8, one
    // U+FFFD for each of the two bad bytes.
    QCOMPARE(old.bytes.toByteArray(), QByteArray("caf\xe9\xff"));
    QCOMPARE(DisplayText(old.bytes), QStringLiteral("caf\uFFFD\uFFFD"));
    QCOMPARE(DisplayText(raw->At(0, Side::New).bytes), QStringLiteral("caf\u00e9"));
    // The deleted line faces the inserted one on the same row, which this flag records.
    QVERIFY(old.flags & CELL_PAIRED);

    const std::unique_ptr<Rows> moved = Load(QStringLiteral("moved.jsonl"));
    QVERIFY(moved != nullptr);
    // The move takes two rows, one at each end, but counts once in the totals.
    QCOMPARE(moved->FileTotals().moved, 1);
    QCOMPARE(moved->FileHeader().newFile.name, QStringLiteral("/t/new.txt"));
  }

  // The messages are matched as parts of the loader's error, so a case may give just the stable
  // piece of it. Line numbers in them count records from 1, the header included.
  void Malformed_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    const QByteArray h = HeaderLine(), t = TotalsLine();
    QTest::newRow("no header") << MatchLine(1, 1, "a") + t << "pairs line 1: the first record is not the header";
    QTest::newRow("ends early") << h + MatchLine(1, 1, "a") << "no totals record";
    QTest::newRow("line skipped") << h + MatchLine(1, 1, "a") + MatchLine(3, 2, "b") + t
                                  << "pairs line 3: new line 3 follows line 1";
    QTest::newRow("record after totals") << h + t + MatchLine(1, 1, "a") << "a record after the totals";
    QTest::newRow("unknown kind") << h + QByteArray("{\"type\":\"row\",\"kind\":\"swap\",\"new\":1,\"old\":1}") + "\n" + t
                                  << "pairs line 2: unknown row kind";
    // Only the place is expected here, not the wording of the complaint about the broken JSON.
    QTest::newRow("cut record") << h + QByteArray("{\"type\":\"row\",\"kind\":\"ma") + "\n" + t << "pairs line 2:";
    // With new_raw set, a character above U+00FF is refused, as it would not fit in one byte.
    QTest::newRow("raw above U+00FF")
        << h + QByteArray("{\"type\":\"row\",\"kind\":\"insert\",\"new\":1,\"new_text\":\"\\u0100\",\"new_raw\":true,\"new_eol\":\"lf\"}") +
               "\n" + t
        << "above U+00FF";
    QTest::newRow("other version") << QByteArray("{\"type\":\"header\",\"format\":\"kvex-pairs\",\"version\":2}") + "\n" + t
                                   << "not a kvex-pairs version 1 file";
    // OneSideLine writes no partner field, so a moved kind built with it is incomplete.
    QTest::newRow("moved without partner") << h + OneSideLine("moved-insert", "new", 1, "x") + t << "partner";
  }
  void Malformed() {
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QString error;
    // A failed load must give both a null result and a message; the next line checks the message.
    QVERIFY(LoadRowsFromBytes(data, &error) == nullptr);
    QVERIFY2(error.contains(message), qPrintable(error));
  }

  // A file read in many chunks gives the rows of the same data read whole.
  void ManyChunks() {
    // Declared first and so destroyed last: the directory is removed only after the file object
    // and the rows are gone.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray data = HeaderLine();
    QByteArray text(200, 'x');
    for (int i = 1; i <= 30000; ++i)
      data += i % 7 == 0 ? OneSideLine("insert", "new", i, text.constData()) : MatchLine(i, i - i / 7, text.constData());
    data += TotalsLine();
    // Guards the test itself: with a shorter loop or text the file could become too small to be
    // read in many chunks, and the test would still pass.
    QVERIFY(data.size() > 5 * (1 << 20));
    QFile f(dir.filePath(QStringLiteral("big.jsonl")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
    // Closing writes out what is still buffered, so that LoadRows finds the whole file.
    f.close();
    QString error;
    const std::unique_ptr<Rows> rows = LoadRows(f.fileName(), &error);
    QVERIFY2(rows != nullptr, qPrintable(error));
    QCOMPARE(rows->Count(), 30000);
    // No two inserted lines are neighbours, so each is a change of its own: 30000 / 7 = 4285.
    QCOMPARE(rows->ChangeStarts().size(), std::size_t(30000 / 7));
    // The last new line is a match, since 30000 is no multiple of 7; its old number is 30000 -
    // 4285 = 25715.
    QCOMPARE(rows->At(29999, Side::Old).line, 30000 - 30000 / 7);
    QCOMPARE(rows->At(6, Side::New).kind, LineKind::Insert);
    QCOMPARE(rows->At(29000, Side::New).bytes.toByteArray(), text);
    QCOMPARE(rows->RowOfLine(Side::New, 12345), 12344);
  }

  // For a case marked whole, Marks() returns before it reads the two mark columns, so their
  // contents do not matter there.
  void Marks_data() {
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("oldMarks");  // one letter a character: . same, X text, b blank
    QTest::addColumn<QString>("newMarks");
    QTest::addColumn<bool>("whole");
    QTest::newRow("same") << "abc" << "abc" << "..." << "..." << false;
    QTest::newRow("one letter") << "x = 2;" << "x = 1;" << "....X." << "....X." << false;
    QTest::newRow("blank added") << "int x;" << "int  x;" << "......" << "....b.." << false;
    QTest::newRow("tab for blanks") << "a\tb" << "a  b" << ".b." << ".bb." << false;
    // The inserted ", b" contains a blank but is marked as text throughout; 'b' is for spans that
    // hold nothing but blanks.
    QTest::newRow("word inserted") << "call(a)" << "call(a, b)" << "......." << "......XXX." << false;
    // All of the old text is marked here, yet the pair does not count as a whole-line change.
    QTest::newRow("new empty") << "gone" << "" << "XXXX" << "" << false;
    QTest::newRow("nothing in common") << "abcdef" << "uvwxyz" << "XXXXXX" << "XXXXXX" << true;
    QTest::newRow("beyond the bound") << QString(1200, 'a') + "q" << "p" + QString(1200, 'b') << "" << "" << true;
    {
      // Every other character changed: little enough in common to mark, but
      // the edit script would need more comparisons than a pair may cost.
      QString a, b;
      // Odd positions become '#', so 500 of the 1000 characters still agree in place.
      for (int i = 0; i < 1000; ++i) {
        a += QLatin1Char(char('a' + i % 26));
        b += i % 2 ? QLatin1Char('#') : QLatin1Char(char('a' + i % 26));
      }
      QTest::newRow("beyond the comparison budget") << a << b << "" << "" << true;
    }
    // The emoji takes two QChars but is one code point, so each side has two marks and not three.
    QTest::newRow("code points") << QString::fromUtf8("\xF0\x9F\x98\x80x") << QString::fromUtf8("\xF0\x9F\x98\x80y")
                                 << ".X" << ".X" << false;
  }
  void Marks() {
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, oldMarks);
    QFETCH(QString, newMarks);
    QFETCH(bool, whole);
    const LineMarks m = DiffLine(oldText, newText);
    QCOMPARE(m.wholeLine, whole);
    // Turns spans back into the one-letter marks of the table. A span runs from begin up to, but
    // not including, end, and both count code points, so the length passed in must count them too.
    auto render = [](const std::vector<Span>& spans, int length) {
      QString s(length, QLatin1Char('.'));
      for (const Span& sp : spans)
        for (int i = sp.begin; i < sp.end; ++i) s[i] = sp.blankOnly ? QLatin1Char('b') : QLatin1Char('X');
      return s;
    };
    // A whole-line result is still given as spans: one from 0 to the length in code points, not
    // flagged as blank.
    if (whole) {
      QCOMPARE(m.oldSpans.size(), std::size_t(1));
      QCOMPARE(m.oldSpans[0], (Span{0, int(oldText.toUcs4().size()), false}));
      QCOMPARE(m.newSpans[0], (Span{0, int(newText.toUcs4().size()), false}));
      return;
    }
    QCOMPARE(render(m.oldSpans, int(oldText.toUcs4().size())), oldMarks);
    QCOMPARE(render(m.newSpans, int(newText.toUcs4().size())), newMarks);
  }

  // The columns list has one entry for each code point, giving where it starts, and a last one for
  // where the text ends. "ab", a tab and "c" with stops of 4 give 0, 1, 2, 4 and 5.
  void Columns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QList<int>>("columns");
    QTest::addColumn<bool>("plain");  // drawn in one piece
    // A tab width of 0 means none was given, and stops of 8 are used.
    QTest::newRow("no xtab") << "\tx" << 0 << "        x" << QList<int>{0, 8, 9} << true;
    QTest::newRow("xtab 4") << "ab\tc" << 4 << "ab  c" << QList<int>{0, 1, 2, 4, 5} << true;
    // A tab that already stands at a stop goes on to the next one, so it is 4 wide here and not 0.
    QTest::newRow("tab at a stop") << "abcd\t" << 4 << "abcd    " << QList<int>{0, 1, 2, 3, 4, 8} << true;
    // A wide character takes two columns, a combining mark none.
    QTest::newRow("wide emoji, then a tab") << QString::fromUtf8("\xF0\x9F\x98\x80\t") << 2
                                            << QString::fromUtf8("\xF0\x9F\x98\x80  ") << QList<int>{0, 2, 4} << false;
    QTest::newRow("wide ideograph") << QString::fromUtf8("\xE6\xBC\xA2x") << 8 << QString::fromUtf8("\xE6\xBC\xA2x")
                                    << QList<int>{0, 2, 3} << false;
    // The accent and the x both start at column 1, since the accent adds no width.
    QTest::newRow("combining accent") << QString::fromUtf8("e\xCC\x81x") << 8 << QString::fromUtf8("e\xCC\x81x")
                                      << QList<int>{0, 1, 1, 2} << false;
    // The literal is split after \x01 because the compiler would read the letter a as one more hex
    // digit.
    QTest::newRow("control character") << QString::fromUtf8("\x01" "a") << 8 << QString::fromUtf8("\x01" "a")
                                       << QList<int>{0, 1, 2} << true;
  }
  void Columns() {
    QFETCH(QString, text);
    QFETCH(int, tab);
    QFETCH(QString, shown);
    QFETCH(QList<int>, columns);
    const Laid l = LayOut(text, tab);
    QCOMPARE(l.text, shown);
    QCOMPARE(QList<int>(l.column.begin(), l.column.end()), columns);
    QTEST(l.plain, "plain");
  }

  // Next and prev do not wrap around: -1 means there is no change that way. -1 as partner means
  // the row is not an end of a move.
  void Navigation_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("next");
    QTest::addColumn<qint64>("prev");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<qint64>("partner");
    // The values need the LL ending because Qt Test checks that their type is that of the column,
    // and a plain 0 is an int.
    QTest::newRow("moved: first row") << "moved.jsonl" << 0LL << 3LL << -1LL << "change 1 of 2" << 3LL;
    // Row 1 is an unchanged line after the first change, and the counter still names that change.
    QTest::newRow("moved: between") << "moved.jsonl" << 1LL << 3LL << 0LL << "change 1 of 2" << -1LL;
    QTest::newRow("moved: last row") << "moved.jsonl" << 3LL << -1LL << 0LL << "change 2 of 2" << 0LL;
    // The row lies before the only change, and the counter gives just the total.
    QTest::newRow("insert: before") << "insert.jsonl" << 0LL << 1LL << -1LL << "1 change" << -1LL;
    QTest::newRow("no changes") << "dp.jsonl" << 0LL << -1LL << -1LL << "no changes" << -1LL;
    QTest::newRow("section cut") << "section-cut" << 100LL << 7998LL << -1LL << "1 change" << -1LL;
  }
  void Navigation() {
    QFETCH(QString, fixture);
    QFETCH(qint64, from);
    const std::unique_ptr<Rows> rows = Load(fixture);
    QVERIFY(rows != nullptr);
    const Navigator nav(*rows);
    QTEST(nav.NextChange(from), "next");
    QTEST(nav.PrevChange(from), "prev");
    QTEST(nav.CounterText(from), "counter");
    QTEST(nav.PartnerOf(from), "partner");
  }

  // The side is stored as an int, so the table needs no meta type for the enum. Unlike the steps
  // between changes, a search goes on at the other end when it runs out of rows.
  void FindAndLines_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<qint64>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<int>("side");
    QTest::newRow("new side only") << "paired.jsonl" << "Y = 3" << 0LL << true << 2LL << int(Side::New);
    QTest::newRow("old side first") << "paired.jsonl" << "x =" << 0LL << true << 1LL << int(Side::Old);
    QTest::newRow("wraps forward") << "paired.jsonl" << "begin" << 2LL << true << 0LL << int(Side::Old);
    // Going back from row 1 passes row 0 and comes round to the last row, 3.
    QTest::newRow("backward") << "paired.jsonl" << "end" << 1LL << false << 3LL << int(Side::Old);
    QTest::newRow("missing") << "paired.jsonl" << "zebra" << 0LL << true << -1LL << int(Side::Old);
    // The old cell's bytes hold no U+FFFD, so the search has to look at the decoded text.
    QTest::newRow("shown text of raw bytes") << "raw.jsonl" << QString::fromUtf8("caf\xEF\xBF\xBD") << 0LL << true
                                             << 0LL << int(Side::Old);
  }
  void FindAndLines() {
    QFETCH(QString, fixture);
    QFETCH(QString, needle);
    QFETCH(qint64, from);
    QFETCH(bool, forward);
    QFETCH(qint64, row);
    QFETCH(int, side);
    const std::unique_ptr<Rows> rows = Load(fixture);
    QVERIFY(rows != nullptr);
    const Navigator nav(*rows);
    const Hit hit = nav.Find(needle, from, forward);
    QCOMPARE(hit.row, row);
    // Without a hit the side means nothing, so it is compared only when a row was found.
    if (row >= 0) QCOMPARE(int(hit.side), side);
  }

  void GoToLine_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("side");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("row");
    QTest::newRow("new line past a deletion") << "delete.jsonl" << int(Side::New) << 2LL << 2LL;
    QTest::newRow("old line deleted") << "delete.jsonl" << int(Side::Old) << 2LL << 1LL;
    QTest::newRow("beyond the file") << "delete.jsonl" << int(Side::New) << 3LL << -1LL;
    QTest::newRow("zero") << "delete.jsonl" << int(Side::Old) << 0LL << -1LL;
    QTest::newRow("after the cut, old") << "section-cut" << int(Side::Old) << 8000LL << 7999LL;
    QTest::newRow("after the cut, new") << "section-cut" << int(Side::New) << 8003LL << 8002LL;
  }
  void GoToLine() {
    QFETCH(QString, fixture);
    QFETCH(int, side);
    QFETCH(qint64, line);
    const std::unique_ptr<Rows> rows = Load(fixture);
    QVERIFY(rows != nullptr);
    QTEST(Navigator(*rows).LineRow(Side(side), line), "row");
  }
};

// Runs with a QCoreApplication and without a GUI, so no display is needed; a test here that uses
// widgets or fonts would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestSbsRows)
#include "test_sbs_rows.moc"
