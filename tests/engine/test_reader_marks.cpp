// Positioning by line marks: a file positioned at any line, in any order and
// after any earlier reading, delivers exactly the lines that reading it from
// its first byte delivers, whatever block boundaries the cut, the CR LF pair,
// the tab expansion and the end-of-file character fall on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Reader.h"
#include "kvexeng.h"

namespace {

constexpr int kBlock = kvex::MAXBUF;

struct Line {
  std::string text;
  std::int64_t num;
};

struct Options {
  bool ieof;
  int xtab;  // 0: no expansion
};

class ReaderMarks : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!path_.empty()) std::remove(path_.c_str());
  }
  void Write(const std::string& content) {
    std::string tpl = (std::filesystem::temp_directory_path() / "kvex_marks_XXXXXX").string();
    const int fd = mkstemp(tpl.data());
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tpl;
    std::ofstream(path_, std::ios::binary) << content;
  }
  std::unique_ptr<kvex::Run> Open(const Options& o) {
    auto R = std::make_unique<kvex::Run>();
    R->M.RdPEof = o.ieof;
    R->M.XTabChar = o.xtab > 0;
    R->M.XTabVal = static_cast<std::int16_t>(o.xtab);
    EXPECT_TRUE(R->NFB.FHdl.Open(path_));
    EXPECT_TRUE(R->OFB.FHdl.Open(path_));
    return R;
  }
  // Reads F from where it stands to its end (or max lines).
  static std::vector<Line> ReadOn(kvex::Run& R, kvex::FileBk& F, std::size_t max) {
    std::vector<Line> got;
    while (got.size() < max) {
      kvex::MRead(R.M, &F);
      if (F.EndF) break;
      got.push_back({std::string(F.RdBufP.data(), static_cast<std::size_t>(F.MRdLnLen)),
                     F.MRdRecNum});
    }
    return got;
  }
  // Positions F so that its next line is line 'at' + 1.
  static void PositionAt(kvex::Run& R, kvex::FileBk& F, int at) {
    F.FStNum = at;
    kvex::MOpen(R, &R.NFB, &R.OFB);
  }
  std::string path_;
};

// Contents whose line starts fall on awkward places of the read blocks.
std::vector<std::string> TrickyFiles() {
  std::vector<std::string> files;
  // Long lines cut at 1024 with their line ends on and around block ends.
  {
    std::string s;
    for (int len : {1023, 1024, 1025, 2048, 2049, 3071, 1024, 0, 5000}) {
      s += std::string(static_cast<std::size_t>(len), 'L');
      s += (len % 2) ? "\r\n" : "\n";
    }
    while (s.size() < static_cast<std::size_t>(kBlock - 1)) s += "pad\n";
    s.resize(kBlock - 1);
    s += std::string(1024, 'C') + "\r\n" + std::string(2047, 'D') + "\r" + "\n";
    s += "tail";
    files.push_back(s);
  }
  // A CR as the last byte of a block with its LF in the next block, a lone
  // CR there, and a cut line whose CR LF straddles the boundary.
  for (int shift : {-2, -1, 0, 1}) {
    std::string s;
    while (s.size() + 40 < static_cast<std::size_t>(kBlock + shift)) s += "short line\r\n";
    s += std::string(static_cast<std::size_t>(kBlock + shift - 1 - static_cast<int>(s.size())), 'x');
    s += "\r\nafter\r\r\n\n";
    s += std::string(1024, 'y') + "\r\n" + std::string(1024 * 2, 'z');
    files.push_back(s);
  }
  // Tabs close to the cut and everywhere; EOF characters in the middle of a
  // line, at a line start, as the last byte of a block and of the file.
  {
    std::mt19937 rng(7);
    std::string s;
    for (int i = 0; i < 700; ++i) {
      const int k = static_cast<int>(rng() % 12);
      if (k == 0) s += std::string(1020, 'T') + "\t\tab";
      else if (k == 1) s += "a\tb\t\tc";
      else if (k == 2 && i > 600) s += "mid\x1a" "dle";  // ends the input without ieof
      else if (k == 3) s += std::string(static_cast<std::size_t>(rng() % 3000), 'w');
      else s += "line " + std::to_string(i);
      s += (k % 3 == 0) ? "\r\n" : (k % 3 == 1) ? "\n" : "\r";
    }
    while (s.size() <= static_cast<std::size_t>(4 * kBlock)) s += "more\n";
    // Kept as characters only with ieof; without it the input ends there.
    s[static_cast<std::size_t>(3 * kBlock - 1)] = '\x1a';
    s[static_cast<std::size_t>(4 * kBlock)] = '\x1a';
    s += "\x1a";
    files.push_back(s);
  }
  return files;
}

const Options kOptions[] = {{false, 0}, {true, 0}, {false, 4}, {true, 8}};

