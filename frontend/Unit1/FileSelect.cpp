/*
 * Fills three list controls from the file system: directories, matching files and mount points.
 * The controls do not call one another; a new directory or file choice leaves through Changed or
 * FileChosen, and their owner passes it on. The file list and the drive box block their own
 * signals while they refill, so that a reload is not taken for a user's choice.
 */
#include "FileSelect.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>

#include <algorithm>

namespace {
// Indentation of one directory level in the directory list.
constexpr int DIR_INDENT = 2;
}  // namespace

// ---- KvDirectoryList ------------------------------------------------------------

KvDirectoryList::KvDirectoryList(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // The path comes from the item's data because its text is indented, and it is copied out
    // before Rebuild deletes the item.
    if (item != nullptr) SetDirectory(item->data(Qt::UserRole).toString());
  });
}

bool KvDirectoryList::SetDirectory(const QString& Path) {
  // A relative Path is taken against the working directory, and "/usr/lib/../share" becomes
  // "/usr/share".
  const QString clean = QDir::cleanPath(QDir(Path).absolutePath());
  const QFileInfo info(clean);
  // On a directory the execute permission is the right to enter it, needed besides the right to
  // list it.
  if (!info.isDir() || !info.isReadable() || !info.isExecutable()) return false;
  dir_ = clean;
  Rebuild();
  emit Changed();
  return true;
}

void KvDirectoryList::Rebuild() {
  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  QStringList parts = dir_.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  QString path = QStringLiteral("/");
  auto add = [this](const QIcon& icon, int depth, const QString& text, const QString& full) {
    auto* item = new QListWidgetItem(icon, QString(depth * DIR_INDENT, QLatin1Char(' ')) + text, this);
    item->setData(Qt::UserRole, full);
    return item;
  };
  QListWidgetItem* current = add(open, 0, QStringLiteral("/"), path);
  int depth = 0;
  for (const QString& part : parts) {
    // For "/usr/lib" the rows are "/", "usr" after two blanks and "lib" after four; the
    // subdirectories follow after six. The test for "/" avoids a doubled slash.
    path = path == QLatin1String("/") ? path + part : path + QLatin1Char('/') + part;
    current = add(open, ++depth, part, path);
  }
  const QStringList subs =
      QDir(dir_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& sub : subs)
    add(closed, depth + 1, sub, dir_ == QLatin1String("/") ? dir_ + sub : dir_ + QLatin1Char('/') + sub);
  setCurrentItem(current);
}

// ---- KvFileList ---------------------------------------------------------------

KvFileList::KvFileList(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit FileChosen(item->text()); });
  // A click that moves to another row can report the same name twice, here and through
  // itemClicked; a click on the row already current is reported by itemClicked alone.
  connect(this, &QListWidget::currentItemChanged, this,
          [this](QListWidgetItem* item, QListWidgetItem*) {
            if (item != nullptr) emit FileChosen(item->text());
          });
}

void KvFileList::SetDirectory(const QString& Dir) {
  dir_ = Dir;
  Reload();
}

void KvFileList::SetMask(const QString& Mask) {
  mask_ = Mask.trimmed().isEmpty() ? QStringLiteral("*") : Mask.trimmed();
  Reload();
}

void KvFileList::Reload() {
  {
    // The blocker ends with this inner scope, since it would also silence the FileChosen emitted
    // after it.
    const QSignalBlocker quiet(this);
    clear();
    if (!dir_.isEmpty()) {
      const QStringList patterns = mask_.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      const QStringList files = QDir(dir_).entryList(patterns, QDir::Files, QDir::Name | QDir::IgnoreCase);
      addItems(files);
      setCurrentRow(-1);
    }
  }
  emit FileChosen(mask_);
}

// ---- KvDriveCombo ---------------------------------------------------------------

KvDriveCombo::KvDriveCombo(QWidget* parent) : QComboBox(parent) { Refresh(); }

void KvDriveCombo::Refresh() {
  const QSignalBlocker quiet(this);
  const QString keep = currentText();
  QStringList roots;
  for (const QStorageInfo& vol : QStorageInfo::mountedVolumes())
    if (vol.isValid()) roots << vol.rootPath();
  // With "/" sure to be listed, RootOf finds a root for every absolute path.
  if (!roots.contains(QStringLiteral("/"))) roots << QStringLiteral("/");
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  clear();
  addItems(roots);
  if (!keep.isEmpty()) ShowDrive(keep);
}

QString KvDriveCombo::RootOf(const QString& Path) const {
  if (!Path.startsWith(QLatin1Char('/'))) return {};
  const QString clean = QDir::cleanPath(Path);
  QString best;
  for (int i = 0; i < count(); ++i) {
    const QString root = itemText(i);
    // The added slash keeps "/home" from claiming "/homework/a"; "/" needs its own test because
    // "//" would match no clean path.
    const bool under = root == QLatin1String("/") || clean == root ||
                       clean.startsWith(root + QLatin1Char('/'));
    if (under && root.size() > best.size()) best = root;
  }
  return best;
}

void KvDriveCombo::ShowDrive(const QString& Root) {
  const QSignalBlocker quiet(this);
  const int at = findText(Root);
  // A root that is not listed leaves the selection as it was.
  if (at >= 0) setCurrentIndex(at);
}

QString PatternOfFilterEntry(const QString& Entry) {
  // Searching from the end takes the last group: "C (old) files (*.c)" gives "*.c". Empty
  // parentheses give an empty text, which SetMask turns into "*".
  const qsizetype open = Entry.lastIndexOf(QLatin1Char('('));
  const qsizetype close = Entry.lastIndexOf(QLatin1Char(')'));
  if (open >= 0 && close > open) return Entry.mid(open + 1, close - open - 1).trimmed();
  return Entry.trimmed();
}
