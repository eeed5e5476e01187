// The program's help: an HTML user guide bundled with the program.
#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;
class QWidget;

// Shows the help window at its contents page (creating it on first use).
void ShowHelpContents(QWidget* parent);

// The help window: a browser over the bundled guide. One exists at a time;
// it is created by ShowHelpContents and lives until the program ends.
class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  static QUrl ContentsUrl();
  // The open help window, nullptr before the first ShowHelpContents.
  static THelpWindow* Instance();

  explicit THelpWindow(QWidget* parent = nullptr);

  // Shows the contents page from its top.
  void GoToContents();
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_ = nullptr;
};
