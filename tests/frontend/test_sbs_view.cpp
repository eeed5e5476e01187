// GUI tests of the side-by-side view: walks with the keys over small
// comparisons, the colours it paints on a light and a dark palette, and the
// whole way from the main window through the real engine to the view.
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QtTest>

#include "SbsPanel.h"
#include "SbsRows.h"
#include "SbsSwitch.h"
#include "SbsView.h"
#include "Unit3.h"
#include "test_form1_kit.h"

using namespace kvsbs;
using kit::Find;

namespace {

QString PairsFixture(const QString& name) { return QStringLiteral(KVEX_TEST_DATA "/frontend/pairs/") + name; }

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
  p.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
  p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
  p.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
  p.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
  return p;
}

// One step of a walk: "AD"/"AU" Alt+Down/Up, "Down", "End", "Enter",
// "F:text" Ctrl+F, the text and Return, "F3", "SF3", "L:o5"/"L:n5" Ctrl+L to
// line 5 of the old/new file.
void Step(SbsPanel& panel, const QString& step) {
  QWidget* view = panel.View();
  if (step == QLatin1String("AD")) QTest::keyClick(view, Qt::Key_Down, Qt::AltModifier);
  else if (step == QLatin1String("AU")) QTest::keyClick(view, Qt::Key_Up, Qt::AltModifier);
  else if (step == QLatin1String("Down")) QTest::keyClick(view, Qt::Key_Down);
  else if (step == QLatin1String("End")) QTest::keyClick(view, Qt::Key_End);
  else if (step == QLatin1String("Enter")) QTest::keyClick(view, Qt::Key_Return);
  else if (step == QLatin1String("F3")) QTest::keyClick(view, Qt::Key_F3);
  else if (step == QLatin1String("SF3")) QTest::keyClick(view, Qt::Key_F3, Qt::ShiftModifier);
  else if (step.startsWith(QLatin1String("F:"))) {
    QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
    QWidget* find = QApplication::focusWidget();
    QCOMPARE(find, Find<QWidget>(&panel, "SbsFind"));
    QTest::keyClicks(find, step.mid(2));
    QTest::keyClick(find, Qt::Key_Return);
    view->setFocus();
  } else if (step.startsWith(QLatin1String("L:"))) {
    Find<QComboBox>(&panel, "SbsLineSide")->setCurrentIndex(step.at(2) == QLatin1Char('o') ? 0 : 1);
    QTest::keyClick(view, Qt::Key_L, Qt::ControlModifier);
    QWidget* line = QApplication::focusWidget();
    QCOMPARE(line, Find<QWidget>(&panel, "SbsGoToLine"));
    QTest::keyClicks(line, step.mid(3));
    QTest::keyClick(line, Qt::Key_Return);
  } else {
    QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
  }
}

// The colour painted in row r (below the current row's frame), at x in pane s.
QRgb PixelAt(SbsView* view, qint64 r, Side s, int xFromRight) {
  const QImage img = view->viewport()->grab().toImage();
  const QRect pane = view->PaneRect(s);
  const int y = int(r - view->TopRow()) * view->RowHeight() + 1;
  return img.pixel(pane.right() - xFromRight, y);
}

// Runs a hook once, the first time the viewer is the modal window, then
// closes it; message boxes are recorded and confirmed. The hook may run
// the engine (a nested event loop) without being entered again.
class ViewerHook : public QObject {
 public:
  explicit ViewerHook(std::function<void(TForm2*)> hook) : hook_(std::move(hook)) {
    connect(&timer_, &QTimer::timeout, this, &ViewerHook::Poll);
    timer_.start(2);
  }
  int viewerOpens = 0;
  QStringList messages;

