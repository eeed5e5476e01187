// The input file reader: line ends, the end-of-file character, the
// 1024-character cut, tab expansion, positioning, and the cases where a line
// end or an end-of-file character falls on the boundary of a read block.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ReadShort.h"
#include "Reader.h"
#include "kvexeng.h"
#include "../support/case_name.h"

namespace {

constexpr int kBlock = kvex::MAXBUF;  // 32256

// Lines of 'f' ended by LF that fill exactly n bytes; their lines as read go
// to lines.
std::string Filler(int n, std::vector<std::string>* lines) {
  std::string s;
  while (n > 0) {
    const int len = n >= 100 ? 100 : n;
    s += std::string(static_cast<std::size_t>(len - 1), 'f') + "\n";
    if (lines) lines->push_back(len == 1 ? " " : std::string(static_cast<std::size_t>(len - 1), 'f'));
    n -= len;
  }
  return s;
}

struct ReadCase {
  const char* name;
  int fillTo;           // bytes of filler lines before the tail
  std::string tail;
  bool ieof;
  int xtab;             // -1: no "xtab="
  std::vector<std::string> lines;  // expected after the filler's lines
  bool earlyEof;
  int maxLen;           // -1: not checked
};

const std::string A1024(1024, 'z');
const std::string M80(80, 'm');

const ReadCase kCases[] = {
    {"mixed line ends", 0, "xyz\r\nd\n\re", false, -1, {"xyz", "d", " ", "e"}, false, 3},
    {"last line without line end", 0, "a\nlast", false, -1, {"a", "last"}, false, -1},
    {"empty file", 0, "", false, -1, {}, false, 0},
    {"EOF char after the last line end", 0, "a\r\n\x1a", false, -1, {"a"}, false, -1},
    {"EOF char ends the last line", 0, "xy\x1a", false, -1, {"xy"}, false, -1},
    {"EOF char in the middle ends input", 0, "ab\x1a" "cd\nef\n", false, -1, {"ab"}, true, -1},
    {"EOF char at line start ends input", 0, "ab\n\x1a" "cd\n", false, -1, {"ab"}, true, -1},
    {"ieof keeps the EOF char", 0, "ab\x1a" "cd\nef\n", true, -1, {"ab\x1a" "cd", "ef"}, true,
     -1},
    {"ieof: EOF char as last byte still ends", 0, "ab\x1a", true, -1, {"ab"}, false, -1},
    {"control characters and NUL are data", 0, std::string("a\0b\x01\x7f\n", 6), false, -1,
     {std::string("a\0b\x01\x7f", 5)}, false, -1},
    {"2000 characters become 1024 and 976", 0, std::string(2000, 'q') + "\nr\n", false, -1,
     {std::string(1024, 'q'), std::string(976, 'q'), "r"}, false, 1024},
    {"exactly 1024 then LF", 0, A1024 + "\nb\n", false, -1, {A1024, "b"}, false, 1024},
    {"exactly 1024 then CR LF", 0, A1024 + "\r\nb", false, -1, {A1024, "b"}, false, -1},
    {"exactly 1024 then CR", 0, A1024 + "\rb", false, -1, {A1024, "b"}, false, -1},
    {"exactly 1024 then an empty line", 0, A1024 + "\n\nb", false, -1, {A1024, " ", "b"}, false,
     -1},
    {"2048 then LF: no empty third line", 0, std::string(2048, 'z') + "\n", false, -1,
     {A1024, A1024}, false, -1},
    {"tabs kept without xtab", 0, "\ta\tb\n", false, -1, {"\ta\tb"}, false, -1},
    {"xtab=4 at start and at 3", 0, "\tx\nabc\tx\n", false, 4, {"   x", "abc    x"}, false, -1},
    {"xtab=8", 0, "\tx\nabcde\tx\n", false, 8, {"       x", "abcde  x"}, false, -1},
    {"xtab=1", 0, "a\tb\n", false, 1, {"a b"}, false, -1},
    {"xtab=0 leaves tabs", 0, "a\tb\n", false, 0, {"a\tb"}, false, -1},
    {"tab in the 1024th position stays a tab", 0, std::string(1023, 'a') + "\tb\n", false, 4,
     {std::string(1023, 'a') + "\t", "b"}, false, -1},
    {"expansion capped at 1024", 0, std::string(1022, 'a') + "\tb\n", false, 3,
     {std::string(1022, 'a') + "  ", "b"}, false, -1},
    {"expansion reaching 1024 exactly", 0, std::string(1020, 'a') + "\t\nb\n", false, 5,
     {std::string(1020, 'a') + "    ", "b"}, false, -1},
    // Read-block boundaries: the 32256th byte is the last of the first block.
    {"CR last in block, LF first in next", kBlock - 4, "abc\r\nnext\n", false, -1,
     {"abc", "next"}, false, -1},
    {"CR last in block, no LF", kBlock - 4, "abc\rx\n", false, -1, {"abc", "x"}, false, -1},
    {"CR last in block, then CR LF", kBlock - 4, "abc\r\r\n", false, -1, {"abc", " "}, false,
     -1},
    {"LF last in block", kBlock - 4, "abc\nnext", false, -1, {"abc", "next"}, false, -1},
    {"line straddling the block", kBlock - 50, std::string(100, 'y') + "\n", false, -1,
     {std::string(100, 'y')}, false, -1},
    {"EOF char last in block, more follows", kBlock - 3, "ab\x1a" "cd\n", false, -1, {"ab"},
     true, -1},
    {"EOF char last in block with ieof", kBlock - 3, "ab\x1a" "cd\n", true, -1,
     {"ab\x1a" "cd"}, true, -1},
    {"EOF char last in block and file", kBlock - 3, "ab\x1a", false, -1, {"ab"}, false, -1},
    {"EOF char alone last in block and file", kBlock - 1, "\x1a", false, -1, {}, false, -1},
    {"EOF char first in second block", kBlock, "\x1a", false, -1, {}, false, -1},
    {"1024 line ends at block end, LF in next", kBlock - 1024, A1024 + "\nw\n", false, -1,
     {A1024, "w"}, false, -1},
    {"1024 line, CR last in block, LF in next", kBlock - 1025, A1024 + "\r\nw", false, -1,
     {A1024, "w"}, false, -1},
    // Where one step of a line's reading hands over to the next: a run cut
    // by the block's end that reaches the cut in the next block, the
    // end-of-file character right after the cut, a tab after it with "ieof".
    {"run across the block reaching the cut, then CR LF", kBlock - 1000, A1024 + "\r\nw\n", false,
     -1, {A1024, "w"}, false, 1024},
    {"EOF char right after the cut ends input", 0, A1024 + "\x1a" "cd\n", false, -1, {A1024},
     true, 1024},
    {"EOF char right after the cut with ieof", 0, A1024 + "\x1a" "cd\n", true, -1,
     {A1024, "\x1a" "cd"}, true, 1024},
    {"ieof: tab after the EOF char expanded", 0, "a\x1a\tb\n", true, 4, {"a\x1a b"}, true, -1},
    // Short lines with more bytes behind them, where a line's first 64
    // bytes are looked at together: the first low byte is the line end
    // only when it is a LF or a CR.
    {"short line ends with more bytes behind", 0, "xyz\r\nd\n\re\n" + M80 + "\n", false, -1,
     {"xyz", "d", " ", "e", M80}, false, 80},
    {"control byte before a line end, more behind", 0,
     std::string("a\0b\x01\n", 5) + M80 + "\n", false, -1, {std::string("a\0b\x01", 4), M80},
     false, -1},
    {"tab kept before a line end, more behind", 0, "\ta\n" + M80 + "\n", false, -1,
     {"\ta", M80}, false, -1},
    {"tab expanded before a line end, more behind", 0, "\tx\n" + M80 + "\n", false, 4,
     {"   x", M80}, false, -1},
    {"EOF char in a short line, more behind", 0, "ab\x1a" "cd\n" + M80 + "\n", false, -1,
     {"ab"}, true, -1},
    {"lines of 63 and 64 characters, CR LF across byte 64", 0,
     std::string(63, 'a') + "\n" + std::string(64, 'b') + "\n" + std::string(63, 'c') + "\r\n" +
         M80 + "\n",
     false, -1, {std::string(63, 'a'), std::string(64, 'b'), std::string(63, 'c'), M80}, false,
     80},
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Writes bytes to a new temporary file and returns its path.
std::string WriteTemp(const std::string& bytes) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "kvex_rd_XXXXXX").string();
  const int fd = mkstemp(tmpl.data());
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  return tmpl;
}

