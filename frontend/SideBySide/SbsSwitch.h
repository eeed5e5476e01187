// The viewer's choice between its listing and the side-by-side view: a
// button and a key (F4) that switch, the view placed where the listing is,
// and the legend's part on the side-by-side view.
#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace kvsbs {

class SbsPanel;
struct SbsColors;

// Creates the empty, owner-only file "KvpXXXXXX" for the
// comparison data in dir and returns its absolute name; empty when dir
// refuses it.
QString CreateDataFile(const QString& dir);

class SbsSwitch : public QObject {
  Q_OBJECT
 public:
  // Adds the switch button and the (hidden) side-by-side view to
  // the viewer; list is the listing control the view stands in for.
  SbsSwitch(QDialog* viewer, QWidget* list);

  // A compare has run, and wrote the comparison data (hasData) or
  // not; the data is read when the view is next shown (after FetchData
  // when there is none yet).
  void NewCompare(bool hasData);
  // Fills the data file with the latest compare's data; true on success.
  std::function<bool()> FetchData;
  // The data file's name (empty while there is none).
  std::function<QString()> DataFile;
  // Shows the side-by-side view (on) or the listing; the view
  // (or the listing) takes the focus when the choice changes.
  void SetShown(bool on);
  bool Shown() const { return shown_; }
  // The view takes the listing's place and size.
  void FollowGeometry(const QRect& listGeometry);

  SbsPanel* Panel() const { return panel_; }
  QPushButton* Button() const { return button_; }

  // The legend's explanation of the side-by-side view, in its colours.
  static QString LegendText(const SbsColors& colors);

 public slots:
  void Toggle();

 private:
  void UpdateLegend();

  QDialog* viewer_;
  QWidget* list_;
  SbsPanel* panel_;
  QPushButton* button_;
  QLabel* legendPart_ = nullptr;
  bool compared_ = false;  // a compare has run since the viewer was made
  bool hasData_ = false;
  bool stale_ = true;
  bool shown_ = false;
};

}  // namespace kvsbs
