// The main window's pages: captions, the options text and its page-change
// rules, the replacement character, hints, drops and the file browser.
#include <QCheckBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>

#include "FileSelect.h"
#include "Help/HelpWindow.h"
#include "test_form1_kit.h"
#include "test_palettes.h"

using kit::Click;
using kit::Find;
using kit::Text;

// Drives the main window the way a user does, with clicks, keys, drops and page changes, and reads
// the results back from its controls by object name. Every test builds its own TForm1, so the
// state of the controls does not pass from one test to the next. The settings and temporary
// directories do: they belong to dirs_, which lives as long as the test object and is set up
// before the first form is made. Test methods with a _data partner run once per row of that table.
// The rebuild of the options text is checked through the Main Panel label that shows it, right
// after the page change that causes it.
class TestForm1 : public QObject {
  Q_OBJECT
  kit::PrivateDirs dirs_;

  // Gives a null pointer, after a warning, when the form has no such control; the callers use the
  // result unchecked.
  static QTabWidget* Notebook(TForm1& f) { return Find<QTabWidget>(&f, "AATabbedNotebook1"); }
  // Clicks the tab itself instead of calling setCurrentIndex, so the change takes the path of a
  // user's mouse press. The OverView test needs this, because there the press must be refused.
  static void ClickTab(TForm1& f, int index) {
    QTabBar* bar = Notebook(f)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
  }

 private slots:
  void captionsAndPages() {
    TForm1 f({});
    QCOMPARE(f.windowTitle(), QStringLiteral("WyKorvex (16 Bit Version) Compare Program"));
    QCOMPARE(f.size(), QSize(484, 336));
    const QStringList tabs{"&Main Panel", "&File Select", "&Preferences", "&Dp Options", "&About", "&OverView"};
    QTabWidget* nb = Notebook(f);
    QCOMPARE(nb->count(), 6);
    for (int i = 0; i < 6; ++i) QCOMPARE(nb->tabText(i), tabs[i]);
    QCOMPARE(nb->currentIndex(), 0);
    // Texts the user reads, exactly as they must stand.
    const QList<QPair<const char*, QString>> texts{
        {"MnbutCompare", "&Start    "},
        {"MnButExit", "E&xit      "},
        {"MnButViewResults", "&View Latest Results"},
        {"MnlblOptsUsed", "None"},
        {"MnEdPanStatus", "    Enter file names, set options, then press Start Compare Button"},
        {"MnCbListType", "Chng"},
        {"PrEdSubC", "\".\""},
        {"PrCbXTab", "4"},
        {"FsFileName", "*"},
        {"FsbutReturn", "&Return        "},
        {"PrLblXTab", ":  Substitute blanks and expand tabs\""},
        {"DpLblDvfs", ":  Don't process Visual Basic Form Defn. Section."},
        {"DpLblDvfc", ":  Don't process Visual Basic Form Defn. and comments.."},
    };
    // Text() picks the property by the kind of widget and gives an empty string for a missing
    // control or another kind. No expected text here is empty, so a lost control fails as a
    // mismatch. Trailing blanks and the & of the shortcut keys count too.
    for (const auto& [name, text] : texts) QCOMPARE(Text(&f, name), text);
    QCOMPARE(kit::Items(&f, "MnCbListType"), (QStringList{"Chng", "Delta", "Long", "Ovsum"}));
    QVERIFY(!Find<QWidget>(&f, "MnButViewResults")->isEnabled());
    // Not even the NONE item is chosen at the start, so the "None" on the Main Panel does not
    // depend on a checked button.
    for (const char* rb : {"DpRbNone", "DpRbDcpp"}) QVERIFY(!Find<QRadioButton>(&f, rb)->isChecked());
  }

