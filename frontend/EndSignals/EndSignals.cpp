#include "EndSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end of the pipe, for the handler: a signal handler can reach
// no object, so this one descriptor is the process's own.
std::atomic<int> g_writeEnd{-1};

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const int fd = g_writeEnd.load();
  if (fd >= 0) {
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(fd, &number, 1);
  }
  errno = saved;
}

}  // namespace

KvEndSignals::KvEndSignals(QObject* parent) : QObject(parent) {
  // Non-blocking: a handler never waits on a full pipe; close-on-exec: the
  // engine and other children never hold it.
  if (pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_writeEnd.store(pipe_[1]);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &KvEndSignals::ReadPipe);
  for (std::size_t k = 0; k < kSignals.size(); ++k) {
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kSignals[k], &action, &previous_[k]);
  }
}

KvEndSignals::~KvEndSignals() {
  if (pipe_[0] < 0) return;
  for (std::size_t k = 0; k < kSignals.size(); ++k) sigaction(kSignals[k], &previous_[k], nullptr);
  g_writeEnd.store(-1);
  delete notifier_;
  close(pipe_[0]);
  close(pipe_[1]);
}

void KvEndSignals::ReadPipe() {
  unsigned char number = 0;
  while (read(pipe_[0], &number, 1) == 1) emit Received(number);
}

void KvEndSignals::EndBy(int Signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(Signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(Signal);
  _exit(128 + Signal);  // not reached: the default action of these signals ends the process
}
