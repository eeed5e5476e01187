// The settings file WyKvex16.ini: what a close writes, what a start reads
// back, and the temporary listing file's life.
#include <QCheckBox>
#include <QFileInfo>
#include <QRadioButton>
#include <QTabWidget>

#include "test_form1_kit.h"

using kit::Find;
using kit::Items;
using kit::Text;

namespace {
// CheckedPrefs walks this list, so its order is also the order of the names in every expected
// "prefs" list.
const QStringList PREF_BOXES{"PrCkIcas", "PrCkRovr", "PrCkFmvl", "PrCkXdpl", "PrCkApnd", "PrCkMx80",
                             "PrCkLorl", "PrCkNoss", "PrCkIeof", "PrCkSubC", "PrCkXTab"};
// A button's position here is the number the tests compare: DpRbNone is 0, DpRbDblk 3, DpRbDcpp 5,
// DpRbDauto 17. An item inserted in the middle shifts the expected "dp" values after it.
const QStringList DP_ITEMS{"DpRbNone", "DpRbDsem", "DpRbDrem", "DpRbDblk", "DpRbDdlc",
                           "DpRbDcpp", "DpRbDvbc", "DpRbDvfs", "DpRbDvfc", "DpRbDpds",
                           "DpRbDpyt", "DpRbDshl", "DpRbDsql", "DpRbDlua", "DpRbDxml",
                           "DpRbDcfm", "DpRbDtex", "DpRbDauto"};

// Gives -1 when no button is checked, which differs from 0, where DpRbNone itself is checked. The
// rows "no file" and "OptsUsed None" rely on that difference.
int DpIndex(TForm1& f) {
  for (int i = 0; i < DP_ITEMS.size(); ++i)
    if (Find<QRadioButton>(&f, qPrintable(DP_ITEMS[i]))->isChecked()) return i;
  return -1;
}
QStringList CheckedPrefs(TForm1& f) {
  QStringList out;
  for (const QString& b : PREF_BOXES)
    if (Find<QCheckBox>(&f, qPrintable(b))->isChecked()) out << b;
  return out;
}
}  // namespace

// A form reads its settings while it is constructed, so the tests set up kit::PrivateDirs and any
// ini text before they make one.
class TestSettings : public QObject {
  Q_OBJECT

 private slots:
  void closeWritesEveryKeyInOrder() {
    kit::PrivateDirs dirs;
    // The program's section starts between two others. After the close it stands last with fresh
    // keys only, so NFCombo9 and Stale must be gone while keep=1 and x=2 survive.
    dirs.WriteIni("[Other]\nkeep=1\n\n[WyKvex16]\nNFCombo9=/gone\nStale=1\n\n[Last]\nx=2\n");
    TForm1 f({});
    f.move(23, 41);
    auto* nb = Find<QComboBox>(&f, "MnCbNewFileNm");
    for (const char* e : {"/h/a", "/h/b", "/h/c", "/h/d", "/h/e", "/h/f"}) nb->addItem(e);
    nb->setEditText("/h/New Name.c");
    // The list entry and the edit text are stored apart: this one becomes OFCombo0, the text set
    // next becomes OldFileNm.
    Find<QComboBox>(&f, "MnCbOldFileNm")->addItem("/h/old");
    kit::SetEditText(&f, "MnCbOldFileNm", "/h/Old.c");
    kit::SetEditText(&f, "MnCbListType", "Long");
    Find<QCheckBox>(&f, "MnCkViewResults")->setChecked(true);
    Find<QCheckBox>(&f, "MnCkTurnOffHint")->setChecked(true);
    Find<QLineEdit>(&f, "PrEdSubC")->setText("\"#\"");
    Find<QComboBox>(&f, "PrCbXTab")->setEditText("8");
    // The chosen page has no key in the expected file, so the second form must open on page 0
    // again.
    Find<QTabWidget>(&f, "AATabbedNotebook1")->setCurrentIndex(2);
    // The box is checked before the radio button, yet the expected value is "dblk icas": the dp
    // word comes first whatever the order of the clicks.
    Find<QCheckBox>(&f, "PrCkIcas")->setChecked(true);
    Find<QRadioButton>(&f, "DpRbDblk")->setChecked(true);
    kit::Click(&f, "PrButReturn");
    f.FontSizeText = "12";
    QVERIFY(f.close());
    // A profile file's lines end in CR LF, those of the other sections too.
    QCOMPARE(dirs.ReadIni(),
             QByteArray("[Other]\r\nkeep=1\r\n\r\n[Last]\r\nx=2\r\n\r\n[WyKvex16]\r\n"
                        "Top=41\r\nLeft=23\r\nNewFileNm=/h/New Name.c\r\n"
                        "NFCombo0=/h/a\r\nNFCombo1=/h/b\r\nNFCombo2=/h/c\r\nNFCombo3=/h/d\r\n"
                        "NFCombo4=/h/e\r\nNFCombo5=/h/f\r\n"
                        "OldFileNm=/h/Old.c\r\nOFCombo0=/h/old\r\nListType=Long\r\nViewResults=1\r\n"
                        "SubC=\"#\"\r\nXTab=8\r\nTurnOffHint=1\r\nOptsUsed=dblk icas\r\nFontSz=12\r\n"));

    // Read back: four history entries, the rest as written.
    TForm1 g({});
    QCOMPARE(g.pos(), QPoint(23, 41));
    QCOMPARE(Text(&g, "MnCbNewFileNm"), QStringLiteral("/h/New Name.c"));
    QCOMPARE(Items(&g, "MnCbNewFileNm"), (QStringList{"/h/a", "/h/b", "/h/c", "/h/d"}));
    QCOMPARE(Items(&g, "MnCbOldFileNm"), QStringList{"/h/old"});
    QCOMPARE(Text(&g, "MnCbListType"), QStringLiteral("Long"));
    QVERIFY(Find<QCheckBox>(&g, "MnCkViewResults")->isChecked());
    QVERIFY(Find<QCheckBox>(&g, "MnCkTurnOffHint")->isChecked());
    QVERIFY(Find<QWidget>(&g, "MnbutCompare")->toolTip().isEmpty());
    QCOMPARE(Text(&g, "PrEdSubC"), QStringLiteral("\"#\""));
    QCOMPARE(Text(&g, "PrCbXTab"), QStringLiteral("8"));
    QCOMPARE(Text(&g, "MnlblOptsUsed"), QStringLiteral("dblk icas"));
    QCOMPARE(DpIndex(g), 3);
    QCOMPARE(CheckedPrefs(g), QStringList{"PrCkIcas"});
    QCOMPARE(g.FontSizeText, QStringLiteral("12"));
    QCOMPARE(Find<QTabWidget>(&g, "AATabbedNotebook1")->currentIndex(), 0);
  }

