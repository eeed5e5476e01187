#include "SbsSwitch.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryFile>

#include "SbsColors.h"
#include "SbsPanel.h"
#include "SbsView.h"

namespace kvsbs {

namespace {

// The button's place in the viewer's top row, after the listing's buttons.
const QRect kButtonGeometry(446, 8, 120, 27);
const char* const kToSideBySide = "Si&de by Side";
const char* const kToListing = "Listin&g";
// The legend window's designed size, and the height its side-by-side part adds.
const QSize kLegendSize(494, 216);
constexpr int kLegendMargin = 8;
// Point size of the legend's side-by-side part: that of its flag texts.
constexpr int kLegendPointSize = 8;

}  // namespace

SbsSwitch::SbsSwitch(QDialog* viewer, QWidget* list) : QObject(viewer), viewer_(viewer), list_(list) {
  panel_ = new SbsPanel(viewer);
  panel_->hide();
  panel_->View()->setFont(list->font());  // the listing's fixed-pitch font
  button_ = new QPushButton(QString::fromLatin1(kToSideBySide), viewer);
  button_->setObjectName(QStringLiteral("LsButSideBySide"));
  button_->setToolTip(QStringLiteral("Switch between the listing and the side-by-side view (F4)"));
  button_->setAutoDefault(false);
  // Out of the Tab chain, so that the listing's keys go round as they always
  // did; its mnemonic, F4 and the mouse reach it.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setGeometry(kButtonGeometry);
  connect(button_, &QPushButton::clicked, this, &SbsSwitch::Toggle);
  auto* key = new QShortcut(QKeySequence(Qt::Key_F4), viewer);
  connect(key, &QShortcut::activated, this, &SbsSwitch::Toggle);
  FollowGeometry(list->geometry());
}

QString CreateDataFile(const QString& dir) {
  if (!QFileInfo(dir).isDir()) return {};
  QTemporaryFile temp(dir + QStringLiteral("/KvpXXXXXX"));
  temp.setAutoRemove(false);
  return temp.open() ? QFileInfo(temp.fileName()).absoluteFilePath() : QString();
}

QString SbsSwitch::LegendText(const SbsColors& colors) {
  return QStringLiteral(
      "<b>Side by Side:</b> old file left, new file right, each line with its number.<br>"
      "<span style='background:%1'>&nbsp;red&nbsp;</span> old lines deleted or changed, "
      "<span style='background:%2'>&nbsp;blue&nbsp;</span> new lines inserted or changed; "
      "grey fills stand opposite a line the other file lacks.<br>"
      "Within a changed pair the differing characters are marked deeper, blanks-only "
      "differences lighter. &#8776; reformatted pair; &#8594;/&#8592; moved line (Enter or a click on "
      "the arrow goes to its partner); + the rest of a line cut at 1024 characters; dimmed text: "
      "don't-process lines.<br>"
      "Alt+Down / Alt+Up next / previous change, Ctrl+F find, F3 / Shift+F3 again, "
      "Ctrl+L go to a line, F4 back to the listing; the strip on the right shows every change.")
      .arg(colors.oldLine.name(), colors.newLine.name());
}

void SbsSwitch::NewCompare(bool hasData) {
  compared_ = true;
  hasData_ = hasData;
  stale_ = true;
  if (shown_) SetShown(true);
}

void SbsSwitch::Toggle() { SetShown(!shown_); }

void SbsSwitch::SetShown(bool on) {
  // The listing left as it is stays untouched, its focus included.
  const bool change = on != shown_;
  if (!on && !change) return;
  shown_ = on;
  if (on && stale_ && compared_) {
    if (!hasData_ && FetchData) hasData_ = FetchData();
    stale_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    panel_->Load(DataFile ? DataFile() : QString());
    QApplication::restoreOverrideCursor();
  }
  FollowGeometry(list_->geometry());
  panel_->setVisible(on);
  list_->setVisible(!on);
  button_->setText(QString::fromLatin1(on ? kToListing : kToSideBySide));
  if (change) (on ? static_cast<QWidget*>(panel_->View()) : list_)->setFocus(Qt::OtherFocusReason);
  UpdateLegend();
}

void SbsSwitch::FollowGeometry(const QRect& listGeometry) { panel_->setGeometry(listGeometry); }

// The legend window (a child of the viewer) keeps its designed size for the
// listing; with the side-by-side view it grows by a part that explains it.
void SbsSwitch::UpdateLegend() {
  auto* legend = viewer_->findChild<QDialog*>(QStringLiteral("Form3"));
  if (legend == nullptr) return;
  if (legendPart_ == nullptr) {
    legendPart_ = new QLabel(LegendText(SbsColors::From(legend->palette())), legend);
    legendPart_->setObjectName(QStringLiteral("SbsLegend"));
    legendPart_->setWordWrap(true);
    legendPart_->setTextFormat(Qt::RichText);
    legendPart_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    QFont small = legendPart_->font();
    small.setPointSize(kLegendPointSize);
    legendPart_->setFont(small);
    const int width = kLegendSize.width() - 2 * kLegendMargin;
    legendPart_->setGeometry(kLegendMargin, kLegendSize.height(), width, legendPart_->heightForWidth(width));
  }
  legendPart_->setVisible(shown_);
  legend->setFixedSize(shown_ ? kLegendSize + QSize(0, legendPart_->height() + kLegendMargin) : kLegendSize);
}

}  // namespace kvsbs
