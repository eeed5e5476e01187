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

namespace {

struct CmpressCase {
  const char* text;
  const char* compressed;  // NUL padding included
  int words;
  unsigned hash;
};

class CmpressTest : public ::testing::TestWithParam<CmpressCase> {};

TEST_P(CmpressTest, RemovesBlanksPadsAndHashes) {
  const CmpressCase& c = GetParam();
  std::string buf = c.text;
  buf.resize(buf.size() + 2, 'Z');  // room for the pad, and a guard
  int n = kvex::Cmpress(buf.data(), buf.data(), static_cast<int>(std::string(c.text).size()));
  EXPECT_EQ(n, c.words);
  EXPECT_EQ(std::string(buf.data(), 2 * n), std::string(c.compressed, 2 * c.words));
  EXPECT_EQ(kvex::LineHash(buf.data(), n), c.hash);
}

INSTANTIATE_TEST_SUITE_P(Cases, CmpressTest,
                         ::testing::Values(CmpressCase{"ab", "ab", 1, 25185},
                                           CmpressCase{"abc", "abc\0", 2, 25284},
                                           CmpressCase{"x", "x\0", 1, 'x'},
                                           CmpressCase{"   ", "", 0, 0},
                                           CmpressCase{" a b  c ", "abc\0", 2, 25284},
                                           CmpressCase{"\t a", "\ta", 1, 9 + 256 * 97},
                                           CmpressCase{"\xff\xff\xff\xff", "\xff\xff\xff\xff", 2,
                                                       (0xFFFFu * 2) & 0xFFFFu}));

}  // namespace
