// Update deck ("revdel"): the records of each block, the old lines after
// them, the reclassification of reformatted pairs and the trailer, in the
// listing module itself and end to end through the engine program.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ListInt.h"
#include "upd_support.h"

namespace {

using updtest::CheckSum;
using updtest::DeckLines;
using updtest::Lines;
using updtest::ScratchDir;

// ---- In-process: one synthetic section ----------------------------------------

// Builds index arrays of line records by hand and captures what the update
// printers write to the listing file.
class UpdSection : public ::testing::Test {
 protected:
  using WkSRef = kvex::WkS*;
  void SetUp() override { ASSERT_TRUE(R.M.OutFHdl.Create(Dir.File("deck"))); }

  // Appends a line record with the given text and number to the file's index
  // array (kind: 'M' matched, 'R' reformatted, '-' unmatched).
  WkSRef Add(kvex::FileBk& F, const std::string& text, long recNum, char kind) {
    auto& buf = Texts.emplace_back(text);
    auto w = std::make_unique<kvex::WkS>();
    w->LchP = buf.data();
    w->UCLnLen = static_cast<std::int16_t>(text.size());
    w->RecNum = static_cast<std::int32_t>(recNum);
    w->WkSMat = kind == 'M' || kind == 'R';
    w->WkSRefm = kind == 'R';
    F.WkPP.push_back(w.get());
    F.High = static_cast<std::int16_t>(F.WkPP.size() - 1);
    Records.push_back(std::move(w));
    return Records.back().get();
  }
  // Ends the file's index array with an end record numbered recNum.
  void End(kvex::FileBk& F, long recNum) {
    const auto high = static_cast<std::int16_t>(F.WkPP.size() - 1);
    Add(F, "", recNum, '-')->WkSEnd = true;
    F.High = high;
    F.WkSNum = static_cast<std::int16_t>(F.WkPP.size());
  }
  // Everything written so far.
  std::vector<std::string> Written() {
    R.M.OutFHdl.Close();
    return DeckLines(Dir.Read("deck"));
  }
  void Block(int ins, int del) {
    R.L.VTots.vInsNum = static_cast<std::int16_t>(ins);
    R.L.VTots.vDelNum = static_cast<std::int16_t>(del);
  }

