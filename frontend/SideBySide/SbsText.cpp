#include "SbsText.h"

#include <QStringDecoder>

#include <utf8proc.h>

namespace kvsbs {

namespace {
// Characters below this code point are drawn by the fixed-pitch font at one
// column each; from it on (general punctuation, symbols, far-off scripts)
// a line is drawn character by character at its columns.
constexpr char32_t kPlainBelow = 0x2000;
}  // namespace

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
      continue;
    }
    out.text.append(c);
    char32_t cp = c.unicode();
    if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate())
      cp = QChar::surrogateToUcs4(c, decoded.at(i + 1));
    int width = 1;
    if (cp >= 0x300) {
      width = utf8proc_charwidth(utf8proc_int32_t(cp));
      // A zero width is kept only for marks that join the character before.
      const auto category = utf8proc_category(utf8proc_int32_t(cp));
      const bool joins = category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_ME;
      if (width == 0 && !joins) width = 1;
    }
    // Fonts for far-off scripts and symbols may not keep the fixed pitch.
    out.plain = out.plain && width == 1 && cp < kPlainBelow;
    col += width;
  }
  out.column.push_back(col);
  return out;
}

}  // namespace kvsbs
