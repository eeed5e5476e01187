// The main window's tabbed notebook: a tab widget whose page changes are
// offered to a handler first, which may refuse them.
#pragma once

#include <QTabWidget>

class KvNotebook : public QTabWidget {
  Q_OBJECT
 public:
  explicit KvNotebook(QWidget* parent = nullptr);

  // The page shown now; a refused change never becomes visible here.

 signals:
  // Emitted before the notebook moves from page CurrentTab to NewTab, by a
  // click, a key or a program call alike. The receiver (directly connected)
  // clears AllowChange to keep the current page.
  void Change(int CurrentTab, int NewTab, bool& AllowChange);
  // Emitted after a change that was allowed. (QTabWidget::currentChanged
  // also reports the switches that are undone; listen here instead.)
  void PageChanged(int NewTab);

 private slots:
  void OnTabSwitched(int index);

 private:
  int page_ = 0;
};
