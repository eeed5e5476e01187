/*
 * Builds the side-by-side panel and ties its controls to the view. Load reads a file into Rows,
 * and Show hands them to a Navigator and the view, which both refer to data the panel owns, so the
 * order of release matters. Keys and buttons ask the Navigator for a target row and set it in the
 * view; the view's CurrentRowChanged signal refreshes the counter and status line. Without loaded
 * rows nav_ is null and navigation does nothing.
 */
#include "SbsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "SbsText.h"
#include "SbsView.h"

namespace kvsbs {

namespace {

QToolButton* Button(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setArrowType(arrow);
  b->setToolTip(tip);
  b->setFocusPolicy(Qt::NoFocus);  // the keys stay with the rows
  return b;
}

// The context limits the keys to times when the focus is on owner or a child of it, so they stay
// free elsewhere in the window. target must be a SbsPanel, as the cast is unchecked.
void Shortcut(QWidget* owner, const QKeySequence& keys, QObject* target, void (SbsPanel::*slot)()) {
  auto* sc = new QShortcut(keys, owner);
  sc->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(sc, &QShortcut::activated, static_cast<SbsPanel*>(target), slot);
}

}  // namespace

SbsPanel::SbsPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SbsPanel"));
  auto* top = new QHBoxLayout;
  top->setContentsMargins(0, 0, 0, 0);
  QToolButton* prev = Button(this, "SbsPrevChange", Qt::UpArrow, QStringLiteral("Previous change (Alt+Up)"));
  QToolButton* next = Button(this, "SbsNextChange", Qt::DownArrow, QStringLiteral("Next change (Alt+Down)"));
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("SbsCounter"));
  // Room for a text with five-digit numbers keeps the find field from shifting as the counter
  // changes.
  counter_->setMinimumWidth(counter_->fontMetrics().horizontalAdvance(QStringLiteral("change 00000 of 00000")));
  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("SbsFind"));
  find_->setPlaceholderText(QStringLiteral("Find (Ctrl+F, F3, Shift+F3)"));
  find_->setClearButtonEnabled(true);
  lineSide_ = new QComboBox(this);
  lineSide_->setObjectName(QStringLiteral("SbsLineSide"));
  lineSide_->addItems({QStringLiteral("old line"), QStringLiteral("new line")});
  line_ = new QLineEdit(this);
  line_->setObjectName(QStringLiteral("SbsGoToLine"));
  line_->setPlaceholderText(QStringLiteral("Ctrl+L"));
  // Line numbers are 64-bit wide: up to 18 digits.
  line_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), line_));
  line_->setMaximumWidth(line_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")));
  top->addWidget(prev);
  top->addWidget(next);
  top->addWidget(counter_);
  top->addWidget(find_, 1);
  top->addWidget(lineSide_);
  top->addWidget(line_);

  auto* titles = new QHBoxLayout;
  titles->setContentsMargins(0, 0, 0, 0);
  oldTitle_ = new QLabel(this);
  oldTitle_->setObjectName(QStringLiteral("SbsOldTitle"));
  newTitle_ = new QLabel(this);
  newTitle_->setObjectName(QStringLiteral("SbsNewTitle"));
  for (QLabel* t : {oldTitle_, newTitle_}) {
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Lets a long file name be cut off instead of forcing the panel to its width.
    t->setMinimumWidth(1);
    titles->addWidget(t, 1);
  }

  view_ = new SbsView(this);
  view_->setObjectName(QStringLiteral("SbsView"));
  overview_ = new SbsOverview(view_, this);
  overview_->setObjectName(QStringLiteral("SbsOverview"));
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(1);
  body->addWidget(view_, 1);
  body->addWidget(overview_);

  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("SbsStatus"));

  auto* all = new QVBoxLayout(this);
  all->setContentsMargins(0, 0, 0, 0);
  all->setSpacing(2);
  all->addLayout(top);
  all->addLayout(titles);
  all->addLayout(body, 1);
  all->addWidget(status_);
  setFocusProxy(view_);

  connect(prev, &QToolButton::clicked, this, &SbsPanel::PrevChange);
  connect(next, &QToolButton::clicked, this, &SbsPanel::NextChange);
  connect(find_, &QLineEdit::returnPressed, this, &SbsPanel::FindNext);
  connect(line_, &QLineEdit::returnPressed, this, &SbsPanel::GoToLine);
  connect(view_, &SbsView::CurrentRowChanged, this, &SbsPanel::UpdateCounter);
  connect(view_, &SbsView::PartnerRequested, this, &SbsPanel::JumpToPartner);
  Shortcut(this, QKeySequence(Qt::ALT | Qt::Key_Down), this, &SbsPanel::NextChange);
  Shortcut(this, QKeySequence(Qt::ALT | Qt::Key_Up), this, &SbsPanel::PrevChange);
  Shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_F), this, &SbsPanel::FocusFind);
  Shortcut(this, QKeySequence(Qt::Key_F3), this, &SbsPanel::FindNext);
  Shortcut(this, QKeySequence(Qt::SHIFT | Qt::Key_F3), this, &SbsPanel::FindPrev);
  Shortcut(this, QKeySequence(Qt::CTRL | Qt::Key_L), this, &SbsPanel::FocusGoTo);
  // Comes last because Clear writes to the view, titles, status and counter, which must all exist
  // by then.
  Clear(QString());
}

