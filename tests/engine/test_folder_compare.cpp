// Folder compare: small trees built in a temporary folder, each pair's
// status and counts, the order of pairs, the independence of the number of
// workers, and the summary the program writes for two folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FolderCompare.h"
#include "FolderSummary.h"
#include "listing_support.h"

#include <nlohmann/json.hpp>
#include "../support/case_name.h"

namespace fs = std::filesystem;
using kvex::folder::CompareTrees;
using kvex::folder::FolderOptions;
using kvex::folder::PairResult;
using kvex::folder::PairStatus;

namespace {

// Two trees "n" (new) and "o" (old) under a fresh temporary folder.
class Trees {
 public:
  Trees() {
    dir_ = lsttest::MakeRealTempDir(fs::temp_directory_path().string() + "/kvexfold-XXXXXX");
    fs::create_directories(N());
    fs::create_directories(O());
  }
  ~Trees() {
    // Unreadable folders made by a case must be readable again to be removed.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    chmod((N() + "/locked").c_str(), 0700);
    chmod((O() + "/locked").c_str(), 0700);
    fs::remove_all(dir_, ec);
  }
  std::string N() const { return dir_ + "/n"; }
  std::string O() const { return dir_ + "/o"; }
  const std::string& Dir() const { return dir_; }
  void Put(const std::string& root, const std::string& rel, const std::string& bytes) const {
    const fs::path p = fs::path(root) / rel;
    fs::create_directories(p.parent_path());
    lsttest::WriteAll(p.string(), bytes);
  }

