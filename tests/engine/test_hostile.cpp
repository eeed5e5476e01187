// The built engine program against hostile inputs: degenerate and huge files,
// binary data, things that are not regular files, listing names that cannot
// or must not be written, oversized command lines and bad block tokens, and
// the world changing under a run: a listing name swapped for a link to an
// input, signals, runs appending to one listing at once, an input that
// changes while it is read. Every case must end by itself with the expected
// code and message (or the signal sent), without a crash, and leave every
// input exactly as it was (but the one a case changes on purpose).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <atomic>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

using lsttest::ReadAll;
using lsttest::SpawnIn;
using lsttest::WriteAll;

// A program that has not ended after this long is taken to hang and is
// killed; it only bounds a failure, no case comes near it.
constexpr int kHangSeconds = 300;

const std::string kUnexpected =
    " Unexpected error has occurred.  Error condition may be better determined via the output "
    "file";
const std::string kEqual = "The processed files compare as equivalent files. ";
const std::string kFiltered = "The processed files compare as filtered equivalent files. ";
const std::string kDiffers = "The processed files have differences            .";
const std::string kError02 = "ERROR02: New file name or path in error. Name follows.";
const std::string kError03 = "ERROR03: Old file name or path in error. Name follows.";

// 64-bit FNV-1a of a file's bytes, read in blocks.
std::uint64_t HashFile(const fs::path& p) {
  std::uint64_t h = 14695981039346656037ull;
  std::ifstream in(p, std::ios::binary);
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h ^= static_cast<unsigned char>(buf[i]);
      h *= 1099511628211ull;
    }
  }
  return h;
}

// What a directory holds: each regular file's hash, each link's target, and
// the kind of everything else, by name.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename();
    if (e.is_symlink())
      s[n] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      s[n] = "file " + std::to_string(HashFile(e.path()));
    else
      s[n] = "other " + std::to_string(static_cast<int>(e.status().type()));
  }
  return s;
}

struct Result {
  int rc = -1;
  int signal = 0;  // the signal that ended the engine, 0 when it ended by itself
  bool crashed = false;
  bool hung = false;
  std::string out, err;
};

// What a case's hooks share with its run: the folder of the inputs, one for
// anything else, the running engine, and the listing when a hook read it
// from a pipe.
struct Scene {
  fs::path in, scratch;
  pid_t engine = -1;
  bool captured = false;
  std::string listing;
};
using Hook = void (*)(Scene&);

// Runs the engine with args in dir (stdin from /dev/null, output to files
// outside dir) and at most asLimit bytes of address space when asLimit is not
// 0, calls during (if any) while it runs, and kills it when it has not ended
// after kHangSeconds.
Result RunEngine(Scene& sc, const std::vector<std::string>& args, rlim_t asLimit, Hook during) {
  const fs::path outF = sc.scratch / "stdout", errF = sc.scratch / "stderr";
  const pid_t pid = SpawnIn(sc.in, KVEX_ENGINE_EXE, args, asLimit, outF, errF);
  sc.engine = pid;
  if (during != nullptr) during(sc);
  Result r;
  int st = 0;
  for (int waited = 0;; ++waited) {
    const pid_t got = waitpid(pid, &st, WNOHANG);
    if (got == pid) break;
    if (waited >= kHangSeconds * 20) {
      r.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      break;
    }
    poll(nullptr, 0, 50);
  }
  r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
  r.crashed = r.signal != 0 && !r.hung;
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = ReadAll(outF);
  r.err = ReadAll(errF);
  return r;
}

// ---- Inputs, generated once for the whole table --------------------------------

constexpr int kManyLines = 1000000;           // lines of the identical-lines file
constexpr std::size_t kLongLine = 2u << 20;   // bytes of the single-line file
constexpr std::size_t kRandomBytes = 256 * 1024;
constexpr int kBigLines = 40000;              // lines of 1000 characters: five sections
// The address space the run on two 40 MB files must do with: well below the
// size of its inputs, so a run that held more than a section would fail.
constexpr rlim_t kBigAddressSpace = 48u << 20;

std::string RandomBytes(unsigned seed, std::size_t n) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

