// Helpers shared by the viewer's GUI tests: the fixture listing, and a
// watcher that answers the next modal message box.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kvextest {

// Reads a listing file into lines as the compare launch captures it: lines
// ended by CR LF, without their line ends.
// A fixture that cannot be read ends the test program at once.
inline QList<QByteArray> LoadListing(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
    qFatal("fixture listing %s cannot be read", qPrintable(path));
  QList<QByteArray> lines = file.readAll().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

inline QString FixturePath(const char* name) {
  return QStringLiteral(KVEX_TEST_DATA "/frontend/") + QLatin1String(name);
}

// Closes the next modal message box that appears and keeps its caption and
// text. Arm it before the action that shows the box.
class MessageBoxCatcher {
 public:
  void Arm() {
    seen_ = false;
    Poll();
  }
  bool Seen() const { return seen_; }
  const QString& Title() const { return title_; }
  const QString& Text() const { return text_; }

 private:
  void Poll() {
    QTimer::singleShot(10, &guard_, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen_ = true;
        title_ = box->windowTitle();
        text_ = box->text();
        box->done(QMessageBox::Ok);
        return;
      }
      if (++polls_ < 500) Poll();
    });
  }
  QObject guard_;  // ends the polling when the catcher goes
  bool seen_ = false;
  int polls_ = 0;
  QString title_;
  QString text_;
};

}  // namespace kvextest
