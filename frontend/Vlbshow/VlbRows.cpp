// Row texts and colours of the results viewer.
#include "VlbRows.h"

#include "TextCells/TextCells.h"

namespace kvexui {

namespace {

bool StartsWith(QByteArrayView line, const char* prefix, qsizetype n) {
  return line.size() >= n && line.first(n) == QByteArrayView(prefix, n);
}

bool AllOf(QByteArrayView bytes, bool (*test)(char)) {
  for (const char c : bytes)
    if (!test(c)) return false;
  return true;
}
bool IsBlank(char c) { return c == ' '; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsDigitOrBlank(char c) { return IsBlank(c) || IsDigit(c); }

// Width of the new-file number field: five digits and two blanks, where a
// longer number runs on into the blanks.
constexpr qsizetype kNumberDigits = 5;
constexpr qsizetype kNumberFieldEnd = kNumberColumn + 7;

// Length of the UTF-8 sequence a lead byte begins, 0 for a byte that is no
// lead byte.
int SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// Returns the display form of listing bytes: UTF-8, with U+FFFD
// for each invalid or cut sequence. The row's other characters keep their
// places whatever encoding the compared files used.
QString ListingText(QByteArrayView bytes) { return QString::fromUtf8(bytes); }

// Flag columns "I - ", "D - ", "IM- ", "DM- ", "RN- ", "RO- " or
// four blanks; two blanks before the number field; the number field's first
// five columns all digits or all blanks, the next two digits or blanks.
bool IsColumnLine(QByteArrayView line) {
  if (line.size() < kNumberColumn + kNumberDigits) return false;
  const QByteArrayView flag = line.first(kTextColumn);
  if (!(AllOf(flag, IsBlank) || (IsChangeLine(line) && flag.at(3) == ' '))) return false;
  if (!AllOf(line.sliced(kTextColumn + kTextColumns, kNumberColumn - kTextColumn - kTextColumns), IsBlank))
    return false;
  const QByteArrayView number = line.sliced(kNumberColumn, kNumberDigits);
  if (!AllOf(number, IsBlank) && !AllOf(number, IsDigit)) return false;
  const qsizetype runOn = qMin(line.size(), kNumberFieldEnd) - (kNumberColumn + kNumberDigits);
  return AllOf(line.sliced(kNumberColumn + kNumberDigits, runOn), IsDigitOrBlank);
}

// The text columns, decoded on their own, are padded to their 80
// cells; the flag columns and everything after the text columns are decoded
// as they stand. Other lines are decoded whole.
QString DisplayLine(QByteArrayView line) {
  if (!IsColumnLine(line)) return ListingText(line);
  const qsizetype afterText = kTextColumn + kTextColumns;
  return ListingText(line.first(kTextColumn)) +
         kvfe::PadToCells(ListingText(line.sliced(kTextColumn, kTextColumns)), int(kTextColumns)) +
         ListingText(line.sliced(afterText));
}

// Exact, case-sensitive test of the first three bytes against the
// six change flags the listing writes in its ID column.
bool IsChangeLine(QByteArrayView line) {
  static constexpr const char* kFlags[] = {"I -", "D -", "IM-", "DM-", "RN-", "RO-"};
  for (const char* flag : kFlags)
    if (StartsWith(line, flag, 3)) return true;
  return false;
}

QByteArray RowNumber(qsizetype i) {
  return QString::asprintf("%4lld  ", static_cast<long long>(i + 1)).toLatin1();
}

// The line cut where number and line reach kMaxRowChars bytes;
// when the cut falls inside a well-formed UTF-8 character, the cut moves to
// that character's first byte.
QByteArray RowLineBytes(const QList<QByteArray>& list, qsizetype i) {
  const QByteArray& line = list.at(i);
  const qsizetype room = qMax<qsizetype>(0, kMaxRowChars - RowNumber(i).size());
  if (line.size() <= room) return line;
  qsizetype cut = room;
  for (qsizetype lead = cut - 1; lead >= 0 && lead >= cut - 3; --lead) {
    const auto c = static_cast<unsigned char>(line.at(lead));
    if (IsContinuation(c)) continue;
    const int length = SequenceLength(c);
    bool wellFormed = length > cut - lead && lead + length <= line.size();
    for (qsizetype k = lead + 1; wellFormed && k < lead + length; ++k)
      wellFormed = IsContinuation(static_cast<unsigned char>(line.at(k)));
    if (wellFormed) cut = lead;
    break;
  }
  return line.left(cut);
}

// Row number and the row's line bytes.
QByteArray RowBytes(const QList<QByteArray>& list, qsizetype i) {
  return RowNumber(i) + RowLineBytes(list, i);
}

// The list control's own error text, with the index asked for.
QString OutOfRangeRowText(qint64 i) {
  return QStringLiteral("*** Orpheus VCL Program Error  - Negative index\" %1\" to GetItem*** ").arg(i);
}

// The row text of a valid index, else the out-of-range text.
QString RowText(const QList<QByteArray>* list, qint64 i) {
  if (list == nullptr || i < 0 || i >= list->size()) return OutOfRangeRowText(i);
  return QString::fromLatin1(RowNumber(i)) + DisplayLine(RowLineBytes(*list, i));
}

// Colour by the flag or file-title prefix of the raw line, tested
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

// Fixed program text and "mm/dd/yy hh:nn" (24-hour clock).
QString ViewerHeaderText(const QDateTime& when) {
  return QStringLiteral("Ref#  WyKvex16 Line Compare for Windows-(V1.2-04/24/97) Time-") +
         when.toString(QStringLiteral("MM/dd/yy HH:mm"));
}

// The header from its seventh character, at most 80 characters.
QString Mx80HeaderText(const QString& header) {
  return header.mid(kRefColumnChars, kMx80HeaderChars);
}

}  // namespace kvexui
