// The line matcher on small sections: runs and back-up, repeated lines,
// the first pass and its bridged gaps, the section cut, ties and crossings,
// trims against fences, empty sides.
#include <gtest/gtest.h>

#include "../support/case_name.h"
#include "FindMch.h"
#include "findmch_section.h"

namespace {

using kvextest::Letters;
using kvextest::Section;

struct MatchCase {
  const char* name;
  const char* nw;          // one letter per new line
  const char* old;         // one letter per old line
  bool final;              // the section is the last one
  std::vector<int> partners;  // per new line: old partner, -1 unmatched
  const char* nomat;       // per new line: 'N' where WkSNoMat is set
};

class MatchTable : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchTable, Marks) {
  const MatchCase& c = GetParam();
  Section s(Letters(c.nw), Letters(c.old), c.final);
  s.Run();
  EXPECT_EQ(s.Partners(), c.partners);
  EXPECT_EQ(s.NoMat(), c.nomat);
  EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "");
  for (int i = 0; i <= s.NFB.High; ++i) EXPECT_FALSE(s.NFB.WkPP[i]->WkSMoved);
}

const std::string A20 = "abcdefghijklmnopqrst";

INSTANTIATE_TEST_SUITE_P(
    RunsAndBackUp, MatchTable,
    ::testing::Values(
        // One changed line splits two runs; the changed new line has no
        // candidate at all.
        MatchCase{"ChangedLine", "abcdef", "abxdef", true, {0, 1, -1, 3, 4, 5}, "..N..."},
        // The run found from new line 2 backs up over line 1, and the
        // shorter run of line 0 then crosses it and is dropped; line 0 has
        // no candidate in the window above the set span.
        MatchCase{"BackUpAboveStart", "abab", "bab", true, {-1, 0, 1, 2}, "N..."},
        // A run of one line gives up the start line's other candidates: the
        // pair a-a at old 1 is only found by backing up from b.
        MatchCase{"SingleLineRunGivesUp", "aba", "aab", true, {1, 2, -1}, "..."},
        // A run longer than one line lets the next candidate be tried.
        MatchCase{"SecondCandidateLonger", "abc", "abxabc", true, {3, 4, 5}, "..."},
        // A block moved above the longer run crosses it and is left
        // unmatched; nothing is left to search on the old side afterwards.
        MatchCase{"MovedBlockCrosses", "abcdXYZ", "XYZabcd", true,
                  {3, 4, 5, 6, -1, -1, -1}, "......."}),
    kvextest::ByCaseName());

INSTANTIATE_TEST_SUITE_P(
    RepeatedLines, MatchTable,
    ::testing::Values(
        // The first occurrence is offered first; its one-line run ends the
        // search and the later pair comes from the back-up of b.
        MatchCase{"FirstOccurrenceFirst", "ab", "aaab", true, {2, 3}, ".."},
        MatchCase{"SameLineEverywhere", "aaaa", "aaa", true, {0, 1, 2, -1}, "...."},
        MatchCase{"Alternating", "ababab", "babab", true, {-1, 0, 1, 2, 3, 4}, "N....."}),
    kvextest::ByCaseName());

INSTANTIATE_TEST_SUITE_P(
    TiesAndCrossings, MatchTable,
    ::testing::Values(
        // Two tied spans crossing each other: the first found is set, the
        // second is dropped by the fence test.
        MatchCase{"TiedPairCross", "abcd", "cdab", true, {2, 3, -1, -1}, "...."},
        // Three tied spans, the first crossing both others: it is rotated
        // behind them, each of them crosses it in turn and is rotated too,
        // so the first comes back to the front and is set.
        MatchCase{"TiedThreeRotation", "abcdef", "cdXefab", true, {5, 6, -1, -1, -1, -1},
                  "......"},
        // A shorter span before the set one in the new file and after it in
        // the old file is dropped, and so is the reverse.
        MatchCase{"BeforeInNewAfterInOld", "abcde", "cdeab", true, {-1, -1, 0, 1, 2}, "NN..."},
        MatchCase{"AfterInNewBeforeInOld", "cdeab", "abcde", true, {2, 3, 4, -1, -1}, "....."}),
    kvextest::ByCaseName());

INSTANTIATE_TEST_SUITE_P(
    TrimsAgainstFences, MatchTable,
    ::testing::Values(
        // A span that starts inside the matched block on the old side is
        // trimmed from the top until it starts below it.
        MatchCase{"TrimTopOneLine", "abcXcde", "abcde", true, {0, 1, 2, -1, -1, 3, 4}, "...N..."},
        MatchCase{"TrimTopKeepsOne", "abXbc", "abc", true, {0, 1, -1, -1, 2}, "..N.."},
        // A span that runs into the set span below it is cut back to the
        // pairs above that barrier.
        MatchCase{"TrimBottom", "abcdefg", "abcdXcdefg", true, {0, 1, 5, 6, 7, 8, 9}, "......."}),
    kvextest::ByCaseName());

