// GUI tests of the help window: it opens at the guide's contents and
// returns there when opened again, every link of the guide leads to a place
// in the guide, and every control the guide names is one the user finds in
// the main window or the windows it opens.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QtTest>

#include "Help/HelpWindow.h"
#include "SbsSwitch.h"
#include "test_form1_kit.h"

namespace {

// The links and the anchor names of a shown page, as the browser finds them.
struct PageLinks {
  QStringList hrefs;
  QSet<QString> anchors;
};

PageLinks LinksOf(const QTextDocument* doc) {
  PageLinks p;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    // An empty named anchor before a heading or paragraph marks that block.
    for (const QString& n : b.charFormat().anchorNames()) p.anchors.insert(n);
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isAnchor()) continue;
      if (!f.anchorHref().isEmpty()) p.hrefs << f.anchorHref();
      for (const QString& n : f.anchorNames()) p.anchors.insert(n);
    }
  }
  return p;
}

// A text as the user reads it on a control: no mnemonic marker, single
// blanks, no closing colon.
QString AsRead(QString text) {
  if (Qt::mightBeRichText(text)) text = QTextDocumentFragment::fromHtml(text).toPlainText();
  text.remove(QLatin1Char('&'));
  text = text.simplified();
  while (text.endsWith(QLatin1Char(':'))) text = text.chopped(1).trimmed();
  return text;
}

// The texts shown on the controls of a window and of every window it owns:
// buttons, check and radio boxes, labels, group titles and tabs.
QSet<QString> ControlTexts(QWidget* root) {
  QSet<QString> names;
  auto add = [&](const QString& t) {
    const QString read = AsRead(t);
    if (!read.isEmpty()) names.insert(read);
  };
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(b->text());
    if (auto* l = qobject_cast<QLabel*>(w)) add(l->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) add(g->title());
    if (auto* t = qobject_cast<QTabWidget*>(w))
      for (int i = 0; i < t->count(); ++i) add(t->tabText(i));
  }
  return names;
}

// The controls the guide names: its bold phrases that begin with a capital
// letter (the guide sets control names so; bold words in lower case are
// emphasis, as "the new file").
QStringList ControlsNamedByGuide() {
  QFile file(QStringLiteral(":/help/index.html"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString html = QString::fromUtf8(file.readAll());
  static const QRegularExpression bold(QStringLiteral("<b>(.*?)</b>"),
                                       QRegularExpression::DotMatchesEverythingOption);
  QStringList named;
  for (const QRegularExpressionMatch& m : bold.globalMatch(html)) {
    const QString phrase = AsRead(QTextDocumentFragment::fromHtml(m.captured(1)).toPlainText());
    if (!phrase.isEmpty() && phrase.at(0).isUpper() && !named.contains(phrase)) named << phrase;
  }
  return named;
}

}  // namespace

class TestHelp : public QObject {
  Q_OBJECT
 private slots:
  void opensAtContents();
  void reopeningReturnsToContents();
  void everyLinkLeadsToAPlaceInTheGuide();
  void everyControlTheGuideNamesExists();
};

void TestHelp::opensAtContents() {
  QVERIFY(THelpWindow::Instance() == nullptr);
  QWidget main;
  main.show();
  ShowHelpContents(&main);
  THelpWindow* help = THelpWindow::Instance();
  QVERIFY(help != nullptr);
  QVERIFY(help->isVisible());
  QCOMPARE(help->Browser()->source(), THelpWindow::ContentsUrl());
  QVERIFY(!help->Browser()->document()->isEmpty());
  QCOMPARE(help->Browser()->verticalScrollBar()->value(), 0);
  // The help window does not keep the program running on its own.
  QVERIFY(!help->testAttribute(Qt::WA_QuitOnClose));
}

void TestHelp::reopeningReturnsToContents() {
  ShowHelpContents(nullptr);
  THelpWindow* help = THelpWindow::Instance();
  help->Browser()->setSource(QUrl(QStringLiteral("qrc:/help/index.html#viewer")));
  help->Browser()->verticalScrollBar()->setValue(help->Browser()->verticalScrollBar()->maximum());
  help->close();
  ShowHelpContents(nullptr);
  QCOMPARE(THelpWindow::Instance(), help);  // one window, shown again
  QVERIFY(help->isVisible());
  QCOMPARE(help->Browser()->source(), THelpWindow::ContentsUrl());
  QCOMPARE(help->Browser()->verticalScrollBar()->value(), 0);
}

// Follows every link of every page reachable from the contents, as a click
// would: each opens a page of the guide, and a link to a place in a page
// finds that place there.
void TestHelp::everyLinkLeadsToAPlaceInTheGuide() {
  ShowHelpContents(nullptr);
  QTextBrowser* browser = THelpWindow::Instance()->Browser();
  QList<QUrl> pages{THelpWindow::ContentsUrl()};
  QSet<QUrl> seen{THelpWindow::ContentsUrl()};
  int followed = 0;
  while (!pages.isEmpty()) {
    const QUrl page = pages.takeFirst();
    browser->setSource(page);
    const QStringList hrefs = LinksOf(browser->document()).hrefs;
    for (const QString& href : hrefs) {
      const QUrl target = page.resolved(QUrl(href));
      QVERIFY2(target.scheme() == QLatin1String("qrc"), qPrintable(href + " leaves the guide"));
      browser->setSource(target);
      ++followed;
      QCOMPARE(browser->source(), target);
      QVERIFY2(!browser->document()->isEmpty(), qPrintable(href + " opens an empty page"));
      if (target.hasFragment())
        QVERIFY2(LinksOf(browser->document()).anchors.contains(target.fragment()),
                 qPrintable(href + " has no place to go to"));
      QUrl pageOf = target;
      pageOf.setFragment(QString());
      if (!seen.contains(pageOf)) {
        seen.insert(pageOf);
        pages << pageOf;
      }
      browser->setSource(page);
    }
  }
  QVERIFY2(followed > 0, "the contents page has no links");
}

void TestHelp::everyControlTheGuideNamesExists() {
  kit::PrivateDirs dirs;
  TForm1 main({});
  QSet<QString> shown = ControlTexts(&main);
  // The viewer's switch button is named after the view it leads to, so the
  // texts of both views count.
  for (kvsbs::SbsSwitch* view : main.findChildren<kvsbs::SbsSwitch*>()) {
    view->SetShown(!view->Shown());
    shown |= ControlTexts(&main);
    view->SetShown(!view->Shown());
  }
  const QStringList named = ControlsNamedByGuide();
  QVERIFY(!named.isEmpty());
  QStringList missing;
  for (const QString& control : named)
    if (!shown.contains(control)) missing << control;
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("named by the guide but on no control: ") +
                                         missing.join(QStringLiteral(" | "))));
}

QTEST_MAIN(TestHelp)
#include "test_help.moc"
