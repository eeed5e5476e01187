// Shared helpers of the engine program tests: whole-file reads and writes,
// temporary directories, starting the engine program with its output caught,
// the fixed modification time of the inputs, and the composition of expected
// listing lines at the columns of the line layout.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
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

// A file or directory name pattern in the temporary folder: TMPDIR, which
// the test program sets to a folder of its own, else /tmp.
inline std::string TempPattern(const std::string& name) {
  return (std::filesystem::temp_directory_path() / name).string();
}

// Makes a fresh directory from a mkdtemp pattern; "" when it cannot.
inline std::string MakeTempDir(std::string tmpl) {
  return mkdtemp(tmpl.data()) != nullptr ? tmpl : std::string();
}

// As MakeTempDir, with every link in the name resolved.
inline std::string MakeRealTempDir(const std::string& tmpl) {
  const std::string d = MakeTempDir(tmpl);
  char real[PATH_MAX];
  return !d.empty() && realpath(d.c_str(), real) != nullptr ? std::string(real) : std::string();
}

// Sets a file's access and modification time to 29 May 1997, 14:03 local
// time, so that the title lines of a listing are known in advance.
inline void StampMay1997(const std::string& path) {
  std::tm tm{};
  tm.tm_year = 97;
  tm.tm_mon = 4;
  tm.tm_mday = 29;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&tm);
  utime(path.c_str(), &times);
}

// Text split into its CR LF lines; a last line without CR LF counts too.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return out;
}

// Starts prog with args in directory dir, stdin from /dev/null, stdout into
// outFile and stderr into errFile, with at most asLimit bytes of address
// space when asLimit is not 0. Returns the child's id; the caller waits.
inline pid_t SpawnIn(const std::string& dir, const std::string& prog,
                     const std::vector<std::string>& args, rlim_t asLimit,
                     const std::string& outFile, const std::string& errFile) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // The signals a test may send take their default course, whatever the
    // test runner ignores.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    if (asLimit != 0) {
      const struct rlimit lim{asLimit, asLimit};
      setrlimit(RLIMIT_AS, &lim);
    }
    int in = open("/dev/null", O_RDONLY);
    int o = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> av{const_cast<char*>(prog.c_str())};
    for (const auto& a : args) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    execv(prog.c_str(), av.data());
    _exit(127);
  }
  return pid;
}

// What a program run by RunCaptured did: its exit code (128 + the signal
// when a signal ended it) and what it wrote on standard output and error.
struct Captured {
  int rc = -1;
  std::string out, err;
};

// Runs prog as SpawnIn starts it, waits for it to end and returns what it
// did; outFile and errFile are removed afterwards.
inline Captured RunCaptured(const std::string& dir, const std::string& prog,
                            const std::vector<std::string>& args, rlim_t asLimit,
                            const std::string& outFile, const std::string& errFile) {
  const pid_t pid = SpawnIn(dir, prog, args, asLimit, outFile, errFile);
  int st = 0;
  waitpid(pid, &st, 0);
  Captured r;
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = ReadAll(outFile);
  r.err = ReadAll(errFile);
  std::remove(outFile.c_str());
  std::remove(errFile.c_str());
  return r;
}

// The names in dir, sorted.
inline std::vector<std::string> SortedNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch directory holding new.txt and old.txt with a fixed modification
// time, so that the title lines of the listing are known in advance.
class Scratch {
 public:
  Scratch() {
    const std::string d = MakeTempDir(TempPattern("kvexlst-XXXXXX"));
    if (d.empty()) throw std::runtime_error("mkdtemp failed");
    char real[PATH_MAX];
    dir_ = realpath(d.c_str(), real) ? real : d;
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
    StampMay1997(Path("new.txt"));
    StampMay1997(Path("old.txt"));
  }

  // Runs the engine in the directory with the given command line words, its
  // messages dropped.
  void Engine(const std::string& words) const {
    const std::string cmd =
        "cd '" + dir_ + "' && '" KVEX_ENGINE_EXE "' " + words + " >/dev/null 2>&1";
    int rc = std::system(cmd.c_str());
    (void)rc;
  }

  // Runs the engine on new.txt and old.txt with the given words after the
  // names and returns the listing file's bytes.
  std::string Run(const std::string& words) const {
    std::remove(Path("out.lst").c_str());
    Engine("new.txt old.txt " + words + " ot=out.lst");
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