std::string ManyLines(const char* extra) {
  std::string s;
  s.reserve(2 * kManyLines + 2);
  for (int i = 0; i < kManyLines; ++i) s += "a\n";
  return s + extra;
}

std::string LongLine(bool changed) {
  std::string s(kLongLine, 'x');
  if (changed) s[kLongLine / 2] = 'y';
  return s;
}

// Lines of a thousand characters; the changed copy differs in one line of
// every section.
std::string BigFile(bool changed) {
  std::string s;
  for (int i = 0; i < kBigLines; ++i) {
    std::string l = std::to_string(i) + std::string(1000, 'b') + "\n";
    if (changed && i % 8000 == 17) l[1] = 'c';
    s += l;
  }
  return s;
}

// Forty distinct lines, line 21 one of two texts that share a hash value.
std::string Colliding(const char* line21) {
  std::string s;
  for (int i = 1; i <= 40; ++i) s += (i == 21 ? std::string(line21) : "line " + std::to_string(i)) + "\n";
  return s;
}

constexpr int kCubicLines = 24000;  // three sections of lines that drive the searches to their bound

// New lines a,a,b,b,... (pairs) or old lines a,b,a,b,...
std::string Cubic(bool pairs) {
  std::string s;
  for (int i = 0; i < kCubicLines; ++i) s += ((pairs ? i / 2 : i) % 2 ? "b\n" : "a\n");
  return s;
}

// Makes the input a case names, when it is one of ours: a regular file, the
// directory "sub", the named pipe "fifo" or the link "link.txt" to "o.txt".
void MakeInput(const fs::path& d, const std::string& name) {
  static const std::map<std::string, std::string (*)()> files = {
      {"empty", [] { return std::string(); }},
      {"empty2", [] { return std::string(); }},
      {"x.txt", [] { return std::string("x\n"); }},
      {"cr", [] { return std::string("\r"); }},
      {"cr2", [] { return std::string("\r"); }},
      {"eofs", [] { return std::string("\x1a\x1a\x1a\x1a"); }},
      {"eofmid", [] { return std::string("before\n\x1a after\n"); }},
      {"before", [] { return std::string("before\n"); }},
      {"nul", [] { return std::string("\0\0\0\n\0a\0\n\0", 9); }},
      {"nul2", [] { return std::string("\0\0\0\n\0b\0\n\0", 9); }},
      {"long1", [] { return LongLine(false); }},
      {"long2", [] { return LongLine(false); }},
      {"long3", [] { return LongLine(true); }},
      {"many1", [] { return ManyLines(""); }},
      {"many2", [] { return ManyLines(""); }},
      {"many3", [] { return ManyLines("b\n"); }},
      {"rand1", [] { return RandomBytes(1, kRandomBytes); }},
      {"rand2", [] { return RandomBytes(2, kRandomBytes); }},
      {"big1", [] { return BigFile(false); }},
      {"big2", [] { return BigFile(true); }},
      {"n.txt", [] { return std::string("alpha\nbeta\n"); }},
      {"o.txt", [] { return std::string("alpha\ngamma\n"); }},
      {"n.c", [] { return std::string("int main() { return 0; }\n"); }},
      {"victim.txt", [] { return std::string("must stay as it is\n"); }},
      {"coll1", [] { return Colliding("limit = 1234"); }},
      {"coll2", [] { return Colliding("limit = 3412"); }},
      {"cubic1", [] { return Cubic(true); }},
      {"cubic2", [] { return Cubic(false); }},
  };
  if (auto f = files.find(name); f != files.end()) {
    if (!fs::exists(d / name)) WriteAll(d / name, f->second());
  } else if (name == "sub") {
    fs::create_directory(d / name);
  } else if (name == "fifo") {
    mkfifo((d / name).c_str(), 0600);
  } else if (name == "link.txt") {
    MakeInput(d, "o.txt");
    fs::create_symlink("o.txt", d / name);
  }
}

// ---- Hooks: the world changing under a run --------------------------------------

// Waits a moment between two looks at something another process does.
void Pause() { poll(nullptr, 0, 2); }

// True when the process has ended (also when it is a zombie not yet waited for).
bool Ended(pid_t pid) {
  const std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z';
}

