// The folder result window.
#include "FolderWindow.h"

#include <QEvent>
#include <QPalette>
#include <QTreeWidgetItem>

#include "ui_FolderWindow.h"

namespace {

enum Column { NAME, STATUS, INSERTED, DELETED, REFORMATTED, MOVED };
// Nodes made by FolderItem do not set this role, so an empty value tells a plain folder node from
// a pair's row.
constexpr int PATHROLE = Qt::UserRole;  // the pair's relative path as bytes

// A colour of the given hue that stands out from the palette's base: darker
// on a light base, lighter on a dark one.
QColor OnBase(const QPalette& p, int hue) {
  // White has lightness 255, so colours on it get 90; a base of lightness 40 counts as dark and
  // gets 170.
  const bool dark = p.color(QPalette::Base).lightness() < 128;
  return QColor::fromHsl(hue, 200, dark ? 170 : 90);
}

// The status's colour: the new side's blue and the old side's red, as in
// the listing view; changed pairs in purple, errors in orange; pairs that
// hold the same text in the palette's text colour.
QColor StatusColour(const QPalette& p, const kvfe::FolderPair& r) {
  if (r.status == QLatin1String("only in new")) return OnBase(p, 220);
  if (r.status == QLatin1String("only in old")) return OnBase(p, 0);
  if (r.status == QLatin1String("error")) return OnBase(p, 30);
  if (!r.Same()) return OnBase(p, 290);
  return p.color(QPalette::Text);
}

}  // namespace

FolderWindow::FolderWindow(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FolderWindow>()) {
  ui->setupUi(this);
  ui->FvTree->header()->setStretchLastSection(false);
  connect(ui->FvCkDiffOnly, &QCheckBox::toggled, this, [this] { Rebuild(); });
  // The lambda drops the activated item: OpenCurrent reads the tree's current item, so the button
  // and activation share one path.
  connect(ui->FvTree, &QTreeWidget::itemActivated, this, [this] { OpenCurrent(); });
  connect(ui->FvButOpen, &QPushButton::clicked, this, [this] { OpenCurrent(); });
  connect(ui->FvButClose, &QPushButton::clicked, this, &QDialog::close);
}

// Defined here because unique_ptr needs the complete Ui::FolderWindow to delete it, and the header
// only declares that class.
FolderWindow::~FolderWindow() = default;

void FolderWindow::Show(const kvfe::FolderRecords& records) {
  // Keeps a copy, since Rebuild reads the records again after a filter or palette change.
  records_ = records;
  ui->FvLblNew->setText(tr("New: ") + kvfe::ShownPath(records.newRoot));
  ui->FvLblOld->setText(tr("Old: ") + kvfe::ShownPath(records.oldRoot));
  int differ = 0;
  for (const auto& r : records.pairs)
    if (!r.Same()) ++differ;
  QString totals = tr("%1 pairs, %2 with differences").arg(records.pairs.size()).arg(differ);
  if (!records.endMessage.isEmpty()) totals += QStringLiteral(" \u2014 ") + records.endMessage.trimmed();
  if (!records.error.isEmpty()) totals += QStringLiteral(" (") + records.error + QLatin1Char(')');
  ui->FvLblTotals->setText(totals);
  Rebuild();
}

// Rebuilds through the check box's toggled signal, so setting the state it already has does
// nothing.
void FolderWindow::SetDifferencesOnly(bool on) { ui->FvCkDiffOnly->setChecked(on); }

// Returns the node for dir, making missing ancestors first by recursion: "a/b" asks for "a", which
// asks for the empty path and gets nullptr, meaning top level. Each node made is kept in folders_,
// so siblings share it.
QTreeWidgetItem* FolderWindow::FolderItem(const QByteArray& dir) {
  if (dir.isEmpty()) return nullptr;
  if (auto it = folders_.find(dir); it != folders_.end()) return *it;
  const int slash = dir.lastIndexOf('/');
  QTreeWidgetItem* parent = FolderItem(slash < 0 ? QByteArray() : dir.left(slash));
  auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->FvTree);
  item->setText(NAME, kvfe::ShownPath(slash < 0 ? dir : dir.mid(slash + 1)) + QLatin1Char('/'));
  item->setExpanded(true);
  folders_.insert(dir, item);
  return item;
}