// The reader options of a case: "ieof", and "xtab=" when xtab >= 0.
void SetReaderOptions(kvex::MS& M, bool ieof, int xtab) {
  M.RdPEof = ieof;
  M.XTabChar = xtab >= 0;
  M.XTabVal = static_cast<std::int16_t>(xtab > 0 ? xtab : 0);
}

class ReaderTest : public ::testing::TestWithParam<ReadCase> {
 protected:
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  std::string Write(const std::string& bytes) {
    path_ = WriteTemp(bytes);
    return path_;
  }
  std::string path_;
};

TEST_P(ReaderTest, Lines) {
  const ReadCase& c = GetParam();
  std::vector<std::string> want;
  const std::string content = Filler(c.fillTo, &want) + c.tail;
  want.insert(want.end(), c.lines.begin(), c.lines.end());
  auto R = std::make_unique<kvex::Run>();
  SetReaderOptions(R->M, c.ieof, c.xtab);
  kvex::FileBk& F = R->NFB;
  kvex::FileBk& O = R->OFB;
  ASSERT_TRUE(F.FHdl.Open(Write(content)));
  ASSERT_TRUE(O.FHdl.Open(path_));
  kvex::MOpen(*R, &F, &O);
  std::vector<std::string> got;
  for (int guard = 0; guard < 2000 && !F.EndF; ++guard) {
    kvex::MRead(R->M, &F);
    if (F.EndF) break;
    ASSERT_GE(F.MRdLnLen, 1);
    EXPECT_EQ(F.MRdRecNum, static_cast<int>(got.size()) + 1);
    got.emplace_back(F.RdBufP.data(), static_cast<std::size_t>(F.MRdLnLen));
  }
  EXPECT_TRUE(F.EndF);
  EXPECT_EQ(F.MRdLnLen, 0);
  EXPECT_EQ(F.MRdRecNum, static_cast<int>(got.size()));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(F.EarlyEof, c.earlyEof);
  if (c.maxLen >= 0) {
    EXPECT_EQ(F.MaxLnLen, c.maxLen);
  }
  EXPECT_EQ(F.RdErr, 0);

  // Positioned past any number of lines, the next line is the one read there.
  for (std::size_t skip : {std::size_t{1}, want.size() / 2, want.size()}) {
    if (skip > want.size() || skip == 0) continue;
    F.FStNum = static_cast<std::int64_t>(skip);
    kvex::MOpen(*R, &F, &O);
    EXPECT_FALSE(F.EndF);
    EXPECT_EQ(F.MRdRecNum, static_cast<int>(skip));
    kvex::MRead(R->M, &F);
    if (skip == want.size()) {
      EXPECT_TRUE(F.EndF);
    } else {
      ASSERT_FALSE(F.EndF);
      EXPECT_EQ(std::string(F.RdBufP.data(), static_cast<std::size_t>(F.MRdLnLen)), want[skip]);
      EXPECT_EQ(F.MRdRecNum, static_cast<int>(skip) + 1);
    }
  }
}

