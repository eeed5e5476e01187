// Matcher cases worked through line by line: first-pass sections with
// bridged gaps and a cut followed by a second window, spans trimmed more
// than once against the block above them, spans overlapping on the old
// side, and the list routines (filing, tie-break, re-sorting) on lists set
// up by hand.
#include <gtest/gtest.h>

#include "FindMchInt.h"
#include "findmch_section.h"
#include "../support/case_name.h"

namespace {

using kvextest::Letters;
using kvextest::Section;

struct WalkCase {
  const char* name;
  const char* nw;
  const char* old;
  bool final;
  std::vector<int> partners;  // per new line after matching: old partner, -1 unmatched
  const char* nomat;          // per new line: 'N' where WkSNoMat is set
  int newHigh, oldHigh;
  int newWkSNum, oldWkSNum;
};

class WalkTable : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WalkTable, Marks) {
  const WalkCase& c = GetParam();
  Section s(Letters(c.nw), Letters(c.old), c.final);
  s.Run();
  EXPECT_EQ(s.NFB.High, c.newHigh);
  EXPECT_EQ(s.OFB.High, c.oldHigh);
  EXPECT_EQ(s.NFB.WkSNum, c.newWkSNum);
  EXPECT_EQ(s.OFB.WkSNum, c.oldWkSNum);
  EXPECT_EQ(s.Partners(), c.partners);
  EXPECT_EQ(s.NoMat(), c.nomat);
  EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WalkTable,
    ::testing::Values(
        // First pass: P has only the old line at the bottom (a one-line run,
        // not filed), a-b-c is too short to bridge or file, e-f-g-h bridges
        // the extra old line Y and runs on to p. The section is cut after p
        // on both sides; the second window (above the span) then matches
        // a-b-c, and P, with no candidate there, gets WkSNoMat.
        WalkCase{"FirstPassExtraOldThenCut", "PabcdefghijklmnopqQRS", "abcXefghYijklmnopTUP",
                 false, {-1, 0, 1, 2, -1, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16},
                 "N...N............", 16, 16, 18, 18},
        // First pass: a-e bridges two changed lines on each side where the
        // second new line equals the first old line (that pair is matched
        // across the gap, the first new line gets WkSNoMat), then the extra
        // new line M (WkSNoMat), and runs on to n; the cut follows n and
        // 15 on the two sides, and no window is left.
        WalkCase{"FirstPassCrossGapExtraNewCut", "abcdeKLfghMijklmnVW", "abcdeLQfghijklmnXY",
                 false, {0, 1, 2, 3, 4, -1, 5, 7, 8, 9, -1, 10, 11, 12, 13, 14, 15},
                 ".....N....N......", 16, 15, 18, 17},
        // The run H-I-J backs up over F-G into the block set above it: it is
        // trimmed one pair per evaluation (it starts above the fence on the
        // new side only) until it starts below the block.
        WalkCase{"TrimTopTwice", "ABCDEFGHIJ", "ABCDEFGXFGHIJ", true,
                 {0, 1, 2, 3, 4, 5, 6, 10, 11, 12}, "..........", 9, 12, 11, 14},
        // Four tied runs of a-a: the first is set, the one inside its new
        // range is dropped, the one ending on the fence's old line is
        // dropped, and the last is trimmed to its bottom pair and set.
        WalkCase{"TiedOverlapOnOldSide", "aaXaa", "aaa", true, {0, 1, -1, -1, 2}, "..N..", 4, 2,
                 6, 4},
        // First pass: a-n is set; the second candidate of a gives a run that
        // bridges two gaps of two changed lines each. It starts inside the
        // set block and is trimmed one pair per evaluation, the probe
        // jumping each gap, until three pairs are left: at the threshold of
        // 3 it is dropped. The final section's second window then matches
        // o-p-q on its own.
        WalkCase{"FirstPassTrimTopThroughGaps", "abcdefghijklmnopq",
                 "abcdefghijklmnZabcdEFghiJKlmnopq", true,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 29, 30, 31}, ".................", 16,
                 31, 18, 33},
        // The same section not being the last: it is cut after n on both
        // sides and no window is left.
        WalkCase{"FirstPassTrimTopThroughGapsCut", "abcdefghijklmnopq",
                 "abcdefghijklmnZabcdEFghiJKlmnopq", false,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "..............", 13, 13, 15, 15},
        // First pass: a-d bridges e/X and runs to k; i-t, backed up from l,
        // is longer and set first. The bridged run is walked again from its
        // top through its gap and cut before the barrier at i; it keeps 7
        // pairs, and its gap line e gets WkSNoMat. The cut after t and the
        // last old line leaves both sides whole.
        WalkCase{"FirstPassTrimBtmThroughGap", "abcdefghijklmnopqrst", "abcdXfghijkYijklmnopqrst",
                 false,
                 {0, 1, 2, 3, -1, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23},
                 "....N...............", 19, 23, 21, 25},
        // First pass: two runs with a gap too wide to bridge between them.
        // The shorter, lower one is set second and moves the cut point down
        // to its last pair.
        WalkCase{"FirstPassLowerSpanMovesCut", "abcdefghijXYVklmnopZW", "abcdefghijQklmnopRST",
                 false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, 11, 12, 13, 14, 15, 16},
                 "..........NNN......", 18, 16, 20, 18},
        WalkCase{"FirstPassTwoSpansFinal", "abcdefghijXYVklmnopZW", "abcdefghijQklmnopRST", true,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -1, -1, 11, 12, 13, 14, 15, 16, -1, -1},
                 "..........NNN......NN", 20, 19, 22, 21}),
    kvextest::ByCaseName());