  // One settings file per row, and what a start makes of it. Expectations:
  // "pos" (x,y), "dp" (item index), "prefs" (checked boxes), "font",
  // "history" (new-file entries), or a control's name for its text.
  void startReads_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QVariantMap>("expect");
    auto row = [](const char* name, const QByteArray& ini, const QVariantMap& e) {
      QTest::newRow(name) << ini << e;
    };
    // A null QByteArray makes startReads write no file at all; an empty but non-null one would
    // write an empty file.
    row("no file", QByteArray(),
        {{"pos", QPoint(180, 157)}, {"MnlblOptsUsed", "None"}, {"dp", -1}, {"PrEdSubC", "\".\""},
         {"PrCbXTab", "4"}, {"MnCbListType", "Chng"}, {"font", "10"}});
    // An unreadable coordinate falls back alone: Top becomes 157 while Left=200 is kept.
    row("garbage Top", "[WyKvex16]\nTop=abc\nLeft=200\n", {{"pos", QPoint(200, 157)}});
    row("huge numbers", "[WyKvex16]\nTop=99999999999\nLeft=100000\n", {{"pos", QPoint(180, 157)}});
    // Here the pair falls back together: Left=40 would be usable, but with Top=5000 no part of the
    // window would show, so both defaults return.
    row("wholly off screen", "[WyKvex16]\nTop=5000\nLeft=40\n", {{"pos", QPoint(180, 157)}});
    row("partly on screen", "[WyKvex16]\nTop=-20\nLeft=-30\n", {{"pos", QPoint(-30, -20)}});
    row("missing keys", "[WyKvex16]\nNewFileNm=/x/New.c\n",
        {{"MnCbNewFileNm", "/x/New.c"}, {"MnlblOptsUsed", "None"}, {"dp", -1}, {"PrEdSubC", "\".\""},
         {"font", "10"}, {"pos", QPoint(180, 157)}, {"history", QStringList{}}});
    // A matching pair of quotes around a name is removed, a lone opening quote stays part of it,
    // and the SubC field shows its character in double quotes.
    row("quotes", "[WyKvex16]\nSubC=\"#\"\nNewFileNm='/a b/c'\nOldFileNm=\"x\n",
        {{"PrEdSubC", "\"#\""}, {"MnCbNewFileNm", "/a b/c"}, {"MnCbOldFileNm", "\"x"}});
    // Only the first character counts, and it gains the quotes: ab becomes "a".
    row("two plain subc", "[WyKvex16]\nSubC=ab\n", {{"PrEdSubC", "\"a\""}});
    row("CR LF", "[WyKvex16]\r\nNewFileNm=/n.c\r\nListType=Delta\r\nOptsUsed=icas\r\nFontSz=9\r\n",
        {{"MnCbNewFileNm", "/n.c"}, {"MnCbListType", "Delta"}, {"MnlblOptsUsed", "icas"}, {"font", "9"}});
    row("ten history keys",
        "[WyKvex16]\nNFCombo0=/0\nNFCombo1=/1\nNFCombo2=/2\nNFCombo3=/3\nNFCombo4=/4\nNFCombo5=/5\n"
        "NFCombo6=/6\nNFCombo7=/7\nNFCombo8=/8\nNFCombo9=/9\nNFCombo10=/10\n",
        {{"history", QStringList{"/0", "/1", "/2", "/3"}}, {"MnCbNewFileNm", ""}});
    // An empty entry is skipped and does not end the list, so /2 moves up to second place.
    row("gap in history", "[WyKvex16]\nNFCombo0=/0\nNFCombo1=\nNFCombo2=/2\n",
        {{"history", QStringList{"/0", "/2"}}});
    row("font size cut", "[WyKvex16]\nFontSz=123\n", {{"font", "12"}});
    // The first character decides: "yes" is off, "10" is on.
    row("view results yes", "[WyKvex16]\nViewResults=yes\nTurnOffHint=10\n",
        {{"MnCkViewResults", false}, {"MnCkTurnOffHint", true}});
    row("OptsUsed None", "[WyKvex16]\nOptsUsed=none of these\n", {{"MnlblOptsUsed", "None"}, {"dp", 0}});
    // The unknown word bogu is dropped, and so is ICAS, which repeats icas in another case.
    row("OptsUsed words", "[WyKvex16]\nOptsUsed=dcpp bogu icas ICAS xtab\n",
        {{"MnlblOptsUsed", "dcpp icas xtab"}, {"dp", 5}, {"prefs", QStringList{"PrCkIcas", "PrCkXTab"}}});
    // Both words stay in the label, but only one radio button can be checked, and the later word
    // wins: dpds is index 9.
    row("OptsUsed two dp words", "[WyKvex16]\nOptsUsed=dsem dpds\n",
        {{"MnlblOptsUsed", "dsem dpds"}, {"dp", 9}});
    row("OptsUsed language filter", "[WyKvex16]\nOptsUsed=dcfm icas\n",
        {{"MnlblOptsUsed", "dcfm icas"}, {"dp", 15}, {"prefs", QStringList{"PrCkIcas"}}});
    row("OptsUsed by file type", "[WyKvex16]\nOptsUsed=dauto rovr\n",
        {{"MnlblOptsUsed", "dauto rovr"}, {"dp", 17}, {"prefs", QStringList{"PrCkRovr"}}});
    // Blanks around key and value are cut, 7x is cut to 7, and an empty subc gives the default
    // ".".
    row("keys any case, blanks", "[wykvex16]\n  listtype = Ovsum \nXTAB=7x\nsubc=\n",
        {{"MnCbListType", "Ovsum"}, {"PrCbXTab", "7"}, {"PrEdSubC", "\".\""}});
    row("other sections ignored", "[Other]\nNewFileNm=/no\n[WyKvex16]\nOldFileNm=/yes\n[More]\nOldFileNm=/no\n",
        {{"MnCbNewFileNm", ""}, {"MnCbOldFileNm", "/yes"}});
    row("names keep their case", "[WyKvex16]\nNewFileNm=/Data/ReadMe.TXT\nNFCombo0=/Data/X.C\n",
        {{"MnCbNewFileNm", "/Data/ReadMe.TXT"}, {"history", QStringList{"/Data/X.C"}}});
  }
  // The five reserved names are tested first. Any other key is taken as a control's name, and the
  // type of the expected value picks the check: a bool reads a check box, anything else reads
  // text. An expectation for a check box must therefore be a real bool, not a string.
  void startReads() {
    QFETCH(QByteArray, ini);
    QFETCH(QVariantMap, expect);
    kit::PrivateDirs dirs;
    if (!ini.isNull()) dirs.WriteIni(ini);
    TForm1 f({});
    for (auto it = expect.cbegin(); it != expect.cend(); ++it) {
      const QString& k = it.key();
      const QVariant& v = it.value();
      if (k == "pos") {
        QCOMPARE(f.pos(), v.toPoint());
      } else if (k == "dp") {
        QCOMPARE(DpIndex(f), v.toInt());
      } else if (k == "prefs") {
        QCOMPARE(CheckedPrefs(f), v.toStringList());
      } else if (k == "font") {
        QCOMPARE(f.FontSizeText, v.toString());
      } else if (k == "history") {
        QCOMPARE(Items(&f, "MnCbNewFileNm"), v.toStringList());
      } else if (v.typeId() == QMetaType::Bool) {
        QCOMPARE(Find<QCheckBox>(&f, qPrintable(k))->isChecked(), v.toBool());
      } else {
        QCOMPARE(Text(&f, qPrintable(k)), v.toString());
      }
    }
  }

  void argumentsOverrideStoredNames() {
    kit::PrivateDirs dirs;
    dirs.WriteIni("[WyKvex16]\nNewFileNm=/stored/new\nOldFileNm=/stored/old\n");
    // Absolute names are taken exactly as given, with their blanks and the ".." left in, and the
    // third argument has no effect.
    TForm1 two({" /My New.C", "/a/../Old.c ", "third"});
    QCOMPARE(Text(&two, "MnCbNewFileNm"), QStringLiteral(" /My New.C"));
    QCOMPARE(Text(&two, "MnCbOldFileNm"), QStringLiteral("/a/../Old.c "));
    // A relative name is taken against the working directory.
    TForm1 one({"Only.c"});
    QCOMPARE(Text(&one, "MnCbNewFileNm"), QDir::currentPath() + QStringLiteral("/Only.c"));
    // With one argument only the new name is replaced; the old one still comes from the settings
    // file.
    QCOMPARE(Text(&one, "MnCbOldFileNm"), QStringLiteral("/stored/old"));
  }

  void unwritableSettingsFile() {
    kit::PrivateDirs dirs;
    QTemporaryDir blocker;
    // A plain file stands where the configuration directory should be, so nothing can be created
    // below it. Unlike a removed write permission, this also stops a test run as root.
    const QString notADir = blocker.filePath("file");
    kit::WriteFile(notADir, "x");
    qputenv("XDG_CONFIG_HOME", notADir.toUtf8());
    TForm1 f({});
    // This must exist before the close, which brings up the message box and waits for an answer.
    // The close still succeeds although nothing was saved.
    kit::ModalAnswerer answers;
    QVERIFY(f.close());
    QCOMPARE(answers.messages,
             QStringList{QStringLiteral("Unable to write to ") + notADir + "/WyKvex16/WyKvex16.ini"});
    QCOMPARE(answers.titles, QStringList{"WyKvex16 Compare Program"});
  }

  void settingsDirectoryDefault() {
    kit::PrivateDirs dirs;
    // A relative path in this variable counts as unset, so both halves of the test expect the same
    // file under the home directory.
    qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
    QCOMPARE(TForm1::SettingsFileName(), QDir::homePath() + "/.config/WyKvex16/WyKvex16.ini");
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(TForm1::SettingsFileName(), QDir::homePath() + "/.config/WyKvex16/WyKvex16.ini");
  }

  void temporaryListingFile() {
    kit::PrivateDirs dirs;
    QString name;
    {
      TForm1 f({});
      name = f.TempListingName;
      const QFileInfo info(name);
      QVERIFY(info.isFile());
      // The expected side has its symbolic links resolved and absolutePath resolves none, so the
      // listing's name must itself hold the resolved directory.
      QCOMPARE(info.absolutePath(), QFileInfo(dirs.Temp()).canonicalFilePath());
      QVERIFY(info.fileName().startsWith("Kvx"));
      QCOMPARE(info.size(), 0);
      // Qt also reports the rights of the current user; with those masked out, exactly owner read
      // and write may remain, nothing for group or others.
      QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser),
               QFile::ReadOwner | QFile::WriteOwner);
      // Made while the first form is open, so both listing files are in use at once and need
      // different names.
      TForm1 other({});
      QVERIFY(other.TempListingName != name);
      QVERIFY(f.close());
      QVERIFY(!QFileInfo::exists(name));
    }
    {
      TForm1 f({});
      name = f.TempListingName;
      f.KeepTempFile = true;  // as after an overflowing capture
      QVERIFY(f.close());
    }
    // Checked after the block, so neither the close nor the form's destructor may have deleted the
    // file. The test then removes it itself.
    QVERIFY(QFileInfo::exists(name));
    QFile::remove(name);
  }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