// A line taken over from another reader that stood on the same bytes leaves
// the reader exactly as its own read would: line numbers, lengths, marks,
// position, MaxLnLen and the end flags, whether the other file holds the
// same bytes or differs in its line ends.
TEST_P(ReaderTest, LineTakenOverFromEqualBytes) {
  const ReadCase& c = GetParam();
  const std::string content = Filler(c.fillTo, nullptr) + c.tail;
  std::string crlf;
  for (char ch : content) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  for (int variant = 0; variant < 2; ++variant) {
    const std::string& other = variant == 0 ? content : crlf;
    auto R = std::make_unique<kvex::Run>();
    SetReaderOptions(R->M, c.ieof, c.xtab);
    kvex::FileBk& Done = R->NFB;
    kvex::FileBk& F = R->OFB;
    kvex::FileBk Ref;
    ASSERT_TRUE(Done.FHdl.Open(Write(content)));
    const std::string otherPath = WriteTemp(other);
    ASSERT_TRUE(F.FHdl.Open(otherPath));
    ASSERT_TRUE(Ref.FHdl.Open(otherPath));
    std::remove(otherPath.c_str());
    kvex::MOpen(*R, &Done, &F);
    kvex::MOpen(*R, &Ref, &Ref);
    int taken = 0;
    for (int guard = 0; guard < 2000 && !(F.EndF && Ref.EndF); ++guard) {
      const kvex::ReadSpot before = kvex::SpotOf(Done);
      const bool read = !Done.EndF;
      if (read) kvex::MRead(R->M, &Done);
      if (read && kvex::MReadSame(R->M, &F, Done, before))
        ++taken;
      else
        kvex::MRead(R->M, &F);
      kvex::MRead(R->M, &Ref);
      ASSERT_EQ(F.EndF, Ref.EndF) << "line " << guard + 1;
      EXPECT_EQ(F.MRdRecNum, Ref.MRdRecNum);
      EXPECT_EQ(F.MRdLnLen, Ref.MRdLnLen);
      EXPECT_EQ(F.MaxLnLen, Ref.MaxLnLen);
      EXPECT_EQ(F.EarlyEof, Ref.EarlyEof);
      EXPECT_EQ(F.FilePos - F.FRdSz, Ref.FilePos - Ref.FRdSz);
      EXPECT_EQ(F.Marks, Ref.Marks);
    }
    if (variant == 0 && c.fillTo > 0 && !c.ieof) {
      EXPECT_GT(taken, 0);
    }
    if (other != content) {
      EXPECT_EQ(taken, 0);
    }
  }
}