INSTANTIATE_TEST_SUITE_P(
    FirstPass, MatchTable,
    ::testing::Values(
        // One changed line on both sides is bridged: the new line gets
        // WkSNoMat, the old one stays unmarked.
        MatchCase{"BridgeOneChanged", "abcdefghijklmnopqrst", "abcdefghiJklmnopqrst", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  ".........N.........."},
        // Two changed lines where the first new line equals the second old
        // line: that pair is matched across the gap.
        MatchCase{"BridgeTwoCrossFirst", "abcdefghijklmnopqrst", "abcdefghiXjlmnopqrst", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, -1, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  "..........N........."},
        // ... and where the second new line equals the first old line.
        MatchCase{"BridgeTwoCrossSecond", "abcdefghijklmnopqrst", "abcdefghikXlmnopqrst", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  ".........N.........."},
        MatchCase{"BridgeTwoNoneEqual", "abcdefghijklmnopqrst", "abcdefghiXYlmnopqrst", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  ".........NN........."},
        MatchCase{"BridgeExtraNew", "abcdefghiXjklmnopqrs", "abcdefghijklmnopqrs", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                  ".........N.........."},
        MatchCase{"BridgeExtraOld", "abcdefghijklmnopqrs", "abcdefghiXjklmnopqrs", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19},
                  "..................."},
        // Two new lines for one old line (the probe's seventh offset).
        MatchCase{"BridgeTwoForOne", "abcdefghiXYlmnopqrst", "abcdefghiZlmnopqrst", true,
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -1, 10, 11, 12, 13, 14, 15, 16, 17, 18},
                  ".........NN........."},
        // Runs of three at most are never bridged nor filed in the first
        // pass: the window is searched again as a normal pass, and a
        // non-final section is not cut.
        MatchCase{"NoFirstPassSpan", "abcdefghijklmnopq", "abcXdefYghiZjklWmnoVpq", false,
                  {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21},
                  "................."}),
    kvextest::ByCaseName());

INSTANTIATE_TEST_SUITE_P(
    EmptySides, MatchTable,
    ::testing::Values(MatchCase{"NoOldLines", "abc", "", true, {-1, -1, -1}, "NNN"},
                      MatchCase{"NoNewLines", "", "abc", true, {}, ""},
                      MatchCase{"NeitherSide", "", "", false, {}, ""}),
    kvextest::ByCaseName());

// An empty new side leaves every old line unmarked.
TEST(FindMch, EmptyNewSideLeavesOldUnmarked) {
  Section s({}, Letters("abc"), true);
  s.Run();
  for (int j = 0; j <= s.OFB.High; ++j) {
    EXPECT_FALSE(s.OFB.WkPP[j]->WkSMat);
    EXPECT_FALSE(s.OFB.WkPP[j]->WkSBar);
  }
  EXPECT_EQ(s.OFB.WkPP[3], Section::LastRec(s.OFB));
}

// Barriers: the first pair of each set span on both sides.
TEST(FindMch, BarriersOnFirstPairs) {
  Section s(Letters("abcdef"), Letters("abxdef"), true);
  s.Run();
  EXPECT_EQ(Section::Bars(s.NFB), "B..B..");
  EXPECT_EQ(Section::Bars(s.OFB), "B..B..");
}

// Blank lines and all-space lines compress to nothing and match each other,
// but never an end record.
TEST(FindMch, BlankLinesMatchEachOther) {
  Section s({"x", "", "   ", "y"}, {"x", " ", "", "y"}, true);
  s.Run();
  EXPECT_EQ(s.Partners(), (std::vector<int>{0, 1, 2, 3}));
  Section t({"", ""}, {""}, true);
  t.Run();
  EXPECT_EQ(t.Partners(), (std::vector<int>{0, -1}));
  EXPECT_EQ(t.NoMat(), "..");
}

// Equal hashes are not enough: the word counts and the texts must agree.
TEST(FindMch, EqualHashDifferentTextIsNoMatch) {
  // "abcd" and "adcb" have the same word sum and length; "aa\0\x01" has
  // the hash of "ab" with two words against one.
  Section s({"abcd", std::string("aa") + std::string("\0\x01", 2), "a b c d"},
            {"adcb", "ab", "abcd"}, true);
  ASSERT_EQ(s.NFB.TopWkS->HashVal, s.OFB.TopWkS->HashVal);
  ASSERT_EQ(s.NFB.TopWkS->FwdLnk->HashVal, s.OFB.TopWkS->FwdLnk->HashVal);
  s.Run();
  EXPECT_EQ(s.Partners(), (std::vector<int>{2, -1, -1}));
}

}  // namespace
