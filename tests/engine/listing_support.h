// Shared helpers of the listing tests: a scratch directory with the two input
// files, a run of the engine program in it, and the composition of expected
// listing lines at the columns of the line layout.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace lsttest {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

// A scratch directory holding new.txt and old.txt with a fixed modification
// time, so that the title lines of the listing are known in advance.
class Scratch {
 public:
  Scratch() {
    char tmpl[] = "/tmp/kvexlst-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) throw std::runtime_error("mkdtemp failed");
    char real[PATH_MAX];
    dir_ = realpath(d, real) ? real : d;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Writes both inputs and stamps them 29 May 1997, 14:03 local time.
  void SetInputs(const std::string& newText, const std::string& oldText) {
    WriteAll(Path("new.txt"), newText);
    WriteAll(Path("old.txt"), oldText);
    std::tm tm{};
    tm.tm_year = 97;
    tm.tm_mon = 4;
    tm.tm_mday = 29;
    tm.tm_hour = 14;
    tm.tm_min = 3;
    tm.tm_isdst = -1;
    utimbuf times{};
    times.actime = times.modtime = std::mktime(&tm);
    utime(Path("new.txt").c_str(), &times);
    utime(Path("old.txt").c_str(), &times);
  }

  // Runs the engine on new.txt and old.txt with the given words after the
  // names and returns the listing file's bytes.
  std::string Run(const std::string& words) const {
    std::remove(Path("out.lst").c_str());
    std::string cmd = "cd '" + dir_ + "' && '" KVEX_ENGINE_EXE "' new.txt old.txt " + words +
                      " ot=out.lst >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    (void)rc;
    return ReadAll(Path("out.lst"));
  }

  std::string Title(const char* prefix, const std::string& name) const {
    return std::string(prefix) + Path(name) + " - (05/29/97 14:03)";
  }

 private:
  std::string dir_;
};

// Expected listing text: "@NEW@" and "@OLD@" lines become the title lines,
// every line end becomes CR LF; with cut80 each line keeps 80 characters.
inline std::string Expand(const std::string& text, const Scratch& s, bool cut80 = false) {
  std::string out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line == "@NEW@") line = s.Title("New File = ", "new.txt");
    if (line == "@OLD@") line = s.Title("Old File = ", "old.txt");
    if (cut80 && line.size() > 80) line.resize(80);
    out += line;
    out += "\r\n";
  }
  return out;
}

// Points at the first differing line, for a readable failure.
inline std::string FirstDiff(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int n = 1;; ++n) {
    bool ea = !std::getline(a, la), eb = !std::getline(b, lb);
    if (ea && eb) return "identical lines";
    if (ea || eb || la != lb)
      return "line " + std::to_string(n) + "\n want: [" + (ea ? "<end>" : la) + "]\n  got: [" +
             (eb ? "<end>" : lb) + "]";
  }
}

// One listing line composed at the columns of the line layout, trailing blanks
// dropped (a single blank when nothing is left).
inline std::string Lst(const std::string& flag, const std::string& text, long newNum,
                       const std::string& type, long oldNum, long len = -1) {
  std::string b(132, ' ');
  auto put = [&](size_t col, const std::string& s) {
    for (size_t i = 0; i < s.size() && col + i < b.size(); ++i) b[col + i] = s[i];
  };
  char num[32];
  put(0, flag);
  put(4, text.substr(0, 80));
  if (newNum >= 0) {
    std::snprintf(num, sizeof num, "%05ld", newNum);
    put(86, num);
  }
  put(93, type);
  if (oldNum >= 0) {
    std::snprintf(num, sizeof num, "%05ld", oldNum);
    put(106, num);
  }
  if (len >= 0) put(113, "LEN = " + std::to_string(len));
  size_t end = b.find_last_not_of(' ');
  return end == std::string::npos ? " " : b.substr(0, end + 1);
}

}  // namespace lsttest
