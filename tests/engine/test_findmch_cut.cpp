// The section cut after the first pass, and the sizes at which the first
// pass starts.
#include <gtest/gtest.h>

#include "FindMch.h"
#include "findmch_section.h"
#include "../support/case_name.h"

namespace {

using kvextest::Letters;
using kvextest::Section;

struct CutCase {
  const char* name;
  const char* nw;
  const char* old;
  bool final;
  int newHigh, oldHigh;      // after matching
  int newWkSNum, oldWkSNum;  // after matching
};

class CutTable : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTable, SectionEnds) {
  const CutCase& c = GetParam();
  Section s(Letters(c.nw), Letters(c.old), c.final);
  s.Run();
  EXPECT_EQ(s.NFB.High, c.newHigh);
  EXPECT_EQ(s.OFB.High, c.oldHigh);
  EXPECT_EQ(s.NFB.WkSNum, c.newWkSNum);
  EXPECT_EQ(s.OFB.WkSNum, c.oldWkSNum);
  EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "");
  // The record behind the last kept line is the end record, and the chain
  // ends there.
  for (auto* F : {&s.NFB, &s.OFB}) {
    kvex::WkS* end = F->WkPP[F->High + 1];
    EXPECT_TRUE(end->WkSEnd);
    EXPECT_TRUE(end->WkSBar);
    EXPECT_EQ(end->FwdLnk, nullptr);
    int n = 1;
    for (kvex::WkS* p = F->TopWkS; p != end; p = p->FwdLnk) ++n;
    EXPECT_EQ(n, F->WkSNum);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CutTable,
    ::testing::Values(
        // The lowest span ends at line 15 on both sides: the lines after it
        // open the next section.
        CutCase{"CutAfterLowestSpan", "abcdefghijklmnopqrst", "abcdefghijklmnopWXYZ", false, 15, 15,
                17, 17},
        // Different cut lines on the two sides.
        CutCase{"CutUneven", "XabcdefghijklmnopYZW", "abcdefghijklmnopUV", false, 16, 15, 18, 17},
        // The final section is never cut.
        CutCase{"FinalNotCut", "abcdefghijklmnopqrst", "abcdefghijklmnopWXYZ", true, 19, 19, 21, 21},
        // 16 lines on a side: no first pass, no cut.
        CutCase{"SixteenLines", "abcdefghijklmnop", "abcdefghijklmnXY", false, 15, 15, 17, 17},
        CutCase{"SixteenAgainstMany", "abcdefghijklmnop", "abcdefghijklmnXYZWV", false, 15, 18, 17,
                20},
        // 17 lines on both sides: the first pass runs and cuts.
        CutCase{"SeventeenLines", "abcdefghijklmnopq", "abcdefghijklmnoXY", false, 14, 14, 16, 16},
        // A first pass that files nothing leaves the section whole.
        CutCase{"NoFirstPassSpanNoCut", "abcdefghijklmnopq", "abcXdefYghiZjklWmnoVpq", false, 16, 21,
                18, 23}),
    kvextest::ByCaseName());

// The new end record is cleaned: its work marks and text go, it points at
// the other side's new end, and a line that had WkSNoMat loses it.
TEST(SectionCut, NewEndRecord) {
  Section s(Letters("abcdefghijklmnopqrst"), Letters("abcdefghijklmnopWXYZ"), false);
  kvex::WkS* q = s.NFB.TopWkS;
  for (int i = 0; i < 16; ++i) q = q->FwdLnk;  // new line 16, "q"
  s.Run();
  ASSERT_EQ(s.NFB.WkPP[16], q);
  EXPECT_FALSE(q->WkSNoMat);
  EXPECT_FALSE(q->WkSMat);
  EXPECT_EQ(q->LchP, nullptr);
  EXPECT_EQ(q->MchIdx, 16);
  EXPECT_EQ(q->RecNum, 17);  // keeps its line number
  EXPECT_EQ(s.OFB.WkPP[16]->MchIdx, 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s.NFB.WkPP[i]->MchIdx, i);
}

// A don't-process line right after the cut becomes the end record, and the
// file's comment state goes back to what stood before that line.
TEST(SectionCut, DontProcessLineBecomesEnd) {
  std::vector<std::string> nw = Letters("abcdefghijklmnopqrst");
  std::vector<std::string> old = Letters("abcdefghijklmnop");
  old.push_back("#comment");
  for (const char* t : {"W", "X", "Y", "Z"}) old.push_back(t);
  Section s(nw, old, false);
  kvex::WkS* dp = s.OFB.TopWkS;
  for (int i = 0; i < 16; ++i) dp = dp->FwdLnk;
  ASSERT_TRUE(dp->WkSCmt);
  dp->CmtBefore.SAstCmt = true;
  s.NFB.Cmt.StrOn = true;  // state at the end of the new side's lines
  kvex::WkS* nq = s.NFB.TopWkS;
  for (int i = 0; i < 16; ++i) nq = nq->FwdLnk;
  nq->CmtBefore.BrackCmt = true;
  s.Run();
  EXPECT_EQ(s.OFB.High, 15);
  EXPECT_EQ(s.OFB.WkPP[16], dp);
  EXPECT_TRUE(dp->WkSEnd);
  EXPECT_TRUE(dp->WkSCmt);
  EXPECT_EQ(s.OFB.WkSNum, 17);
  EXPECT_TRUE(s.OFB.Cmt.SAstCmt);
  EXPECT_FALSE(s.NFB.Cmt.StrOn);
  EXPECT_TRUE(s.NFB.Cmt.BrackCmt);
}

// Don't-process lines inside the section are left out of the index arrays
// and never touched.
TEST(FindMch, DontProcessLinesSkipped) {
  Section s({"a", "#x", "b", "c"}, {"a", "b", "#y", "c"}, true);
  s.Run();
  ASSERT_EQ(s.NFB.High, 2);
  EXPECT_EQ(s.Partners(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(s.NFB.TopWkS->FwdLnk->MchIdx, 0);
  EXPECT_FALSE(s.NFB.TopWkS->FwdLnk->WkSMat);
  // A side made only of don't-process lines has no processable line.
  Section t({"#x", "#y"}, {"a"}, true);
  t.Run();
  EXPECT_EQ(t.NFB.High, -1);
  EXPECT_FALSE(t.OFB.WkPP[0]->WkSMat);
}

}  // namespace
