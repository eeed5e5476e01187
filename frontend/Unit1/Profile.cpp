/*
 * Reads and rewrites one section of a profile file, going back to disk on each call since only the
 * file name is kept. ReadRawLines feeds both directions: reading decodes its lines as UTF-8 and
 * filters them by section, while writing copies the other sections as raw bytes and appends the
 * new one last. SectionName and SameName decide the section borders for both, so what is read and
 * what is replaced agree.
 */
#include "Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace {

// Lines of a profile file end in CR LF, as the profile-file format has them.
constexpr const char* PROFILE_LINE_END = "\r\n";

// The section name of a "[name]" line, or a null text for any other line.
QString SectionName(const QString& line) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return {};
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  if (close < 0) return {};
  return t.mid(1, close - 1).trimmed();
}

bool SameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value never spans lines: line breaks inside it would start new keys.
QString OneLine(QString value) {
  value.replace(QLatin1Char('\r'), QLatin1Char(' '));
  value.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return value;
}

}  // namespace

bool KvProfile::Exists() const { return QFileInfo(fileName_).isFile(); }

QList<QByteArray> KvProfile::ReadRawLines() const {
  QFile f(fileName_);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = f.readAll().split('\n');
  for (QByteArray& l : lines)
    if (l.endsWith('\r')) l.chop(1);
  // Text ending in LF splits into one extra empty piece: "a\nb\n" gives "a", "b" and "", and only
  // that last one goes.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QStringList KvProfile::ReadLines() const {
  QStringList lines;
  for (const QByteArray& raw : ReadRawLines()) lines << QString::fromUtf8(raw);
  return lines;
}

QString KvProfile::CleanValue(const QString& Raw) {
  QString v = Raw.trimmed();
  // The length check keeps a lone quote, which is both first and last character, from counting as
  // a pair.
  if (v.size() >= 2 && ((v.front() == QLatin1Char('"') && v.back() == QLatin1Char('"')) ||
                        (v.front() == QLatin1Char('\'') && v.back() == QLatin1Char('\''))))
    v = v.mid(1, v.size() - 2);
  return v;
}

QStringList KvProfile::ReadSectionValues(const QString& Section) const {
  QStringList out;
  QSet<QString> seen;
  bool inside = false;
  for (const QString& line : ReadLines()) {
    const QString name = SectionName(line);
    if (!name.isNull()) {
      inside = SameName(name, Section);
      continue;
    }
    if (!inside || line.trimmed().startsWith(QLatin1Char(';'))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty() || seen.contains(key.toLower())) continue;
    // The key counts as seen before its value is checked, so "A=" followed by "A=5" yields no
    // entry for A.
    seen.insert(key.toLower());
    const QString value = CleanValue(line.mid(eq + 1));
    if (value.isEmpty()) continue;
    out << key + QLatin1Char('=') + value;
  }
  return out;
}

bool KvProfile::WriteSection(const QString& Section,
                             const QList<QPair<QString, QString>>& Keys) const {
  // The other sections are kept byte for byte, whatever their encoding.
  QList<QByteArray> kept;
  bool inside = false;
  for (const QByteArray& line : ReadRawLines()) {
    const QString name = SectionName(QString::fromUtf8(line));
    // Lines before the first header are kept, and every section of this name is dropped, comments
    // included, so one copy remains.
    if (!name.isNull()) inside = SameName(name, Section);
    if (!inside) kept << line;
  }
  while (!kept.isEmpty() && kept.last().trimmed().isEmpty()) kept.removeLast();
  if (!kept.isEmpty()) kept << QByteArray();
  kept << (QLatin1Char('[') + Section + QLatin1Char(']')).toUtf8();
  for (const auto& [key, value] : Keys) kept << (key + QLatin1Char('=') + OneLine(value)).toUtf8();

  const QFileInfo info(fileName_);
  if (!QDir().mkpath(info.absolutePath())) return false;
  QSaveFile f(fileName_);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray lineEnd(PROFILE_LINE_END);
  const QByteArray bytes = kept.join(lineEnd) + lineEnd;
  // Returning without commit() discards what QSaveFile has written, so the old profile stays in
  // place.
  if (f.write(bytes) != bytes.size()) return false;
  return f.commit();
}
