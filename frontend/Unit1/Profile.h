// A profile (INI) file: sections in square brackets, one "key=value" line
// per key. Reads LF and CR LF files; writes CR LF.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class KvProfile {
 public:
  explicit KvProfile(QString FileName) : fileName_(std::move(FileName)) {}

  const QString& FileName() const { return fileName_; }
  bool Exists() const;

  // Every key of Section as a "key=value" line, in file order. Section and
  // key names match without regard to case; blanks around keys and values
  // are dropped; a value enclosed in a pair of double or of single quotes
  // loses them; a key with an empty value is left out, and of a repeated
  // key the first value counts.
  QStringList ReadSectionValues(const QString& Section) const;

  // Replaces Section by the given keys, written in this order as they stand,
  // after every other section, which is kept as it was; every line of the
  // file written ends in CR LF. The file is replaced as a whole, so a
  // failed write leaves the old file. False when it cannot be written.
  bool WriteSection(const QString& Section, const QList<QPair<QString, QString>>& Keys) const;

  // The value a "key=value" text carries after the reading rules above.
  static QString CleanValue(const QString& Raw);

 private:
  QList<QByteArray> ReadRawLines() const;  // lines without CR LF or LF, as bytes
  QStringList ReadLines() const;           // the same lines as text
  QString fileName_;
};
