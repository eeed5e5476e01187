// The folder result window: the pairs of a folder compare as a tree with
// their status and counts, a filter for differences, the totals, and a way
// to open one pair in the viewer.
#pragma once

#include <QDialog>
#include <QSize>
#include <memory>

#include "FolderRecords.h"

namespace Ui {
class FolderWindow;
}
class QTreeWidgetItem;

// The folder window's size until the user changes it.
inline constexpr QSize FOLDERWINDOW_SIZE{760, 520};

class FolderWindow : public QDialog {
  Q_OBJECT
 public:
  explicit FolderWindow(QWidget* parent = nullptr);
  ~FolderWindow() override;

  // Shows the records of one folder compare, replacing what was shown.
  void Show(const kvfe::FolderRecords& records);
  // Only pairs that differ (or could not be compared) are shown when on.
  void SetDifferencesOnly(bool on);
  // The number of pairs shown now (folders not counted).
  int ShownPairs() const;
  // Selects the pair at path; false when it is not shown.
  bool SelectPair(const QByteArray& path);

 signals:
  // The user asked to open the pair at path (relative to both roots).
  void PairActivated(const QByteArray& path);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void Rebuild();
  void OpenCurrent();
  QTreeWidgetItem* FolderItem(const QByteArray& dir);
  std::unique_ptr<Ui::FolderWindow> ui;
  kvfe::FolderRecords records_;
  QHash<QByteArray, QTreeWidgetItem*> folders_;
};
