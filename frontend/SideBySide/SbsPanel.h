// The side-by-side view with its controls: change navigation and counter,
// find, go to line, the two files' titles and the overview strip.
#pragma once

#include <QWidget>

#include <memory>

#include "SbsNavigate.h"
#include "SbsRows.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace kvsbs {

class SbsOverview;
class SbsView;

class SbsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit SbsPanel(QWidget* parent = nullptr);
  ~SbsPanel() override;

  // Reads the comparison data of path and shows it; on failure
  // shows no rows and the reason, and returns false.
  bool Load(const QString& path);
  // Shows rows read elsewhere.
  void Show(std::unique_ptr<Rows> rows);

  SbsView* View() const { return view_; }
  SbsOverview* Overview() const { return overview_; }
  const Rows* RowsShown() const { return rows_.get(); }
  QString CounterText() const;
  QString StatusText() const;
  QString TitleText(Side s) const;

 public slots:
  void NextChange();
  void PrevChange();
  void FindNext();
  void FindPrev();
  void FocusFind();
  void FocusGoTo();
  void GoToLine();
  // Makes the last row current.
  void GoToEnd();
  void JumpToPartner(qint64 row);

 private:
  void Find(bool forward);
  void UpdateCounter();
  void Clear(const QString& why);

  std::unique_ptr<Rows> rows_;
  std::unique_ptr<Navigator> nav_;
  SbsView* view_ = nullptr;
  SbsOverview* overview_ = nullptr;
  QLabel* oldTitle_ = nullptr;
  QLabel* newTitle_ = nullptr;
  QLabel* counter_ = nullptr;
  QLabel* status_ = nullptr;
  QLineEdit* find_ = nullptr;
  QLineEdit* line_ = nullptr;
  QComboBox* lineSide_ = nullptr;
  bool movedShown_ = false;  // the status line names a moved line's partner
};

}  // namespace kvsbs
