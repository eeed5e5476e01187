// The engine program started directly: file and listing names of every kind
// reach the run whole, an incomplete "subc" argument is left out with a
// warning, and a file that cannot be opened is named on standard error with
// the cause.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

using lsttest::ReadAll;
using lsttest::WriteAll;

const std::string kText = "alpha\nbeta\n";
const std::string kEqual = "The processed files compare as equivalent files. \n";
const std::string kUnexpected =
    " Unexpected error has occurred.  Error condition may be better determined via the output "
    "file\n";

using Result = lsttest::Captured;

// Runs the engine with args in dir; its output goes to files beside dir.
Result Engine(const fs::path& dir, const std::vector<std::string>& args) {
  return lsttest::RunCaptured(dir, KVEX_ENGINE_EXE, args, 0, dir.string() + ".out",
                              dir.string() + ".err");
}

std::vector<std::string> Names(const fs::path& dir) { return lsttest::SortedNames(dir); }

class DirectDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeRealTempDir("/tmp/kvex_direct_XXXXXX");
    ASSERT_FALSE(dir_.empty());
    WriteAll(dir_ / "same.txt", kText);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// ---- Names -------------------------------------------------------------------

struct NameCase {
  const char* name;      // what the file name holds
  std::string fileName;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNames[] = {
    {"blanks", "my new file.txt"},
    {"leading blank", " lead.txt"},
    {"trailing blank", "trail.txt "},
    {"leading quote", "\"q.txt"},
    {"trailing quote", "q.txt\""},
    {"quotes and blanks", "he said \"hi\" x.txt"},
    {"doubled quotes", "a\"\"b.txt"},
    {"a lone quote", "\""},
    {"quote then blank then ot=", "o.c\" ot=\"v.txt"},
    {"non-UTF-8 bytes", "caf\xe9 \xff\xfe.txt"},
    {"leading dash", "-x.txt"},
    {"two leading dashes", "--help"},
    {"looks like a listing keyword", "ot=x.txt"},
    {"looks like subc", "subc"},
};

class DirectNames : public DirectDir, public ::testing::WithParamInterface<NameCase> {};

// The title line names the file by its full path, followed by the date.
bool HasTitle(const std::string& listing, const std::string& prefix, const fs::path& p) {
  return listing.find(prefix + p.string() + " - (") != std::string::npos;
}

TEST_P(DirectNames, ReachTheRunWhole) {
  const std::string& name = GetParam().fileName;
  WriteAll(dir_ / name, kText);
  const std::string lst = name + ".lst";

  // As the new file, with a listing named after it.
  Result r = Engine(dir_, {name, "same.txt", "long", "ot=" + lst});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, kEqual);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(HasTitle(ReadAll(dir_ / lst), "New File = ", dir_ / name));
  std::vector<std::string> want{lst, name, "same.txt"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Names(dir_), want);

  // As the old file.
  r = Engine(dir_, {"same.txt", name, "long", "ot=out.lst"});
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, kEqual);
  EXPECT_TRUE(HasTitle(ReadAll(dir_ / "out.lst"), "Old File = ", dir_ / name));
  EXPECT_EQ(ReadAll(dir_ / name), kText);
}

INSTANTIATE_TEST_SUITE_P(Table, DirectNames, ::testing::ValuesIn(kNames),
                         kvextest::ByCaseName());

// ---- "subc" without its value -------------------------------------------------

struct SubcCase {
  const char* name;
  std::vector<std::string> args;  // after the two file names
  bool warned;                    // an argument was left out
  std::string optionsLine;        // the summary's options line, "" for none
};

void PrintTo(const SubcCase& c, std::ostream* os) { *os << c.name; }

const SubcCase kSubc[] = {
    {"bare subc before ot=", {"subc", "ot=out.lst"}, true, ""},
    {"subc= before ot=", {"subc=", "ot=out.lst"}, true, ""},
    {"subc=x before ot=", {"subc=x", "ot=out.lst"}, true, ""},
    {"capitals", {"SUBC", "ot=out.lst", "mx80"}, true, " OPTIONS = mx80\r\n"},
    {"complete subc stays", {"subc=\"#\"", "ot=out.lst"}, false, " OPTIONS = subc=\"#\"\r\n"},
    {"value without its closing quote stays", {"subc=\"#", "ot=out.lst"}, false,
     " OPTIONS = subc=\"#\"\r\n"},
};

class DirectSubc : public DirectDir, public ::testing::WithParamInterface<SubcCase> {};

TEST_P(DirectSubc, IncompleteArgumentIsLeftOut) {
  const SubcCase& c = GetParam();
  std::vector<std::string> args{"same.txt", "same.txt"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Result r = Engine(dir_, args);
  EXPECT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out, kEqual);
  if (c.warned) {
    EXPECT_NE(r.err.find("kvexeng: warning: \"" + c.args[0] + "\""), std::string::npos) << r.err;
  } else {
    EXPECT_EQ(r.err, "");
  }
  const std::string listing = ReadAll(dir_ / "out.lst");
  if (c.optionsLine.empty()) {
    EXPECT_EQ(listing.find(" OPTIONS ="), std::string::npos) << listing;
  } else {
    EXPECT_NE(listing.find(c.optionsLine), std::string::npos) << listing;
  }
  EXPECT_FALSE(fs::exists(dir_ / "Korvex.Del"));
}

INSTANTIATE_TEST_SUITE_P(Table, DirectSubc, ::testing::ValuesIn(kSubc),
                         kvextest::ByCaseName());

// ---- A file that exists but cannot be read ------------------------------------

// Runs the engine with args in dir as the user "nobody" when the test runs as
// root (root reads any file), as the current user otherwise.
Result EngineUnprivileged(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path errF = dir.string() + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    constexpr uid_t NOBODY = 65534;
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    const int err = open(errF.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
      _exit(125);
    std::vector<char*> av{const_cast<char*>(KVEX_ENGINE_EXE)};
    for (const auto& a : args) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    execv(KVEX_ENGINE_EXE, av.data());
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  Result r;
  r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.err = ReadAll(errF);
  fs::remove(errF);
  return r;
}

TEST_F(DirectDir, UnreadableOldFileIsNamedWithTheSystemsReason) {
  WriteAll(dir_ / "locked.txt", kText);
  fs::permissions(dir_ / "locked.txt", fs::perms::none);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // The listing goes where anybody may write.
  const Result r = EngineUnprivileged(dir_, {"same.txt", "locked.txt", "ot=/dev/null"});
  if (r.rc == 125) {
    GTEST_SKIP() << "cannot run as another user";
  }
  EXPECT_EQ(r.rc, 8);
  EXPECT_EQ(r.err, "kvexeng: cannot open the old file " + (dir_ / "locked.txt").string() +
                       ": Permission denied\n");
}

TEST_F(DirectDir, ListingInAFolderThatCannotBeWrittenIsNamed) {
  fs::create_directory(dir_ / "ro");
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir_ / "same.txt", fs::perms::owner_read | fs::perms::others_read);
  const Result r = EngineUnprivileged(dir_, {"same.txt", "same.txt", "ot=ro/out.lst"});
  if (r.rc == 125) {
    GTEST_SKIP() << "cannot run as another user";
  }
  EXPECT_EQ(r.rc, 24);
  EXPECT_EQ(r.err, "kvexeng: cannot create the listing file " + (dir_ / "ro/out.lst").string() +
                       ": Permission denied\n");
  EXPECT_FALSE(fs::exists(dir_ / "ro/out.lst"));
}

}  // namespace
