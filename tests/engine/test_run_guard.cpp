// A run broken off by an exception: the code, the listing's last line, the
// message on standard error and the block's text.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Driver.h"
#include "ListGen.h"
#include "kvexeng.h"

#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

const std::string kError01 =
    "ERROR01: Insufficient space for buffers available. Abort initialization.\r\n";

struct GuardCase {
  const char* name;
  const char* words;  // after the two file names and the listing name
  bool oldExists;
  // How far the run gets before the exception: 0 parsed only, 1 prepared
  // (Inita), 2 prepared and some listing lines written.
  int stage;
  std::function<void()> thrower;
  int rc;
  std::string listing;  // the whole listing, "-" when none may exist
  std::string err;      // the last line on standard error
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

const GuardCase kCases[] = {
    {"std exception after the start", "", true, 1, [] { throw std::runtime_error("boom"); }, 32,
     " \r\n" + kError01, "kvexeng: unexpected error: boom\n"},
    {"out of memory, update listing", "revdel", true, 1, [] { throw std::bad_alloc(); }, 32,
     " \r\n./ * " + kError01, "kvexeng: unexpected error: not enough memory for the comparison\n"},
    {"not a std exception", "long", true, 1, [] { throw 7; }, 32, " \r\n" + kError01,
     "kvexeng: unexpected error: an unknown failure\n"},
    {"in the middle of the listing", "long", true, 2, [] { throw std::logic_error("x"); }, 32,
     " \r\nfirst line\r\nsecond line\r\n" + kError01, "kvexeng: unexpected error: x\n"},
    {"before the listing is opened", "", true, 0, [] { throw std::runtime_error("early"); }, 32,
     "-", "kvexeng: unexpected error: early\n"},
    {"after the run had failed", "", false, 1, [] { throw std::runtime_error("late"); }, 8, "",
     "kvexeng: unexpected error: late\n"},
    // A record field that says "no line" used as an index, in any build.
    {"line index outside the section", "long", true, 1,
     [] {
       const std::vector<kvex::WkS*> lines(3, nullptr);
       kvex::LineAt(lines, kvex::NOTSETUP);
     },
     32, " \r\n" + kError01, "kvexeng: unexpected error: line index outside the section\n"},
};

class RunGuard : public ::testing::TestWithParam<GuardCase> {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeRealTempDir("/tmp/kvex_guard_XXXXXX");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(RunGuard, EndsTheRunWithItsErrorLine) {
  const GuardCase& c = GetParam();
  const std::string n = (dir_ / "n.txt").string(), o = (dir_ / "o.txt").string();
  const std::string out = (dir_ / "out.lst").string();
  lsttest::WriteAll(n, "a\n");
  if (c.oldExists) lsttest::WriteAll(o, "b\n");

  auto R = std::make_unique<kvex::Run>();
  const auto rc = kvex::RunGuarded(*R, [&]() -> std::uint16_t {
    kvex::SetCmdText(*R, kvex::UNEXPECTEDMSG);
    kvex::CmdLnBkDown(*R, n + " " + o + " ot=" + out + " " + c.words);
    if (c.stage >= 1) kvex::Inita(*R);
    if (c.stage >= 2) {
      kvex::PutOutMsg(*R, "first line");
      kvex::PutOutMsg(*R, "second line");
      R->M.NewPgF = true;  // a page header was due
    }
    c.thrower();
    return 0;
  });

  EXPECT_EQ(rc, c.rc);
  EXPECT_EQ(R->M.RetCode, c.rc);
  // The last line reported; a failure before the exception keeps its own.
  ASSERT_GE(R->ErrText.size(), c.err.size());
  EXPECT_EQ(R->ErrText.substr(R->ErrText.size() - c.err.size()), c.err);
  EXPECT_EQ(R->DirectText, kvex::UNEXPECTEDMSG);
  EXPECT_FALSE(R->M.OutFHdl.IsOpen());
  EXPECT_FALSE(R->NFB.FHdl.IsOpen());
  if (c.listing == "-") {
    EXPECT_FALSE(fs::exists(out));
  } else if (!c.listing.empty()) {
    EXPECT_EQ(lsttest::ReadAll(out), c.listing);
  } else {
    const std::string s = lsttest::ReadAll(out);
    EXPECT_NE(s.find("ERROR03"), std::string::npos) << s;
    EXPECT_EQ(s.find("ERROR01"), std::string::npos) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RunGuard, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

TEST(RunGuardPassThrough, ARunThatEndsByItselfKeepsItsCode) {
  kvex::Run R;
  EXPECT_EQ(kvex::RunGuarded(R, [] { return std::uint16_t{16}; }), 16);
  EXPECT_EQ(R.ErrText, "");
}

}  // namespace
