// The browsing controls of the File Select page: a directory list, a file
// list filtered by a name pattern, and the list of mounted file systems that
// stands where a drive list would be.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

// The ancestors of the current directory from "/" down, then its
// subdirectories; activating an entry makes it the current directory.
class KvDirectoryList : public QListWidget {
  Q_OBJECT
 public:
  explicit KvDirectoryList(QWidget* parent = nullptr);
  QString Directory() const { return dir_; }
  // Makes Path (made absolute and clean) the current directory and emits
  // Changed; false, and nothing changes, when it is not a readable directory.
  bool SetDirectory(const QString& Path);

 signals:
  void Changed();

 private:
  void Rebuild();
  QString dir_;
};

// The plain files of one directory whose names match the pattern.
class KvFileList : public QListWidget {
  Q_OBJECT
 public:
  explicit KvFileList(QWidget* parent = nullptr);
  void SetDirectory(const QString& Dir);
  // Mask: one or more wildcard patterns separated by blanks; "*" lists all.
  void SetMask(const QString& Mask);
  QString Mask() const { return mask_; }
  QString Directory() const { return dir_; }

 signals:
  // A file was picked (Name without directory), or the list was reloaded
  // (Name is then the mask, as a file-name field linked to the list shows).
  void FileChosen(const QString& Name);

 private:
  void Reload();
  QString dir_;
  QString mask_ = QStringLiteral("*");
};

// The mount points of the mounted file systems, by their root directories.
class KvDriveCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit KvDriveCombo(QWidget* parent = nullptr);
  void Refresh();
  // The root of the listed file system that holds Path (longest matching
  // root), or an empty text when Path is not absolute.
  QString RootOf(const QString& Path) const;
  QString Drive() const { return currentText(); }
  // Shows Root as the current entry without emitting any signal.
  void ShowDrive(const QString& Root);
};

// The wildcard patterns of a pattern-box entry such as "C files (*.c *.h)":
// the text between the parentheses, or the whole entry when it has none.
QString PatternOfFilterEntry(const QString& Entry);
