// Path normalisation and the section arena.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "kvexeng.h"

namespace {

struct PathCase {
  const char* given;
  const char* expected;  // relative results are taken against the current directory
};

class FullPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(FullPathTest, Normalises) {
  const PathCase& c = GetParam();
  std::string want = c.expected;
  if (want.empty() || want[0] != '/') {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    want = std::string(cwd) + (want.empty() ? "" : "/" + want);
  }
  EXPECT_EQ(kvex::FullPath(c.given), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, FullPathTest,
                         ::testing::Values(PathCase{"/a/b/c", "/a/b/c"},
                                           PathCase{"/a//b/./c/", "/a/b/c"},
                                           PathCase{"/a/b/../c", "/a/c"},
                                           PathCase{"/../..", "/"},
                                           PathCase{"x.c", "x.c"},
                                           PathCase{"./d/../x.c", "x.c"}));

TEST(SectionArena, RecordsAreZeroedAndReusedAfterRelease) {
  kvex::SectionArena a;
  kvex::WkS* first = a.NewWkS();
  first->RecNum = 7;
  first->WkSMat = true;
  char* t = a.NewText(5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i], 0);
  for (int i = 0; i < 20000; ++i) ASSERT_NE(a.NewWkS(), nullptr);  // spans several blocks
  a.Release();
  kvex::WkS* again = a.NewWkS();
  EXPECT_EQ(again, first);  // the first block is reused
  EXPECT_EQ(again->RecNum, 0);
  EXPECT_FALSE(again->WkSMat);
  EXPECT_EQ(again->LchP, nullptr);
}

}  // namespace