// A line read as a known text (the line the other file delivered, or, to
// catch a wrong take, the one before it) leaves the reader exactly as its
// own read would, and its text is the one that read delivers; the other
// file holds the same bytes, ends its lines with CR LF, or differs in its
// lines' last bytes.
TEST_P(ReaderTest, KnownLineMatchesItsOwnRead) {
  const ReadCase& c = GetParam();
  const std::string content = Filler(c.fillTo, nullptr) + c.tail;
  std::string crlf, changed;
  for (char ch : content) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  for (std::size_t k = 0; k < content.size(); ++k)
    changed += k + 1 < content.size() && content[k + 1] == '\n' ? 'Z' : content[k];
  for (const std::string* other : {&content, static_cast<const std::string*>(&crlf),
                                    static_cast<const std::string*>(&changed)}) {
    auto R = std::make_unique<kvex::Run>();
    SetReaderOptions(R->M, c.ieof, c.xtab);
    kvex::FileBk& Done = R->NFB;
    kvex::FileBk& F = R->OFB;
    kvex::FileBk Ref;
    ASSERT_TRUE(Done.FHdl.Open(Write(content)));
    const std::string otherPath = WriteTemp(*other);
    ASSERT_TRUE(F.FHdl.Open(otherPath));
    ASSERT_TRUE(Ref.FHdl.Open(otherPath));
    std::remove(otherPath.c_str());
    kvex::MOpen(*R, &Done, &F);
    kvex::MOpen(*R, &Ref, &Ref);
    std::string before;  // the text Done delivered the time before
    int taken = 0;
    for (int guard = 0; guard < 2000 && !(F.EndF && Ref.EndF); ++guard) {
      std::string known;
      if (!Done.EndF) {
        kvex::MRead(R->M, &Done);
        if (!Done.EndF) known.assign(Done.RdBufP.data(), static_cast<std::size_t>(Done.MRdLnLen));
      }
      // A copy: before is replaced by known below, ahead of the checks.
      const std::string tried = guard % 5 == 4 ? before : known;
      bool took = false;
      if (!tried.empty() && tried.size() < static_cast<std::size_t>(kvex::MAXLINE) && !F.EndF)
        took = kvex::MReadKnown(R->M, &F, tried.data(), static_cast<int>(tried.size()));
      if (!took) kvex::MRead(R->M, &F);
      kvex::MRead(R->M, &Ref);
      before = known;
      ASSERT_EQ(F.EndF, Ref.EndF) << "line " << guard + 1;
      EXPECT_EQ(F.MRdRecNum, Ref.MRdRecNum);
      EXPECT_EQ(F.MRdLnLen, Ref.MRdLnLen);
      EXPECT_EQ(F.MaxLnLen, Ref.MaxLnLen);
      EXPECT_EQ(F.EarlyEof, Ref.EarlyEof);
      EXPECT_EQ(F.LnOfs, Ref.LnOfs);
      EXPECT_EQ(F.LnBytes, Ref.LnBytes);
      EXPECT_EQ(F.LnEnd, Ref.LnEnd);
      EXPECT_EQ(F.FilePos - F.FRdSz, Ref.FilePos - Ref.FRdSz);
      EXPECT_EQ(F.Marks, Ref.Marks);
      if (took) {
        ++taken;
        EXPECT_EQ(tried, std::string(Ref.RdBufP.data(), static_cast<std::size_t>(Ref.MRdLnLen)))
            << "line " << guard + 1;
      }
      if (::testing::Test::HasFailure()) break;
    }
    if (other == &content && c.fillTo > 0 && !c.ieof) {
      EXPECT_GT(taken, 0);
    }
  }
}

