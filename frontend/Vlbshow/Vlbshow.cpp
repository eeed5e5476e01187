// The results viewer window TForm2.
#include "Vlbshow.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "ReadableColour/ReadableColour.h"
#include "SbsPanel.h"
#include "SbsSwitch.h"
#include "Unit3.h"
#include "VLbListBox.h"
#include "VlbIcons.h"
#include "VlbNavigate.h"
#include "VlbPrint.h"
#include "VlbRows.h"
#include "VlbSave.h"
#include "ui_Vlbshow.h"

namespace {

// Caption of the program's message boxes.
const char* const kProgramTitle = "WyKvex16 Compare Program";

// Steps of the size buttons, in pixels of the client area.
constexpr int kBothStep = 40;
constexpr int kSideStep = 20;

// The listing type whose listing has no change lines to step through.
const char* const kSummaryOnlyType = "Ovsum";

}  // namespace

// Builds the designed window; the dialogs run for the user.
TForm2::TForm2(kvexui::ViewerSettings Settings, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TForm2>()), settings_(std::move(Settings)) {
  ui->setupUi(this);
  setSizeGripEnabled(false);
  model_ = new kvexui::TVLbModel(this);
  ui->VLbListbox1->setModel(model_);
  ui->VLbListbox1->horizontalHeader()->show();
  sideBySide_ = new kvsbs::SbsSwitch(this, ui->VLbListbox1);

  using kvexui::ArrowIcon;
  using kvexui::ArrowPicture;
  ui->BitChngDown->setIcon(ArrowIcon(ArrowPicture::Down));
  ui->BitChngUp->setIcon(ArrowIcon(ArrowPicture::Up));
  ui->BbBoth->setIcon(ArrowIcon(ArrowPicture::Both));
  ui->BbRWidth->setIcon(ArrowIcon(ArrowPicture::Right));
  ui->BbDHeight->setIcon(ArrowIcon(ArrowPicture::Down));
  ui->BbLWidth->setIcon(ArrowIcon(ArrowPicture::Left));
  ui->BbUHeight->setIcon(ArrowIcon(ArrowPicture::Up));

  RunPrintDialog = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  RunSaveDialog = [](QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
  };
  Clock = [] { return QDateTime::currentDateTime(); };
  ApplyPanelColours();
}

// "New File = " and the new name in the new-file colour, "Old
// File = " and the old name in the old-file colour, each made readable on
// the window colour the panel is drawn on.
void TForm2::ApplyPanelColours() {
  const struct {
    QLabel* label;
    QColor designed;
  } parts[] = {{ui->LblNewFile, kvexui::kNewFileColor},
               {ui->NFName, kvexui::kNewFileColor},
               {ui->LblOldFile, kvexui::kOldFileColor},
               {ui->OFName, kvexui::kOldFileColor}};
  for (const auto& part : parts) {
    part.label->setStyleSheet(QString());
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText,
                     kvfe::ShownTextColour(part.designed, palette(), QPalette::WindowText, QPalette::Window));
    part.label->setPalette(colours);
  }
}

void TForm2::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) ApplyPanelColours();
}

TForm2::~TForm2() = default;

// The opening steps of the viewer; the list is read, never copied.
void TForm2::Prepare(const QList<QByteArray>* ResultList, const QString& FontSizeText,
                     const QString& NFName, const QString& OFName) {
  resultList_ = ResultList;
  headerText_ = kvexui::ViewerHeaderText(Clock());
  model_->SetSource(resultList_, headerText_);
  ui->VLbListbox1->FitColumnToListing();
  SelectRow(0);
  ui->VLbListbox1->verticalScrollBar()->setValue(0);
  ui->VLbListbox1->horizontalScrollBar()->setValue(0);
  ui->CbFontSize->setEditText(FontSizeText);
  newFileName_ = NFName;
  ui->NFName->setText(NFName);
  ui->OFName->setText(OFName);
  // The list takes the keys from the moment the viewer opens: arrows and
  // page keys move through it without a click first.
  ui->VLbListbox1->setFocus();
}

