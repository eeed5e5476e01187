// The results viewer window TForm2: the captured listing in a virtual list
// with coloured change lines, change-to-change navigation, size buttons,
// printing and saving.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

class QColor;
class QFileDialog;
class QPrinter;
class TForm3;

namespace Ui {
class TForm2;
}
namespace kvexui {
class TVLbModel;

// What the viewer needs of the window that opens it, read each time it is
// used: the listing type of the main window's type box (the change walks are
// off for "Ovsum") and its MX80 preference (printing and saving). Unset, the
// type reads as empty and MX80 as off.
struct ViewerSettings {
  std::function<QString()> ListTypeText;
  std::function<bool()> Mx80Checked;
};
}
namespace kvsbs {
class SbsSwitch;
}

class TForm2 : public QDialog {
  Q_OBJECT
 public:
  explicit TForm2(kvexui::ViewerSettings Settings = {}, QWidget* parent = nullptr);
  ~TForm2() override;

  // Opening steps of the viewer (row count, selection, header, font size box,
  // file names); the caller then runs exec(). The list is not copied: rows
  // are read from it on demand, so it must outlive the viewer's use of it.
  void Prepare(const QList<QByteArray>* ResultList, const QString& FontSizeText,
               const QString& NFName, const QString& OFName);
  // The text of the font size box, read back when the viewer closes.
  QString FontSizeBoxText() const;
  // The switch between the listing and the side-by-side view.
  kvsbs::SbsSwitch* SideBySide() const { return sideBySide_; }
  // The legend window the "&Legend" button shows.
  void SetLegend(TForm3* legend);

  // Row text of row i as the list shows it, and the row's designed text
  // colour (drawn made readable on the list's colour scheme).
  QString VLbListbox1GetItem(qint64 i) const;
  QColor VLbListbox1GetItemColor(qint64 i) const;

  // The header text of the list (fixed text and the opening time).
  QString HeaderText() const { return headerText_; }
  // The selected row, -1 when none; selecting scrolls the row into view.
  int SelectedRow() const;
  void SelectRow(int row);

  // Dialog runners, replaceable so that printing and saving can run without
  // a user: the print runner shows the print dialog for the printer and says
  // whether to print; the save runner shows the configured save dialog and
  // returns the chosen file name (empty: cancelled).
  std::function<bool(QPrinter&)> RunPrintDialog;
  std::function<QString(QFileDialog&)> RunSaveDialog;
  // The clock read for the header text.
  std::function<QDateTime()> Clock;

 public slots:
  void LsButLegendClick();
  void LsButSaveAsClick();
  void LsButPrintClick();
  void LsButBottomClick();
  void BitChngDownClick();
  void BitChngUpClick();
  void ChngNextClick();

 public:
  // Size step of the size buttons; tag selects the step (0 to 4).
  void ChangeSize(int tag);
  // Fits the list into the client area after a size change.
  void FormResize();
  // Closes the viewer with a result, and its legend with it.
  void done(int result) override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The bottom panel's file names in the new-file and old-file colours,
  // readable on the window's current palette.
  void ApplyPanelColours();
  bool NavigationOff() const;
  bool Mx80() const;
  void ConfigureSaveDialog(QFileDialog& dialog) const;

  std::unique_ptr<Ui::TForm2> ui;
  kvexui::TVLbModel* model_ = nullptr;
  kvsbs::SbsSwitch* sideBySide_ = nullptr;
  const QList<QByteArray>* resultList_ = nullptr;
  QString headerText_;
  QString newFileName_;
  QPointer<TForm3> legend_;
  kvexui::ViewerSettings settings_;
  bool centred_ = false;
};
