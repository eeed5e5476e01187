// How a cell's bytes are shown: decoded as UTF-8 (U+FFFD for each byte
// that is not), tabs laid out at the tab width.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <vector>

namespace kvsbs {

// The tab width when the comparison gave no xtab=.
inline constexpr int kDefaultTabWidth = 8;

// The bytes decoded for display; every invalid byte becomes U+FFFD.
QString DisplayText(QByteArrayView bytes);

struct Laid {
  QString text;             // tabs replaced by blanks
  std::vector<int> column;  // column of each code point of the decoded text, and the end
  bool plain = true;        // every character one column wide: the text can be drawn in one piece
};

// The decoded text with each tab widened to the next multiple of
// tabWidth (kDefaultTabWidth when tabWidth < 1); column maps code points of
// the decoded text to display columns: two for a wide character, none for a
// combining one, one for any other (a control character included).
Laid LayOut(const QString& decoded, int tabWidth);

}  // namespace kvsbs