QString TForm2::FontSizeBoxText() const { return ui->CbFontSize->currentText(); }

void TForm2::SetLegend(TForm3* legend) { legend_ = legend; }

QString TForm2::VLbListbox1GetItem(qint64 i) const { return kvexui::RowText(resultList_, i); }

QColor TForm2::VLbListbox1GetItemColor(qint64 i) const { return kvexui::RowColor(resultList_, i); }

int TForm2::SelectedRow() const { return ui->VLbListbox1->SelectedRow(); }

void TForm2::SelectRow(int row) { ui->VLbListbox1->SelectRow(row); }

// True for an empty listing or an "Ovsum" listing type.
bool TForm2::NavigationOff() const {
  if (resultList_ == nullptr || resultList_->isEmpty()) return true;
  const QString type = settings_.ListTypeText ? settings_.ListTypeText() : QString();
  return type.compare(QLatin1String(kSummaryOnlyType), Qt::CaseInsensitive) == 0;
}

// The MX80 preference of the window that opened the viewer.
bool TForm2::Mx80() const { return settings_.Mx80Checked && settings_.Mx80Checked(); }

// Shows the legend beside the viewer, without mode, in front. The
// legend becomes a transient window of the viewer so that the viewer's
// modality does not block it.
void TForm2::LsButLegendClick() {
  if (legend_ == nullptr) return;
  if (!legend_->isVisible()) {
    legend_->winId();
    if (QWindow* legendWindow = legend_->windowHandle()) {
      winId();
      legendWindow->setTransientParent(windowHandle());
    }
    const QRect viewer = frameGeometry();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    QPoint place(viewer.right() + 1, viewer.top());
    if (screen.isValid() && place.x() + legend_->frameGeometry().width() > screen.right())
      place.setX(qMax(screen.left(), viewer.left() - legend_->frameGeometry().width()));
    legend_->move(place);
  }
  legend_->show();
  legend_->raise();
  legend_->activateWindow();
}

// Selects the last row when there is one.
void TForm2::LsButBottomClick() {
  if (sideBySide_->Shown()) return sideBySide_->Panel()->GoToEnd();
  if (resultList_ != nullptr && !resultList_->isEmpty())
    SelectRow(static_cast<int>(resultList_->size()) - 1);
}

// The previous-change walk, unless navigation is off.
void TForm2::BitChngUpClick() {
  if (sideBySide_->Shown()) return sideBySide_->Panel()->PrevChange();
  if (NavigationOff()) return;
  const auto isChange = [this](int row) { return kvexui::IsChangeLine(resultList_->at(row)); };
  const int row = kvexui::PrevChangeRow(static_cast<int>(resultList_->size()), SelectedRow(), isChange);
  if (row >= 0) SelectRow(row);
}

// The next-change walk, unless navigation is off.
void TForm2::BitChngDownClick() {
  if (sideBySide_->Shown()) return sideBySide_->Panel()->NextChange();
  if (NavigationOff()) return;
  const auto isChange = [this](int row) { return kvexui::IsChangeLine(resultList_->at(row)); };
  const int row = kvexui::NextChangeRow(static_cast<int>(resultList_->size()), SelectedRow(), isChange);
  if (row >= 0) SelectRow(row);
}

// The clicked size button's tag selects the size step.
void TForm2::ChngNextClick() {
  const QObject* button = sender();
  if (button == nullptr) return;
  bool ok = false;
  const int tag = button->property("tag").toInt(&ok);
  if (ok) ChangeSize(tag);
}

// Grows or shrinks the client area by the step of the tag; other
// tags do nothing. The window system keeps the size at least 1 x 1.
void TForm2::ChangeSize(int tag) {
  QSize size = this->size();
  switch (tag) {
    case 0: size += QSize(kBothStep, kBothStep); break;
    case 1: size.rwidth() += kSideStep; break;
    case 2: size.rheight() += kSideStep; break;
    case 3: size.rwidth() -= kSideStep; break;
    case 4: size.rheight() -= kSideStep; break;
    default: return;
  }
  resize(size.expandedTo(QSize(1, 1)));
}

