// The front end's side of the command block: a shared memory file whose
// descriptor the engine inherits. The engine finds it through "Adr=" and the
// descriptor number, reads the command line from it and writes its end
// message back.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

class KvCommandBlock {
 public:
  ~KvCommandBlock();
  KvCommandBlock(const KvCommandBlock&) = delete;
  KvCommandBlock& operator=(const KvCommandBlock&) = delete;

  // A block of Size bytes (grown to hold Text and its NUL) holding Text and
  // a NUL; null when the system refuses the memory. The descriptor is left
  // open across exec so that the engine started next inherits it.
  static std::unique_ptr<KvCommandBlock> Create(std::size_t Size, const QByteArray& Text);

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