  // Leaving Preferences or Dp Options in an ordinary way rebuilds the text:
  // the don't-process word first, then the preference words in panel order.
  void optionsTextOrder_data() {
    // fromPage is the notebook index of the page that is left: 2 is Preferences, 3 is Dp Options.
    // The boxes are checked in the order listed, which in several rows differs from the expected
    // word order: PrCkFmvl before PrCkMx80 must still give "mx80 fmvl".
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("dpItem");
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<QString>("expected");
    QTest::newRow("icas mx80") << QStringList{"PrCkMx80", "PrCkIcas"} << "" << 2 << "icas mx80";
    QTest::newRow("panel order") << QStringList{"PrCkFmvl", "PrCkMx80"} << "" << 2 << "mx80 fmvl";
    QTest::newRow("dp first") << QStringList{"PrCkIcas"} << "DpRbDcpp" << 3 << "dcpp icas";
    QTest::newRow("language filter") << QStringList{"PrCkIcas"} << "DpRbDpyt" << 3 << "dpyt icas";
    QTest::newRow("by file type") << QStringList{"PrCkRovr"} << "DpRbDauto" << 3 << "dauto rovr";
    QTest::newRow("nothing") << QStringList{} << "" << 2 << "None";
    QTest::newRow("NONE item") << QStringList{} << "DpRbNone" << 3 << "None";
    // Leaves from Preferences with a Dp Options item chosen, so a rebuild has to read both pages
    // and not just the one being left.
    QTest::newRow("all eleven")
        << QStringList{"PrCkIcas", "PrCkRovr", "PrCkFmvl", "PrCkXdpl", "PrCkApnd", "PrCkMx80",
                       "PrCkLorl", "PrCkNoss", "PrCkIeof", "PrCkSubC", "PrCkXTab"}
        << "DpRbDpds" << 2 << "dpds icas rovr mx80 apnd fmvl lorl noss xdpl ieof subc xtab";
  }
  void optionsTextOrder() {
    QFETCH(QStringList, boxes);
    QFETCH(QString, dpItem);
    QFETCH(int, fromPage);
    QFETCH(QString, expected);
    TForm1 f({});
    f.show();
    Notebook(f)->setCurrentIndex(fromPage);
    // setChecked also works on a page that is not showing, which the rows that leave from page 3
    // need for their Preferences boxes.
    for (const QString& b : boxes) Find<QCheckBox>(&f, qPrintable(b))->setChecked(true);
    if (!dpItem.isEmpty()) Find<QRadioButton>(&f, qPrintable(dpItem))->setChecked(true);
    if (fromPage == 3) {
      // Enter presses the page's default button, Return.
      QApplication::setActiveWindow(&f);
      // Focus and the default button depend on the window being active, so the key is sent only
      // after that has happened.
      QVERIFY(QTest::qWaitForWindowActive(&f));
      // The key goes to a radio button, not to Return itself. Giving it the focus must not choose
      // it: the row "dp first" still expects dcpp, not dsem.
      QWidget* inPage = Find<QWidget>(&f, "DpRbDsem");
      inPage->setFocus();
      QTest::keyClick(inPage, Qt::Key_Return);
    } else {
      Click(&f, "PrButReturn");
    }
    QCOMPARE(Notebook(f)->currentIndex(), 0);
    QCOMPARE(Text(&f, "MnlblOptsUsed"), expected);
  }