SbsPanel::~SbsPanel() = default;

// A failed read drops the rows shown before and puts the reason in the status line.
bool SbsPanel::Load(const QString& path) {
  QString error;
  std::unique_ptr<Rows> rows = LoadRows(path, &error);
  if (rows == nullptr) {
    Clear(QStringLiteral("The side-by-side data could not be read: %1").arg(error));
    return false;
  }
  Show(std::move(rows));
  return true;
}

void SbsPanel::Clear(const QString& why) {
  // The view and the Navigator refer to *rows_, so both are detached before it is freed.
  view_->SetRows(nullptr, 0);
  nav_.reset();
  rows_.reset();
  oldTitle_->clear();
  newTitle_->clear();
  status_->setText(why);
  // With nav_ gone this just empties the counter and returns, leaving the reason in the status
  // line.
  UpdateCounter();
}

void SbsPanel::Show(std::unique_ptr<Rows> rows) {
  view_->SetRows(nullptr, 0);
  nav_.reset();
  rows_ = std::move(rows);
  nav_ = std::make_unique<Navigator>(*rows_);
  const Header& h = rows_->FileHeader();
  oldTitle_->setText(QStringLiteral("Old: ") + h.oldFile.name);
  newTitle_->setText(QStringLiteral("New: ") + h.newFile.name);
  oldTitle_->setToolTip(h.oldFile.name);
  newTitle_->setToolTip(h.newFile.name);
  status_->setText(rows_->FileTotals().endMessage.trimmed());
  // The status line now holds the end message, so there is no moved-line text for UpdateCounter to
  // replace.
  movedShown_ = false;
  view_->SetRows(rows_.get(), h.xtab);
  UpdateCounter();
}

QString SbsPanel::CounterText() const { return counter_->text(); }
QString SbsPanel::StatusText() const { return status_->text(); }
QString SbsPanel::TitleText(Side s) const { return (s == Side::Old ? oldTitle_ : newTitle_)->text(); }

void SbsPanel::UpdateCounter() {
  counter_->setText(nav_ ? nav_->CounterText(view_->CurrentRow()) : QString());
  if (!nav_) return;
  // On a moved line the status line says where its partner is.
  const qint64 row = view_->CurrentRow();
  const qint64 partner = nav_->PartnerOf(row);
  if (partner >= 0) {
    // PartnerOf tries the new side first, so this test does too: a moved insert has its partner in
    // the old file; otherwise the moved line is on the old side and its partner in the new file.
    const bool toOld = rows_->At(row, Side::New).kind == LineKind::MovedInsert;
    status_->setText(QStringLiteral("Moved line: its partner is line %1 of the %2 file (Enter goes there).")
                         .arg(rows_->At(partner, toOld ? Side::Old : Side::New).line)
                         .arg(toOld ? QStringLiteral("old") : QStringLiteral("new")));
    movedShown_ = true;
  } else if (movedShown_) {
    // movedShown_ limits this to leaving a moved line; going between other rows leaves the status
    // text alone.
    status_->setText(rows_->FileTotals().endMessage.trimmed());
    movedShown_ = false;
  }
}

