// Sections after the first difference are read in two threads, the old file
// in the run's second thread: every listing, update deck, code and message
// must be the very one the read of both files in turn gives. Each case runs
// the same pair both ways in one process and compares the outputs byte for
// byte; the cases reach the places where the two reads meet: a file that
// ends within a section while the other goes on, long texts held apart and
// decided on by the other file's fingerprints in both files, long texts that
// both files share, every rule of the reader, and a read error of the old
// file in a section read in two threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Driver.h"
#include "FindMch.h"
#include "Filters.h"
#include "ListGen.h"
#include "kvexeng.h"
#include "upd_support.h"
#include "../support/case_name.h"

namespace {

constexpr int SECTION = kvex::SECTIONLINES;

// Lines of count words of letters from seed, each line width characters or
// more when width is given (then padded with letters, blanks every few).
std::vector<std::string> Lines(int count, unsigned seed, int minLen, int maxLen, int blankEvery) {
  std::mt19937 rng(seed);
  std::vector<std::string> v;
  for (int i = 0; i < count; ++i) {
    const int len = minLen + static_cast<int>(rng() % static_cast<unsigned>(maxLen - minLen + 1));
    std::string s = std::to_string(i % 97) + ":";
    while (static_cast<int>(s.size()) < len)
      s += blankEvery > 0 && rng() % static_cast<unsigned>(blankEvery) == 0
               ? ' '
               : static_cast<char>('a' + rng() % 26);
    v.push_back(s);
  }
  return v;
}

// An edited copy: about one line in every, changed, deleted or followed by an
// inserted line, and a block of lines moved further down (so that twins of
// long lines are read far apart).
std::vector<std::string> Edited(const std::vector<std::string>& v, int every, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const unsigned r = rng() % static_cast<unsigned>(every);
    if (r == 0) continue;                            // deleted
    if (r == 1) out.push_back(v[i] + " changed");    // changed
    else out.push_back(v[i]);
    if (r == 2) out.push_back("inserted " + std::to_string(i));
  }
  if (out.size() > 600) {
    std::vector<std::string> block(out.begin() + 100, out.begin() + 300);
    out.erase(out.begin() + 100, out.begin() + 300);
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(out.size() / 2), block.begin(), block.end());
  }
  return out;
}

std::string Join(const std::vector<std::string>& v, const std::string& eol) {
  std::string s;
  for (const auto& l : v) s += l + eol;
  return s;
}

// Line ends of every kind, tabs, and lines past the 1024-character cut.
std::string MixedBytes(const std::vector<std::string>& v) {
  static const char* const ends[] = {"\n", "\r\n", "\r", "\n", "\n"};
  std::string s;
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::string l = v[i];
    if (i % 11 == 3) l.insert(l.size() / 2, "\t");
    if (i % 13 == 5) l += std::string(1100, 'x');
    s += l + ends[i % 5];
  }
  return s;
}

struct TwoCase {
  std::string name;
  std::string newBytes;
  std::string oldBytes;
  const char* words;  // listing type and options
};

void PrintTo(const TwoCase& c, std::ostream* os) { *os << c.name; }

std::vector<TwoCase> Cases() {
  std::vector<TwoCase> v;
  // Each row is named after its pair and its keywords.
  const auto add = [&v](const char* pair, std::string n, std::string o, const char* words) {
    v.push_back({std::string(pair) + " " + words, std::move(n), std::move(o), words});
  };
  // The first section differs, so that every later one is read in two threads.
  const auto base = Lines(3 * SECTION + SECTION / 2, 1, 5, 60, 5);
  const auto edited = Edited(base, 50, 2);
  const std::vector<std::string> shortNew(base.begin(), base.begin() + 2 * SECTION + SECTION / 3);
  for (const char* type : {"chng", "long", "revdel"}) {
    add("NewEndsWithinASection", Join(shortNew, "\n"), Join(edited, "\n"), type);
    add("OldEndsWithinASection", Join(edited, "\n"), Join(shortNew, "\n"), type);
  }
  // Long lines with blanks and without, kept where the other file has their
  // twin and let go where it has none (moved ones read back afterwards).
  const auto wide = Lines(2 * SECTION + 500, 3, 260, 1100, 0);
  const auto wideWords = Lines(2 * SECTION + 500, 4, 260, 1100, 6);
  for (const char* type : {"chng", "long", "revdel", "delta"}) {
    add("LongLinesHeldInBothFiles", Join(wide, "\n"), Join(Edited(wide, 40, 5), "\n"), type);
    add("LongWordLinesHeldInBothFiles", Join(wideWords, "\n"), Join(Edited(wideWords, 40, 6), "\n"),
        type);
  }
  // Lines of 256 characters or more that compress to little (mostly blanks):
  // one buffer for both files' copies.
  auto blanks = Lines(2 * SECTION + 100, 7, 5, 40, 5);
  for (std::size_t i = 0; i < blanks.size(); i += 3) blanks[i] += std::string(300 + i % 200, ' ') + "x";
  add("LongBlankLinesShared", Join(blanks, "\n"), Join(Edited(blanks, 60, 8), "\n"), "chng");
  // Every reader rule in the sections read apart; an end-of-file character
  // ends the old file early in its third section, or is kept with "ieof".
  const auto mixed = Lines(3 * SECTION, 9, 0, 90, 4);
  std::string mixedOld = MixedBytes(Edited(mixed, 30, 10));
  mixedOld.insert(mixedOld.size() - mixedOld.size() / 8, "\x1a");
  for (const char* words : {"chng", "long xtab=4", "chng ieof", "long icas", "revdel xtab=3"})
    add("ReaderRules", MixedBytes(mixed), mixedOld, words);
  // The files of a case already ended (nothing after the first section).
  add("EmptyOld", Join(base, "\n"), "", "chng");
  return v;
}

