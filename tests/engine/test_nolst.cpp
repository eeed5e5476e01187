// A run without a listing ("nolst") counts the files as the Long listing
// does: the same totals, the same end message, and nothing written.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "Driver.h"
#include "kvexeng.h"

#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

// Runs the same pair of files twice, once with the Long listing and once with "nolst", and expects
// both to agree. The table supplies the texts, the options and the end message, while the totals
// of the Long run serve as the reference for the other run. Each test works in a temporary
// directory of its own, so a listing file written against the rules can be detected there.
struct NolstCase {
  const char* name;
  std::string newText, oldText;
  const char* words;   // options after the file names, besides the listing type
  const char* answer;  // the end message both runs give
};

// GoogleTest finds this overload through the type's namespace and prints the case name in place of
// the raw contents of the struct.
void PrintTo(const NolstCase& c, std::ostream* os) { *os << c.name; }

// The messages are compared whole, so the padding blanks and the final period belong to the
// expected text.
constexpr const char* kEqual = "The processed files compare as equivalent files. ";
constexpr const char* kFiltered = "The processed files compare as filtered equivalent files. ";
constexpr const char* kDiff = "The processed files have differences            .";

// Both ends are included: stem "x" from 1 to 3 gives x1, x2 and x3, each on its own line. The
// result is empty when from is greater than to.
std::string Numbered(const char* stem, int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::string(stem) + std::to_string(i) + "\n";
  return s;
}

// An option can change the message even for identical files: with icas they are reported as
// filtered equivalent. The rows with 9000 and 8500 equal lines place the difference beyond the
// first section.
const NolstCase kCases[] = {
    {"identical", "a\nb\nc\n", "a\nb\nc\n", "", kEqual},
    {"identical with icas", "a\nb\n", "a\nb\n", "icas", kFiltered},
    {"one line changed", "a\nb\nc\n", "a\nx\nc\n", "", kDiff},
    {"line inserted", "a\nb\nc\n", "a\nc\n", "", kDiff},
    {"line deleted", "a\nc\n", "a\nb\nc\n", "", kDiff},
    {"blanks moved: reformatted", "x = 1;\n", "x=1;\n", "", kDiff},
    {"blanks moved, rovr", "x = 1;\n", "x=1;\n", "rovr", kFiltered},
    {"letter case only, icas", "Alpha\nBeta\n", "alpha\nbeta\n", "icas", kFiltered},
    {"letter case only", "Alpha\nBeta\n", "alpha\nbeta\n", "", kDiff},
    {"comment part differs, dcpp", "x = 1; // one\ny;\n", "x = 1; // two\ny;\n", "dcpp", kFiltered},
    {"code before a comment differs, dcpp", "x = 1; // one\n", "x = 2; // one\n", "dcpp", kDiff},
    {"comment lines differ, dcpp", "// one\na\n", "// two\n// three\na\n", "dcpp", kFiltered},
    {"blank lines added, dblk", "a\n\n\nb\n", "a\nb\n", "dblk", kFiltered},
    {"moved lines, fmvl", "a\nb\nc\nd\ne\nf\n", "d\ne\nf\na\nb\nc\n", "fmvl", kDiff},
    {"empty against lines", "", "a\nb\n", "", kDiff},
    {"insert and delete runs of different lengths", "a\nx1\nx2\nx3\nb\nc\n", "a\ny1\nb\nz1\nz2\nc\n", "",
     kDiff},
    {"reformatted run between changes", "a\nn1\nx = 1;\ny = 2;\nn2\nb\n",
     "a\no1\no2\nx=1;\ny=2;\no3\nb\n", "", kDiff},
    {"comment lines inside change runs, dcpp", "a\nn1\n// c\nn2\nb\n", "a\no1\no2\n// d\nb\n", "dcpp",
     kDiff},
    {"difference in a later section",
     Numbered("line ", 1, 9000) + "new end\n", Numbered("line ", 1, 9000) + "old end\n", "", kDiff},
    {"comments differ in a later section, dcpp",
     Numbered("x", 1, 8500) + "// new\n", Numbered("x", 1, 8500) + "// old\n", "dcpp", kFiltered},
};

class Nolst : public ::testing::TestWithParam<NolstCase> {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeTempDir("/tmp/kvex_nolst_XXXXXX");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(Nolst, CountsAsLongAndWritesNothing) {
  const NolstCase& c = GetParam();
  const std::string n = (dir_ / "n.txt").string(), o = (dir_ / "o.txt").string();
  lsttest::WriteAll(n, c.newText);
  lsttest::WriteAll(o, c.oldText);
  // The leading blank separates the options from the ot= path they are appended to.
  const std::string words = std::string(" ") + c.words;

  // Each run has its own Run object, so the totals of the first cannot leak into the second.
  auto longRun = std::make_unique<kvex::Run>();
  ASSERT_EQ(kvex::WINMAIN(*longRun, n + " " + o + " long ot=" + (dir_ / "l.lst").string() + words),
            0);
  EXPECT_EQ(longRun->DirectText, c.answer);
  fs::remove(dir_ / "l.lst");

  auto run = std::make_unique<kvex::Run>();
  // An output path is given here as well, so the missing file checked below results from nolst and
  // not from a missing name.
  ASSERT_EQ(kvex::WINMAIN(*run, n + " " + o + " nolst ot=" + (dir_ / "x.lst").string() + words), 0);
  EXPECT_EQ(run->DirectText, c.answer);
  EXPECT_EQ(run->ErrText, "");
  EXPECT_FALSE(fs::exists(dir_ / "x.lst"));
  EXPECT_FALSE(run->M.OutFHdl.IsOpen());

  const kvex::MS& L = longRun->M;
  const kvex::MS& M = run->M;
  // The table holds no expected totals. The two runs are compared with each other, including the
  // counts of lines left out by options such as dcpp and dblk.
  EXPECT_EQ(M.MatTot, L.MatTot);
  EXPECT_EQ(M.RefmTot, L.RefmTot);
  EXPECT_EQ(M.InsTot, L.InsTot);
  EXPECT_EQ(M.DelTot, L.DelTot);
  EXPECT_EQ(M.NewTot, L.NewTot);
  EXPECT_EQ(M.OldTot, L.OldTot);
  EXPECT_EQ(M.DpNLnTot, L.DpNLnTot);
  EXPECT_EQ(M.DpNPLnTot, L.DpNPLnTot);
  EXPECT_EQ(M.DpOLnTot, L.DpOLnTot);
  EXPECT_EQ(M.DpOPLnTot, L.DpOPLnTot);
  EXPECT_EQ(M.PairChng, L.PairChng);
}

INSTANTIATE_TEST_SUITE_P(Table, Nolst, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

}  // namespace
