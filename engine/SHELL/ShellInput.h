// An input of the shell interface made readable by the engine: a regular
// file is read where it is; standard input ("-"), a pipe, a FIFO, a
// character device or a process substitution is copied once into a private
// unlinked memory file, so that the engine can read it again for every
// section while memory stays bounded by the page cache.
#pragma once

#include <ctime>
#include <string>

namespace kvex::shell {

class ShellInput {
 public:
  ShellInput() = default;
  ~ShellInput();
  ShellInput(const ShellInput&) = delete;
  ShellInput& operator=(const ShellInput&) = delete;

  // Makes the input named name ready ("-" is standard input). False with
  // err set ("NAME: reason") when it cannot be opened, read or copied, or
  // when it is a directory.
  bool Prepare(const std::string& name, std::string& err);

  // The name under which the engine opens the input.
  const std::string& EnginePath() const { return path_; }
  // The name as given.
  const std::string& Name() const { return name_; }
  // Its modification time (for a copied input: the time of the copy).
  const timespec& ModTime() const { return mtime_; }
  bool Copied() const { return copyFd_ >= 0; }

 private:
  bool CopyFrom(int fd, std::string& err);
  std::string name_;
  std::string path_;
  timespec mtime_{};
  int copyFd_ = -1;
};

// True when the two inputs' bytes differ (or one cannot be read).
bool BytesDiffer(const std::string& a, const std::string& b);

}  // namespace kvex::shell
