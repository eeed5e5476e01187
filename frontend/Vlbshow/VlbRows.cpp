// Row texts and colours of the results viewer.
#include "VlbRows.h"

#include <QStringDecoder>

namespace kvexui {

namespace {

// The capture cuts long lines by bytes, which can split the last character
// of a UTF-8 line: a character left incomplete at the very end does not make
// the line invalid (the decoder keeps it pending instead of flagging it).
bool IsValidUtf8(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString ignored = decoder.decode(bytes);
  return !decoder.hasError();
}

bool StartsWith(QByteArrayView line, const char* prefix, qsizetype n) {
  return line.size() >= n && line.first(n) == QByteArrayView(prefix, n);
}

}  // namespace

// Contract: returns the display form of listing bytes, UTF-8 if valid (a
// character cut short at the end left out), else Latin-1. Listings of files
// in either encoding then read naturally.
QString ListingText(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString text = decoder.decode(bytes);  // an incomplete last character is left out
  if (!decoder.hasError()) return text;
  return QString::fromLatin1(bytes);
}

// Contract: exact, case-sensitive test of the first three bytes against the
// six change flags the listing writes in its ID column.
bool IsChangeLine(QByteArrayView line) {
  static constexpr const char* kFlags[] = {"I -", "D -", "IM-", "DM-", "RN-", "RO-"};
  for (const char* flag : kFlags)
    if (StartsWith(line, flag, 3)) return true;
  return false;
}

// Contract: row number and line, cut at kMaxRowChars bytes; the cut backs off
// to a character boundary in a UTF-8 line so the row still decodes as UTF-8.
QByteArray RowBytes(const QList<QByteArray>& list, qsizetype i) {
  QByteArray row = QString::asprintf("%4lld  ", static_cast<long long>(i + 1)).toLatin1();
  row += list.at(i);
  if (row.size() > kMaxRowChars) {
    qsizetype cut = kMaxRowChars;
    if (IsValidUtf8(row))
      while (cut > 0 && (static_cast<unsigned char>(row.at(cut)) & 0xC0) == 0x80) --cut;
    row.truncate(cut);
  }
  return row;
}

// Contract: the list control's own error text, with the index asked for.
QString OutOfRangeRowText(qint64 i) {
  return QStringLiteral("*** Orpheus VCL Program Error  - Negative index\" %1\" to GetItem*** ").arg(i);
}

// Contract: the row text of a valid index, else the out-of-range text.
QString RowText(const QList<QByteArray>* list, qint64 i) {
  if (list == nullptr || i < 0 || i >= list->size()) return OutOfRangeRowText(i);
  return ListingText(RowBytes(*list, i));
}

// Contract: colour by the flag or file-title prefix of the raw line, tested
// in the order old-file flags, new-file flags, new title, old title.
QColor RowColor(const QList<QByteArray>* list, qint64 i) {
  if (list == nullptr || i < 0 || i >= list->size()) return kOutOfRangeColor;
  const QByteArrayView line = list->at(i);
  if (StartsWith(line, "D -", 3) || StartsWith(line, "DM-", 3) || StartsWith(line, "RO-", 3))
    return kOldFileColor;
  if (StartsWith(line, "I -", 3) || StartsWith(line, "IM-", 3) || StartsWith(line, "RN-", 3))
    return kNewFileColor;
  if (StartsWith(line, "New File =", 10)) return kNewFileColor;
  if (StartsWith(line, "Old File =", 10)) return kOldFileColor;
  return kMatchedColor;
}

// Contract: fixed program text and "mm/dd/yy hh:nn" (24-hour clock).
QString ViewerHeaderText(const QDateTime& when) {
  return QStringLiteral("Ref#  WyKvex16 Line Compare for Windows-(V1.2-04/24/97) Time-") +
         when.toString(QStringLiteral("MM/dd/yy HH:mm"));
}

// Contract: the header from its seventh character, at most 80 characters.
QString Mx80HeaderText(const QString& header) {
  return header.mid(kRefColumnChars, kMx80HeaderChars);
}

}  // namespace kvexui
