// Long texts let go after their lines were prepared and read back from the
// input where the listing shows them: a text read back must be the line the
// reader delivered (line ends, tabs, the cut, the end-of-file character, read
// blocks), the listing and the update deck must show the files' own lines,
// and a file that becomes shorter before its lines are read back must give a
// reported change, never a read outside the file or the buffers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Driver.h"
#include "Filters.h"
#include "FindMch.h"
#include "ListGen.h"
#include "Reader.h"
#include "TextKeep.h"
#include "kvexeng.h"
#include "listing_support.h"
#include "upd_support.h"
#include "../support/case_name.h"

namespace {

namespace fs = std::filesystem;

// Lines of letters, digits and blanks of lengths in [minLen, maxLen], from seed.
std::vector<std::string> LongLines(int count, int minLen, int maxLen, unsigned seed) {
  std::mt19937 rng(seed);
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789     ";
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    const int len = minLen + static_cast<int>(rng() % static_cast<unsigned>(maxLen - minLen + 1));
    std::string s;
    for (int k = 0; k < len; ++k) s += kChars[rng() % (sizeof kChars - 1)];
    v.push_back(s);
  }
  return v;
}

std::string Join(const std::vector<std::string>& v, const std::string& eol, bool lastEnded = true) {
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (lastEnded || i + 1 < v.size()) s += v[i] + eol; else s += v[i];
  return s;
}

// ---- A text read back is the line the reader delivered -------------------------

struct BackCase {
  const char* name;
  std::string bytes;
  bool ieof;
  int xtab;  // 0: tabs kept
};

void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }

std::vector<BackCase> BackCases() {
  auto withTabs = LongLines(300, 200, 1100, 3);
  for (std::size_t i = 0; i < withTabs.size(); ++i)
    for (std::size_t k = i % 7; k < withTabs[i].size(); k += 37) withTabs[i][k] = '\t';
  std::string mixedEnds;
  const char* ends[] = {"\r\n", "\r", "\n"};
  auto mixed = LongLines(400, 1, 1500, 4);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixedEnds += mixed[i] + ends[i % 3];
  // Beyond a few read blocks and read-back windows, lines of every length up
  // to past the 1024-character cut, so that lines cross both boundaries.
  const std::string many = Join(LongLines(600, 300, 2100, 5), "\n");
  std::string eofs;
  for (const auto& l : LongLines(50, 300, 900, 6)) eofs += l.substr(0, 100) + "\x1a" + l.substr(100) + "\n";
  // A tab in each of the last places before the cut, then the line going on.
  std::string cutTabs;
  for (int at = 1018; at < 1026; ++at) cutTabs += std::string(at, 'c') + "\t" + "rest\tof\n";
  return {
      {"CrLfAndLoneCr", mixedEnds, false, 0},
      {"TabInTheLastPlacesBeforeTheCut", cutTabs, false, 4},
      {"TabsExpandedBy4", Join(withTabs, "\r\n"), false, 4},
      {"TabsExpandedBy8NearTheCut", Join(withTabs, "\n"), false, 8},
      {"TabsKept", Join(withTabs, "\n"), false, 0},
      {"LastLineWithoutEnd", Join(LongLines(40, 300, 1024, 7), "\n", false), false, 0},
      {"AcrossReadBlocksAndWindows", many, false, 0},
      {"EofCharKeptByIeof", eofs, true, 0},
      {"EmptyLines", "\n\n" + std::string(700, 'e') + "\n\r\n\r\n", false, 0},
  };
}

