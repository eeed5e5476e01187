// A panel that takes the names of files dragged onto it from a file manager
// (text/uri-list) and reports them with the drop point.
#pragma once

#include <QFrame>
#include <QPoint>
#include <QStringList>

class QMimeData;

class KvDropPanel : public QFrame {
  Q_OBJECT
 public:
  explicit KvDropPanel(QWidget* parent = nullptr);

  // Makes every control on the panel pass file drops on to the panel, so a
  // name dropped onto a text box lands here instead of in the box's text.
  void RefuseChildDrops();

  // The local file names a drag carries, in the order given.
  static QStringList LocalFileNames(const QMimeData* mime);

 signals:
  // Names: the dropped files; At: the drop point in the panel's coordinates.
  void DropFiles(const QStringList& Names, const QPoint& At);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