// True when the process holds a descriptor of the file p.
bool HoldsOpen(pid_t pid, const fs::path& p) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code rec;
    if (fs::read_symlink(e.path(), rec) == p) return true;
  }
  return false;
}

const std::string kPrevious = " the listing of an earlier run\r\n";

void PreviousListing(Scene& sc) { WriteAll(sc.in / "out.lst", kPrevious); }

// Sends Sig once the engine has written a good part of its listing to the
// temporary file beside out.lst (the run is then far from its end).
template <int Sig>
void InterruptWhileWriting(Scene& sc) {
  constexpr std::uintmax_t kWritten = 1u << 20;
  for (int looks = 0; looks < kHangSeconds * 500 && !Ended(sc.engine); ++looks) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(sc.in, ec)) {
      const std::string n = e.path().filename();
      std::error_code sec;
      if (n.rfind(".out.lst.", 0) == 0 && fs::file_size(e.path(), sec) >= kWritten) {
        kill(sc.engine, Sig);
        return;
      }
    }
    Pause();
  }
}

// Runs of the same command, each with its own new file, appending to out.lst
// at once; the first is the table's run.
constexpr int kAppenders = 20;
constexpr int kAppendLines = 3000;  // some 300 KB of listing per run: many writes each

std::string AppendInput(int i) { return "ap" + std::to_string(100 + i) + ".txt"; }

std::vector<std::string> AppendArgs(int i, const std::string& listing) {
  return {AppendInput(i), "o.txt", "long", "apnd", "ot=" + listing};
}

void AppendInputs(Scene& sc) {
  for (int i = 0; i < kAppenders; ++i) {
    std::string s;
    for (int k = 0; k < kAppendLines; ++k)
      s += "run " + std::to_string(i) + " line " + std::to_string(k) + " of the appending runs\n";
    WriteAll(sc.in / AppendInput(i), s);
  }
  WriteAll(sc.in / "out.lst", "before\r\n");
}

int WaitFor(pid_t pid) {
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void StartOtherAppenders(Scene& sc) {
  std::vector<pid_t> pids;
  for (int i = 1; i < kAppenders; ++i) {
    const std::string tag = std::to_string(i);
    pids.push_back(SpawnIn(sc.in, KVEX_ENGINE_EXE, AppendArgs(i, "out.lst"), 0,
                           sc.scratch / ("apnd.out" + tag), sc.scratch / ("apnd.err" + tag)));
  }
  for (pid_t p : pids) EXPECT_EQ(WaitFor(p), 0);
}

// out.lst holds what it held before and then each run's listing whole, in
// some order: each run's listing is what the same run writes alone.
void EachAppendStaysTogether(Scene& sc) {
  std::vector<std::string> alone;
  for (int i = 0; i < kAppenders; ++i) {
    const fs::path solo = sc.scratch / "solo.lst";
    WriteAll(solo, "");
    const pid_t p = SpawnIn(sc.in, KVEX_ENGINE_EXE, AppendArgs(i, solo.string()), 0,
                            sc.scratch / "solo.out", sc.scratch / "solo.err");
    ASSERT_EQ(WaitFor(p), 0);
    alone.push_back(ReadAll(solo));
    ASSERT_GT(alone.back().size(), 4u * 65536) << "a run's listing must take many writes";
  }
  const std::string all = ReadAll(sc.in / "out.lst");
  ASSERT_EQ(all.rfind("before\r\n", 0), 0u);
  std::size_t at = 8;
  std::vector<bool> seen(kAppenders, false);
  for (int n = 0; n < kAppenders; ++n) {
    int found = -1;
    for (int i = 0; i < kAppenders && found < 0; ++i)
      if (!seen[i] && all.compare(at, alone[i].size(), alone[i]) == 0) found = i;
    ASSERT_GE(found, 0) << "the lines at byte " << at << " are no whole run's listing";
    seen[found] = true;
    at += alone[found].size();
  }
  EXPECT_EQ(at, all.size());
}

// Runs the engine again and again with the listing ot.lst while another
// thread swaps that name between absent and a link to the old file. Every
// run ends with 0 or 24, and the old file never changes (the snapshot).
void RunsWhileListingNameIsSwapped(Scene& sc) {
  constexpr int kRuns = 300;
  const fs::path name = sc.in / "ot.lst";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) {
      symlink("o.txt", name.c_str());
      unlink(name.c_str());
    }
  });
  for (int i = 0; i < kRuns; ++i) {
    const pid_t p = SpawnIn(sc.in, KVEX_ENGINE_EXE, {"n.txt", "o.txt", "ot=ot.lst"}, 0,
                            sc.scratch / "race.out", sc.scratch / "race.err");
    const int rc = WaitFor(p);
    EXPECT_TRUE(rc == 0 || rc == 24) << "run " << i << " ended with " << rc;
  }
  stop = true;
  swapper.join();
  std::error_code ec;
  fs::remove(name, ec);
}