void SbsPanel::NextChange() {
  if (!nav_) return;
  // The search starts from the current row, so repeated calls step through the changes; past the
  // last one r is -1 and the row stays.
  const qint64 r = nav_->NextChange(view_->CurrentRow());
  if (r >= 0) view_->SetCurrentRow(r, true);
  else QApplication::beep();
}

void SbsPanel::PrevChange() {
  if (!nav_) return;
  const qint64 r = nav_->PrevChange(view_->CurrentRow());
  if (r >= 0) view_->SetCurrentRow(r, true);
  else QApplication::beep();
}

void SbsPanel::FocusFind() {
  find_->setFocus(Qt::ShortcutFocusReason);
  find_->selectAll();
}

void SbsPanel::FocusGoTo() {
  line_->setFocus(Qt::ShortcutFocusReason);
  line_->selectAll();
}

void SbsPanel::FindNext() { Find(true); }
void SbsPanel::FindPrev() { Find(false); }

void SbsPanel::Find(bool forward) {
  if (!nav_ || find_->text().isEmpty()) return;
  // The search wraps through every row and ends with the current one, so a miss means that neither
  // file holds the text.
  const Hit hit = nav_->Find(find_->text(), view_->CurrentRow(), forward);
  if (hit.row < 0) {
    view_->SetFound({});
    status_->setText(QStringLiteral("\"%1\" is not in either file.").arg(find_->text()));
    return;
  }
  status_->setText(QStringLiteral("Found in the %1 file, line %2.")
                       .arg(hit.side == Side::Old ? QStringLiteral("old") : QStringLiteral("new"))
                       .arg(rows_->At(hit.row, hit.side).line));
  view_->SetCurrentRow(hit.row, true);
  // The found text is framed and brought into sight in its pane.
  const QString text = DisplayText(rows_->At(hit.row, hit.side).bytes);
  // Uses the same shown text and case rule as Navigator::Find, so the text is present and at is
  // not negative; the first occurrence in the line is taken.
  const qsizetype at = text.indexOf(find_->text(), 0, Qt::CaseInsensitive);
  // The frame is given in columns, not characters, because tabs widen the text. Laying out the
  // part before the match gives its first column, and the part through the match gives its end.
  const int begin = LayOut(text.left(at), view_->TabWidth()).column.back();
  const int end = LayOut(text.left(at + find_->text().size()), view_->TabWidth()).column.back();
  view_->SetFound({hit.row, hit.side, begin, end});
  view_->ShowColumn(hit.side, begin);
}

void SbsPanel::GoToLine() {
  if (!nav_) return;
  const Side side = lineSide_->currentIndex() == 0 ? Side::Old : Side::New;
  // The validator allows at most 18 digits, which fit in 64 bits, so the conversion cannot
  // overflow.
  const qint64 n = line_->text().toLongLong();
  const qint64 r = nav_->LineRow(side, n);
  if (r < 0) {
    status_->setText(QStringLiteral("The %1 file has no line %2.")
                         .arg(side == Side::Old ? QStringLiteral("old") : QStringLiteral("new"))
                         .arg(line_->text()));
    return;
  }
  view_->SetCurrentRow(r, true);
  view_->setFocus(Qt::OtherFocusReason);
}

void SbsPanel::GoToEnd() {
  // Rows count from 0, so with 10 rows the last is 9; with none there is nothing to select.
  if (rows_ && rows_->Count() > 0) view_->SetCurrentRow(rows_->Count() - 1);
}

void SbsPanel::JumpToPartner(qint64 row) {
  if (!nav_) return;
  // Unlike the change keys, a row without a partner gives no beep.
  const qint64 r = nav_->PartnerOf(row);
  if (r >= 0) view_->SetCurrentRow(r, true);
}

}  // namespace kvsbs
