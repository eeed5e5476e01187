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

// Decodes listing bytes for display: as UTF-8 when the bytes are valid
// UTF-8, else as Latin-1 (so every byte shows as some character).
QString ListingText(QByteArrayView bytes);

// True exactly when the line begins with one of the six change flags.
bool IsChangeLine(QByteArrayView line);

// The row text of line i as bytes: the row number "%4d  " and the line,
// cut to kMaxRowChars bytes (never inside a UTF-8 character of a UTF-8
// line). i must be a valid index of list.
QByteArray RowBytes(const QList<QByteArray>& list, qsizetype i);

// The text shown for row i; for an index outside the list, the error text.
QString RowText(const QList<QByteArray>* list, qint64 i);

// The text colour of row i, decided on the raw listing line.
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
