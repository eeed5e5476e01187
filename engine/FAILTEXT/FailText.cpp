#include "FailText.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform.h"

namespace kvex {

std::string InputOpenCause(const std::string& name) {
  if (name.empty()) return "no name was given";
  struct stat st {};
  if (stat(name.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  // The status can be read, so the file itself refuses to be read; asking
  // the system again gives its reason. O_NONBLOCK as in the input's own open.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "cannot be read";
}

std::string InputOpenFault(const char* which, const std::string& name) {
  std::string line = std::string("cannot open the ") + which + " file";
  if (!name.empty()) line += " " + FullPath(name);
  return line + ": " + InputOpenCause(name);
}

std::string NamedFault(const std::string& fault, const std::string& name) {
  const std::size_t at = fault.find(": ");
  if (at == std::string::npos) return name + ": " + fault;
  return fault.substr(0, at) + " " + name + fault.substr(at);
}

}  // namespace kvex