// A file against its reversal: every line is a one-line run and the first
// ten fill the list, all tied and each crossing all others. Each is rotated
// in turn until the first is back in front; it is set and the others end
// at or above its old line and are dropped. The moved-line search then
// fills its list with ten one-line runs in the first sweep (the last line's
// run cannot enter the full list) and moves it in the second.
TEST(FindMchWalk, ReversalRotatesTenTiesAndMovesInTwoSweeps) {
  Section s(Letters("abcdefghijkl"), Letters("lkjihgfedcba"), true, true);
  s.Run();
  EXPECT_EQ(s.Partners(), (std::vector<int>{11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(Section::Moved(s.NFB), (std::vector<int>{-1, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(Section::Moved(s.OFB), (std::vector<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, -1}));
  EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "");
}

// ---- The list routines on lists set up by hand ----------------------------------

using kvex::findmch::MchState;
using kvex::findmch::SpanSvStruct;

SpanSvStruct Span(int ct, int l1, int r1, int l2, int r2) {
  SpanSvStruct s;
  s.SpanCt = static_cast<std::int16_t>(ct);
  s.SvL1 = static_cast<std::int16_t>(l1);
  s.SvR1 = static_cast<std::int16_t>(r1);
  s.SvL2 = static_cast<std::int16_t>(l2);
  s.SvR2 = static_cast<std::int16_t>(r2);
  return s;
}

// Files a run of `ct` pairs whose first new line is `id` (no back-up).
void File(MchState& G, int ct, int id) {
  G.MatchCt = ct;
  G.Lindex = id;
  G.Rindex = id;
  G.Lindx2 = id + 1;
  G.Rindx2 = id + 1;
  kvex::findmch::FileSpan(G, 0);
}

std::vector<int> Counts(const MchState& G) {
  std::vector<int> v;
  for (int k = 0; k <= G.Cidx; ++k) v.push_back(G.SpanSv[k].SpanCt);
  return v;
}

std::vector<int> Ids(const MchState& G) {
  std::vector<int> v;
  for (int k = 0; k <= G.Cidx; ++k) v.push_back(G.SpanSv[k].SvL1);
  return v;
}

// The first pass's threshold of 3 lives in the last usable entry: filing the
// ninth span clears it (that entry is the end mark then), so the tenth may
// be a run of any length; from then on the tenth span's count is the
// threshold, and a longer run replaces it.
TEST(SpanList, FirstPassSeedAndFullList) {
  MchState G;
  G.SpanSv[kvex::SPANHIGH].SpanCt = 3;
  File(G, 3, 90);  // not above the threshold
  EXPECT_EQ(G.Cidx, -1);
  const int counts[] = {5, 4, 4, 6, 4, 4, 4, 4};
  for (int k = 0; k < 8; ++k) File(G, counts[k], k);
  EXPECT_EQ(G.Threshold(), 3);
  EXPECT_EQ(Ids(G), (std::vector<int>{3, 0, 1, 2, 4, 5, 6, 7}));  // ties in order found
  File(G, 4, 8);
  EXPECT_EQ(G.Cidx, 8);
  EXPECT_EQ(G.Threshold(), 0);
  File(G, 2, 9);
  EXPECT_EQ(G.Cidx, 9);
  EXPECT_EQ(G.Threshold(), 2);
  File(G, 2, 10);  // equal to the threshold: not filed
  File(G, 3, 11);  // replaces the tenth span
  File(G, 5, 12);  // goes behind the 5 found before; the last entry drops off
  EXPECT_EQ(Counts(G), (std::vector<int>{6, 5, 5, 4, 4, 4, 4, 4, 4, 4}));
  EXPECT_EQ(Ids(G), (std::vector<int>{3, 0, 12, 1, 2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(G.SpanSv[kvex::SPANHIGH + 1].SpanCt, 0);
}

struct CrossCase {
  const char* name;
  std::vector<SpanSvStruct> list;
  SpanSvStruct crossSv;  // SpanCt 0: empty
  int cross;
  std::vector<int> order;  // SvL1 of the entries afterwards
};

class CrossTable : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CrossTable, TieBreak) {
  const CrossCase& c = GetParam();
  MchState G;
  for (std::size_t k = 0; k < c.list.size(); ++k) G.SpanSv[k] = c.list[k];
  G.Cidx = static_cast<int>(c.list.size()) - 1;
  G.SpanSvP = 0;
  G.CrossSv = c.crossSv;
  kvex::findmch::CkCross(G);
  EXPECT_EQ(G.Cross, c.cross);
  EXPECT_EQ(Ids(G), c.order);
  // The first span examined since the last set is remembered.
  EXPECT_EQ(G.CrossSv, c.crossSv.SpanCt != 0 ? c.crossSv : c.list[0]);
}

const SpanSvStruct kOther = Span(2, 40, 40, 41, 41);

INSTANTIATE_TEST_SUITE_P(
    Cases, CrossTable,
    ::testing::Values(
        // Before in new, after in old: one crossing; the first span examined
        // is accepted with it.
        CrossCase{"FirstExaminedOneCrossing", {Span(2, 0, 5, 1, 6), Span(2, 3, 0, 4, 1)}, {}, 1,
                  {0, 3}},
        // A later one is rotated behind its group for the same crossing.
        CrossCase{"LaterOneCrossingRotates", {Span(2, 0, 5, 1, 6), Span(2, 3, 0, 4, 1)}, kOther, 2,
                  {3, 0}},
        // After in new with its first old line before the other's last: a
        // crossing, although the two only overlap on the old side.
        CrossCase{"SecondTestOverlapCounts", {Span(2, 5, 3, 6, 4), Span(2, 0, 2, 1, 4)}, kOther, 2,
                  {0, 5}},
        // ... and the same pair with the roles exchanged is no crossing.
        CrossCase{"FirstTestNeedsWholeOldAfter", {Span(2, 0, 2, 1, 4), Span(2, 5, 3, 6, 4)}, kOther,
                  0, {0, 5}},
        // Two crossings rotate even the first span examined, to the end of
        // its tie group only: the group ends at the first other count.
        CrossCase{"TwoCrossingsRotateWithinGroup",
                  {Span(3, 0, 9, 2, 11), Span(3, 4, 0, 6, 2), Span(3, 7, 3, 9, 5),
                   Span(1, 20, 20, 20, 20), Span(1, 21, 1, 21, 1)},
                  {}, 2, {4, 7, 0, 20, 21}},
        // A span equal to the remembered one is accepted at once.
        CrossCase{"BackInFront", {Span(3, 0, 9, 2, 11), Span(3, 4, 0, 6, 2), Span(3, 7, 3, 9, 5)},
                  Span(3, 0, 9, 2, 11), 0, {0, 4, 7}},
        // Crossings with spans of another count do not count.
        CrossCase{"OtherCountIgnored", {Span(2, 0, 9, 1, 10), Span(1, 3, 0, 3, 0),
                                        Span(2, 5, 1, 6, 2)},
                  kOther, 0, {0, 3, 5}}),
    kvextest::ByCaseName());

// A span whose count fell moves behind every following entry with a count at
// least its own, and the position steps back so that it is evaluated again.
TEST(SpanList, MvDown) {
  MchState G;
  const SpanSvStruct in[] = {Span(2, 0, 0, 1, 1), Span(3, 1, 0, 0, 0), Span(2, 2, 0, 0, 0),
                             Span(1, 3, 0, 0, 0)};
  for (int k = 0; k < 4; ++k) G.SpanSv[k + 1] = in[k];
  G.SpanSv[0] = Span(9, 9, 9, 9, 9);
  G.Cidx = 4;
  G.SpanSvP = 1;
  kvex::findmch::MvDown(G);
  EXPECT_EQ(G.SpanSvP, 0);
  EXPECT_EQ(Ids(G), (std::vector<int>{9, 1, 2, 0, 3}));
  // Not below the next count: it stays.
  G.SpanSvP = 1;
  kvex::findmch::MvDown(G);
  EXPECT_EQ(Ids(G), (std::vector<int>{9, 1, 2, 0, 3}));
  EXPECT_EQ(G.SpanSvP, 0);
  // The end mark stops the move.
  G.SpanSv[4].SpanCt = 2;
  G.SpanSv[3].SpanCt = 1;
  G.SpanSvP = 3;
  kvex::findmch::MvDown(G);
  EXPECT_EQ(Ids(G), (std::vector<int>{9, 1, 2, 3, 0}));
  EXPECT_EQ(G.SpanSv[5].SpanCt, 0);
}

}  // namespace
