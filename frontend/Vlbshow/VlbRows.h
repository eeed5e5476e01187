// Row texts and colours of the results viewer, taken from the captured
// listing on demand.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kvexui {

// The widest row text the viewer shows, prints or saves.
inline constexpr qsizetype kMaxRowChars = 255;
// Rows 0 to 3 are the listing's heading lines; change navigation skips them.
inline constexpr int kFirstBodyRow = 4;

// Text colours of the rows.
inline const QColor kOutOfRangeColor{0, 128, 0};
inline const QColor kOldFileColor{255, 0, 0};
inline const QColor kNewFileColor{0, 0, 255};
inline const QColor kMatchedColor{0, 0, 0};
inline const QColor kHeaderTextColor{0, 0, 128};

// Columns of a listing body line, in bytes as the listing file holds them:
// the flag columns, the line text (80 columns) and the line-number field.
inline constexpr qsizetype kTextColumn = 4;
inline constexpr qsizetype kTextColumns = 80;
inline constexpr qsizetype kNumberColumn = 86;

// Decodes listing bytes for display as UTF-8; every invalid sequence, and a
// sequence cut short, becomes U+FFFD.
QString ListingText(QByteArrayView bytes);

// True for a listing body line: a change flag or four blanks, the line text
// and a line-number field at its fixed column (five digits or five blanks).
bool IsColumnLine(QByteArrayView line);

// The display text of one listing line: decoded by ListingText; in a body
// line the text columns are padded to 80 display cells, so that the fields
// after them stand at the same cells as in a line of plain ASCII text.
QString DisplayLine(QByteArrayView line);

// True exactly when the line begins with one of the six change flags.
bool IsChangeLine(QByteArrayView line);

// The row number field of row i: "%4d  ".
QByteArray RowNumber(qsizetype i);

// The bytes of line i that its row holds: the row number and these take at
// most kMaxRowChars bytes; a UTF-8 character the cut would split is left
// out whole. i must be a valid index of list.
QByteArray RowLineBytes(const QList<QByteArray>& list, qsizetype i);

// The row text of line i as bytes: the row number and RowLineBytes. i must
// be a valid index of list.
QByteArray RowBytes(const QList<QByteArray>& list, qsizetype i);

// The text shown for row i: the row number and the DisplayLine of its
// bytes; for an index outside the list, the error text.
QString RowText(const QList<QByteArray>* list, qint64 i);

// The designed text colour of row i, decided on the raw listing line; the
// list draws it made readable on its colour scheme (VlbRowDelegate.h).
QColor RowColor(const QList<QByteArray>* list, qint64 i);

// The error text shown for a row index outside the list.
QString OutOfRangeRowText(qint64 i);

// The viewer's header text for the moment at which it is opened.
QString ViewerHeaderText(const QDateTime& when);

// Number of characters before the program name in the header ("Ref#  ").
inline constexpr qsizetype kRefColumnChars = 6;
// The most header characters printed or saved in 80-column mode.
inline constexpr qsizetype kMx80HeaderChars = 80;

// The header text without its "Ref#  " column title, at most 80 characters.
QString Mx80HeaderText(const QString& header);

}  // namespace kvexui
