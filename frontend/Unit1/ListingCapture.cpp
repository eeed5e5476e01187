#include "ListingCapture.h"

#include <QFile>
#include <QStringDecoder>

namespace kvfe {

namespace {

// Bytes read from the listing file per read call.
constexpr qint64 CHUNK = 64 * 1024;

// Line reader for CR LF text: a line ends at CR LF or at the end of the file.
class CrLfLines {
 public:
  explicit CrLfLines(QFile& f) : f_(f) {}

  bool AtEnd() { return !Fill(); }

  // The next line without its CR LF, cut to Max bytes.
  QByteArray Next(qsizetype Max) {
    QByteArray line;
    bool pendingCr = false;  // a CR whose LF may follow in the next chunk
    while (Fill()) {
      const char c = buf_[pos_++];
      if (pendingCr) {
        if (c == '\n') return line;
        Keep(line, '\r', Max);
        pendingCr = false;
      }
      if (c == '\r') {
        pendingCr = true;
        continue;
      }
      Keep(line, c, Max);
    }
    if (pendingCr) Keep(line, '\r', Max);
    return line;
  }

 private:
  static void Keep(QByteArray& line, char c, qsizetype max) {
    if (line.size() < max) line.append(c);
  }
  bool Fill() {
    if (pos_ < buf_.size()) return true;
    if (eof_) return false;
    buf_ = f_.read(CHUNK);
    pos_ = 0;
    if (buf_.isEmpty()) eof_ = true;
    return !buf_.isEmpty();
  }
  QFile& f_;
  QByteArray buf_;
  qsizetype pos_ = 0;
  bool eof_ = false;
};

}  // namespace

CaptureOutcome CaptureListing(const QString& FileName, QList<QByteArray>& List, qsizetype Capacity) {
  CaptureOutcome out;
  QFile f(FileName);
  const bool opened = f.open(QIODevice::ReadOnly);
  CrLfLines lines(f);
  do {
    ++out.LineCounter;
    QByteArray line = opened ? lines.Next(RESULT_LINE_MAX) : QByteArray();
    if (List.size() >= Capacity) {
      out.Overflow = true;
      break;
    }
    List.append(std::move(line));
  } while (opened && !lines.AtEnd());
  return out;
}

QString DecodeListingBytes(const QByteArray& Bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(Bytes);
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(Bytes);
}

}  // namespace kvfe