  // Cancel leaves the boxes as they are and only skips the rebuild for the page change it makes.
  // Traced: icas is checked and cancelled, giving "None"; Dp Options is cancelled, still "None";
  // Preferences is left by Return, giving "icas" although the box was not touched again.
  void cancelSkipsOneRebuild() {
    TForm1 f({});
    f.show();
    QTabWidget* nb = Notebook(f);
    nb->setCurrentIndex(2);
    Find<QCheckBox>(&f, "PrCkIcas")->setChecked(true);
    Click(&f, "PrButCancel");
    QCOMPARE(nb->currentIndex(), 0);
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("None"));
    // The flag must be down again once the page has changed, or the next ordinary change would
    // lose its rebuild as well.
    QVERIFY(!f.SkipOptionsRebuild);
    // The skip was used up: the next ordinary change from Dp Options (via
    // its own Cancel this time, then Return) takes the boxes in.
    nb->setCurrentIndex(3);
    Click(&f, "DpButCancel");
    // Two page changes lie behind this: from the Main Panel to Dp Options, and back by Cancel.
    // Neither may rebuild, although PrCkIcas is still checked.
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("None"));
    nb->setCurrentIndex(2);
    Click(&f, "PrButReturn");
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("icas"));
    // Reset unchecks every box; leaving rebuilds.
    nb->setCurrentIndex(2);
    Click(&f, "PrButReset");
    QVERIFY(!Find<QCheckBox>(&f, "PrCkIcas")->isChecked());
    ClickTab(f, 0);
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("None"));
  }

  void overViewTabOpensHelpAndStays() {
    TForm1 f({});
    f.show();
    QTabWidget* nb = Notebook(f);
    nb->setCurrentIndex(2);
    Find<QCheckBox>(&f, "PrCkRovr")->setChecked(true);
    // Made after the move to Preferences, so that only a change caused by the tab click would be
    // counted.
    QSignalSpy changed(nb, SIGNAL(PageChanged(int)));
    ClickTab(f, 5);
    QCOMPARE(nb->currentIndex(), 2);
    // The tab bar and the page shown are checked separately, since a refused change could leave
    // the bar marking one tab above the page of another.
    QCOMPARE(nb->tabBar()->currentIndex(), 2);
    QVERIFY(nb->currentWidget() == Find<QWidget>(&f, "TabPreferences"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(THelpWindow::Instance() != nullptr);
    QVERIFY(THelpWindow::Instance()->isVisible());
    // The refused change rebuilt nothing; the next real one does.
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("None"));
    // The target is About, not the Main Panel: the rebuild hangs on the page being left, not on
    // the one being opened.
    ClickTab(f, 4);
    QCOMPARE(nb->currentIndex(), 4);
    QCOMPARE(Text(&f, "MnlblOptsUsed"), QStringLiteral("rovr"));
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w != &f && w->isVisible() && !qobject_cast<TForm2*>(w)) w->close();  // the help window
  }

  // The rows fit one rule: three characters starting with a quote stay as typed; otherwise the
  // first character is put between quotes, and an empty box gets the default full stop.
  void replacementCharacter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "\".\"";
    QTest::newRow("quoted") << "\"#\"" << "\"#\"";
    // The third character is not a quote, and the text still stays as it is.
    QTest::newRow("quote and two") << "\"ab" << "\"ab";
    QTest::newRow("one plain") << "x" << "\"x\"";
    QTest::newRow("two plain") << "ab" << "\"a\"";
    // The first character is itself a quote, so the result is three quotes. The box must also
    // accept the fourth character: cut to three, the text would stay unchanged as in the row
    // "quote and two".
    QTest::newRow("four quoted") << "\"ab\"" << "\"\"\"";
  }
  void replacementCharacter() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    TForm1 f({});
    f.show();
    Notebook(f)->setCurrentIndex(2);
    auto* edit = Find<QLineEdit>(&f, "PrEdSubC");
    edit->setFocus();
    edit->selectAll();
    // keyClicks with an empty string sends nothing. Without the Delete key the default would
    // simply stay in the box, and as it equals the expected text the row would prove nothing.
    if (typed.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);  // leaving the box normalises it
    QCOMPARE(edit->text(), expected);
  }

  void hintsFollowTheCheckBox() {
    TForm1 f({});
    // Order and length matter: before[0] and before[10] are read as the first and last names, and
    // the last loop counts to 11. A name put in or taken out means changing those too.
    const char* names[] = {"MnLblNF", "MnLblOF", "MnLblListType", "MnLblOptsU",
                           "MnEdPanStatus", "MnCkTurnOffHint", "MnCkViewResults",
                           "MnButViewResults", "MnButBrowse", "MnbutCompare", "MnButExit"};
    QStringList before;
    for (const char* n : names) before << Find<QWidget>(&f, n)->toolTip();
    QCOMPARE(before[0], QStringLiteral("Used as new file in comparison"));
    QCOMPARE(before[10], QStringLiteral("Exit from the WyKorvex Program"));
    for (const QString& t : before) QVERIFY(!t.isEmpty());
    Click(&f, "MnCkTurnOffHint");
    for (const char* n : names) QVERIFY2(Find<QWidget>(&f, n)->toolTip().isEmpty(), n);
    // This hint is on the Preferences page and must survive, as the check box governs the Main
    // Panel's hints.
    QCOMPARE(Find<QWidget>(&f, "PrPanPreferences")->toolTip(), QStringLiteral("Use value when XTAB checked"));
    Click(&f, "MnCkTurnOffHint");
    for (int i = 0; i < 11; ++i) QCOMPARE(Find<QWidget>(&f, names[i])->toolTip(), before[i]);
  }

  // Names dropped from a file manager: the drop point picks the box for one
  // name; two or more fill both boxes from the first two.
  void dropFiles_data() {
    QTest::addColumn<QStringList>("names");
    // Pixels from the top edge of the old-file box, negative above it. The edge belongs to the old
    // side: -1 still fills the new box, 0 the old one. With two or more names the point has no
    // effect, as the rows with 60 and -30 show.
    QTest::addColumn<int>("yFromOldTop");
    QTest::addColumn<QString>("expectNew");
    QTest::addColumn<QString>("expectOld");
    const QString a = "/data/Mixed Case/A.txt", b = "/data/b.txt", c = "/data/c.txt";
    QTest::newRow("one above old box") << QStringList{a} << -1 << a << "keep-old";
    QTest::newRow("one at old box top") << QStringList{a} << 0 << "keep-new" << a;
    QTest::newRow("one below old box") << QStringList{a} << 60 << "keep-new" << a;
    QTest::newRow("two") << QStringList{a, b} << 60 << a << b;
    QTest::newRow("three") << QStringList{a, b, c} << -30 << a << b;
  }
  void dropFiles() {
    QFETCH(QStringList, names);
    QFETCH(int, yFromOldTop);
    QFETCH(QString, expectNew);
    QFETCH(QString, expectOld);
    TForm1 f({});
    f.show();
    // Marker texts, so that a box the drop should not touch can be told from one that was filled.
    kit::SetEditText(&f, "MnCbNewFileNm", "keep-new");
    kit::SetEditText(&f, "MnCbOldFileNm", "keep-old");
    auto* panel = Find<QWidget>(&f, "MnShellDropPanel1");
    auto* oldBox = Find<QWidget>(&f, "MnCbOldFileNm");
    QVERIFY(panel->acceptDrops());
    // A line edit that accepted drops would take a real one before the panel saw it. The events
    // below are sent straight to the panel and could not show that.
    QVERIFY(!Find<QComboBox>(&f, "MnCbOldFileNm")->lineEdit()->acceptDrops());
    const QPoint at(40, oldBox->mapTo(panel, QPoint(0, 0)).y() + yFromOldTop);
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& n : names) urls << QUrl::fromLocalFile(n);
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(panel, &drop);
    QCOMPARE(Text(&f, "MnCbNewFileNm"), expectNew);
    QCOMPARE(Text(&f, "MnCbOldFileNm"), expectOld);
  }

  // The window's blue text stays readable when the desktop's scheme turns
  // dark, and is the designed blue again on a light one.
  void textColoursFollowTheScheme() {
    TForm1 f({});
    f.show();
    kvextest::SchemeGuard guard(kvextest::DarkPalette());
    const QColor blue(0, 0, 255);
    // Dark comes first, so the light pass also proves that the exact blue returns after it had
    // been changed.
    for (bool dark : {true, false}) {
      guard.Set(dark ? kvextest::DarkPalette() : kvextest::LightPalette());
      const QPalette p = Find<QLabel>(&f, "MnLblNF")->palette();
      for (auto [text, background] : {std::pair{QPalette::WindowText, QPalette::Window},
                                      std::pair{QPalette::Text, QPalette::Base},
                                      std::pair{QPalette::ButtonText, QPalette::Button}}) {
        QVERIFY(kvextest::ReadableFormOf(p.color(text), blue, p.color(background)));
        if (!dark) QCOMPARE(p.color(text), blue);
      }
      QVERIFY(kvextest::ReadableFormOf(Find<QComboBox>(&f, "MnCbNewFileNm")->palette().color(QPalette::Text), blue,
                                       Find<QComboBox>(&f, "MnCbNewFileNm")->palette().color(QPalette::Base)));
    }
  }

  void fileSelectPage() {
    QTemporaryDir dir;
    kit::WriteFile(dir.filePath("one.txt"), "1");
    kit::WriteFile(dir.filePath("two.c"), "2");
    QDir(dir.path()).mkdir("sub");
    kit::WriteFile(dir.filePath("sub/three.txt"), "3");
    TForm1 f({});
    f.show();
    // Must exist before the first click that can raise a message box: the box is modal and holds
    // up the click until the answerer's timer records and closes it.
    kit::ModalAnswerer answers;
    kit::SetEditText(&f, "MnCbNewFileNm", "relative-name");
    Click(&f, "MnButBrowse");
    QCOMPARE(Notebook(f)->currentIndex(), 1);
    auto* dirs = Find<KvDirectoryList>(&f, "FsDirectoryListBox1");
    auto* files = Find<QListWidget>(&f, "FsFileListBox1");
    QCOMPARE(Text(&f, "FsLblDirPath"), dirs->Directory());
    QVERIFY(dirs->SetDirectory(dir.path()));
    QCOMPARE(Text(&f, "FsLblDirPath"), dir.path());
    // Counts one.txt and two.c; the folder sub does not appear among the files.
    QCOMPARE(files->count(), 2);

    // A pattern in the name field never passes as a file name.
    Click(&f, "FsButUseAsNew");
    QCOMPARE(answers.messages.size(), 1);
    QCOMPARE(answers.messages[0], QStringLiteral("The File name \"") + dir.path() +
                                      "/*\" is not a valid file name.  Re-enter or cancel");
    // A refused name leaves the box as it was, and the text set at the start makes that visible.
    QCOMPARE(Text(&f, "MnCbNewFileNm"), QStringLiteral("relative-name"));

    // The pattern box filters the list.
    auto* pattern = Find<QComboBox>(&f, "FsFilterComboBox1");
    QCOMPARE(pattern->itemText(0), QStringLiteral("All files (*)"));
    pattern->setCurrentIndex(pattern->findText("Text files (*.txt)"));
    QCOMPARE(files->count(), 1);
    QCOMPARE(Text(&f, "FsFileName"), QString());
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualItemRect(files->item(0)).center());
    QCOMPARE(Text(&f, "FsFileName"), QStringLiteral("one.txt"));
    Click(&f, "FsButUseAsNew");
    QCOMPARE(Text(&f, "MnCbNewFileNm"), dir.filePath("one.txt"));

    // Into a subdirectory by activating its entry.
    QListWidgetItem* sub = dirs->findItems("sub", Qt::MatchEndsWith).value(0);
    // value(0) gives null when no entry matches, so a missing folder fails here and is not passed
    // on to the signal.
    QVERIFY(sub != nullptr);
    // Sent directly because whether one click or two activates an item depends on the desktop's
    // style.
    emit dirs->itemActivated(sub);
    QCOMPARE(Text(&f, "FsLblDirPath"), dir.filePath("sub"));
    // The *.txt pattern chosen earlier is still in force in the new directory.
    QCOMPARE(files->item(0)->text(), QStringLiteral("three.txt"));
    files->setCurrentRow(0);
    Click(&f, "FsButUseAsOld");
    QCOMPARE(Text(&f, "MnCbOldFileNm"), dir.filePath("sub/three.txt"));

    // At the root the added separator doubles the "/": one is removed.
    QVERIFY(dirs->SetDirectory("/"));
    Find<QLineEdit>(&f, "FsFileName")->setText("no-such-file-here");
    Click(&f, "FsButUseAsOld");
    QCOMPARE(answers.messages.last(), QStringLiteral("The File name \"/no-such-file-here\" is not a valid "
                                                     "file name.  Re-enter or cancel"));
    QCOMPARE(Text(&f, "MnCbOldFileNm"), dir.filePath("sub/three.txt"));
    Click(&f, "FsbutReturn");
    QCOMPARE(Notebook(f)->currentIndex(), 0);

    // Coming back with a new file on the file system already shown leaves
    // the browser where it was.
    QVERIFY(dirs->SetDirectory(dir.filePath("sub")));
    Click(&f, "FsbutReturn");
    kit::SetEditText(&f, "MnCbNewFileNm", dir.filePath("one.txt"));
    Click(&f, "MnButBrowse");
    // one.txt lies in the parent of sub, so moving to the new file's own folder would show up here
    // as dir.
    QCOMPARE(dirs->Directory(), dir.filePath("sub"));
    QCOMPARE(Text(&f, "FsLblDirPath"), dir.filePath("sub"));
  }

  void aboutPage() {
    TForm1 f({});
    f.show();
    Notebook(f)->setCurrentIndex(4);
    QCOMPARE(Text(&f, "AbLblProductName"), QStringLiteral("WyKorvex"));
    QCOMPARE(Text(&f, "AbLblVersionText"), QStringLiteral(": V16.3 May 29, 1997"));
    Click(&f, "AbButReturn");
    QCOMPARE(Notebook(f)->currentIndex(), 0);
  }
};

// Supplies main(), which creates the QApplication the widgets need and runs the test slots. The
// moc output is included below it because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestForm1)
#include "test_form1.moc"
