// The front end's side of the command block (laid out as CmdBlockProtocol.h
// says): a shared memory file whose descriptor the engine inherits. The
// engine finds it through "Adr=" and the descriptor number, reads the command
// line from it and writes its end message back. The descriptor is close-on-exec: only a process started
// through HandOverTo inherits it, never one the front end starts otherwise.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <cstddef>
#include <memory>

class KvCommandBlock {
 public:
  ~KvCommandBlock();
  KvCommandBlock(const KvCommandBlock&) = delete;
  KvCommandBlock& operator=(const KvCommandBlock&) = delete;

  // A block of Size bytes (grown to hold Text and its NUL, and to the
  // block's least size) holding Text and a NUL; null when the system refuses
  // the memory. The descriptor is
  // closed on exec.
  static std::unique_ptr<KvCommandBlock> Create(std::size_t Size, const QByteArray& Text);

  // Makes Process, when it is started next, inherit the descriptor: the
  // close-on-exec flag is cleared in the started child only, between its
  // fork and its exec, so the front end's own descriptor stays
  // close-on-exec. The block must outlive the start of Process.
  void HandOverTo(QProcess& Process) const;

  // The bytes before the first NUL.
  QByteArray Text() const;
  std::size_t Size() const { return size_; }
  int Fd() const { return fd_; }
  // The engine's only argument: "Adr=" and the descriptor number.
  QString AddressArgument() const;

 private:
  KvCommandBlock() = default;
  int fd_ = -1;
  char* mem_ = nullptr;
  std::size_t size_ = 0;
};
