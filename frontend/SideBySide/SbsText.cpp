#include "SbsText.h"

#include <QStringDecoder>

namespace kvsbs {

QString DisplayText(QByteArrayView bytes) {
  // The decoder replaces each byte of an invalid sequence by U+FFFD.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  return decoder.decode(bytes);
}

Laid LayOut(const QString& decoded, int tabWidth) {
  if (tabWidth < 1) tabWidth = kDefaultTabWidth;
  Laid out;
  out.text.reserve(decoded.size());
  int col = 0;
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    const QChar c = decoded.at(i);
    if (c.isLowSurrogate() && i > 0 && decoded.at(i - 1).isHighSurrogate()) {
      out.text.append(c);  // the second half of a code point already counted
      continue;
    }
    out.column.push_back(col);
    if (c == QLatin1Char('\t')) {
      const int next = (col / tabWidth + 1) * tabWidth;
      out.text.append(QString(next - col, QLatin1Char(' ')));
      col = next;
    } else {
      out.text.append(c);
      ++col;
    }
  }
  out.column.push_back(col);
  return out;
}

}  // namespace kvsbs
