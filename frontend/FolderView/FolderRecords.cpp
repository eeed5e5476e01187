// Reading the folder compare's JSON Lines with Qt's JSON classes.
#include "FolderRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace kvfe {

namespace {

// A text of the records: UTF-8 itself, or with "raw" one code point a byte.
QByteArray Bytes(const QJsonObject& o, const char* key, const char* rawKey) {
  const QString s = o.value(QLatin1String(key)).toString();
  // With the raw flag, U+00E9 becomes the single byte E9; as UTF-8 it would become C3 A9. A
  // missing key gives empty bytes.
  if (o.value(QLatin1String(rawKey)).toBool()) return s.toLatin1();
  return s.toUtf8();
}

}  // namespace

// The match is exact, case included; an empty or unknown status counts as not the same.
bool FolderPair::Same() const {
  return status == QLatin1String("identical") || status == QLatin1String("equivalent") ||
         status == QLatin1String("filtered equivalent");
}

// For display only: different invalid bytes look alike once decoded, so the file must be reached
// through the original bytes.
QString ShownPath(const QByteArray& path) {
  QStringDecoder d(QStringDecoder::Utf8);
  return d.decode(path);
}

FolderRecords ParseFolderRecords(const QByteArray& data) {
  FolderRecords out;
  int lineNo = 0;
  for (const QByteArray& line : data.split('\n')) {
    // Blank lines are counted before they are skipped, so the number in an error is the line's
    // place in data.
    ++lineNo;
    if (line.trimmed().isEmpty()) continue;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
      out.error = QStringLiteral("record %1: %2").arg(lineNo).arg(err.errorString());
      return out;
    }
    const QJsonObject o = doc.object();
    const QString type = o.value(QLatin1String("type")).toString();
    // A record of another type is passed over without an error.
    if (type == QLatin1String("header")) {
      const QJsonObject n = o.value(QLatin1String("new")).toObject();
      const QJsonObject d = o.value(QLatin1String("old")).toObject();
      out.newRoot = Bytes(n, "name", "raw");
      out.oldRoot = Bytes(d, "name", "raw");
    } else if (type == QLatin1String("pair")) {
      FolderPair p;
      p.path = Bytes(o, "path", "raw");
      p.status = o.value(QLatin1String("status")).toString();
      // Absent counts read as 0 below, so counted is what tells a pair with no insertions from one
      // without counts.
      p.counted = o.value(QLatin1String("inserted")).isDouble();
      p.inserted = o.value(QLatin1String("inserted")).toInteger();
      p.deleted = o.value(QLatin1String("deleted")).toInteger();
      p.reformatted = o.value(QLatin1String("reformatted")).toInteger();
      p.moved = o.value(QLatin1String("moved")).toInteger();
      p.reason = o.value(QLatin1String("reason")).toString();
      out.pairs.push_back(std::move(p));
    } else if (type == QLatin1String("totals")) {
      // Taken from the record, not from the size of pairs; it stays 0 when no totals record was
      // read.
      out.total = o.value(QLatin1String("pairs")).toInteger();
      out.endMessage = o.value(QLatin1String("end_message")).toString();
    }
  }
  return out;
}

}  // namespace kvfe