// Reads newBytes and oldBytes with runs of equal lines (at most longest at a
// time, one line on its own wherever no run is taken) and, beside them, line
// by line; both readers must stand exactly as their line-by-line twins after
// every step. Returns the lines taken in runs.
int RunMatchesLineByLine(const std::string& newBytes, const std::string& oldBytes, bool ieof,
                         int xtab, int longest, kvex::RunMarks marks = kvex::RunMarks::Note) {
  const std::string newPath = WriteTemp(newBytes), oldPath = WriteTemp(oldBytes);
  auto R = std::make_unique<kvex::Run>();
  SetReaderOptions(R->M, ieof, xtab);
  kvex::FileBk& N = R->NFB;
  kvex::FileBk& O = R->OFB;
  kvex::FileBk RefN, RefO;
  EXPECT_TRUE(N.FHdl.Open(newPath) && RefN.FHdl.Open(newPath));
  EXPECT_TRUE(O.FHdl.Open(oldPath) && RefO.FHdl.Open(oldPath));
  std::remove(newPath.c_str());
  std::remove(oldPath.c_str());
  kvex::MOpen(*R, &N, &O);
  kvex::MOpen(*R, &RefN, &RefO);
  int taken = 0;
  for (int guard = 0; guard < 4000 && !(N.EndF && O.EndF); ++guard) {
    int k = kvex::MReadSameRun(R->M, &N, &O, longest, marks);
    EXPECT_LE(k, longest);
    taken += k;
    if (k == 0) {
      kvex::MRead(R->M, &N);
      kvex::MRead(R->M, &O);
      k = 1;
    }
    for (int i = 0; i < k; ++i) {
      kvex::MRead(R->M, &RefN);
      kvex::MRead(R->M, &RefO);
    }
    for (auto [F, Ref] : {std::pair{&N, &RefN}, std::pair{&O, &RefO}}) {
      EXPECT_EQ(F->EndF, Ref->EndF) << "line " << Ref->MRdRecNum;
      EXPECT_EQ(F->MRdRecNum, Ref->MRdRecNum);
      EXPECT_EQ(F->MRdLnLen, Ref->MRdLnLen) << "line " << Ref->MRdRecNum;
      EXPECT_EQ(F->MaxLnLen, Ref->MaxLnLen) << "line " << Ref->MRdRecNum;
      EXPECT_EQ(F->EarlyEof, Ref->EarlyEof);
      EXPECT_EQ(F->FilePos - F->FRdSz, Ref->FilePos - Ref->FRdSz) << "line " << Ref->MRdRecNum;
      if (marks == kvex::RunMarks::Note) {
        EXPECT_EQ(F->Marks, Ref->Marks);
      }
    }
    if (::testing::Test::HasFailure()) break;
  }
  return taken;
}

