#include "KvNotebook.h"

#include <QSignalBlocker>

KvNotebook::KvNotebook(QWidget* parent) : QTabWidget(parent) {
  connect(this, &QTabWidget::currentChanged, this, &KvNotebook::OnTabSwitched);
}

// Every switch of the tab widget is first undone, then offered to
// the Change handler while the old page is still shown, and redone only when
// the handler allows it; the handler never sees its own page half-switched.
void KvNotebook::OnTabSwitched(int index) {
  if (index < 0) return;
  if (index == page_) return;
  const int from = page_;
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(from);
  }
  bool allow = true;
  emit Change(from, index, allow);
  if (!allow) return;
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
  }
  page_ = index;
  emit PageChanged(index);
}