 private:
  void Poll() {
    if (busy_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      messages << box->text();
      box->done(QMessageBox::Ok);
    } else if (auto* viewer = qobject_cast<TForm2*>(modal)) {
      ++viewerOpens;
      busy_ = true;
      hook_(viewer);
      busy_ = false;
      viewer->done(QDialog::Accepted);
    }
  }
  std::function<void(TForm2*)> hook_;
  QTimer timer_;
  bool busy_ = false;
};

}  // namespace

class TestSbsView : public QObject {
  Q_OBJECT
  kit::PrivateDirs dirs_;

 private slots:
  void Walks_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<qint64>>("rows");  // the current row after each step
    QTest::addColumn<QString>("counter");
    QTest::newRow("changes down and up") << "moved.jsonl" << QStringList{"AD", "AD", "AU", "AU"}
                                         << QList<qint64>{3, 3, 0, 0} << "change 1 of 2";
    QTest::newRow("moved line to partner and back") << "moved.jsonl" << QStringList{"Enter", "Enter", "Down", "Enter"}
                                                   << QList<qint64>{3, 0, 1, 1} << "change 1 of 2";
    QTest::newRow("find, again, back") << "paired.jsonl" << QStringList{"F:= ", "F3", "F3", "SF3"}
                                       << QList<qint64>{1, 2, 1, 2} << "change 1 of 1";
    QTest::newRow("go to lines of either file") << "delete.jsonl" << QStringList{"L:n2", "L:o2", "L:o9"}
                                                << QList<qint64>{2, 1, 1} << "change 1 of 1";
    QTest::newRow("end, then back to the change") << "insert.jsonl" << QStringList{"End", "AU"}
                                                  << QList<qint64>{2, 1} << "change 1 of 1";
  }
  void Walks() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, steps);
    QFETCH(QList<qint64>, rows);
    SbsPanel panel;
    panel.resize(700, 300);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(panel.Load(PairsFixture(fixture)));
    panel.View()->setFocus();
    for (int i = 0; i < steps.size(); ++i) {
      Step(panel, steps[i]);
      QVERIFY2(panel.View()->CurrentRow() == rows[i],
               qPrintable(QStringLiteral("after %1: row %2").arg(steps[i]).arg(panel.View()->CurrentRow())));
    }
    QTEST(panel.CounterText(), "counter");
  }

  void TitlesAndFailures() {
    SbsPanel panel;
    QVERIFY(panel.Load(PairsFixture("moved.jsonl")));
    // Row 0 is the new file's moved line 1, whose partner is old line 3.
    QCOMPARE(panel.StatusText(), QStringLiteral("Moved line: its partner is line 3 of the old file (Enter goes there)."));
    panel.View()->SetCurrentRow(1);
    QCOMPARE(panel.StatusText(), QStringLiteral("done"));
    panel.View()->SetCurrentRow(3);
    QCOMPARE(panel.StatusText(), QStringLiteral("Moved line: its partner is line 1 of the new file (Enter goes there)."));
    QCOMPARE(panel.TitleText(Side::Old), QStringLiteral("Old: /t/old.txt"));
    QCOMPARE(panel.TitleText(Side::New), QStringLiteral("New: /t/new.txt"));
    QVERIFY(!panel.Load(dirs_.Temp() + QStringLiteral("/missing.jsonl")));
    QVERIFY(panel.StatusText().startsWith(QStringLiteral("The side-by-side data could not be read")));
    QCOMPARE(panel.View()->RowsShown(), nullptr);
  }

  // Old lines tinted red and new lines blue, on a light and on a dark
  // palette; a filler opposite; the changed character marked deeper.
  void Colours_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void Colours() {
    QFETCH(bool, dark);
    SbsPanel panel;
    if (dark) panel.setPalette(DarkPalette());
    panel.resize(700, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.Load(PairsFixture("paired.jsonl")));
    SbsView* view = panel.View();
    const SbsColors& c = view->Colors();
    QCOMPARE(c.oldLine.lightness() < 128, dark);
    QVERIFY(c.oldLine.red() > c.oldLine.blue());
    QVERIFY(c.newLine.blue() > c.newLine.red());
    QCOMPARE(PixelAt(view, 1, Side::Old, 3), c.oldLine.rgb());  // "x = 2;" beyond its text
    QCOMPARE(PixelAt(view, 1, Side::New, 3), c.newLine.rgb());
    QCOMPARE(PixelAt(view, 2, Side::Old, 3), c.filler.rgb());  // opposite "y = 3;"
    QCOMPARE(PixelAt(view, 0, Side::Old, 3), c.base.rgb());
    // "x = 2;" against "x = 1;": the fifth character is marked.
    const QImage img = view->viewport()->grab().toImage();
    const int y = view->RowHeight();
    QSet<QRgb> seen;
    for (int x = view->PaneRect(Side::Old).left(); x < view->PaneRect(Side::Old).right(); ++x)
      seen.insert(img.pixel(x, y));
    QVERIFY(seen.contains(c.oldMark.rgb()));
    QVERIFY(!seen.contains(c.oldBlank.rgb()));
  }

  // Each pane scrolls sideways on its own: a find far right in the new file
  // scrolls the new pane only; the arrow keys scroll both.
  void PanesScrollApart() {
    const QByteArray data =
        "{\"type\":\"header\",\"format\":\"kvex-pairs\",\"version\":1,\"new\":{\"name\":\"/n\"},"
        "\"old\":{\"name\":\"/o\"},\"options\":{\"xtab\":null}}\n"
        "{\"type\":\"row\",\"kind\":\"match\",\"new\":1,\"old\":1,\"new_text\":\"" +
        QByteArray(200, 'o') + "\",\"old_text\":\"" + QByteArray(200, 'o') +
        "\",\"new_eol\":\"lf\",\"old_eol\":\"lf\"}\n"
        "{\"type\":\"row\",\"kind\":\"insert\",\"new\":2,\"new_text\":\"" +
        QByteArray(300, 'x') + "needle" + QByteArray(300, 'y') + "\",\"new_eol\":\"lf\",\"block\":1}\n"
        "{\"type\":\"totals\"}\n";
    QString error;
    std::unique_ptr<Rows> rows = LoadRowsFromBytes(data, &error);
    QVERIFY2(rows != nullptr, qPrintable(error));
    SbsPanel panel;
    panel.resize(700, 300);
    panel.show();
    panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    panel.Show(std::move(rows));
    SbsView* view = panel.View();
    view->setFocus();
    Step(panel, QStringLiteral("F:needle"));
    QCOMPARE(view->CurrentRow(), 1);
    QCOMPARE(view->FoundText(), (SbsView::Found{1, Side::New, 300, 306}));
    QVERIFY(view->PaneScrollBar(Side::New)->value() > 0);
    QCOMPARE(view->PaneScrollBar(Side::Old)->value(), 0);
    const int newAt = view->PaneScrollBar(Side::New)->value();
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(view->PaneScrollBar(Side::Old)->value() > 0);
    QVERIFY(view->PaneScrollBar(Side::New)->value() > newAt);
  }

  // The scroll bar and the rows in sight follow each other both ways.
  void ScrollBarAndRows() {
    QByteArray data = "{\"type\":\"header\",\"format\":\"kvex-pairs\",\"version\":1}\n";
    for (int i = 1; i <= 1000; ++i)
      data += QStringLiteral("{\"type\":\"row\",\"kind\":\"match\",\"new\":%1,\"old\":%1,\"new_text\":\"l\","
                             "\"old_text\":\"l\",\"new_eol\":\"lf\",\"old_eol\":\"lf\"}\n")
                  .arg(i)
                  .toUtf8();
    data += "{\"type\":\"totals\"}\n";
    QString error;
    std::unique_ptr<Rows> rows = LoadRowsFromBytes(data, &error);
    QVERIFY2(rows != nullptr, qPrintable(error));
    SbsPanel panel;
    panel.resize(700, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.Show(std::move(rows));
    SbsView* view = panel.View();
    view->verticalScrollBar()->setValue(500);
    QCOMPARE(view->TopRow(), 500);
    view->SetCurrentRow(900, true);
    QVERIFY(view->TopRow() <= 900 && view->TopRow() + view->VisibleRows() > 900);
    QCOMPARE(qint64(view->verticalScrollBar()->value()), view->TopRow());
    view->SetCurrentRow(999);
    QCOMPARE(view->TopRow(), 1000 - view->VisibleRows());
    QCOMPARE(view->verticalScrollBar()->maximum(), view->TopRow());
  }

  void OverviewClick() {
    SbsPanel panel;
    panel.resize(700, 300);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.Load(PairsFixture("moved.jsonl")));
    SbsOverview* strip = panel.Overview();
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(5, strip->height() - 2));
    QCOMPARE(panel.View()->CurrentRow(), 3);
    QCOMPARE(panel.CounterText(), QStringLiteral("change 2 of 2"));
  }

  // The real engine, started by the main window, feeds the view; the view's
  // changes are the engine's change blocks.
  void RealEngine_data() {
    QTest::addColumn<bool>("chosenBefore");
    QTest::addColumn<QString>("options");
    QTest::newRow("view chosen: data from the same run") << true << "None";
    QTest::newRow("listing chosen: data asked for on F4") << false << "None";
    QTest::newRow("comments not processed, moved lines") << true << "dcpp fmvl";
  }
  void RealEngine() {
    QFETCH(bool, chosenBefore);
    QFETCH(QString, options);
    dirs_.WriteIni(chosenBefore ? "[WyKvex16]\r\nSideBySide=1\r\n" : "[WyKvex16]\r\nFontSz=10\r\n");
    const QString n = QStringLiteral(KVEX_SAMPLES "/new.c");
    const QString o = QStringLiteral(KVEX_SAMPLES "/old.c");
    QString pairsName;
    qint64 blocks = 0;
    QString counter, title, counterAfterWalk, counterAfterUp;
    bool rowIsChange = false, atBottom = false;
    {
      TForm1 f({n, o});
      f.ProgramDir = QStringLiteral(KVEX_BIN_DIR);
      // The data file is made only when the view needs it.
      QVERIFY(f.TempPairsName.isEmpty());
      kit::SetEditText(&f, "MnCbListType", QStringLiteral("Chng"));
      Find<QLabel>(&f, "MnlblOptsUsed")->setText(options);
      ViewerHook answers([&](TForm2* viewer) {
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer));
        if (!chosenBefore) {
          QVERIFY(!viewer->SideBySide()->Shown());
          QVERIFY(f.TempPairsName.isEmpty());  // the compare ran without it
          QTest::keyClick(viewer, Qt::Key_F4);
        }
        pairsName = f.TempPairsName;
        QVERIFY(QFileInfo(pairsName).size() > 0);
        QVERIFY(viewer->SideBySide()->Shown());
        SbsPanel* panel = viewer->SideBySide()->Panel();
        QVERIFY(panel->isVisible());
        QVERIFY(panel->RowsShown() != nullptr);
        // The engine's change blocks, read from its data.
        QFile data(pairsName);
        QVERIFY(data.open(QIODevice::ReadOnly));
        QSet<qint64> numbers;
        while (!data.atEnd()) {
          const QJsonObject rec = QJsonDocument::fromJson(data.readLine()).object();
          if (rec.value("type").toString() == "row" && !rec.value("block").isNull())
            numbers.insert(rec.value("block").toInteger());
        }
        blocks = numbers.size();
        title = panel->TitleText(Side::New);
        QTest::keyClick(panel->View(), Qt::Key_Down, Qt::AltModifier);
        counter = panel->CounterText();
        rowIsChange = panel->RowsShown()->IsChange(panel->View()->CurrentRow());
        for (int i = 0; i < 3; ++i) QTest::keyClick(panel->View(), Qt::Key_Down, Qt::AltModifier);
        QTest::keyClick(panel->View(), Qt::Key_Up, Qt::AltModifier);
        counterAfterWalk = panel->CounterText();
        // The viewer's own buttons drive the view while it is shown.
        kit::Click(viewer, "LsButBottom");
        atBottom = panel->View()->CurrentRow() == panel->RowsShown()->Count() - 1;
        kit::Click(viewer, "BitChngUp");
        counterAfterUp = panel->CounterText();
      });
      kit::Click(&f, "MnbutCompare");
      QCOMPARE(answers.viewerOpens, 1);
      QVERIFY(answers.messages.isEmpty());
      QVERIFY(f.close());
    }
    QVERIFY(blocks >= 4);
    QCOMPARE(counter, QStringLiteral("change 1 of %1").arg(blocks));
    QCOMPARE(counterAfterWalk, QStringLiteral("change 3 of %1").arg(blocks));
    QVERIFY(rowIsChange);
    QVERIFY(atBottom);
    QCOMPARE(counterAfterUp, QStringLiteral("change %1 of %1").arg(blocks));
    QCOMPARE(title, QStringLiteral("New: ") + n);
    QVERIFY(!QFileInfo::exists(pairsName));  // removed with the listing file
    QVERIFY(dirs_.ReadIni().contains("\r\nSideBySide=1\r\n"));
  }

  // The settings key is read as the others are: by its prefix, in any case,
  // on when its value begins with 1.
  void SettingsKey_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("on") << QByteArray("[WyKvex16]\r\nSideBySide=1\r\n") << true;
    QTest::newRow("any case") << QByteArray("[wykvex16]\nsidebyside=1\n") << true;
    QTest::newRow("off") << QByteArray("[WyKvex16]\r\nSideBySide=0\r\n") << false;
    QTest::newRow("not a 1") << QByteArray("[WyKvex16]\r\nSideBySide=yes\r\n") << false;
    QTest::newRow("absent") << QByteArray("[WyKvex16]\r\nFontSz=9\r\n") << false;
    QTest::newRow("other section") << QByteArray("[Other]\r\nSideBySide=1\r\n") << false;
  }
  void SettingsKey() {
    QFETCH(QByteArray, ini);
    dirs_.WriteIni(ini);
    TForm1 f({});
    QTEST(f.SideBySideView, "chosen");
  }

  // Switching back to the listing restores the settings file's old form and
  // the legend's designed size.
  void ListingAgain() {
    dirs_.WriteIni("[WyKvex16]\r\nSideBySide=1\r\n");
    {
      TForm1 f({});
      QSize legendWith, legendWithout;
      bool inTabChain = true;
      ViewerHook answers([&](TForm2* viewer) {
        QVERIFY(viewer->SideBySide()->Shown());
        viewer->LsButLegendClick();
        legendWith = f.Form3->size();
        kit::Click(viewer, "LsButSideBySide");
        legendWithout = f.Form3->size();
        // The switch keeps out of the listing's Tab chain.
        for (QWidget* w = viewer->nextInFocusChain(); w != viewer; w = w->nextInFocusChain())
          if (w->objectName() == QLatin1String("LsButSideBySide")) inTabChain = w->focusPolicy() & Qt::TabFocus;
      });
      f.ViewResults();
      QCOMPARE(answers.viewerOpens, 1);
      QVERIFY(legendWith.height() > 216);
      QCOMPARE(legendWithout, QSize(494, 216));
      QVERIFY(!inTabChain);
      QVERIFY(f.close());
    }
    QVERIFY(!dirs_.ReadIni().contains("SideBySide"));
  }
};

QTEST_MAIN(TestSbsView)
#include "test_sbs_view.moc"