// The list keeps its left and top offsets; its width follows the
// client width (minus four left offsets) only while the window is wider
// than two offsets; its height fills the space above the bottom panel.
void TForm2::FormResize() {
  TVLbListBox* list = ui->VLbListbox1;
  QRect geometry = list->geometry();
  if (2 * geometry.left() < frameGeometry().width())
    geometry.setWidth(width() - 4 * geometry.left());
  geometry.setHeight(height() - geometry.top() - ui->Panel1->height());
  list->setGeometry(geometry);
  if (sideBySide_ != nullptr) sideBySide_->FollowGeometry(geometry);
  ui->Panel1->setGeometry(0, height() - ui->Panel1->height(), width(), ui->Panel1->height());
  ui->NFName->resize(qMax(0, width() - ui->NFName->x() - 8), ui->NFName->height());
  ui->OFName->resize(qMax(0, width() - ui->OFName->x() - 8), ui->OFName->height());
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResize();
}

// The viewer is centred on the screen the first time it is shown;
// the list has the focus whenever it is shown.
void TForm2::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    if (QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QDialog::showEvent(event);
  ui->VLbListbox1->setFocus();
}

// Closing the viewer also closes its legend.
void TForm2::done(int result) {
  if (legend_ != nullptr && legend_->isVisible()) legend_->close();
  QDialog::done(result);
}

// Print dialog first; then the font size must be a whole number,
// else the print is abandoned with a message; then the pages are printed.
void TForm2::LsButPrintClick() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QStringLiteral("WyKorvex Compare Listing"));
  const QString sizeText = ui->CbFontSize->currentText();
  bool ok = false;
  const int pointSize = sizeText.toInt(&ok);
  kvexui::ListingPrintJob job;
  job.list = resultList_;
  job.header = headerText_;
  job.mx80 = Mx80();
  job.pointSize = pointSize;
  // The dialog offers landscape when a line would be cut on a portrait page;
  // the user can still change it there.
  if (ok && !kvexui::FitsPortrait(printer, job)) printer.setPageOrientation(QPageLayout::Landscape);
  if (!RunPrintDialog(printer)) return;
  if (!ok) {
    QMessageBox::critical(this, QString::fromLatin1(kProgramTitle),
                          QStringLiteral("'%1' is not a valid integer value").arg(sizeText));
    return;
  }
  if (kvexui::PrintListing(printer, job) == 0) {
    QMessageBox::critical(this, QString::fromLatin1(kProgramTitle),
                          QStringLiteral("The printer could not be opened."));
  }
  ui->LsButReturn->setFocus();
}

// The save dialog's title, default extension, filters, start
// directory (that of the new file) and overwrite prompt.
void TForm2::ConfigureSaveDialog(QFileDialog& dialog) const {
  dialog.setWindowTitle(QStringLiteral("Save Compare Results"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("Txt"));
  dialog.setNameFilters({QStringLiteral("All , *.* (*)"), QStringLiteral("Txt, (*.Txt)")});
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  if (!newFileName_.isEmpty()) dialog.setDirectory(QFileInfo(newFileName_).absolutePath());
}

// Save dialog, then the saved form of the listing; a file error is
// shown and the viewer stays open.
void TForm2::LsButSaveAsClick() {
  QFileDialog dialog(this);
  ConfigureSaveDialog(dialog);
  const QString path = RunSaveDialog(dialog);
  if (!path.isEmpty()) {
    QString error;
    if (!kvexui::SaveListing(path, resultList_, headerText_, Mx80(), &error)) {
      QMessageBox::critical(this, QString::fromLatin1(kProgramTitle),
                            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), error));
    }
  }
  ui->LsButReturn->setFocus();
}
