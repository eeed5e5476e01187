// Opening and ending the listing file so that a run never writes into one of
// its inputs, never leaves half a listing in place of a whole one, and never
// mixes its lines with those of another run appending to the same file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kvex {

// The identity of a file: its device and inode.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of the file a name leads to (links followed); false when it
// cannot be found.
bool IdOfName(const std::string& name, FileId& id);

// What opening a listing came to.
enum class ListingOpen {
  Opened,   // ready for writing
  IsInput,  // the name leads to one of the inputs: nothing was created or truncated
  Failed,   // it cannot be opened; Step() and ErrNo() say why
};

// One listing file being written. Without appending, the lines go to a
// temporary file beside the target (in the folder of the file a link leads
// to) that replaces the target by a rename when the run ends well, so an
// interrupted or failed run leaves the previous listing whole. Where a rename
// cannot stand for writing into the file (appending, a device, a pipe,
// standard output, a file of several names, or a folder where no file can be
// made) the target itself is written, as it always was. An appending run
// holds an exclusive lock on the listing until it ends, so the lines of runs
// appending at the same time stay together.
//
// The input check is made on the real target, opened without truncation,
// before a byte is written. A temporary file is new, so it can be no input,
// and the rename replaces a name in a folder, never writing into the file a
// name led to: a name swapped for a link to an input after the check loses
// the link, not the input.
class ListingTarget {
 public:
  ListingTarget() = default;
  // A listing neither finished nor discarded is discarded.
  ~ListingTarget() { Discard(); }
  ListingTarget(const ListingTarget&) = delete;
  ListingTarget& operator=(const ListingTarget&) = delete;

  // Opens the listing NAME for a run whose input files are `inputs`. The
  // target is opened without truncation first and compared with the inputs;
  // only a file that is none of them is truncated or replaced. With append,
  // the existing file is opened at its end (a missing file fails) and locked.
  ListingOpen Open(const std::string& name, bool append, const std::vector<FileId>& inputs);
  bool IsOpen() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  // True when the lines go to a temporary file that replaces the target.
  bool Replacing() const { return !tempPath_.empty(); }
  const std::string& TempPath() const { return tempPath_; }

  // Closes the listing; a temporary file then replaces the target. False on
  // failure, with the temporary file removed and the target as it was.
  bool Finish();
  // Closes the listing and removes a temporary file; the target stays as it was.
  void Discard();

  // The step that failed ("cannot create the listing file", ...) and its errno.
  const char* Step() const { return step_; }
  int ErrNo() const { return errNo_; }

 private:
  ListingOpen OpenDirect(const std::string& name, const std::vector<FileId>& inputs);
  ListingOpen OpenAppend(const std::string& name, const std::vector<FileId>& inputs);
  bool MakeTemp(const std::string& target);
  ListingOpen Fail(const char* step, int err);
  void DropTemp();

  int fd_ = -1;
  std::string target_;    // the file the temporary file replaces
  std::string tempPath_;  // the temporary file, empty when the target is written itself
  int slot_ = -1;         // the temporary file's entry in the signal cleanup list
  const char* step_ = "";
  int errNo_ = 0;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary listings still in
// progress before the signal ends the program as it would have. For a
// program's main only; a signal ignored at the program's start stays ignored.
void InstallListingSignalCleanup();

}  // namespace kvex
