// Running the engine's shell interface from bash in a test's own folder.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace shelltest {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void Write(const fs::path& p, const std::string& data) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << data;
}

// A fresh folder for one test, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "kvexshell.XXXXXX").string();
    if (mkdtemp(t.data()) != nullptr) path_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Outcome {
  int rc = -1;
  std::string out, err;
};

// Runs script with bash in dir, $K naming the engine; standard output and
// standard error are collected through files of the folder, and the
// temporary files of every program it starts stay in the folder too.
inline Outcome Bash(const fs::path& dir, const std::string& script) {
  Write(dir / ".script", script);
  fs::create_directory(dir / ".tmp");
  const std::string cmd = "cd '" + dir.string() + "' && TMPDIR='" + (dir / ".tmp").string() +
                          "' K='" KVEX_ENGINE_EXE "' bash .script >.out 2>.err </dev/null";
  const int st = std::system(cmd.c_str());
  Outcome o;
  o.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  o.out = Read(dir / ".out");
  o.err = Read(dir / ".err");
  return o;
}

}  // namespace shelltest
