// The built engine program against hostile inputs: degenerate and huge files,
// binary data, things that are not regular files, listing names that cannot
// or must not be written, oversized command lines and bad block tokens.
// Every case must end by itself with the expected code and message, without
// a crash, and leave every input exactly as it was.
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
#include <map>
#include <random>
#include <string>
#include <vector>

#include "listing_support.h"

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
  bool crashed = false;
  bool hung = false;
  std::string out, err;
};

// Runs the engine with args in dir (stdin from /dev/null, output to files
// outside dir) and at most asLimit bytes of address space when asLimit is not
// 0, killing it when it has not ended after kHangSeconds.
Result RunEngine(const fs::path& dir, const fs::path& scratch, const std::vector<std::string>& args,
                 rlim_t asLimit) {
  const fs::path outF = scratch / "stdout", errF = scratch / "stderr";
  const pid_t pid = SpawnIn(dir, KVEX_ENGINE_EXE, args, asLimit, outF, errF);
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
  r.crashed = WIFSIGNALED(st) && !r.hung;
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
      {"directory as new file", {"sub", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected, kError02, ""},
      {"directory as old file", {"n.txt", "sub", "ot=out.lst"}, 8, Msg::Unexpected, kError03, ""},
      {"named pipe as new file", {"fifo", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected, kError02, ""},
      {"named pipe as old file", {"n.txt", "fifo", "ot=out.lst"}, 8, Msg::Unexpected, kError03, ""},
      {"/dev/zero as new file", {"/dev/zero", "o.txt", "ot=out.lst"}, 16, Msg::Unexpected,
       kError02 + "\r\n/dev/zero\r\n", ""},
      {"/dev/zero as old file", {"n.txt", "/dev/zero", "ot=out.lst"}, 8, Msg::Unexpected,
       kError03 + "\r\n/dev/zero\r\n", ""},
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
       kError02, ""},
      {"listing name of 10000 characters", {"n.txt", "o.txt", "ot=" + kLongName}, 24,
       Msg::Unexpected, "-", "File name too long"},
      {"block token not a number", {"adr=abc"}, 40, Msg::None, "-", "abc"},
      {"block token empty", {"adr="}, 40, Msg::None, "-", "kvexeng"},
      {"block token with trailing text", {"ADR=3x", "n.txt"}, 40, Msg::None, "-", "kvexeng"},
      {"block token too large", {"adr=99999999999999999999"}, 40, Msg::None, "-", "kvexeng"},
      {"block token negative", {"Adr=-7"}, 40, Msg::None, "-", "kvexeng"},
      {"block token names no descriptor", {"adr=987"}, 40, Msg::None, "-", "987"},
      {"block token names standard input", {"adr=0"}, 40, Msg::None, "-", "kvexeng"},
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
    root_ = lsttest::MakeRealTempDir("/tmp/kvex_hostile_XXXXXX");
    ASSERT_FALSE(root_.empty());
    fs::create_directory(root_ / "in");
    fs::create_directory(root_ / "scratch");
    for (const std::string& a : GetParam().args)
      MakeInput(root_ / "in", a.rfind("ot=", 0) == 0 ? a.substr(3) : a);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_P(Hostile, EndsCleanlyAndChangesNoInput) {
  const Case& c = GetParam();
  const fs::path in = root_ / "in";
  const auto before = Snapshot(in);

  // An address-space limit cannot be combined with the sanitizers' shadow memory.
#if defined(__SANITIZE_ADDRESS__)
  const rlim_t asLimit = 0;
#else
  const rlim_t asLimit = c.asLimit;
#endif
  const Result r = RunEngine(in, root_ / "scratch", c.args, asLimit);

  EXPECT_FALSE(r.hung) << "killed after " << kHangSeconds << " s";
  EXPECT_FALSE(r.crashed) << r.err;
  EXPECT_EQ(r.rc, c.rc) << r.err;
  EXPECT_EQ(r.out, Expected(c.msg));
  if (c.errHas.empty())
    EXPECT_EQ(r.err, "");
  else
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;

  auto after = Snapshot(in);
  const bool listed = after.erase("out.lst") == 1;
  EXPECT_EQ(after, before) << "an input or the directory was changed";
  if (c.listingHas == "-") {
    EXPECT_FALSE(listed);
  } else {
    ASSERT_TRUE(listed);
    const std::string s = ReadAll(in / "out.lst");
    if (!c.listingHas.empty()) EXPECT_NE(s.find(c.listingHas), std::string::npos) << s.substr(0, 2000);
    const bool deck = std::find(c.args.begin(), c.args.end(), "revdel") != c.args.end();
    CheckListingLines(s, deck);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           std::string n;
                           for (const char* p = i.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

}  // namespace