 private:
  std::string dir_;
};

std::vector<PairResult> Compare(const Trees& t, const FolderOptions& o) {
  std::vector<PairResult> out;
  CompareTrees(t.N(), t.O(), o, [&](const PairResult& r) { out.push_back(r); });
  return out;
}

const PairResult* Find(const std::vector<PairResult>& v, const std::string& path) {
  for (const auto& r : v)
    if (r.path == path) return &r;
  return nullptr;
}

struct Expect {
  std::string path;
  PairStatus status;
  long inserted = -1, deleted = -1, reformatted = -1;  // -1: not checked
};

struct TreeCase {
  const char* name;
  const char* keywords;
  void (*build)(const Trees&);
  std::vector<Expect> expect;
  std::vector<std::string> absent;  // paths that must not be reported
};

void Mixed(const Trees& t) {
  t.Put(t.N(), "same.c", "a\nb\n");
  t.Put(t.O(), "same.c", "a\nb\n");
  t.Put(t.N(), "sub/deep/r.c", "int x;\n");
  t.Put(t.O(), "sub/deep/r.c", "int  x;\n");
  t.Put(t.N(), "d.txt", "x\ny\nz\n");
  t.Put(t.O(), "d.txt", "x\nq\nz\n");
  t.Put(t.N(), "crlf.txt", "x\r\ny\r\n");
  t.Put(t.O(), "crlf.txt", "x\ny\n");
  t.Put(t.N(), "only new.txt", "n\n");
  t.Put(t.O(), "only \"old\".txt", "o\n");
  t.Put(t.N(), "empty", "");
  t.Put(t.O(), "empty", "");
  t.Put(t.N(), "bin", std::string("a\0b", 3));
  t.Put(t.O(), "bin", std::string("a\0c", 3));
  t.Put(t.N(), "bin.same", std::string("a\0b", 3));
  t.Put(t.O(), "bin.same", std::string("a\0b", 3));
  t.Put(t.N(), std::string("lat\xe9n.txt"), "x\n");
  t.Put(t.O(), std::string("lat\xe9n.txt"), "x\n");
  fs::create_directories(t.N() + "/emptydir");
}

void Special(const Trees& t) {
  t.Put(t.N(), "target", "t\n");
  t.Put(t.O(), "target", "t\n");
  symlink("target", (t.N() + "/link").c_str());
  symlink("target", (t.O() + "/link").c_str());
  symlink("target", (t.N() + "/link2").c_str());
  symlink("elsewhere", (t.O() + "/link2").c_str());
  // A link back to the root must not make the walk loop.
  symlink("..", (t.N() + "/loop").c_str());
  symlink("..", (t.O() + "/loop").c_str());
  mkfifo((t.N() + "/fifo").c_str(), 0600);
  mkfifo((t.O() + "/fifo").c_str(), 0600);
  t.Put(t.N(), "dirfile", "x\n");
  fs::create_directories(t.O() + "/dirfile");
  t.Put(t.O(), "dirfile/x", "x\n");
}

void Excludes(const Trees& t) {
  t.Put(t.N(), ".git/config", "a\n");
  t.Put(t.O(), ".git/config", "b\n");
  t.Put(t.N(), "build/out.o", "a\n");
  t.Put(t.N(), "keep.c", "a\n");
  t.Put(t.O(), "keep.c", "a\n");
  t.Put(t.N(), "x.tmp", "a\n");
}

void Comments(const Trees& t) {
  t.Put(t.N(), "a.cpp", "int x; // new words\nint y;\n");
  t.Put(t.O(), "a.cpp", "int x; // old words\nint y;\n");
  t.Put(t.N(), "b.cpp", "int x;\n");
  t.Put(t.O(), "b.cpp", "int z;\n");
}

class FolderTable : public ::testing::TestWithParam<TreeCase> {};

TEST_P(FolderTable, StatusAndCountsOfEachPair) {
  Trees t;
  GetParam().build(t);
  FolderOptions o;
  o.keywords = GetParam().keywords;
  if (std::string(GetParam().name) == "Excludes") o.excludes = {"build", "*.tmp"};
  const auto got = Compare(t, o);
  for (const Expect& e : GetParam().expect) {
    const PairResult* r = Find(got, e.path);
    ASSERT_NE(r, nullptr) << e.path;
    EXPECT_EQ(r->status, e.status) << e.path << ": " << kvex::folder::StatusName(r->status)
                                   << " " << r->reason;
    if (e.inserted >= 0) {
      EXPECT_EQ(r->inserted, e.inserted) << e.path;
    }
    if (e.deleted >= 0) {
      EXPECT_EQ(r->deleted, e.deleted) << e.path;
    }
    if (e.reformatted >= 0) {
      EXPECT_EQ(r->reformatted, e.reformatted) << e.path;
    }
  }
  for (const std::string& a : GetParam().absent) EXPECT_EQ(Find(got, a), nullptr) << a;
  for (std::size_t k = 1; k < got.size(); ++k) EXPECT_LT(got[k - 1].path, got[k].path);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderTable,
    ::testing::Values(
        TreeCase{"Mixed", "",
                 Mixed,
                 {{"same.c", PairStatus::Identical},
                  {"sub/deep/r.c", PairStatus::Different, 0, 0, 1},
                  {"d.txt", PairStatus::Different, 1, 1, 0},
                  {"crlf.txt", PairStatus::Equivalent, 0, 0, 0},
                  {"only new.txt", PairStatus::OnlyNew},
                  {"only \"old\".txt", PairStatus::OnlyOld},
                  {"empty", PairStatus::Identical},
                  {"bin", PairStatus::BinaryDifferent},
                  {"bin.same", PairStatus::Identical},
                  {"lat\xe9n.txt", PairStatus::Identical},
                  {"emptydir/", PairStatus::OnlyNew}},
                 {"sub", "sub/deep"}},
        TreeCase{"Special", "",
                 Special,
                 {{"link", PairStatus::Identical},
                  {"link2", PairStatus::Different},
                  {"loop", PairStatus::Identical},
                  {"fifo", PairStatus::Error},
                  {"dirfile", PairStatus::Error},
                  {"dirfile/x", PairStatus::OnlyOld}},
                 {"loop/target"}},
        TreeCase{"Excludes", "", Excludes, {{"keep.c", PairStatus::Identical}},
                 {".git/config", "build/out.o", "x.tmp"}},
        TreeCase{"Comments", "dcpp", Comments,
                 {{"a.cpp", PairStatus::FilteredEquivalent, 0, 0, 0},
                  {"b.cpp", PairStatus::Different, 1, 1, 0}},
                 {}}),
    kvextest::ByCaseName());

// A folder that cannot be read is reported with the reason; the walk goes on.
TEST(FolderCompare, UnreadableFolderIsReportedAndTheWalkGoesOn) {
  if (getuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
  Trees t;
  t.Put(t.N(), "locked/in.txt", "x\n");
  t.Put(t.O(), "locked/in.txt", "x\n");
  t.Put(t.N(), "z.txt", "x\n");
  t.Put(t.O(), "z.txt", "x\n");
  chmod((t.N() + "/locked").c_str(), 0);
  const auto got = Compare(t, FolderOptions{});
  const PairResult* r = Find(got, "locked");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, PairStatus::Error);
  EXPECT_NE(r->reason.find("Permission denied"), std::string::npos) << r->reason;
  EXPECT_EQ(Find(got, "locked/in.txt"), nullptr);
  ASSERT_NE(Find(got, "z.txt"), nullptr);
  EXPECT_EQ(Find(got, "z.txt")->status, PairStatus::Identical);
}

TEST(FolderCompare, DefaultExcludesCanBeTurnedOff) {
  Trees t;
  Excludes(t);
  FolderOptions o;
  o.defaultExcludes = false;
  const auto got = Compare(t, o);
  const PairResult* r = Find(got, ".git/config");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, PairStatus::Different);
}

