/*
 * Turns a drag of local files into one DropFiles signal. The enter, move and drop handlers share
 * LocalFileNames as their test, so a drag without local files is not accepted at any stage.
 */
#include "KvDropPanel.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

KvDropPanel::KvDropPanel(QWidget* parent) : QFrame(parent) { setAcceptDrops(true); }

void KvDropPanel::RefuseChildDrops() {
  // The search covers nested controls too, but only those that exist at the call.
  for (QWidget* child : findChildren<QWidget*>()) child->setAcceptDrops(false);
}

QStringList KvDropPanel::LocalFileNames(const QMimeData* mime) {
  QStringList names;
  if (mime == nullptr || !mime->hasUrls()) return names;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  return names;
}

void KvDropPanel::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFileNames(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void KvDropPanel::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalFileNames(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void KvDropPanel::dropEvent(QDropEvent* event) {
  const QStringList names = LocalFileNames(event->mimeData());
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  emit DropFiles(names, event->position().toPoint());
}
