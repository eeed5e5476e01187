// The signals that end a desktop program (SIGTERM, SIGINT, SIGHUP), turned
// into a Qt signal on the event loop, so that the program can clean up in
// ordinary code before it ends.
#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

class KvEndSignals : public QObject {
  Q_OBJECT
 public:
  // The signals watched.
  static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

  // Installs a handler for each watched signal that only writes
  // the signal's number into a pipe (write is async-signal-safe); the
  // event loop reads the pipe and emits Received. A signal that arrives
  // before the loop runs waits in the pipe. One object at a time: signal
  // dispositions belong to the whole process.
  explicit KvEndSignals(QObject* parent = nullptr);
  // Puts the previous handlers back and closes the pipe.
  ~KvEndSignals() override;
  KvEndSignals(const KvEndSignals&) = delete;
  KvEndSignals& operator=(const KvEndSignals&) = delete;

  // Ends the process by Signal with the system's default action,
  // so that whoever sent it sees the program end by that signal.
  [[noreturn]] static void EndBy(int Signal);

 signals:
  void Received(int Signal);

 private:
  void ReadPipe();

  std::array<int, 2> pipe_{-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  std::array<struct sigaction, kSignals.size()> previous_{};
};