// The summary is the same bytes whatever the number of workers.
TEST(FolderCompare, OutputDoesNotDependOnTheNumberOfWorkers) {
  Trees t;
  for (int k = 0; k < 60; ++k) {
    const std::string name = "d" + std::to_string(k % 7) + "/f" + std::to_string(k) + ".txt";
    std::string a, b;
    for (int l = 0; l < 50; ++l) {
      a += "line " + std::to_string(l) + "\n";
      b += (l % (k + 3) == 0 ? "changed " : "line ") + std::to_string(l) + "\n";
    }
    t.Put(t.N(), name, a);
    if (k % 11 != 0) t.Put(t.O(), name, b);
  }
  std::string first;
  for (unsigned jobs : {1u, 2u, 8u}) {
    FolderOptions o;
    o.jobs = jobs;
    std::string text;
    CompareTrees(t.N(), t.O(), o,
                 [&](const PairResult& r) { text += kvex::folder::FolderSummary::Line(r); });
    if (first.empty())
      first = text;
    else
      EXPECT_EQ(text, first) << jobs << " workers";
  }
  EXPECT_FALSE(first.empty());
}

// Pairs come in the byte order of their whole paths, although each folder is
// listed apart: a name such as "b.c" or "b-x" sorts between a folder "b" and
// what the folder holds, and an empty folder's pair sorts as its name.
TEST(FolderCompare, PairsAreInTheOrderOfTheirWholePaths) {
  Trees t;
  for (const char* f : {"a.c", "a/b", "a/b.c", "a/b-x/y", "a-b/z", "a0", "e.txt"})
    t.Put(t.N(), f, "x\n");
  t.Put(t.O(), "a/b/c", "x\n");
  fs::create_directories(t.N() + "/e");
  const std::vector<std::string> want = {"a-b/z", "a.c",  "a/b", "a/b-x/y", "a/b.c",
                                         "a/b/c", "a0",   "e/",  "e.txt"};
  for (unsigned jobs : {1u, 8u}) {
    FolderOptions o;
    o.jobs = jobs;
    std::vector<std::string> got;
    for (const PairResult& r : Compare(t, o)) got.push_back(r.path);
    EXPECT_EQ(got, want) << jobs << " workers";
  }
}

// The program compares two folders given by name and writes the summary to
// its listing; a folder against a file stays an error.
TEST(FolderCompare, ProgramWritesTheSummaryToItsListing) {
  Trees t;
  t.Put(t.N(), "a.txt", "x\ny\n");
  t.Put(t.O(), "a.txt", "x\nz\n");
  t.Put(t.N(), "b.txt", "same\n");
  t.Put(t.O(), "b.txt", "same\n");
  const std::string cmd = "cd '" + t.Dir() + "' && '" KVEX_ENGINE_EXE "' n o ot=out.lst > msg.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string lst = lsttest::ReadAll(t.Dir() + "/out.lst");
  EXPECT_NE(lst.find(" different                     1        1        0        0  a.txt\r\n"),
            std::string::npos)
      << lst;
  EXPECT_NE(lst.find(" identical                                                   b.txt\r\n"),
            std::string::npos)
      << lst;
  EXPECT_NE(lst.find(" INFORM01: The processed folders have differences.\r\n"), std::string::npos);
  EXPECT_EQ(lsttest::ReadAll(t.Dir() + "/msg.txt"), "The processed folders have differences.\n");

  const std::string bad = "cd '" + t.Dir() + "' && '" KVEX_ENGINE_EXE "' n o/a.txt ot=bad.lst >/dev/null 2>&1";
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 16);
}