// Lines taken from both files at once while their buffers hold equal bytes
// leave both readers exactly as reading each line on its own does, around
// read-block boundaries, whether the other file is the same, ends its lines
// differently, or differs in one byte somewhere.
TEST_P(ReaderTest, RunOfEqualLinesMatchesLineByLine) {
  const ReadCase& c = GetParam();
  const std::string content = Filler(c.fillTo, nullptr) + c.tail;
  std::string crlf;
  for (char ch : content) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  std::string changed = content;
  if (!changed.empty()) changed[changed.size() / 2] = changed[changed.size() / 2] == 'Q' ? 'R' : 'Q';
  const std::pair<const std::string*, const std::string*> pairs[] = {
      {&content, &content}, {&content, &crlf}, {&crlf, &crlf}, {&content, &changed}};
  for (auto [n, o] : pairs)
    for (int longest : {1, 7, kvex::MAXRDLNS})
      for (kvex::RunMarks marks : {kvex::RunMarks::Note, kvex::RunMarks::Skip}) {
        const int taken = RunMatchesLineByLine(*n, *o, c.ieof, c.xtab, longest, marks);
        if (n == o && c.fillTo > 0 && !c.ieof) {
          EXPECT_GT(taken, 0);
        }
      }
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderTest, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

// The same through lines that each set a new longest length, every kind of
// line end, empty lines, tabs, an end-of-file character and a difference.
TEST(ReaderRuns, RunOfEqualLinesMatchesLineByLine) {
  std::string growing, growingCrLf;
  for (int n = 1; n <= 60; ++n) {
    growing += std::string(static_cast<std::size_t>(n), 'g') + "\n";
    growingCrLf += std::string(static_cast<std::size_t>(n), 'g') + "\r\n";
  }
  // Line ends, CRs, tabs and end-of-file characters on every side of the
  // 64-byte blocks in which runs look for line ends, and lines at the cut
  // that span many blocks.
  std::string blocks, blockTabs, atCut;
  for (int n = 55; n <= 140; ++n) {
    std::string l(static_cast<std::size_t>(n), 'b');
    blocks += l + (n % 5 == 0 ? "\r\n" : n % 7 == 0 ? "\r" : "\n");
    l[static_cast<std::size_t>(n % 64)] = '\t';
    blockTabs += l + "\n";
  }
  for (int n : {1022, 1023, 1024, 1025, 2047, 2048, 63, 64, 65})
    atCut += std::string(static_cast<std::size_t>(n), 'c') + "\n";
  // Short lines after lines long enough that a block's inner lines cannot
  // be the longest: runs without marks then take whole blocks at once, and
  // the longest and the last line must still come out as line by line.
  std::string shortAfterLong = std::string(70, 'L') + "\n";
  for (int i = 0; i < 600; ++i) {
    shortAfterLong += std::string(static_cast<std::size_t>(i * 7 % 41), 's') + "\n";
    if (i == 200) shortAfterLong += std::string(90, 'M') + "\n";
    if (i == 300) shortAfterLong += std::string(61, 'N') + "\n" + std::string(130, 'O') + "\n";
    if (i == 400) shortAfterLong += std::string(1030, 'C') + "\n";
    if (i == 500) shortAfterLong += "\n\n\n";
  }
  // Short lines with a new longest line now and then, most of them inside
  // a block: before the longest line reaches a block's inner lines, each
  // line's length counts.
  std::string peaks;
  for (int i = 0; i < 400; ++i)
    peaks += std::string(static_cast<std::size_t>(i % 10 == 0 ? 20 + i / 10 : i % 7), 'p') + "\n";
  struct RunCase {
    std::string newBytes, oldBytes;
    int xtab;
  } cases[] = {
      {blocks, blocks, -1},
      {blockTabs, blockTabs, 4},
      {blockTabs, blockTabs, -1},
      {atCut + blocks, atCut + blocks, -1},
      {blocks + std::string(63, 'e') + "\x1a\n" + blocks, blocks + std::string(63, 'e') + "\x1a\n" + blocks, -1},
      {growing, growing, -1},
      {growingCrLf, growingCrLf, -1},
      {"a\rbb\rccc\r\rd\r\ne\n\nf\n", "a\rbb\rccc\r\rd\r\ne\n\nf\n", -1},
      {"a\tb\nc\td\nlonger line\n", "a\tb\nc\td\nlonger line\n", 4},
      {"a\tb\nc\td\nlonger line\n", "a\tb\nc\td\nlonger line\n", -1},
      {"ab\ncd\n\x1a" "ef\ngh\n", "ab\ncd\n\x1a" "ef\ngh\n", -1},
      {growing + "x\n" + growing, growing + "y\n" + growing, -1},
      {growing + "same\n", growing + "same\r\n", -1},
      {std::string(1023, 'm') + "\n" + std::string(1025, 'm') + "\n" + growing,
       std::string(1023, 'm') + "\n" + std::string(1025, 'm') + "\n" + growing, -1},
      {shortAfterLong, shortAfterLong, -1},
      {peaks, peaks, -1},
      {shortAfterLong, shortAfterLong.substr(0, 9000) + "x" + shortAfterLong.substr(9001), -1},
      {growing + shortAfterLong, growing + shortAfterLong, 4},
  };
  for (const RunCase& c : cases)
    for (int longest : {1, 3, 50, kvex::MAXRDLNS})
      for (kvex::RunMarks marks : {kvex::RunMarks::Note, kvex::RunMarks::Skip}) {
        SCOPED_TRACE(c.newBytes.substr(0, 20));
        RunMatchesLineByLine(c.newBytes, c.oldBytes, false, c.xtab, longest, marks);
      }
}

TEST(ReaderErrors, AFailedReadEndsTheFileAndIsRemembered) {
  // Reading the start of this process's own memory image fails with EIO.
  auto R = std::make_unique<kvex::Run>();
  ASSERT_TRUE(R->NFB.FHdl.Open("/proc/self/mem"));
  ASSERT_TRUE(R->OFB.FHdl.Open("/proc/self/mem"));
  kvex::MOpen(*R, &R->NFB, &R->OFB);
  kvex::MRead(R->M, &R->NFB);
  EXPECT_TRUE(R->NFB.EndF);
  EXPECT_NE(R->NFB.RdErr, 0);
}

}  // namespace
