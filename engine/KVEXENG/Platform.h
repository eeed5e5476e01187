// Operating-system services of the engine: byte-exact input files, the
// buffered listing file, path and time helpers, and the shared command block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

#include "CmdBlockProtocol.h"
#include "SafeOut.h"

namespace kvex {

// The given name made absolute against the current directory and normalised
// ("." and ".." steps and repeated "/" removed); links are not resolved.
std::string FullPath(const std::string& name);

// True when the two names designate the same existing file (device and inode).
bool SameFile(const std::string& a, const std::string& b);

// The folder for temporary files: TMPDIR, or /tmp when it is unset or empty.
std::string TempFolder();

// Opens a new file without a name in TempFolder() for reading and writing
// (it is gone once closed); -1 with errno set when it cannot.
int OpenUnlinkedTempFile();

// Makes a new folder that only this user can enter in TempFolder(), named
// stem followed by six random characters; returns its name, or an empty
// string with errno set when it cannot.
std::string MakePrivateDir(const std::string& stem);

// An input file opened read-only. Only regular files can be opened.
class InFile {
 public:
  InFile() = default;
  ~InFile() { Close(); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  bool Open(const std::string& name);
  bool IsOpen() const { return fd_ >= 0; }
  // Reads up to n bytes; returns the count, 0 at the end, -1 on a read error.
  long Read(void* buf, std::size_t n);
  // Positions at byte offset 'at' from the start; false on failure.
  bool Seek(long long at);
  // The modification time as "(mm/dd/yy hh:mm) " (17 characters and a NUL)
  // into out[18]; false (out left empty) when the status cannot be read.
  bool ModTimeStamp(char out[18]) const;
  void Close();
  int Fd() const { return fd_; }
  // The identity of the open file.
  FileId Id() const { return id_; }
  // Compares the open file's size and modification time with those it had
  // when it was opened and remembers a difference; true when it changed.
  bool CheckUnchanged();
  // True when CheckUnchanged found the file changed since it was opened.
  bool ChangedWhileRead() const { return changed_; }

 private:
  int fd_ = -1;
  FileId id_;
  off_t size_ = 0;          // size at opening
  long long mtimeSec_ = 0;  // modification time at opening
  long mtimeNsec_ = 0;
  bool changed_ = false;
};

// The listing file: buffered writes, every failure remembered.
class OutFile {
 public:
  OutFile() = default;
  // A listing still open is closed; one written through a temporary file is
  // dropped, as the run that wrote it did not end.
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  // Creates the file anew (truncating an existing one).
  bool Create(const std::string& name);
  // Opens an existing file for writing at its end; fails when it does not exist.
  bool OpenAppend(const std::string& name);
  // Opens the listing of a run whose inputs are `inputs` (see ListingTarget):
  // compared with the inputs before anything is truncated, written through a
  // temporary file that replaces the target at Close unless appending or the
  // target cannot be replaced, locked while appending.
  ListingOpen OpenListing(const std::string& name, bool append, const std::vector<FileId>& inputs);
  bool IsOpen() const { return fd_ >= 0; }
  // The identity of the file being written (the temporary file while one is
  // used); false when none is open.
  bool OpenId(FileId& id) const;
  // Appends the bytes; a failure is remembered and reported by Failed().
  void Write(const void* data, std::size_t n);
  // Room for n more bytes (n below BUFSIZE) at the end of the buffer, which is
  // written out first when it has less; null when the file is not open.
  // Commit(n) then appends the n bytes put there: a line is composed in place
  // rather than copied in.
  char* Room(std::size_t n) {
    if (fd_ >= 0 && buf_ != nullptr && used_ + n <= BUFSIZE) return buf_.get() + used_;
    return MakeRoom(n);
  }
  void Commit(std::size_t n) { used_ += n; }
  // Writes out the buffer; false when any write of the file failed.
  bool Flush();
  // Flushes and closes; false when any write or the close failed. A listing
  // written through a temporary file then replaces its target, unless a write
  // failed: the temporary file is then removed and the target left as it was.
  bool Close();
  // Closes without keeping what was written through a temporary file.
  void Discard();
  bool Failed() const { return failed_; }
  const std::string& ErrorText() const { return error_; }

 private:
  static constexpr std::size_t BUFSIZE = 64 * 1024;  // bytes collected per write call
  void Fail(const char* what, int err);
  // Room's slow path: allocates the buffer or writes it out first.
  char* MakeRoom(std::size_t n);
  int fd_ = -1;
  bool failed_ = false;
  std::string error_;
  std::unique_ptr<char[]> buf_;  // BUFSIZE bytes once the first byte is written
  std::size_t used_ = 0;         // bytes of buf_ not yet written out
  ListingTarget target_;  // owns fd_ when the listing was opened by OpenListing
};

// The command block shared with the program that started the engine: a
// memory file (memfd) inherited as a descriptor, mapped shared and writable,
// laid out as CmdBlockProtocol.h says.
class CmdBlock {
 public:
  ~CmdBlock();
  CmdBlock(const CmdBlock&) = delete;
  CmdBlock& operator=(const CmdBlock&) = delete;

  // Attaches to the block named by the decimal token after "adr=". Returns
  // null and sets err when the token is not a number, names no open
  // descriptor, or the descriptor is not a shared memory file of at least
  // MINSIZE bytes.
  static std::unique_ptr<CmdBlock> Attach(const std::string& token, std::string& err);
  // The caller's side: a new block of 'size' bytes (at least MINSIZE) holding
  // 'text' and a NUL; its descriptor is inherited by programs started later.
  static std::unique_ptr<CmdBlock> Create(std::size_t size, const std::string& text);

  // The NUL-terminated text in the block (at most size() - 1 characters).
  std::string Text() const;
  // Replaces the block's text; cut to fit, always NUL-terminated.
  void SetText(const std::string& text);
  std::size_t Size() const { return size_; }
  int Fd() const { return fd_; }

  static constexpr std::size_t MINSIZE = kvproto::MIN_SIZE;

 private:
  CmdBlock() = default;
  int fd_ = -1;
  bool ownFd_ = false;
  char* mem_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kvex
