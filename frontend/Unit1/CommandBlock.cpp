/*
 * Owns a shared memory file and its mapping from Create until destruction. Create writes the
 * command text, HandOverTo lets the child keep the descriptor, and AddressArgument tells it the
 * number. Text reads whatever the block holds at that moment, so the end message must be read
 * after the engine has ended and before the block is freed.
 */
#include "CommandBlock.h"

#include <cstring>

#include "CmdBlockProtocol.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

KvCommandBlock::~KvCommandBlock() {
  // A Create that fails midway destroys a partly built block; nullptr and -1 mark what was never
  // acquired.
  if (mem_ != nullptr) munmap(mem_, size_);
  if (fd_ >= 0) close(fd_);
}

std::unique_ptr<KvCommandBlock> KvCommandBlock::Create(std::size_t Size, const QByteArray& Text) {
  const std::size_t need = kvproto::TEXT_OFFSET + static_cast<std::size_t>(Text.size()) + 1;
  if (Size < need) Size = need;
  if (Size < kvproto::MIN_SIZE) Size = kvproto::MIN_SIZE;
  std::unique_ptr<KvCommandBlock> b(new KvCommandBlock());
  // Close-on-exec from its creation, so that no program the front end starts
  // meanwhile (a print filter, a helper of a file dialog) inherits it.
  b->fd_ = memfd_create(kvproto::MEMFD_NAME, MFD_CLOEXEC);
  if (b->fd_ < 0) return nullptr;
  // A new memfd has length zero, and touching a mapping beyond the file's end raises SIGBUS.
  if (ftruncate(b->fd_, static_cast<off_t>(Size)) != 0) return nullptr;
  void* mem = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, b->fd_, 0);
  if (mem == MAP_FAILED) return nullptr;
  b->mem_ = static_cast<char*>(mem);
  b->size_ = Size;
  char* const text = b->mem_ + kvproto::TEXT_OFFSET;
  std::memcpy(text, Text.constData(), static_cast<std::size_t>(Text.size()));
  text[Text.size()] = '\0';
  return b;
}

QByteArray KvCommandBlock::Text() const {
  const char* const text = mem_ + kvproto::TEXT_OFFSET;
  // The engine writes here too, so the scan is bounded by the mapping and does not rely on a NUL
  // being present.
  return QByteArray(text, static_cast<qsizetype>(strnlen(text, size_ - kvproto::TEXT_OFFSET)));
}

QString KvCommandBlock::AddressArgument() const {
  return QString::fromLatin1(kvproto::ADDRESS_KEY.data(), qsizetype(kvproto::ADDRESS_KEY.size())) +
         QString::number(fd_);
}

void KvCommandBlock::HandOverTo(QProcess& Process) const {
  const int fd = fd_;
  // Runs in the child after fork: fcntl is async-signal-safe.
  Process.setChildProcessModifier([fd] {
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
  });
}