  ScratchDir Dir;
  kvex::Run R;
  std::deque<std::string> Texts;
  std::vector<std::unique_ptr<kvex::WkS>> Records;
};

TEST_F(UpdSection, ReformattedPairsJoinTheChangeRunsAndCountAsChanges) {
  // new: M R - M R R ; old: M R - - M R R
  Add(R.NFB, "a", 1, 'M');
  Add(R.NFB, "b", 2, 'R');
  Add(R.NFB, "c", 3, '-');
  Add(R.NFB, "d", 4, 'M');
  Add(R.NFB, "e", 5, 'R');
  Add(R.NFB, "f", 6, 'R');
  End(R.NFB, 0);
  Add(R.OFB, "a", 1, 'M');
  Add(R.OFB, "b", 2, 'R');
  Add(R.OFB, "x", 3, '-');
  Add(R.OFB, "y", 4, '-');
  Add(R.OFB, "d", 5, 'M');
  Add(R.OFB, "e", 6, 'R');
  Add(R.OFB, "f", 7, 'R');
  End(R.OFB, 0);
  R.OFB.WkPP[1]->HChain = 77;  // the matcher's chain link shares the run length
  R.M.InsTot = 1;
  R.M.DelTot = 2;
  R.M.RefmTot = 3;

  kvex::ReclassRevdL(R);

  EXPECT_EQ(R.NFB.WkPP[1]->ItemLen, 2);
  EXPECT_EQ(R.NFB.WkPP[4]->ItemLen, 2);
  EXPECT_EQ(R.OFB.WkPP[1]->ItemLen, 3);
  EXPECT_EQ(R.OFB.WkPP[5]->ItemLen, 2);
  for (auto* F : {&R.NFB, &R.OFB})
    for (int i = 0; i <= F->High; ++i) EXPECT_FALSE(F->WkPP[i]->WkSRefm) << i;
  EXPECT_FALSE(R.NFB.WkPP[1]->WkSMat);
  EXPECT_TRUE(R.NFB.WkPP[3]->WkSMat);
  EXPECT_EQ(R.M.InsTot, 4);
  EXPECT_EQ(R.M.DelTot, 5);
  EXPECT_EQ(R.M.RefmTot, 3);
}

struct InsPointCase {
  const char* Name;
  int NewLines;       // indexed new lines, numbered from FirstNum
  long FirstNum;
  long EndNum;        // number of the new end record (0: the reader's own)
  int WkSNum;         // new WkSNum (lines of the chain + 1)
  long FStNum;
  int Lindx;
  const char* Expect;
};

class UpdInsertPoint : public UpdSection, public ::testing::WithParamInterface<InsPointCase> {};

TEST_P(UpdInsertPoint, InsertRecordGoesAfterTheRightNewLine) {
  const auto& c = GetParam();
  for (int i = 0; i < c.NewLines; ++i) Add(R.NFB, "n", c.FirstNum + i, 'M');
  End(R.NFB, c.EndNum);
  R.NFB.WkSNum = static_cast<std::int16_t>(c.WkSNum);
  R.NFB.FStNum = static_cast<std::int32_t>(c.FStNum);
  Add(R.OFB, "old one", 1, '-');
  End(R.OFB, 0);
  Block(0, 1);
  int Lindx = c.Lindx, Rindx = 0;
  kvex::EmitUpdBlock(R, Lindx, Rindx);
  EXPECT_EQ(Lindx, c.Lindx);
  EXPECT_EQ(Rindx, 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{c.Expect, "old one"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdInsertPoint,
    ::testing::Values(
        InsPointCase{"BeforeAnIndexedLine", 4, 1, 0, 5, 0, 2, "./ I 0000002         0000001"},
        InsPointCase{"BeforeTheFirstLine", 4, 1, 0, 5, 0, 0, "./ I 0000000         0000001"},
        InsPointCase{"AtTheReadersEndRecord", 4, 8001, 0, 5, 8000, 4, "./ I 0008004         0000001"},
        InsPointCase{"AtAnEndRecordLeftByASectionCut", 3, 11, 14, 4, 10, 3, "./ I 0000013         0000001"},
        InsPointCase{"NoIndexedNewLineAfterTheNewFileEnded", 0, 0, 0, 1, 8000, 0, "./ I 0008000         0000001"},
        InsPointCase{"NoIndexedNewLineOnlyDontProcessLines", 0, 0, 0, 3, 16000, 0, "./ I 0016002         0000001"},
        InsPointCase{"EmptyNewFile", 0, 0, 0, 1, 0, 0, "./ I 0000000         0000001"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UpdSection, ReplaceAndDeleteUseTheNewLineAtLindxAndAdvance) {
  for (int i = 0; i < 6; ++i) Add(R.NFB, "n", 101 + i, '-');
  End(R.NFB, 0);
  Add(R.OFB, "first old", 1, '-');
  Add(R.OFB, "second old", 2, '-');
  End(R.OFB, 0);
  int Lindx = 1, Rindx = 0;
  Block(3, 2);
  kvex::EmitUpdBlock(R, Lindx, Rindx);
  EXPECT_EQ(Lindx, 4);
  EXPECT_EQ(Rindx, 2);
  Block(2, 0);
  kvex::EmitUpdBlock(R, Lindx, Rindx);
  EXPECT_EQ(Lindx, 6);
  Block(0, 0);
  kvex::EmitUpdBlock(R, Lindx, Rindx);
  EXPECT_EQ(Lindx, 6);
  EXPECT_EQ(Rindx, 2);
  EXPECT_EQ(Written(), (std::vector<std::string>{"./ R 0000102 0000104 0000002", "first old",
                                                 "second old", "./ D 0000105 0000106"}));
}

TEST_F(UpdSection, DataLinesAreTheIndexedOldLinesWithTheirFullText) {
  // The comment part of the second line was blanked for the reformat test;
  // its full text is kept apart. A don't-process line between the two is not
  // in the index array and is not written.
  Add(R.OFB, "kept as read", 4, '-');
  kvex::WkS* blanked = Add(R.OFB, "x = 1;        ", 6, 'R');
  char full[] = "x = 1; // note";
  ASSERT_EQ(std::strlen(full), static_cast<std::size_t>(blanked->UCLnLen));
  blanked->LPartCP = full;
  Add(R.OFB, "high \xE9\xFF bytes", 7, '-');
  End(R.OFB, 0);
  kvex::PrtUIns(R, 0, 3, 3);
  EXPECT_EQ(Written(), (std::vector<std::string>{"./ I 0000003         0000003", "kept as read",
                                                 "x = 1; // note", "high \xE9\xFF bytes"}));
}

TEST_F(UpdSection, NumbersBeyondSevenDigitsWidenTheirField) {
  Add(R.OFB, "o", 1, '-');
  End(R.OFB, 0);
  kvex::PrtUDel(R, 12345678, 3);
  kvex::PrtURep(R, 0, 9999999, 2, 1);
  kvex::PrtUIns(R, 0, 123456789, 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{"./ D 12345678 12345680", "./ R 9999999 10000000 0000001",
                                                 "o", "./ I 123456789         0000001", "o"}));
}

TEST_F(UpdSection, TrailerSumsEveryRawByteBeforeItButNoLineEnd) {
  End(R.NFB, 0);
  End(R.OFB, 0);
  R.M.MisMtch = true;  // no re-reading of the new file
  R.M.NewTot = 5;
  R.M.OldTot = 6;
  R.M.InsTot = 2;
  R.M.DelTot = 3;
  R.M.NewHashV = 0xFFFE;
  kvex::WriteL(R, "abc\r\n", 5);
  kvex::ListSumU(R);
  const auto lines = Written();
  ASSERT_EQ(lines.size(), 3u);
  const std::string head = "./ * NEW-LNS OLD-LNS NEW-INS OLD-DEL NEW-HSH DEL-HSH";
  EXPECT_EQ(lines[1], head);
  const std::uint16_t del = CheckSum(CheckSum(0, "abc"), head);
  char expect[64];
  std::snprintf(expect, sizeof expect, "./ T 0000005 0000006 0000002 0000003 0065534 %07u", del);
  EXPECT_EQ(lines[2], expect);
}

// ---- End to end through the engine program -----------------------------------

std::vector<std::string> Numbered(const char* stem, int from, int to) {
  std::vector<std::string> v;
  for (int i = from; i <= to; ++i) v.push_back(std::string(stem) + " line " + std::to_string(i));
  return v;
}

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The deck's records between the last file-title pair and the trailer heading.
std::vector<std::string> Body(const std::vector<std::string>& deck) {
  std::size_t from = 0, to = deck.size();
  for (std::size_t i = 0; i < deck.size(); ++i) {
    if (deck[i].rfind("./ * Old File = ", 0) == 0) from = i + 1;
    if (deck[i].rfind("./ * NEW-LNS", 0) == 0) to = i;
  }
  return std::vector<std::string>(deck.begin() + static_cast<long>(from),
                                  deck.begin() + static_cast<long>(to));
}

std::vector<long> Trailer(const std::vector<std::string>& deck) {
  std::vector<long> v;
  for (const auto& l : deck)
    if (l.rfind("./ T ", 0) == 0) {
      for (std::size_t p = 5; p < l.size(); p += 8) v.push_back(std::stol(l.substr(p, 7)));
    }
  return v;
}

struct DeckCase {
  const char* Name;
  std::vector<std::string> New, Old;
  const char* Options;
  std::vector<std::string> Body;
  long Ins, Del;
};

class UpdDeck : public ::testing::TestWithParam<DeckCase> {};

TEST_P(UpdDeck, RecordsAndTrailerAndTheDeckRebuildsTheOldFile) {
  const auto& c = GetParam();
  ScratchDir d;
  d.Write("new.txt", Lines(c.New));
  d.Write("old.txt", Lines(c.Old));
  ASSERT_EQ(d.RunRevdel(c.Options), 0) << d.Read("engine.out");
  const auto deck = DeckLines(d.Read("out.del"));
  EXPECT_EQ(Body(deck), c.Body);
  const auto t = Trailer(deck);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], static_cast<long>(c.New.size()));
  EXPECT_EQ(t[1], static_cast<long>(c.Old.size()));
  EXPECT_EQ(t[2], c.Ins);
  EXPECT_EQ(t[3], c.Del);
  std::uint16_t newHsh = 0;
  for (const auto& l : c.New) newHsh = CheckSum(newHsh, l);
  EXPECT_EQ(t[4], newHsh);
  ASSERT_EQ(d.ApplyDeck(), 0) << d.Read("apply.err");
  // Equal-length spacing changes under "rovr" are kept from the new file.
  if (c.Ins + c.Del > 0 || c.New == c.Old) EXPECT_EQ(d.Read("applied.txt"), Lines(c.Old));
}

const auto L8 = Numbered("base", 1, 8);

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdDeck,
    ::testing::Values(
        DeckCase{"LineInsertedAfterFiveIsDeleted", Join({Numbered("base", 1, 5), {"added"}, Numbered("base", 6, 8)}),
                 L8, "", {"./ D 0000006 0000006"}, 1, 0},
        DeckCase{"TwoOldLinesAfterFiveAreInserted", L8,
                 Join({Numbered("base", 1, 5), {"gone one", "gone two"}, Numbered("base", 6, 8)}), "",
                 {"./ I 0000005         0000002", "gone one", "gone two"}, 0, 2},
        DeckCase{"OldLinesBeforeTheFirstLineGoAfterZero", L8, Join({{"top one", "top two"}, L8}), "",
                 {"./ I 0000000         0000002", "top one", "top two"}, 0, 2},
        DeckCase{"OldLinesAfterTheLastLineGoAfterIt", L8, Join({L8, {"tail"}}), "",
                 {"./ I 0000008         0000001", "tail"}, 0, 1},
        DeckCase{"NewLinesAtTheEndAreDeleted", Join({L8, {"tail", "tail two"}}), L8, "",
                 {"./ D 0000009 0000010"}, 2, 0},
        DeckCase{"OneLineChangedIsReplaced", L8,
                 Join({Numbered("base", 1, 2), {"changed three"}, Numbered("base", 4, 8)}), "",
                 {"./ R 0000003 0000003 0000001", "changed three"}, 1, 1},
        DeckCase{"SpacingWithOtherLengthIsReplacedEvenWithRovr", Join({{"alpha beta"}, L8}),
                 Join({{"alpha   beta"}, L8}), "rovr", {"./ R 0000001 0000001 0000001", "alpha   beta"}, 1, 1},
        DeckCase{"SpacingWithEqualLengthStaysMatchedWithRovr", Join({L8, {"ab cd"}}), Join({L8, {"abc d"}}),
                 "rovr", {}, 0, 0},
        DeckCase{"SpacingWithEqualLengthIsReplacedWithoutRovr", Join({L8, {"ab cd"}}), Join({L8, {"abc d"}}),
                 "", {"./ R 0000009 0000009 0000001", "abc d"}, 1, 1},
        DeckCase{"ReformattedPairJoinsTheNeighbouringChange",
                 Join({Numbered("base", 1, 3), {"x  y", "only new"}, Numbered("base", 4, 8)}),
                 Join({Numbered("base", 1, 3), {"x y"}, Numbered("base", 4, 8)}), "",
                 {"./ R 0000004 0000005 0000001", "x y"}, 2, 1},
        DeckCase{"EmptyNewFileTakesEveryOldLine", {}, {"one", "two"}, "",
                 {"./ I 0000000         0000002", "one", "two"}, 0, 2},
        DeckCase{"EmptyOldFileDeletesEveryNewLine", {"one", "two", "three"}, {}, "", {"./ D 0000001 0000003"}, 3, 0},
        DeckCase{"OldBytesAreWrittenAsRead", L8,
                 Join({Numbered("base", 1, 7), {"caf\xE9 \x01\x7F ./ * x"}}), "",
                 {"./ R 0000008 0000008 0000001", "caf\xE9 \x01\x7F ./ * x"}, 1, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(UpdDeckLayout, DeckOpensWithTitlesAndEndsWithTheCommentedEndMessage) {
  ScratchDir d;
  d.Write("new.txt", Lines(L8));
  d.Write("old.txt", Lines(Join({Numbered("base", 1, 7), {"other"}})));
  ASSERT_EQ(d.RunRevdel(""), 0) << d.Read("engine.out");
  const std::string raw = d.Read("out.del");
  const auto deck = DeckLines(raw);
  ASSERT_GE(deck.size(), 8u);
  EXPECT_EQ(deck[0], " ");
  EXPECT_EQ(deck[1].rfind("./ * New File = ", 0), 0u);
  EXPECT_EQ(deck[2].rfind("./ * Old File = ", 0), 0u);
  EXPECT_EQ(deck[1].size(), 80u);
  EXPECT_EQ(deck[2].size(), 80u);
  EXPECT_EQ(deck[3], "./ R 0000008 0000008 0000001");
  EXPECT_EQ(deck[4], "other");
  EXPECT_EQ(deck[5], "./ * NEW-LNS OLD-LNS NEW-INS OLD-DEL NEW-HSH DEL-HSH");
  EXPECT_EQ(deck.back().rfind("./ *       The processed files have differences", 0), 0u);
  // DEL-HSH covers the raw lines from the first title through the heading.
  std::uint16_t del = 0;
  for (int i = 1; i <= 5; ++i) del = CheckSum(del, deck[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Trailer(deck).at(5), del);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}

TEST(UpdDeckSections, TwoIdenticalSectionsGiveTwoTitlePairsAndHashOnlyTheLast) {
  ScratchDir d;
  const auto lines = Numbered("same", 1, 8003);
  d.Write("new.txt", Lines(lines));
  d.Write("old.txt", Lines(lines));
  ASSERT_EQ(d.RunRevdel(""), 0) << d.Read("engine.out");
  const auto deck = DeckLines(d.Read("out.del"));
  int titles = 0;
  for (const auto& l : deck) titles += l.rfind("./ * New File = ", 0) == 0 || l.rfind("./ * Old File = ", 0) == 0;
  EXPECT_EQ(titles, 4);
  EXPECT_TRUE(Body(deck).empty());
  std::uint16_t last = 0;
  for (int i = 8000; i < 8003; ++i) last = CheckSum(last, lines[static_cast<std::size_t>(i)]);
  const auto t = Trailer(deck);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], 8003);
  EXPECT_EQ(t[1], 8003);
  EXPECT_EQ(t[2], 0);
  EXPECT_EQ(t[3], 0);
  EXPECT_EQ(t[4], last);
  EXPECT_EQ(deck.back().rfind("./ *       The processed files compare as equivalent files.", 0), 0u);
  ASSERT_EQ(d.ApplyDeck(), 0) << d.Read("apply.err");
  EXPECT_EQ(d.Read("applied.txt"), Lines(lines));
}

TEST(UpdDeckSections, OldLinesInASectionWithoutNewLinesGoAfterTheNewFile) {
  ScratchDir d;
  const auto lines = Numbered("same", 1, 8000);
  const auto old = Join({lines, Numbered("more", 1, 3)});
  d.Write("new.txt", Lines(lines));
  d.Write("old.txt", Lines(old));
  ASSERT_EQ(d.RunRevdel(""), 0) << d.Read("engine.out");
  const auto deck = DeckLines(d.Read("out.del"));
  EXPECT_EQ(Body(deck), (std::vector<std::string>{"./ I 0008000         0000003", "more line 1",
                                                  "more line 2", "more line 3"}));
  const auto t = Trailer(deck);
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[4], 0);  // the differing section holds no new line
  ASSERT_EQ(d.ApplyDeck(), 0) << d.Read("apply.err");
  EXPECT_EQ(d.Read("applied.txt"), Lines(old));
}

TEST(UpdDeckSections, NossLeavesOutTheTrailer) {
  ScratchDir d;
  d.Write("new.txt", Lines(L8));
  d.Write("old.txt", Lines(Join({L8, {"extra"}})));
  ASSERT_EQ(d.RunRevdel("noss"), 0) << d.Read("engine.out");
  const auto deck = DeckLines(d.Read("out.del"));
  for (const auto& l : deck) {
    EXPECT_NE(l.rfind("./ T", 0), 0u);
    EXPECT_NE(l.rfind("./ * NEW-LNS", 0), 0u);
  }
  ASSERT_EQ(d.ApplyDeck("--noss"), 0) << d.Read("apply.err");
  EXPECT_EQ(d.Read("applied.txt"), Lines(Join({L8, {"extra"}})));
}

}  // namespace