// "pairs=" gives the pair records as JSON Lines that a parser reads back:
// header, one record a pair in path order with the summary's counts, totals.
// Paths that are not UTF-8 come back byte for byte through "raw".
TEST(FolderCompare, PairRecordsAreJsonLines) {
  Trees t;
  t.Put(t.N(), "a.txt", "x\ny\nm1\nm2\nm3\nm4\nq\n");
  t.Put(t.O(), "a.txt", "m1\nm2\nm3\nm4\nx\nz\nq\n");
  t.Put(t.N(), std::string("b\xff.txt"), "same\n");
  t.Put(t.O(), std::string("b\xff.txt"), "same\n");
  t.Put(t.N(), "c.txt", "only\n");
  const std::string cmd = "cd '" + t.Dir() +
                          "' && '" KVEX_ENGINE_EXE "' n o ot=out.lst fmvl pairs=p.json >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<nlohmann::json> recs;
  std::istringstream in(lsttest::ReadAll(t.Dir() + "/p.json"));
  for (std::string line; std::getline(in, line);) recs.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(recs.size(), 5u);
  EXPECT_EQ(recs[0]["type"], "header");
  EXPECT_EQ(recs[0]["format"], "kvex-folder");
  EXPECT_EQ(recs[0]["version"], 1);
  EXPECT_EQ(recs[0]["new"]["name"], t.N());
  EXPECT_EQ(recs[0]["options"]["keywords"], "fmvl");
  EXPECT_EQ(recs[1]["path"], "a.txt");
  EXPECT_EQ(recs[1]["status"], "different");
  EXPECT_EQ(recs[1]["moved"], 1);  // "x" moved; m1 to m4 stay matched
  EXPECT_EQ(recs[2]["raw"], true);
  std::string bytes;
  for (unsigned char c : recs[2]["path"].get<std::string>()) bytes += static_cast<char>(c);
  std::string rebuilt;  // UTF-8 of code points U+0000..U+00FF back to bytes
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(bytes[k]);
    if (c < 0x80) rebuilt += static_cast<char>(c);
    else rebuilt += static_cast<char>(((c & 0x1F) << 6) | (bytes[++k] & 0x3F));
  }
  EXPECT_EQ(rebuilt, "b\xff.txt");
  EXPECT_EQ(recs[2]["status"], "identical");
  EXPECT_TRUE(recs[2]["inserted"].is_null());
  EXPECT_EQ(recs[3]["status"], "only in new");
  EXPECT_TRUE(recs[3]["old_kind"].is_null());
  EXPECT_EQ(recs[4]["type"], "totals");
  EXPECT_EQ(recs[4]["pairs"], 3);
  EXPECT_EQ(recs[4]["end_message"], "The processed folders have differences.");
  // The data file inside the working folder is not one of the pairs.
  EXPECT_EQ(lsttest::ReadAll(t.Dir() + "/out.lst").find("p.json"), std::string::npos);
}

// The listing written inside the new tree is not itself compared.
TEST(FolderCompare, ListingInsideATreeIsLeftOut) {
  Trees t;
  t.Put(t.N(), "a.txt", "x\n");
  t.Put(t.O(), "a.txt", "x\n");
  const std::string cmd = "cd '" + t.Dir() + "' && '" KVEX_ENGINE_EXE "' n o ot=n/out.lst >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string lst = lsttest::ReadAll(t.N() + "/out.lst");
  EXPECT_EQ(lst.find("out.lst"), std::string::npos) << lst;
  EXPECT_NE(lst.find("compare as equivalent folders"), std::string::npos) << lst;
}

}  // namespace