// grow.txt gets a line more after the engine has opened both inputs, while
// the engine waits for a reader of its listing, the pipe out.lst; the listing
// is then read from the pipe.
void GrowInput(Scene& sc) {
  WriteAll(sc.in / "grow.txt", "alpha\nbeta\n");
  ASSERT_EQ(mkfifo((sc.in / "out.lst").c_str(), 0600), 0);
}

constexpr int kInputsOpenLooks = 5000;  // bounds a failure only: the open takes a moment

void GrowNewFileBeforeItIsRead(Scene& sc) {
  // The old file is opened after the new one's status was taken. An engine
  // that opens its listing first waits for the pipe's reader for ever.
  for (int looks = 0; !HoldsOpen(sc.engine, sc.in / "o.txt"); ++looks) {
    if (Ended(sc.engine) || looks > kInputsOpenLooks) {
      ADD_FAILURE() << "the engine did not open both inputs before its listing";
      kill(sc.engine, SIGKILL);
      return;
    }
    Pause();
  }
  std::ofstream(sc.in / "grow.txt", std::ios::app) << "a line added during the run\n";
  const int fd = open((sc.in / "out.lst").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      sc.listing.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 && (!sc.listing.empty() || Ended(sc.engine))) {
      break;  // the writer has come and gone
    } else {
      Pause();
    }
  }
  close(fd);
  sc.captured = true;
}

// ---- The table ----------------------------------------------------------------------

enum class Msg {
  None,        // nothing on standard output
  Equal,       // the end message of equivalent files
  Filtered,    // the end message of filtered equivalent files
  Differs,     // the end message of differing files
  Unexpected,  // the failure text the block keeps
};

