// Path normalisation, the section arena and the listing file's buffer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Filters.h"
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
  // Spans several blocks: every record is aligned, whole and apart from the
  // one before (a record cut by a block's end would overlap what follows);
  // a copy taken among them is a piece of the same kind.
  const kvex::WkS* prev = first;
  for (int i = 0; i < 20000; ++i) {
    kvex::WkS* w = i % 7 == 3 ? a.CopyWkS(*first) : a.NewWkS();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(w) % alignof(kvex::WkS), 0u);
    const auto* p = reinterpret_cast<const unsigned char*>(w);
    const auto* q = reinterpret_cast<const unsigned char*>(prev);
    ASSERT_TRUE(p >= q + sizeof(kvex::WkS) || p + sizeof(kvex::WkS) <= q);
    if (i % 7 != 3) {
      ASSERT_EQ(w->CmtOfs, -1);  // a new record is the blank one, not all zeros
    }
    w->FileLen = 1;                             // written whole, as the reader does
    prev = w;
  }
  EXPECT_EQ(first->RecNum, 7);  // untouched by the records after it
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

// Compressing into a buffer apart gives what compressing in place gives, for
// lines of every length the byte shuffle handles in stretches, and writes
// nothing past the even size of the text and its spare bytes.
TEST(CmpressApart, SameAsInPlaceAndStaysInItsBuffer) {
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  for (int len = 0; len <= kvex::MAXLINE; len += len < 70 ? 1 : 37) {
    for (int blankEvery : {1, 2, 3, 7, 1000}) {
      std::string text(static_cast<std::size_t>(len), 'a');
      for (auto& ch : text)
        ch = next() % static_cast<unsigned>(blankEvery) == 0 ? ' ' : static_cast<char>('!' + next() % 90);
      std::string inPlace = text + std::string(2, 'Z');
      const int words = kvex::Cmpress(inPlace.data(), inPlace.data(), len);
      const std::size_t room = 2 * ((static_cast<std::size_t>(len) + 3) / 2) + kvex::CMPRESSSPARE;
      std::string apart(room + 16, 'G');
      ASSERT_EQ(kvex::CmpressApart(text.data(), apart.data(), len), words) << len;
      EXPECT_EQ(apart.substr(0, 2 * static_cast<std::size_t>(words)),
                inPlace.substr(0, 2 * static_cast<std::size_t>(words)));
      EXPECT_EQ(apart.substr(room), std::string(16, 'G')) << len;
    }
  }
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

// A listing's lines, some put in place in the buffer (Room, Commit) and some
// copied in (Write), as the listing writes them: lengths up to a whole line,
// several buffers' worth, so that lines meet the buffer's end in every way.
void WriteLines(kvex::OutFile& f, std::string* written) {
  constexpr int LINES = 3000;
  constexpr int MAXLEN = 134;  // a 132-character line with CR LF
  for (int k = 0; k < LINES; ++k) {
    const std::string line(static_cast<std::size_t>(k % MAXLEN + 1), static_cast<char>('a' + k % 26));
    if (k % 3 == 0) {
      f.Write(line.data(), line.size());
    } else {
      char* p = f.Room(line.size());
      ASSERT_NE(p, nullptr);
      std::memcpy(p, line.data(), line.size());
      f.Commit(line.size());
    }
    if (written != nullptr) *written += line;
  }
}

TEST(OutFile, LinesPutInPlaceOrCopiedInComeOutWholeAndInOrder) {
  std::string dir = (std::filesystem::temp_directory_path() / "kvexout-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string path = dir + "/out.lst";
  std::string want;
  {
    kvex::OutFile f;
    ASSERT_TRUE(f.Create(path));
    WriteLines(f, &want);
    EXPECT_TRUE(f.Close());
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), want);
  std::filesystem::remove_all(dir);
}

TEST(OutFile, AWriteFailureOnTheWayIsRemembered) {
  kvex::OutFile f;
  ASSERT_TRUE(f.Create("/dev/full"));
  WriteLines(f, nullptr);
  EXPECT_TRUE(f.Failed());  // several buffers were written out, none of them whole
  EXPECT_NE(f.ErrorText().find("No space left"), std::string::npos);
  EXPECT_FALSE(f.Close());
}

}  // namespace