namespace {

// Runs a shell command in dir; returns its exit status.
int Shell(const std::string& dir, const std::string& cmd) {
  const int rc = std::system(("cd '" + dir + "' && " + cmd).c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A pair of trees with every kind of change a unified diff can carry.
void EditedTrees(const Trees& t) {
  std::string base;
  for (int l = 0; l < 300; ++l) base += "line " + std::to_string(l) + "\n";
  t.Put(t.N(), "keep.txt", base);
  t.Put(t.O(), "keep.txt", base);
  t.Put(t.N(), "src/edit.c", "int a;\n" + base + "int b;\n");
  t.Put(t.O(), "src/edit.c", base + "int c;\n");
  t.Put(t.N(), "src/crlf.txt", "one\r\ntwo\r\nthree");
  t.Put(t.O(), "src/crlf.txt", "one\r\n2\r\nthree\r\n");
  t.Put(t.N(), "src/spacing.c", "int  x;\n\tint y;\n");
  t.Put(t.O(), "src/spacing.c", "int x;\nint y;\n");
  t.Put(t.N(), "added/new file.txt", "fresh\nlines\n");
  t.Put(t.O(), "gone/old.txt", "stale\n");
  t.Put(t.N(), "empty.txt", "");
  t.Put(t.O(), "empty.txt", "was here\n");
}

}  // namespace

// Exit status of the shell interface on two folders, as diff -r gives it.
TEST(FolderShell, ExitStatusAsDiff) {
  Trees t;
  t.Put(t.N(), "a.txt", "x\n");
  t.Put(t.O(), "a.txt", "x\n");
  t.Put(t.N(), "b.cpp", "int x; // new\n");
  t.Put(t.O(), "b.cpp", "int x; // old\n");
  const std::string k = "'" KVEX_ENGINE_EXE "'";
  EXPECT_EQ(Shell(t.Dir(), k + " -q n o dcpp >/dev/null"), 0);
  EXPECT_EQ(Shell(t.Dir(), k + " -q n o >/dev/null"), 1);
  EXPECT_EQ(Shell(t.Dir(), k + " -q -x '*.cpp' n o >/dev/null"), 0);
  EXPECT_EQ(Shell(t.Dir(), k + " -q n o/a.txt >/dev/null 2>&1"), 2);
  mkfifo((t.N() + "/pipe").c_str(), 0600);
  mkfifo((t.O() + "/pipe").c_str(), 0600);
  EXPECT_EQ(Shell(t.Dir(), k + " -q n o dcpp >/dev/null 2>err.txt"), 2);
  EXPECT_NE(lsttest::ReadAll(t.Dir() + "/err.txt").find("n/pipe: the new name is a FIFO"),
            std::string::npos);
}

// The unified diff of two trees turns the old tree into the new one with
// patch -p1 and with git apply; it and the other formats are the same bytes
// for any number of workers.
TEST(FolderShell, UnifiedDiffRebuildsTheNewTree) {
  Trees t;
  EditedTrees(t);
  const std::string k = "'" KVEX_ENGINE_EXE "'";
  for (const char* fmt : {"-u", "--format=json --details", "--format=listing"}) {
    std::string first;
    for (const char* jobs : {"1", "2", "8"}) {
      ASSERT_EQ(Shell(t.Dir(), k + " " + fmt + " -j " + jobs + " n o > out.txt"), 1) << fmt;
      const std::string text = lsttest::ReadAll(t.Dir() + "/out.txt");
      if (first.empty())
        first = text;
      else
        EXPECT_EQ(text, first) << fmt << " with " << jobs << " workers";
    }
  }
  ASSERT_EQ(Shell(t.Dir(), k + " -u n o > tree.diff"), 1);
  ASSERT_EQ(Shell(t.Dir(), "cp -r o p && cd p && patch -s -p1 < ../tree.diff"), 0);
  EXPECT_EQ(Shell(t.Dir(), "diff -r n p"), 0);
  ASSERT_EQ(Shell(t.Dir(), "cp -r o g && cd g && git init -q && git apply ../tree.diff"), 0);
  EXPECT_EQ(Shell(t.Dir(), "diff -r -x .git n g"), 0);
}