struct Case {
  const char* name;
  std::vector<std::string> args;
  int rc;
  Msg msg;
  // Text the listing out.lst must hold (empty: not checked); "-" when no
  // listing may exist at all.
  std::string listingHas;
  // Text standard error must hold (empty: standard error must be empty).
  std::string errHas;
  rlim_t asLimit = 0;  // address space the engine is given, 0 for no limit
  std::string listingName = "out.lst";  // the listing the case writes
  std::vector<std::string> bystanders{};  // files made besides the inputs, never to change
  Hook setup = nullptr;   // makes what the case needs besides the named inputs
  Hook during = nullptr;  // acts while the engine runs
  Hook after = nullptr;   // runs more checks once the engine has ended
  int killedBy = 0;       // the signal the run must end with (then no code, no message)
  const char* changes = nullptr;  // the input the case changes on purpose
  // out.lst existed before the run and must stay exactly as it was.
  bool listingKept = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kLongName(10000, 'n');

// A command line of more than 10000 characters made of repeated options.
std::vector<std::string> ManyWords() {
  std::vector<std::string> a{"n.txt", "o.txt", "long", "ot=out.lst"};
  std::size_t len = 0;
  const char* words[] = {"icas", "rovr", "xdpl", "ieof", "mx80", "lorl", "fmvl", "zzzz", "subc=\"*\""};
  for (int i = 0; len < 10000; ++i) {
    a.push_back(words[i % 9]);
    len += a.back().size() + 1;
  }
  return a;
}

std::vector<Case> Cases() {
  return {
      {"empty files", {"empty", "empty2", "ot=out.lst"}, 0, Msg::Equal,
       " INFORM01: The processed files compare as equivalent files.\r\n", ""},
      {"empty against one line", {"empty", "x.txt", "long", "ot=out.lst"}, 0, Msg::Differs, "D -", ""},
      {"single CR each", {"cr", "cr2", "ot=out.lst"}, 0, Msg::Equal, "", ""},
      {"single CR against empty", {"cr", "empty", "long", "ot=out.lst"}, 0, Msg::Differs, "I -", ""},
      {"only EOF characters", {"eofs", "empty", "ot=out.lst"}, 0, Msg::Equal,
       "WARN02: New file EOF char(26) prematurely terminated text input.", ""},
      {"only EOF characters kept with ieof", {"eofs", "empty", "ieof", "ot=out.lst"}, 0, Msg::Differs,
       "WARN01", ""},
      {"EOF character in the middle", {"before", "eofmid", "ot=out.lst"}, 0, Msg::Equal,
       "WARN02: Old file EOF char(26) prematurely terminated text input.", ""},
      {"NUL bytes", {"nul", "nul2", "long", "ot=out.lst"}, 0, Msg::Differs, "I -", ""},
      {"NUL bytes, update deck", {"nul", "nul2", "revdel", "ot=out.lst"}, 0, Msg::Differs, "./ ", ""},
      {"2 MB single line, equal", {"long1", "long2", "ot=out.lst"}, 0, Msg::Equal, "", ""},
      {"2 MB single line, one byte differs", {"long1", "long3", "ot=out.lst"}, 0, Msg::Differs, "", ""},
      {"one million identical lines, equal", {"many1", "many2", "ot=out.lst"}, 0, Msg::Equal, "", ""},
      {"one million identical lines and one more", {"many3", "many1", "ot=out.lst"}, 0, Msg::Differs,
       "I -", ""},
      {"40 MB in five sections, memory bounded", {"big1", "big2", "delta", "ot=out.lst"}, 0,
       Msg::Differs, "", "", kBigAddressSpace},
      {"random binary data", {"rand1", "rand2", "long", "ot=out.lst"}, 0, Msg::Differs, "", ""},
      {"lines that share a hash value, rovr", {"coll1", "coll2", "rovr", "ot=out.lst"}, 0,
       Msg::Differs, "D - limit = 3412", ""},
      {"few lines in conflicting orders, moved lines", {"cubic1", "cubic2", "long", "fmvl", "ot=out.lst"},
       0, Msg::Differs, "24000 NEW FILE LINES PROCESSED", ""},
      {"random binary data, filters and update deck",
       {"rand1", "rand2", "revdel", "ddlc", "icas", "xtab=3", "ot=out.lst"}, 0, Msg::Differs, "", ""},
      {"random binary data, C++ filter", {"rand2", "rand1", "chng", "dcpp", "fmvl", "ot=out.lst"}, 0,
       Msg::Differs, "", ""},
      {"directory as new file", {"sub", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected, kError02,
       "/in/sub: is a directory\n"},
      {"directory as old file", {"n.txt", "sub", "ot=out.lst"}, 8, Msg::Unexpected, kError03,
       "/in/sub: is a directory\n"},
      {"named pipe as new file", {"fifo", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected, kError02,
       "/fifo: is not a regular file\n"},
      {"named pipe as old file", {"n.txt", "fifo", "ot=out.lst"}, 8, Msg::Unexpected, kError03,
       "kvexeng: cannot open the old file /"},
      {"/dev/zero as new file", {"/dev/zero", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected,
       kError02 + "\r\n/dev/zero\r\n", "kvexeng: cannot open the new file /dev/zero: is not a regular file\n"},
      {"/dev/zero as old file", {"n.txt", "/dev/zero", "ot=out.lst"}, 8, Msg::Unexpected,
       kError03 + "\r\n/dev/zero\r\n", "kvexeng: cannot open the old file /dev/zero: is not a regular file\n"},
      {"missing directory in the listing path", {"n.txt", "o.txt", "ot=nodir/deeper/out.lst"}, 24,
       Msg::Unexpected, "-", "nodir/deeper/out.lst"},
      {"listing names an input through a link", {"n.txt", "o.txt", "ot=link.txt"}, 24,
       Msg::Unexpected, "-", "link.txt"},
      {"listing names an input through a link, update deck", {"n.txt", "o.txt", "revdel", "ot=link.txt"},
       24, Msg::Unexpected, "-", "link.txt"},
      {"listing to a full device", {"n.txt", "o.txt", "ot=/dev/full"}, 24, Msg::Unexpected, "-",
       "No space left"},
      {"listing appended to a full device", {"n.txt", "o.txt", "apnd", "ot=/dev/full"}, 24,
       Msg::Unexpected, "-", "No space left"},
      {"listing path is a directory", {"n.txt", "o.txt", "ot=sub"}, 24, Msg::Unexpected, "-",
       "Is a directory"},
      {"command line of 10000 characters", ManyWords(), 0, Msg::Differs, " OPTIONS = ", ""},
      {"new file name of 10000 characters", {kLongName, "o.txt", "ot=out.lst"}, 16, Msg::Unexpected,
       kError02, kLongName + ": File name too long\n"},
      {"listing name of 10000 characters", {"n.txt", "o.txt", "ot=" + kLongName}, 24,
       Msg::Unexpected, "-", "File name too long"},
      // A name that holds a quote and what looks like a listing option is one
      // name: it can never send the listing into another file.
      {"name injecting a listing name", {"n.c", "o.c\" ot=\"victim.txt"}, 8,
       Msg::Unexpected, kError03, "/in/o.c\" ot=\"victim.txt: No such file or directory\n", 0,
       "Korvex.Del", {"victim.txt"}},
      {"block token not a number", {"adr=abc"}, 40, Msg::None, "-", "abc"},
      {"block token empty", {"adr="}, 40, Msg::None, "-", "kvexeng"},
      {"block token with trailing text", {"ADR=3x", "n.txt"}, 40, Msg::None, "-", "kvexeng"},
      {"block token too large", {"adr=99999999999999999999"}, 40, Msg::None, "-", "kvexeng"},
      {"block token negative", {"Adr=-7"}, 40, Msg::None, "-", "kvexeng"},
      {"block token names no descriptor", {"adr=987"}, 40, Msg::None, "-", "987"},
      {"block token names standard input", {"adr=0"}, 40, Msg::None, "-", "kvexeng"},
      {"read error on the new file", {"/proc/self/mem", "o.txt", "ot=out.lst"}, 16,
       Msg::Unexpected, " \r\n" + kError02 + "\r\n/proc/self/mem\r\n", "read error"},
      {"read error on the old file", {"n.txt", "/proc/self/mem", "ot=out.lst"}, 8, Msg::Unexpected,
       kError03 + "\r\n/proc/self/mem\r\n", "read error"},
      {.name = "listing name swapped for a link to the old file",
       .args = {"n.txt", "o.txt", "ot=out.lst"}, .rc = 0, .msg = Msg::Differs, .listingHas = "",
       .errHas = "", .after = RunsWhileListingNameIsSwapped},
      {.name = "SIGINT while writing keeps the previous listing",
       .args = {"many3", "many1", "long", "ot=out.lst"}, .rc = -1, .msg = Msg::None,
       .listingHas = kPrevious, .errHas = "", .setup = PreviousListing,
       .during = InterruptWhileWriting<SIGINT>, .killedBy = SIGINT, .listingKept = true},
      {.name = "SIGTERM while writing keeps the previous listing",
       .args = {"many3", "many1", "long", "ot=out.lst"}, .rc = -1, .msg = Msg::None,
       .listingHas = kPrevious, .errHas = "", .setup = PreviousListing,
       .during = InterruptWhileWriting<SIGTERM>, .killedBy = SIGTERM, .listingKept = true},
      {.name = "SIGHUP while writing keeps the previous listing",
       .args = {"many3", "many1", "long", "ot=out.lst"}, .rc = -1, .msg = Msg::None,
       .listingHas = kPrevious, .errHas = "", .setup = PreviousListing,
       .during = InterruptWhileWriting<SIGHUP>, .killedBy = SIGHUP, .listingKept = true},
      {.name = "twenty runs appending at once", .args = AppendArgs(0, "out.lst"), .rc = 0,
       .msg = Msg::Differs, .listingHas = "before\r\n \r\n", .errHas = "",
       .setup = AppendInputs, .during = StartOtherAppenders, .after = EachAppendStaysTogether},
      {.name = "new file grows during the run", .args = {"grow.txt", "o.txt", "ot=out.lst"},
       .rc = 16, .msg = Msg::Unexpected,
       .listingHas = " WARN03: New file changed while it was read; the comparison is not reliable.",
       .errHas = "grow.txt: the file changed while it was read", .setup = GrowInput,
       .during = GrowNewFileBeforeItIsRead, .changes = "grow.txt"},
  };
}

std::string Expected(Msg m) {
  switch (m) {
    case Msg::None: return "";
    case Msg::Equal: return kEqual + "\n";
    case Msg::Filtered: return kFiltered + "\n";
    case Msg::Differs: return kDiffers + "\n";
    case Msg::Unexpected: return kUnexpected + "\n";
  }
  return "";
}

// Every line of a listing ends in CR LF and holds no control character; lines
// other than update-deck data lines hold at most 132 characters.
void CheckListingLines(const std::string& s, bool deck) {
  std::size_t at = 0, line = 0;
  while (at < s.size()) {
    ++line;
    const std::size_t lf = s.find('\n', at);
    ASSERT_NE(lf, std::string::npos) << "line " << line << " has no end";
    ASSERT_TRUE(lf > at && s[lf - 1] == '\r') << "line " << line << " does not end in CR LF";
    if (!deck) {
      EXPECT_LE(lf - 1 - at, 132u) << "line " << line;
      for (std::size_t i = at; i + 1 < lf; ++i)
        ASSERT_GE(static_cast<unsigned char>(s[i]), 32u) << "control character in line " << line;
    }
    at = lf + 1;
  }
}

class Hostile : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    root_ = lsttest::MakeRealTempDir(lsttest::TempPattern("kvex_hostile_XXXXXX"));
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "in");
    fs::create_directory(root_ / "scratch");
    for (const std::string& a : GetParam().args)
      MakeInput(root_ / "in", a.rfind("ot=", 0) == 0 ? a.substr(3) : a);
    for (const std::string& b : GetParam().bystanders) MakeInput(root_ / "in", b);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_P(Hostile, EndsCleanlyAndChangesNoInput) {
  const Case& c = GetParam();
  const fs::path in = root_ / "in";
  Scene sc;
  sc.in = in;
  sc.scratch = root_ / "scratch";
  if (c.setup != nullptr) c.setup(sc);
  auto before = Snapshot(in);

  // An address-space limit cannot be combined with the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__)
  const rlim_t asLimit = 0;
#else
  const rlim_t asLimit = c.asLimit;
#endif
  const Result r = RunEngine(sc, c.args, asLimit, c.during);
  if (c.after != nullptr) c.after(sc);

  EXPECT_FALSE(r.hung) << "killed after " << kHangSeconds << " s";
  if (c.killedBy != 0) {
    EXPECT_EQ(r.signal, c.killedBy) << "ended with " << r.rc << ": " << r.err;
  } else {
    EXPECT_FALSE(r.crashed) << r.err;
    EXPECT_EQ(r.rc, c.rc) << r.err;
  }
  EXPECT_EQ(r.out, Expected(c.msg));
  if (c.errHas.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;

  auto after = Snapshot(in);
  if (c.changes != nullptr) {
    EXPECT_NE(after[c.changes], before[c.changes]);
    before.erase(c.changes);
    after.erase(c.changes);
  }
  const bool listed = after.count(c.listingName) == 1;
  if (!c.listingKept) {
    before.erase(c.listingName);
    after.erase(c.listingName);
  }
  EXPECT_EQ(after, before) << "an input or the directory was changed";
  if (c.listingHas == "-") {
    EXPECT_FALSE(listed);
  } else {
    ASSERT_TRUE(listed || sc.captured);
    const std::string s = sc.captured ? sc.listing : ReadAll(in / c.listingName);
    if (!c.listingHas.empty()) {
      EXPECT_NE(s.find(c.listingHas), std::string::npos) << s.substr(0, 2000);
    }
    const bool deck = std::find(c.args.begin(), c.args.end(), "revdel") != c.args.end();
    CheckListingLines(s, deck);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(Cases()),
                         kvextest::ByCaseName());

}  // namespace