struct Outcome {
  std::uint16_t code = 0;
  std::string listing;
  std::string err;
  std::string block;
  bool readApart = false;  // some section was read in two threads
};

Outcome RunPair(const updtest::ScratchDir& d, const TwoCase& c, bool twoThreads) {
  auto R = std::make_unique<kvex::Run>();
  R->TwoThreadReads = twoThreads;
  Outcome o;
  o.code = kvex::WINMAIN(*R, d.File("n.txt") + " " + d.File("o.txt") + " " + c.words +
                                 " ot=" + d.File("out.lst"));
  o.listing = d.Read("out.lst");
  o.err = R->ErrText;
  o.block = R->DirectText;
  o.readApart = R->Side != nullptr;
  return o;
}

class TwoThreadRead : public ::testing::TestWithParam<TwoCase> {};

TEST_P(TwoThreadRead, GivesTheOutputsOfTheReadInTurn) {
  const TwoCase& c = GetParam();
  updtest::ScratchDir d;
  d.Write("n.txt", c.newBytes);
  d.Write("o.txt", c.oldBytes);
  const Outcome one = RunPair(d, c, false);
  const Outcome two = RunPair(d, c, true);
  EXPECT_FALSE(one.readApart);
  EXPECT_TRUE(two.readApart) << "no section was read in two threads";
  EXPECT_EQ(two.code, one.code);
  EXPECT_EQ(two.err, one.err);
  EXPECT_EQ(two.block, one.block);
  ASSERT_EQ(two.listing.size(), one.listing.size());
  EXPECT_TRUE(two.listing == one.listing);
  EXPECT_NE(one.listing.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoThreadRead, ::testing::ValuesIn(Cases()),
                         kvextest::ByCaseName());

// The old file fails to read when its second section is positioned (its
// descriptor now reads this process's memory, whose lowest pages are not
// mapped): the new file's section is still read in the calling thread, and
// the run ends with the old file's error lines and code, as in turn.
Outcome RunWithOldReadError(const updtest::ScratchDir& d, bool twoThreads) {
  auto R = std::make_unique<kvex::Run>();
  R->TwoThreadReads = twoThreads;
  const std::string name = "out.lst";
  kvex::CmdLnBkDown(*R, d.File("n.txt") + " " + d.File("o.txt") + " chng ot=" + d.File(name));
  Outcome o;
  o.code = kvex::RunGuarded(*R, [&] {
    kvex::Inita(*R);
    if (R->M.RetCode != 0) return R->M.RetCode;
    // The first section as the section loop runs it: it differs.
    kvex::ReadPass(*R);
    kvex::ProcLines(*R);
    kvex::FindMch(&R->M, &R->NFB, &R->OFB);
    kvex::ListGen(*R);
    R->NFB.LStNum += R->NFB.WkSNum - 1;
    R->OFB.LStNum += R->OFB.WkSNum - 1;
    kvex::FreeIoAreas(*R);
    const int mem = ::open("/proc/self/mem", O_RDONLY);
    if (mem < 0) return std::uint16_t{99};
    ::dup2(mem, R->OFB.FHdl.Fd());
    ::close(mem);
    kvex::ProcSeq(*R);
    kvex::EndProc(*R);
    return R->M.RetCode;
  });
  o.listing = d.Read(name);
  o.err = R->ErrText;
  o.readApart = R->Side != nullptr;
  return o;
}

TEST(TwoThreadReadError, OfTheOldFileEndsTheRunAsInTurn) {
  updtest::ScratchDir d;
  const auto base = Lines(3 * SECTION, 11, 5, 60, 5);
  d.Write("n.txt", Join(base, "\n"));
  d.Write("o.txt", Join(Edited(base, 50, 12), "\n"));
  const Outcome one = RunWithOldReadError(d, false);
  const Outcome two = RunWithOldReadError(d, true);
  EXPECT_EQ(one.code, 8);
  EXPECT_NE(one.err.find("read error"), std::string::npos) << one.err;
  EXPECT_TRUE(two.readApart);
  EXPECT_EQ(two.code, one.code);
  EXPECT_EQ(two.err, one.err);
  EXPECT_TRUE(two.listing == one.listing);
}

}  // namespace
