// Update deck ("revdel") in the listing module itself: the records of each
// block, the old lines after them, the reclassification of reformatted pairs
// and the trailer, on hand-built sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ListInt.h"
#include "upd_support.h"
#include "../support/case_name.h"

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
    w->RecNum = static_cast<std::int64_t>(recNum);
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
  R.OFB.WkPP[1]->HChain = 77;  // a chain link the matcher left does not count into a run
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
  const char* name;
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
  R.NFB.FStNum = static_cast<std::int64_t>(c.FStNum);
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
    kvextest::ByCaseName());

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

TEST_F(UpdSection, RecordNumbersPastTheThirtyTwoBitLimit) {
  Add(R.OFB, "o", 1, '-');
  End(R.OFB, 0);
  kvex::PrtUDel(R, 2147483647L, 3);
  kvex::PrtURep(R, 0, 4294967296L + 16000, 2, 1);
  kvex::PrtUIns(R, 0, 2147483648L, 1);
  EXPECT_EQ(Written(), (std::vector<std::string>{"./ D 2147483647 2147483649",
                                                 "./ R 4294983296 4294983297 0000001", "o",
                                                 "./ I 2147483648         0000001", "o"}));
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

// ---- The deck tool on hand-written decks --------------------------------------

// A deck for the given records over new lines "n1".."n6", with its trailer
// computed unless told otherwise; mutate(lines) may then spoil it.
struct ToolCase {
  const char* name;
  std::vector<std::string> Records;
  long NewIns, OldDel;   // trailer values written
  int HshDelta;          // added to DEL-HSH
  int NewHshDelta;       // added to NEW-HSH
  bool WithTrailer;
  bool Noss;             // the tool is told the deck has no trailer
  const char* Expect;    // result lines joined by '|', or nullptr: rejected
};

void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.name; }

class ApplyDeckTool : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ApplyDeckTool, AppliesConsistentDecksAndRejectsTheOthers) {
  const auto& c = GetParam();
  const std::vector<std::string> newLines = {"n1", "n2", "n3", "n4", "n5", "n6"};
  std::vector<std::string> deck = {" ", "./ * New File = x", "./ * Old File = y"};
  deck.insert(deck.end(), c.Records.begin(), c.Records.end());
  if (c.WithTrailer) {
    deck.push_back("./ * NEW-LNS OLD-LNS NEW-INS OLD-DEL NEW-HSH DEL-HSH");
    std::uint16_t del = 0;
    for (std::size_t i = 1; i < deck.size(); ++i) del = CheckSum(del, deck[i]);
    std::uint16_t nh = 0;
    for (const auto& l : newLines) nh = CheckSum(nh, l);
    char t[80];
    std::snprintf(t, sizeof t, "./ T %07d %07ld %07ld %07ld %07d %07d", 6, 6 - c.NewIns + c.OldDel, c.NewIns,
                  c.OldDel, (nh + c.NewHshDelta) & 0xFFFF, (del + c.HshDelta) & 0xFFFF);
    deck.push_back(t);
  }
  deck.push_back("./ *       The processed files have differences            .");
  ScratchDir d;
  std::string bytes;
  for (const auto& l : deck) bytes += l + "\r\n";
  d.Write("new.txt", Lines(newLines));
  d.Write("out.del", bytes);
  const int rc = d.ApplyDeck(c.Noss ? "--noss" : "");
  if (c.Expect == nullptr) {
    EXPECT_EQ(rc, 1);
    EXPECT_FALSE(d.Read("apply.err").empty());
    return;
  }
  ASSERT_EQ(rc, 0) << d.Read("apply.err");
  std::string want;
  std::string e = c.Expect;
  for (std::size_t pos = 0; !e.empty() && pos <= e.size();) {
    const std::size_t bar = std::min(e.find('|', pos), e.size());
    want += e.substr(pos, bar - pos) + "\r\n";
    pos = bar + 1;
  }
  EXPECT_EQ(d.Read("applied.txt"), want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyDeckTool,
    ::testing::Values(
        ToolCase{"AllThreeRecords",
                 {"./ I 0000000         0000001", "./ D x", "./ R 0000002 0000003 0000001", "r", "./ D 0000005 0000005",
                  "./ I 0000006         0000002", "t1", "t2"},
                 3, 4, 0, 0, true, false, "./ D x|n1|r|n4|n6|t1|t2"},
        ToolCase{"NoTrailerWithNoss", {"./ D 0000001 0000006"}, 6, 0, 0, 0, false, true, ""},
        ToolCase{"WrongNewIns", {"./ D 0000002 0000003"}, 1, 0, 0, 0, true, false, nullptr},
        ToolCase{"WrongOldDel", {"./ I 0000002         0000001", "x"}, 0, 2, 0, 0, true, false, nullptr},
        ToolCase{"WrongDelHsh", {"./ D 0000002 0000003"}, 2, 0, 1, 0, true, false, nullptr},
        ToolCase{"WrongNewHsh", {"./ D 0000002 0000003"}, 2, 0, 0, 1, true, false, nullptr},
        ToolCase{"RecordsOutOfOrder", {"./ D 0000004 0000004", "./ D 0000002 0000002"}, 2, 0, 0, 0, true, false, nullptr},
        ToolCase{"OverlappingRecords", {"./ D 0000002 0000004", "./ R 0000004 0000004 0000001", "x"}, 4, 1, 0, 0,
                 true, false, nullptr},
        ToolCase{"RangeBeyondTheFile", {"./ D 0000006 0000007"}, 2, 0, 0, 0, true, false, nullptr},
        ToolCase{"DataLinesMissing", {"./ I 0000006         0000003", "x"}, 0, 3, 0, 0, false, true, nullptr},
        ToolCase{"ShortNumberField", {"./ D 000002 0000002"}, 1, 0, 0, 0, true, false, nullptr},
        ToolCase{"InsertGapNotNineBlanks", {"./ I 0000002 0000001", "x"}, 0, 1, 0, 0, true, false, nullptr},
        ToolCase{"UnknownRecord", {"./ X 0000001"}, 0, 0, 0, 0, true, false, nullptr},
        ToolCase{"StrayLine", {"stray"}, 0, 0, 0, 0, true, false, nullptr},
        ToolCase{"MissingTrailer", {"./ D 0000001 0000001"}, 1, 0, 0, 0, false, false, nullptr}),
    kvextest::ByCaseName());

}  // namespace
