// The work bound of the two searches: the units counted on small sections
// worked through by hand, the search ending exactly where a step would pass
// the bound (and not one step earlier), and the listing of inputs that reach
// the bound still accounting for every line of both files once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "FindMchInt.h"
#include "findmch_section.h"
#include "listing_support.h"
#include "../support/case_name.h"

namespace {

using kvex::findmch::FindMchBounded;
using kvex::findmch::WorkBounds;
using kvex::findmch::WorkSpent;
using kvextest::Letters;
using kvextest::Section;

constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

WorkSpent RunBounded(Section& s, std::int64_t window, std::int64_t moved) {
  WorkBounds b;
  b.Window = window;
  b.Moved = moved;
  return FindMchBounded(&s.M, &s.NFB, &s.OFB, b);
}

// ---- Units counted --------------------------------------------------------------

struct CountCase {
  const char* name;
  const char* nw;
  const char* old;
  bool fmvl;
  std::int64_t window, moved;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class WorkUnits : public ::testing::TestWithParam<CountCase> {};

TEST_P(WorkUnits, AsCounted) {
  const CountCase& c = GetParam();
  Section s(Letters(c.nw), Letters(c.old), true, c.fmvl);
  const WorkSpent w = RunBounded(s, kUnbounded, kUnbounded);
  EXPECT_EQ(w.Window, c.window);
  EXPECT_EQ(w.Moved, c.moved);
  EXPECT_FALSE(w.WindowOut);
  EXPECT_FALSE(w.MovedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkUnits,
    ::testing::Values(
        // One turn of the run loop pairs b with b; the run then reaches the
        // bottom and no back-up pair exists above line 0.
        CountCase{"OneTurn", "ab", "ab", false, 1, 0},
        // Two turns extend the run from a to b; the second candidate of a is
        // not tried because the run reached the window's bottom.
        CountCase{"RunToBottom", "aab", "aab", false, 2, 0},
        // b's only candidate is the last old line (no turn); a takes one turn
        // that fails at the new side's bottom. The moved search takes one
        // candidate, the old a, for the new a left over.
        CountCase{"CrossedPairMoved", "ba", "ab", true, 1, 1},
        // x's candidate is the last old line (no turn); a-b takes two turns.
        // The moved search takes x's one candidate.
        CountCase{"MovedLastLine", "xab", "abx", true, 2, 1},
        // Nothing in common: no candidate, no unit in either search.
        CountCase{"NothingShared", "abc", "xyz", true, 0, 0}),
    kvextest::ByCaseName());

// ---- Ending at the bound ---------------------------------------------------------

// Inputs of few distinct lines in conflicting orders, small enough to run
// without a bound.
struct BoundCase {
  const char* name;
  int lines;
  int kind;  // 0: a,a,b,b against a,b; 1: a,b,c against c,b,a; 2: seeded two letters;
             // 3: a cycle of 37 lines against the same cycle turned by 11 (long runs)
  bool final;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

void Make(const BoundCase& c, std::vector<std::string>& nw, std::vector<std::string>& old) {
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(c.lines);
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int i = 0; i < c.lines; ++i) {
    switch (c.kind) {
      case 0:
        nw.push_back((i / 2) % 2 ? "b" : "a");
        old.push_back(i % 2 ? "b" : "a");
        break;
      case 1:
        nw.push_back(std::string(1, static_cast<char>('a' + i % 3)));
        old.push_back(std::string(1, static_cast<char>('c' - i % 3)));
        break;
      case 3:
        nw.push_back("x" + std::to_string(i % 37));
        old.push_back("x" + std::to_string((i + 11) % 37));
        break;
      default:
        nw.push_back(next() % 2 ? "a" : "b");
        old.push_back(next() % 2 ? "a" : "b");
    }
  }
}

struct Marks {
  std::vector<int> partners, oldPartners, movedNew, movedOld;
  std::string nomat;
  int newHigh = 0, oldHigh = 0;
  bool operator==(const Marks&) const = default;
};

Marks MarksOf(const Section& s) {
  return {s.Partners(),           s.OldPartners(), Section::Moved(s.NFB),
          Section::Moved(s.OFB),  s.NoMat(),       s.NFB.High,
          s.OFB.High};
}

class BoundEnd : public ::testing::TestWithParam<BoundCase> {};

// A bound equal to the work a search needs changes nothing; one unit less
// ends the search there, and the marks stay a consistent pairing.
TEST_P(BoundEnd, EndsWhereAStepWouldPassIt) {
  const BoundCase& c = GetParam();
  std::vector<std::string> nw, old;
  Make(c, nw, old);

  Section full(nw, old, c.final, true);
  const WorkSpent need = RunBounded(full, kUnbounded, kUnbounded);
  ASSERT_GT(need.Window, 1);
  ASSERT_GT(need.Moved, 1);
  const Marks want = MarksOf(full);

  Section exact(nw, old, c.final, true);
  const WorkSpent w = RunBounded(exact, need.Window, need.Moved);
  EXPECT_FALSE(w.WindowOut);
  EXPECT_FALSE(w.MovedOut);
  EXPECT_EQ(w.Window, need.Window);
  EXPECT_EQ(w.Moved, need.Moved);
  EXPECT_TRUE(MarksOf(exact) == want);

  for (std::int64_t window : {need.Window - 1, need.Window / 2, std::int64_t{1}}) {
    SCOPED_TRACE(testing::Message() << "window bound " << window);
    Section cut(nw, old, c.final, true);
    const WorkSpent v = RunBounded(cut, window, kUnbounded);
    EXPECT_TRUE(v.WindowOut);
    EXPECT_LE(v.Window, window);
    // The section is cut only by a first pass that ended before the bound,
    // and then where the unbounded run cuts it.
    const bool whole = cut.NFB.High == static_cast<int>(nw.size()) - 1 &&
                       cut.OFB.High == static_cast<int>(old.size()) - 1;
    EXPECT_TRUE(whole || (cut.NFB.High == want.newHigh && cut.OFB.High == want.oldHigh));
    EXPECT_EQ(kvextest::CheckMatchInvariants(cut.NFB, cut.OFB), "");
  }

  // Every unit of the window search is one turn or one back-up pair, so a
  // search that ends at its bound has spent the bound exactly, whichever
  // step it was taking: also inside a run of equal pairs, which the scan
  // measures in one go.
  const std::int64_t last = std::min<std::int64_t>(need.Window - 1, 1500);
  for (std::int64_t window = 1; window <= last; ++window) {
    Section cut(nw, old, c.final, true);
    const WorkSpent v = RunBounded(cut, window, 0);
    ASSERT_TRUE(v.WindowOut) << "window bound " << window;
    ASSERT_EQ(v.Window, window) << "window bound " << window;
  }

  Section moved(nw, old, c.final, true);
  const WorkSpent m = RunBounded(moved, kUnbounded, need.Moved - 1);
  EXPECT_TRUE(m.MovedOut);
  EXPECT_LE(m.Moved, need.Moved - 1);
  EXPECT_EQ(moved.Partners(), want.partners);  // the window search is untouched
  EXPECT_EQ(kvextest::CheckMatchInvariants(moved.NFB, moved.OFB), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BoundEnd,
                         ::testing::Values(BoundCase{"PairsAgainstAlternating", 200, 0, true},
                                           BoundCase{"PairsAgainstAlternatingCut", 200, 0, false},
                                           BoundCase{"Reversed", 150, 1, true},
                                           BoundCase{"TwoLettersCut", 300, 2, false},
                                           BoundCase{"TwoLetters", 300, 2, true},
                                           BoundCase{"TurnedCycle", 222, 3, true}),
                         kvextest::ByCaseName());

// ---- The listing at the bound ------------------------------------------------------

struct ListCase {
  const char* name;
  int kind;  // as BoundCase::kind
  const char* words;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class BoundListing : public ::testing::TestWithParam<ListCase> {};

// Number at columns [col, col + 5) of a listing line, -1 when none stands there.
long NumberAt(const std::string& l, std::size_t col) {
  if (l.size() < col + 5) return -1;
  long v = 0;
  for (std::size_t k = col; k < col + 5; ++k) {
    if (l[k] < '0' || l[k] > '9') return -1;
    v = v * 10 + (l[k] - '0');
  }
  return v;
}

// Files of 9000 lines (two sections) whose searches reach the bound: the long
// listing names every new and every old line exactly once.
TEST_P(BoundListing, EveryLineOnce) {
  const ListCase& c = GetParam();
  constexpr int kLines = 9000;
  std::vector<std::string> nw, old;
  Make(BoundCase{"", kLines, c.kind, true}, nw, old);
  std::string nt, ot;
  for (const auto& l : nw) nt += l + "\n";
  for (const auto& l : old) ot += l + "\n";
  lsttest::Scratch s;
  s.SetInputs(nt, ot);
  const std::string lst = s.Run(c.words);
  ASSERT_FALSE(lst.empty());

  std::vector<int> seenNew(kLines + 1, 0), seenOld(kLines + 1, 0);
  for (const std::string& l : lsttest::SplitCrLf(lst)) {
    const std::string flag = l.substr(0, 4);
    const long n = NumberAt(l, 86), o = NumberAt(l, 106);
    const bool newSide = flag == "    " || flag == "I - " || flag == "IM- " || flag == "RN- ";
    const bool oldSide = flag == "    " || flag == "D - " || flag == "DM- " || flag == "RN- ";
    if (newSide && n >= 1 && n <= kLines) ++seenNew[static_cast<std::size_t>(n)];
    if (oldSide && o >= 1 && o <= kLines) ++seenOld[static_cast<std::size_t>(o)];
  }
  for (int k = 1; k <= kLines; ++k) {
    ASSERT_EQ(seenNew[static_cast<std::size_t>(k)], 1) << "new line " << k;
    ASSERT_EQ(seenOld[static_cast<std::size_t>(k)], 1) << "old line " << k;
  }
  EXPECT_NE(lst.find(" 9000 NEW FILE LINES PROCESSED"), std::string::npos);
  EXPECT_NE(lst.find(" 9000 OLD FILE LINES PROCESSED"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoundListing,
    ::testing::Values(ListCase{"PairsAgainstAlternating", 0, "long"},
                      ListCase{"PairsAgainstAlternatingMoved", 0, "long fmvl"},
                      ListCase{"Reversed", 1, "long"},
                      ListCase{"ReversedMoved", 1, "long fmvl"},
                      ListCase{"TwoLettersMoved", 2, "long fmvl"}),
    kvextest::ByCaseName());

}  // namespace