TEST_F(ReaderMarks, EveryLinePositionedAsReadFromTheStart) {
  for (const std::string& content : TrickyFiles()) {
    Write(content);
    for (const Options& o : kOptions) {
      SCOPED_TRACE("file of " + std::to_string(content.size()) + " bytes, ieof " +
                   std::to_string(o.ieof) + ", xtab " + std::to_string(o.xtab));
      auto Ref = Open(o);
      PositionAt(*Ref, Ref->NFB, 0);
      const std::vector<Line> all = ReadOn(*Ref, Ref->NFB, 1u << 20);
      ASSERT_GT(all.size(), 5u);
      const int n = static_cast<int>(all.size());

      // Forward, one line at a time, each position read a few lines on: the
      // way sections move through a file.
      auto R = Open(o);
      kvex::FileBk& F = R->NFB;
      for (int at = 0; at <= n; ++at) {
        PositionAt(*R, F, at);
        ASSERT_EQ(F.MRdRecNum, at);
        const std::vector<Line> got = ReadOn(*R, F, 3);
        const std::size_t want = std::min<std::size_t>(3, static_cast<std::size_t>(n - at));
        ASSERT_EQ(got.size(), want) << "at " << at;
        for (std::size_t k = 0; k < got.size(); ++k) {
          EXPECT_EQ(got[k].text, all[static_cast<std::size_t>(at) + k].text) << "at " << at;
          EXPECT_EQ(got[k].num, at + static_cast<int>(k) + 1);
        }
        // The same position again, as the listing reads its section twice.
        PositionAt(*R, F, at);
        const std::vector<Line> again = ReadOn(*R, F, 3);
        ASSERT_EQ(again.size(), got.size());
        for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(again[k].text, got[k].text);
      }
      EXPECT_EQ(F.EarlyEof, Ref->NFB.EarlyEof);
      EXPECT_EQ(F.MaxLnLen, Ref->NFB.MaxLnLen);

      // Jumps in any order, backwards and far past what was read.
      std::mt19937 rng(static_cast<unsigned>(n));
      auto J = Open(o);
      for (int step = 0; step < 60; ++step) {
        const int at = static_cast<int>(rng() % static_cast<unsigned>(n + 3));
        PositionAt(*J, J->NFB, at);
        const std::vector<Line> got = ReadOn(*J, J->NFB, 2);
        const std::size_t want =
            at >= n ? 0 : std::min<std::size_t>(2, static_cast<std::size_t>(n - at));
        ASSERT_EQ(got.size(), want) << "jump to " << at;
        for (std::size_t k = 0; k < got.size(); ++k)
          EXPECT_EQ(got[k].text, all[static_cast<std::size_t>(at) + k].text) << "jump to " << at;
      }
    }
  }
}

TEST_F(ReaderMarks, SectionsOfAFullRunDeliverTheFileOnce) {
  // More lines than one section holds: the sections' lines, read the way the
  // run reads them (positioned at each section's first line, 8001 reads),
  // are the file's lines in order.
  std::string content;
  std::vector<std::string> want;
  for (int i = 0; i < 3 * 8000 + 17; ++i) {
    std::string l = (i % 1000 == 999) ? std::string(1500, 'k') : "l" + std::to_string(i);
    content += l + ((i % 7 == 0) ? "\r\n" : "\n");
    if (l.size() > 1024) {
      want.push_back(l.substr(0, 1024));
      want.push_back(l.substr(1024));
    } else {
      want.push_back(l);
    }
  }
  Write(content);
  auto R = Open({false, 0});
  kvex::FileBk& F = R->NFB;
  std::vector<std::string> got;
  int start = 0;
  for (int section = 0; section < 10 && start < static_cast<int>(want.size()); ++section) {
    PositionAt(*R, F, start);
    const std::vector<Line> lines = ReadOn(*R, F, kvex::MAXRDLNS);
    // The read past the section's last line is read again by the next one.
    const std::size_t keep = std::min<std::size_t>(lines.size(), kvex::MAXRDLNS - 1);
    for (std::size_t k = 0; k < keep; ++k) got.push_back(lines[k].text);
    PositionAt(*R, F, start);  // the listing's second reading
    ASSERT_EQ(ReadOn(*R, F, 1).at(0).text, lines.at(0).text);
    start += static_cast<int>(keep);
  }
  EXPECT_EQ(got, want);
}

// A reader that stands far into a file, as after 2^31 lines and more: its
// mark says where the next line starts, and the numbers it gives the lines
// (and positioning by its marks) go on past the 32-bit limit.
class ReaderNumbersFarIn : public ReaderMarks, public ::testing::WithParamInterface<long> {};

TEST_P(ReaderNumbersFarIn, CountOnPastTheLimit) {
  const std::int64_t base = GetParam();
  std::string content;
  for (int i = 1; i <= 20; ++i) content += "l" + std::to_string(i) + "\n";
  Write(content);
  auto R = Open({false, 0});
  kvex::FileBk& F = R->NFB;
  F.MarkBase = base;
  F.Marks = {0};  // line base + 1 starts at the file's first byte
  F.FStNum = base;
  R->OFB.FStNum = 0;
  kvex::MOpen(*R, &R->NFB, &R->OFB);
  const std::vector<Line> got = ReadOn(*R, F, 100);
  ASSERT_EQ(got.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)].text, "l" + std::to_string(i + 1));
    EXPECT_EQ(got[static_cast<std::size_t>(i)].num, base + i + 1);
  }
  // Positioning at a later line uses the mark noted for it.
  F.FStNum = base + 7;
  kvex::MOpen(*R, &R->NFB, &R->OFB);
  EXPECT_EQ(F.MarkBase, base + 7);
  const std::vector<Line> again = ReadOn(*R, F, 1);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, "l8");
  EXPECT_EQ(again[0].num, base + 8);
}

INSTANTIATE_TEST_SUITE_P(Bases, ReaderNumbersFarIn,
                         ::testing::Values(2147483647L - 10, 2147483647L, 2147483648L + 16000,
                                           4294967296L - 3));

}  // namespace
