// The moved-line search ("fmvl"): unmatched lines whose text also occurs
// unmatched in the other file.
#include <gtest/gtest.h>

#include "findmch_section.h"
#include "../support/case_name.h"

namespace {

using kvextest::Letters;
using kvextest::Section;

struct MovedCase {
  const char* name;
  std::vector<std::string> nw, old;
  std::vector<int> movedNew;  // per new line: moved partner, -1 when not moved
  std::vector<int> movedOld;  // per old line: moved partner, -1 when not moved
};

class MovedTable : public ::testing::TestWithParam<MovedCase> {};

TEST_P(MovedTable, Pairs) {
  const MovedCase& c = GetParam();
  Section s(c.nw, c.old, true, true);
  s.Run();
  EXPECT_EQ(Section::Moved(s.NFB), c.movedNew);
  EXPECT_EQ(Section::Moved(s.OFB), c.movedOld);
  EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "");
  // Moved lines carry WkSNoMat as well.
  for (auto* F : {&s.NFB, &s.OFB})
    for (int i = 0; i <= F->High; ++i)
      if (F->WkPP[i]->WkSMoved) {
        EXPECT_TRUE(F->WkPP[i]->WkSNoMat);
      }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MovedTable,
    ::testing::Values(
        // The longer unchanged part is matched in order; the block moved
        // from the top to the bottom is flagged on both sides.
        MovedCase{"MovedBlock", Letters("abcdeXYZ"), Letters("XYZabcde"),
                  {-1, -1, -1, -1, -1, 0, 1, 2}, {5, 6, 7, -1, -1, -1, -1, -1}},
        // A blank line added in one place and removed in another.
        MovedCase{"MovedBlankLine", {"a", "", "b", "c", "d"}, {"a", "b", "c", "d", "  "},
                  {-1, 4, -1, -1, -1}, {-1, -1, -1, -1, 1}},
        // Unmatched twice in the old file and once in the new: one pair, the
        // first old occurrence; the other stays deleted.
        MovedCase{"TwiceAgainstOnce", Letters("Xabc"), Letters("abcXdX"), {3, -1, -1, -1},
                  {-1, -1, -1, 0, -1, -1}},
        // The only other occurrence is matched: not moved.
        MovedCase{"OtherOccurrenceMatched", Letters("abcb"), Letters("abc"), {-1, -1, -1, -1},
                  {-1, -1, -1}},
        // Runs P-Q and Q-R share new line Q: the first found is moved, the
        // other is dropped whole and its free line R pairs in the next sweep.
        MovedCase{"RunsShareLine", Letters("PQRabcdefgh"), Letters("abcdefghPQxQR"),
                  {8, 9, 12, -1, -1, -1, -1, -1, -1, -1, -1},
                  {-1, -1, -1, -1, -1, -1, -1, -1, 0, 1, -1, -1, 2}},
        // The run P-Q-R at old index 0 is not found by backing up from Q
        // (the back-up never steps onto index 0), so Q-R forms its own run
        // and P goes with the X-P run; old P at index 0 stays deleted.
        MovedCase{"RunTouchingIndexZero", Letters("abcdefXPQRYghijk"),
                  Letters("PQRZghijkXPabcdef"),
                  {-1, -1, -1, -1, -1, -1, 9, 10, 1, 2, -1, 4, 5, 6, 7, 8},
                  {-1, 8, 9, -1, 11, 12, 13, 14, 15, 6, 7, -1, -1, -1, -1, -1, -1}}),
    kvextest::ByCaseName());

// Without the option no line is ever moved.
TEST(MovedLines, OffWithoutOption) {
  Section s(Letters("abcdeXYZ"), Letters("XYZabcde"), true, false);
  s.Run();
  EXPECT_EQ(Section::Moved(s.NFB), std::vector<int>(8, -1));
  EXPECT_EQ(Section::Moved(s.OFB), std::vector<int>(8, -1));
}

// A side with no processable line ends the matcher before the search.
TEST(MovedLines, NoSearchWithEmptySide) {
  Section s({"a", "b"}, {}, true, true);
  s.Run();
  EXPECT_EQ(Section::Moved(s.NFB), (std::vector<int>{-1, -1}));
}

}  // namespace
