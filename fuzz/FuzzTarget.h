// What the three fuzzer programs share: a private scratch directory that is
// removed when the fuzzer ends, and the report of a broken promise.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace kvexfuzz {

// A directory of our own under $TMPDIR, or else under /dev/shm (memory, so
// the files every execution writes and reads never reach a disk) or /tmp,
// made once per process and emptied and removed at exit.
inline const std::string& ScratchDir() {
  static const std::string dir = [] {
    const char* env = std::getenv("TMPDIR");
    std::string base = env && *env ? env : access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string tmpl = base + "/kvexfuzz-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    return tmpl;
  }();
  static const bool cleanup = [] {
    std::atexit([] {
      const std::string& d = ScratchDir();
      if (DIR* h = opendir(d.c_str())) {
        while (dirent* e = readdir(h)) {
          const std::string n = e->d_name;
          if (n != "." && n != "..") unlink((d + "/" + n).c_str());
        }
        closedir(h);
      }
      rmdir(d.c_str());
    });
    return true;
  }();
  (void)cleanup;
  return dir;
}

// A broken promise is a finding: say which and stop, so the fuzzer keeps the input.
inline void Check(const std::string& broken) {
  if (broken.empty()) return;
  std::fprintf(stderr, "kvexfuzz: broken promise: %s\n", broken.c_str());
  std::abort();
}

}  // namespace kvexfuzz
