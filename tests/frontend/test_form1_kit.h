// Shared helpers of the main-window GUI tests: a private settings and
// temporary directory, an answerer for modal windows, and stand-in engine
// programs written as shell scripts.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "Unit1.h"
#include "Vlbshow.h"

namespace kit {

// Points the settings directory and the temporary directory of the program
// under test at fresh directories of their own for the life of the object.
class PrivateDirs {
 public:
  PrivateDirs() {
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
    QDir().mkpath(temp_.path());
    qputenv("TMPDIR", temp_.path().toUtf8());
  }
  QString Config() const { return config_.path(); }
  QString Temp() const { return temp_.path(); }
  QString IniPath() const { return config_.path() + QStringLiteral("/WyKvex16/WyKvex16.ini"); }
  void WriteIni(const QByteArray& bytes) const {
    QDir().mkpath(config_.path() + QStringLiteral("/WyKvex16"));
    QFile f(IniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  QByteArray ReadIni() const {
    QFile f(IniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  QTemporaryDir config_;
  QTemporaryDir temp_;
};

// Answers the modal windows that open while it lives: message boxes are
// recorded and confirmed, the viewer is recorded and closed. Hooks run at
// the moment the viewer is open, and once while the engine is running.
class ModalAnswerer : public QObject {
 public:
  explicit ModalAnswerer(TForm1* form = nullptr) : form_(form) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start(2);
  }
  QStringList messages;
  QStringList titles;
  int viewerOpens = 0;
  std::function<void()> onViewer;
  std::function<void()> onEngineRunning;

 private:
  void Poll() {
    if (form_ != nullptr && onEngineRunning && form_->EngineRunning()) {
      auto hook = std::move(onEngineRunning);
      onEngineRunning = nullptr;
      hook();
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      messages << box->text();
      titles << box->windowTitle();
      box->done(QMessageBox::Ok);
    } else if (auto* viewer = qobject_cast<TForm2*>(modal)) {
      ++viewerOpens;
      if (onViewer) onViewer();
      viewer->done(QDialog::Accepted);
    }
  }
  TForm1* form_;
  QTimer timer_;
};

template <typename T>
T* Find(QWidget* form, const char* name) {
  T* w = form->findChild<T*>(QString::fromLatin1(name));
  if (w == nullptr) qWarning("no control %s", name);
  return w;
}

inline QString Text(QWidget* form, const char* name) {
  QWidget* w = Find<QWidget>(form, name);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  return {};
}

inline QStringList Items(QWidget* form, const char* name) {
  QStringList out;
  auto* c = Find<QComboBox>(form, name);
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

inline void Click(QWidget* form, const char* name) {
  QTest::mouseClick(Find<QAbstractButton>(form, name), Qt::LeftButton);
}

inline void SetEditText(QWidget* form, const char* name, const QString& text) {
  Find<QComboBox>(form, name)->setEditText(text);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
  f.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Command blocks this process still holds open.
inline int BlockDescriptors() {
  int n = 0;
  const auto all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
  for (const QString& e : QDir("/proc/self/fd").entryList(all))
    if (QFile::symLinkTarget("/proc/self/fd/" + e).contains("memfd:kvex-cmdblock")) ++n;
  return n;
}

// A stand-in engine program "kvexeng" in Dir. It takes the command block
// named by its "Adr=" argument, records the argument and the command line
// it read (arg.txt, cmdline.txt), counts its runs (runs.txt), waits for a
// file "release" when Dir holds a file "hold", copies Dir/listing.bin to the
// listing file named after " ot=", and leaves Dir/endmsg.txt and a NUL in
// the block.
inline void MakeFakeEngine(const QString& Dir) {
  const QString script = QStringLiteral(R"(#!/bin/sh
here=$(dirname "$0")
printf '%s' "$1" > "$here/arg.txt"
echo run >> "$here/runs.txt"
blk=/proc/self/fd/${1#Adr=}
cmd=$(tr -d '\000' < "$blk")
printf '%s' "$cmd" > "$here/cmdline.txt"
if [ -e "$here/hold" ]; then
  while [ ! -e "$here/release" ]; do sleep 0.01; done
fi
ot=${cmd#* ot=}
ot=${ot%% *}
if [ -e "$here/listing.bin" ]; then cp "$here/listing.bin" "$ot"; fi
if [ -e "$here/endmsg.txt" ]; then
  { cat "$here/endmsg.txt"; printf '\000'; } 1<> "$blk"
fi
exit 0
)");
  const QString path = Dir + QStringLiteral("/kvexeng");
  WriteFile(path, script.toUtf8());
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The CR LF lines of a listing file as the front end should capture them.
inline QList<QByteArray> CrLfLines(const QByteArray& bytes) {
  QList<QByteArray> lines = bytes.split('\n');
  QList<QByteArray> out;
  // Split on CR LF only: glue back pieces whose LF had no CR before it.
  QByteArray cur;
  bool pending = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (pending) cur += '\n';
    cur += lines[i];
    pending = false;
    if (i + 1 < lines.size()) {
      if (cur.endsWith('\r')) {
        cur.chop(1);
        out << cur.left(255);
        cur.clear();
      } else {
        pending = true;
      }
    }
  }
  if (!cur.isEmpty() || out.isEmpty()) out << cur.left(255);
  return out;
}

}  // namespace kit