void FolderWindow::Rebuild() {
  // Clearing the tree deletes its items, so folders_ must be emptied with it or FolderItem would
  // hand out dangling pointers.
  ui->FvTree->clear();
  folders_.clear();
  const bool diffOnly = ui->FvCkDiffOnly->isChecked();
  const QPalette pal = palette();
  for (const kvfe::FolderPair& r : records_.pairs) {
    // Skipped before FolderItem is called, so no folder node appears just for pairs that are
    // filtered out.
    if (diffOnly && r.Same()) continue;
    QByteArray path = r.path;
    const bool isDir = path.endsWith('/');
    // Without the cut, the last slash would be the trailing one and the name empty: "src/lib/"
    // becomes "src/lib", with parent "src" and name "lib", shown as "lib/".
    if (isDir) path.chop(1);
    const int slash = path.lastIndexOf('/');
    QTreeWidgetItem* parent = FolderItem(slash < 0 ? QByteArray() : path.left(slash));
    auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(ui->FvTree);
    item->setText(NAME, kvfe::ShownPath(slash < 0 ? path : path.mid(slash + 1)) +
                            (isDir ? QStringLiteral("/") : QString()));
    item->setText(STATUS, r.status);
    if (!r.reason.isEmpty()) item->setToolTip(STATUS, r.reason);
    if (r.counted) {
      item->setText(INSERTED, QString::number(r.inserted));
      item->setText(DELETED, QString::number(r.deleted));
      item->setText(REFORMATTED, QString::number(r.reformatted));
      item->setText(MOVED, QString::number(r.moved));
    }
    for (int c : {INSERTED, DELETED, REFORMATTED, MOVED})
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    const QColor colour = StatusColour(pal, r);
    for (int c = NAME; c <= MOVED; ++c) item->setForeground(c, colour);
    // The full path is stored, trailing slash included, because OpenCurrent uses that slash to
    // refuse folders and SelectPair compares the whole path.
    item->setData(NAME, PATHROLE, r.path);
  }
  ui->FvTree->resizeColumnToContents(NAME);
  ui->FvTree->resizeColumnToContents(STATUS);
}

int FolderWindow::ShownPairs() const {
  int n = 0;
  for (QTreeWidgetItemIterator it(ui->FvTree); *it != nullptr; ++it)
    if (!(*it)->data(NAME, PATHROLE).toByteArray().isEmpty()) ++n;
  return n;
}

bool FolderWindow::SelectPair(const QByteArray& path) {
  for (QTreeWidgetItemIterator it(ui->FvTree); *it != nullptr; ++it)
    if ((*it)->data(NAME, PATHROLE).toByteArray() == path) {
      ui->FvTree->setCurrentItem(*it);
      return true;
    }
  return false;
}

void FolderWindow::OpenCurrent() {
  const QTreeWidgetItem* item = ui->FvTree->currentItem();
  if (item == nullptr) return;
  const QByteArray path = item->data(NAME, PATHROLE).toByteArray();
  // Folders and pairs with one side only have nothing to open side by side.
  if (path.isEmpty() || path.endsWith('/')) return;
  const QString status = item->text(STATUS);
  if (status == QLatin1String("only in new") || status == QLatin1String("only in old") ||
      status == QLatin1String("error"))
    return;
  emit PairActivated(path);
}

void FolderWindow::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  // Item colours are computed when the rows are built, so a new palette needs new rows.
  if (e->type() == QEvent::PaletteChange) Rebuild();
}