class TextReadBack : public ::testing::TestWithParam<BackCase> {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeRealTempDir(lsttest::TempPattern("kvex_back_XXXXXX"));
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_P(TextReadBack, GivesTheLineTheReaderDelivered) {
  const BackCase& c = GetParam();
  const std::string path = dir_ + "/in.txt";
  lsttest::WriteAll(path, c.bytes);
  auto R = std::make_unique<kvex::Run>();
  R->M.RdPEof = c.ieof;
  R->M.XTabChar = c.xtab > 0;
  R->M.XTabVal = static_cast<std::int16_t>(c.xtab);
  kvex::FileBk& F = R->NFB;
  ASSERT_TRUE(F.FHdl.Open(path));
  ASSERT_TRUE(R->OFB.FHdl.Open(path));
  kvex::MOpen(*R, &F, &R->OFB);
  kvex::LineBack back;
  char got[kvex::MAXLINE];
  int lines = 0;
  for (; lines < 5000; ++lines) {
    kvex::MRead(R->M, &F);
    if (F.EndF) break;
    const std::string want(F.RdBufP.data(), static_cast<std::size_t>(F.MRdLnLen));
    ASSERT_TRUE(back.Text(F.FHdl.Fd(), F.LnOfs, F.LnBytes, c.xtab, F.MRdLnLen, got));
    ASSERT_EQ(std::string(got, want.size()), want) << "line " << lines + 1;
    // The listing asks for the first 80 characters only.
    const int part = F.MRdLnLen < 80 ? F.MRdLnLen : 80;
    ASSERT_TRUE(back.Text(F.FHdl.Fd(), F.LnOfs, F.LnBytes, c.xtab, part, got));
    ASSERT_EQ(std::string(got, static_cast<std::size_t>(part)), want.substr(0, part));
  }
  EXPECT_GT(lines, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextReadBack, ::testing::ValuesIn(BackCases()),
                         kvextest::ByCaseName());

TEST(TextReadBackShrunk, GivesBlanksForWhatTheFileNoLongerHolds) {
  const std::string dir = lsttest::MakeRealTempDir(lsttest::TempPattern("kvex_back_XXXXXX"));
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/in.txt";
  const std::string line(600, 'x');
  lsttest::WriteAll(path, line + "\n" + line + "\n");
  kvex::InFile f;
  ASSERT_TRUE(f.Open(path));
  fs::resize_file(path, 601 + 300);  // the second line half gone
  char got[700];
  kvex::LineBack back;
  EXPECT_TRUE(back.Text(f.Fd(), 0, 600, 0, 600, got));
  EXPECT_FALSE(back.Text(f.Fd(), 601, 600, 0, 600, got));
  EXPECT_EQ(std::string(got, 600), std::string(300, 'x') + std::string(300, ' '));
  fs::resize_file(path, 0);
  kvex::LineBack fresh;
  EXPECT_FALSE(fresh.Text(f.Fd(), 601, 600, 0, 600, got));
  EXPECT_EQ(std::string(got, 600), std::string(600, ' '));
  f.Close();
  fs::remove_all(dir);
}

// ---- The outputs show the files' own lines ---------------------------------------

// A new file of long lines over two sections, against an old file that
// shares a fifth of them (so that some long texts are kept, some are let go,
// and some are read back) and is otherwise unrelated; the old file has CR LF
// line ends, the new file's last line no end.
struct PairFiles {
  std::vector<std::string> nw, old;
};

PairFiles MixedPair() {
  PairFiles p;
  p.nw = LongLines(9000, 270, 1024, 11);
  const auto other = LongLines(9000, 270, 1024, 12);
  for (std::size_t i = 0; i < p.nw.size(); ++i) {
    // Every tenth old line a new line read a long way off (or in the other
    // section), every tenth from the fifth on the new line beside it.
    p.old.push_back(i % 10 == 0 ? p.nw[(i * 7) % p.nw.size()] : i % 10 == 5 ? p.nw[i] : other[i]);
  }
  return p;
}

// The text columns of a listing line, as the listing writes them (trailing
// blanks dropped).
std::string Columns(const std::string& l) {
  std::string t = l.size() > 4 ? l.substr(4, 80) : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string Listed(std::string s) {
  s = s.substr(0, 80);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class ListedTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(ListedTexts, InsertedAndDeletedLinesShowTheFilesLines) {
  const PairFiles p = MixedPair();
  updtest::ScratchDir d;
  d.Write("new.txt", Join(p.nw, "\n", false));
  d.Write("old.txt", Join(p.old, "\r\n"));
  ASSERT_EQ(d.Shell(std::string("'") + KVEX_ENGINE_EXE + "' new.txt old.txt " + GetParam() +
                    " ot=out.lst >engine.out 2>&1"),
            0)
      << d.Read("engine.out");
  int ins = 0, del = 0, moved = 0;
  for (const std::string& l : lsttest::SplitCrLf(d.Read("out.lst"))) {
    const bool isIns = l.rfind("I - ", 0) == 0 || l.rfind("IM- ", 0) == 0;
    const bool isDel = l.rfind("D - ", 0) == 0 || l.rfind("DM- ", 0) == 0;
    if (!isIns && !isDel) continue;
    // A moved pair of lines far apart: the old line's text was let go while
    // it was read and read back for the matcher.
    if (l.rfind("IM- ", 0) == 0 && std::abs(std::stol(l.substr(86, 5)) - std::stol(l.substr(106, 5))) > 2 * kvex::TextKeep::RINGSLOTS)
      ++moved;
    const long num = std::stol(l.substr(isIns ? 86 : 106, 5));
    const auto& file = isIns ? p.nw : p.old;
    ASSERT_GE(num, 1);
    ASSERT_LE(num, static_cast<long>(file.size()));
    ASSERT_EQ(Columns(l), Listed(file[static_cast<std::size_t>(num - 1)])) << l;
    (isIns ? ins : del)++;
  }
  EXPECT_GT(ins, 6000);
  EXPECT_GT(del, 6000);
  if (std::string(GetParam()).find("fmvl") != std::string::npos) {
    EXPECT_GT(moved, 300);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, ListedTexts,
                         ::testing::Values("chng", "long", "delta icas", "chng fmvl"));

TEST(UpdateDeckOfLetGoTexts, RebuildsTheOldFile) {
  const PairFiles p = MixedPair();
  updtest::ScratchDir d;
  d.Write("new.txt", updtest::Lines(p.nw));
  d.Write("old.txt", updtest::Lines(p.old));
  ASSERT_EQ(d.RunRevdel(""), 0) << d.Read("engine.out");
  ASSERT_EQ(d.ApplyDeck(), 0) << d.Read("apply.err");
  EXPECT_TRUE(d.Read("applied.txt") == d.Read("old.txt"));
}

// ---- A file that changes before its lines are read back ----------------------------

struct ShrinkCase {
  const char* name;
  bool shrinkNew;
  const char* words;
  bool sameLength = false;  // rewritten in place, keeping its length: reads back without fault
};

void PrintTo(const ShrinkCase& c, std::ostream* os) { *os << c.name; }

const ShrinkCase kShrinkCases[] = {
    {"OldInChangeListing", false, "chng"},
    {"NewInChangeListing", true, "chng"},
    {"NewInUpdateDeck", true, "revdel"},
    {"OldInUpdateDeck", false, "revdel"},
    {"NewRewrittenInChangeListing", true, "chng", true},
    {"OldRewrittenInChangeListing", false, "chng", true},
    {"OldRewrittenInUpdateDeck", false, "revdel", true},
};

class ChangedBeforeReadBack : public ::testing::TestWithParam<ShrinkCase> {};

TEST_P(ChangedBeforeReadBack, IsReportedAsAChange) {
  const ShrinkCase& c = GetParam();
  updtest::ScratchDir d;
  d.Write("n.txt", Join(LongLines(500, 300, 1000, 21), "\n"));
  d.Write("o.txt", Join(LongLines(500, 300, 1000, 22), "\n"));
  kvex::Run R;
  kvex::CmdLnBkDown(R, d.File("n.txt") + " " + d.File("o.txt") + " " + c.words +
                           " ot=" + d.File("out.lst"));
  kvex::Inita(R);
  ASSERT_EQ(R.M.RetCode, 0);
  // One section, as the section loop runs it, with the file cut short after
  // its lines were read and matched and before the listing shows them.
  kvex::ReadPass(R);
  ASSERT_TRUE(R.M.MisMtch && R.M.SeqCompF);
  kvex::ProcLines(R);
  kvex::FindMch(&R.M, &R.NFB, &R.OFB);
  const std::string changed = d.File(c.shrinkNew ? "n.txt" : "o.txt");
  if (c.sameLength) {
    const auto stamp = fs::last_write_time(changed);
    std::string text = d.Read(c.shrinkNew ? "n.txt" : "o.txt");
    for (char& ch : text)
      if (ch >= 'a' && ch <= 'y') ++ch;
    d.Write(c.shrinkNew ? "n.txt" : "o.txt", text);
    // A rewrite within the file system's clock tick keeps the time stamp.
    fs::last_write_time(changed, stamp + std::chrono::seconds(1));
  } else {
    fs::resize_file(changed, 1000);
  }
  kvex::ListGen(R);
  kvex::FreeIoAreas(R);
  kvex::EndProc(R);
  EXPECT_EQ(R.M.RetCode, c.shrinkNew ? 16 : 8);
  const std::string name = c.shrinkNew ? "n.txt" : "o.txt";
  EXPECT_NE(R.ErrText.find(name + ": the file changed while it was read"), std::string::npos)
      << R.ErrText;
  const std::string listing = d.Read("out.lst");
  // The update deck's summary has no warning lines.
  if (std::string(c.words) != "revdel") {
    EXPECT_NE(listing.find(c.shrinkNew ? "WARN03: New file changed" : "WARN03: Old file changed"),
              std::string::npos);
  }
  EXPECT_EQ(listing.find("INFORM01"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedBeforeReadBack, ::testing::ValuesIn(kShrinkCases),
                         kvextest::ByCaseName());

}  // namespace
