// Update deck ("revdel") end to end through the engine program: the records
// of each block, the old lines after them, the trailer, and the deck applied
// back to the new file.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "upd_support.h"
#include "../support/case_name.h"

namespace {

using updtest::CheckSum;
using updtest::DeckLines;
using updtest::Lines;
using updtest::ScratchDir;

// Both bounds are inclusive, and from greater than to gives an empty list. The text depends only
// on stem and number, so Numbered("base", 1, 5) and Numbered("base", 6, 8) around an extra line
// still match the eight lines of L8.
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
  // With no trailer heading in the deck, to stays at its end, so the closing message would count
  // as part of the body.
  std::size_t from = 0, to = deck.size();
  for (std::size_t i = 0; i < deck.size(); ++i) {
    // A later title pair overwrites from, so records of an earlier section are dropped. The
    // heading has to follow the last title, or the range below would run backwards.
    if (deck[i].rfind("./ * Old File = ", 0) == 0) from = i + 1;
    if (deck[i].rfind("./ * NEW-LNS", 0) == 0) to = i;
  }
  return std::vector<std::string>(deck.begin() + static_cast<long>(from),
                                  deck.begin() + static_cast<long>(to));
}

// Gives the six trailer values in the order of the heading: NEW-LNS, OLD-LNS, NEW-INS, OLD-DEL,
// NEW-HSH, DEL-HSH. A deck without a trailer gives an empty list, which is why callers check the
// size or use at().
std::vector<long> Trailer(const std::vector<std::string>& deck) {
  std::vector<long> v;
  for (const auto& l : deck)
    if (l.rfind("./ T ", 0) == 0) {
      // The prefix takes 5 characters and each field 7 digits and a blank, so the fields start at
      // 5, 13, 21, 29, 37 and 45. A number wider than seven digits would shift the ones after it.
      for (std::size_t p = 5; p < l.size(); p += 8) v.push_back(std::stol(l.substr(p, 7)));
    }
  return v;
}

// Ins counts the new lines that the deck removes and Del the old lines that it puts back. A record
// "./ R 0000004 0000005 0000001" therefore goes with Ins 2 and Del 1.
struct DeckCase {
  const char* name;
  std::vector<std::string> New, Old;
  const char* Options;
  std::vector<std::string> Body;
  long Ins, Del;
};

// GoogleTest picks this up when it prints a parameter, so a failure shows the case name instead of
// the raw bytes of the struct.
void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.name; }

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
  // Stops here on a missing or short trailer, since the lines below index t without a check.
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[0], static_cast<long>(c.New.size()));
  EXPECT_EQ(t[1], static_cast<long>(c.Old.size()));
  EXPECT_EQ(t[2], c.Ins);
  EXPECT_EQ(t[3], c.Del);
  // Summing the whole new file is right only because these cases fit in one section; NEW-HSH
  // starts again with each section. An empty new file leaves it at 0.
  std::uint16_t newHsh = 0;
  for (const auto& l : c.New) newHsh = CheckSum(newHsh, l);
  EXPECT_EQ(t[4], newHsh);
  ASSERT_EQ(d.ApplyDeck(), 0) << d.Read("apply.err");
  // Equal-length spacing changes under "rovr" are kept from the new file.
  if (c.Ins + c.Del > 0 || c.New == c.Old) {
    // The one case that skips this is "ab cd" against "abc d" with "rovr": both counts are 0
    // though the files differ, so the deck holds no record to bring the old spacing back.
    EXPECT_EQ(d.Read("applied.txt"), Lines(c.Old));
  }
}

// Stays above the case table: objects in one source file are initialized from top to bottom, so
// the table can't read it while it is still empty.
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
    kvextest::ByCaseName());

TEST(UpdDeckLayout, DeckOpensWithTitlesAndEndsWithTheCommentedEndMessage) {
  ScratchDir d;
  d.Write("new.txt", Lines(L8));
  d.Write("old.txt", Lines(Join({Numbered("base", 1, 7), {"other"}})));
  ASSERT_EQ(d.RunRevdel(""), 0) << d.Read("engine.out");
  const std::string raw = d.Read("out.del");
  const auto deck = DeckLines(raw);
  // Eight is the least this deck can have: the blank line, two titles, the record, its data line,
  // the heading, the trailer and the end message.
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
  // Starts at 1 because the blank opening line is not summed, and stops at 5, the heading, because
  // the trailer at 6 carries the result.
  for (int i = 1; i <= 5; ++i) del = CheckSum(del, deck[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Trailer(deck).at(5), del);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}

TEST(UpdDeckSections, TwoIdenticalSectionsGiveTwoTitlePairsAndHashOnlyTheLast) {
  ScratchDir d;
  // 8003 lines fill one section of 8000 and leave three lines for a second, which is what gives
  // the second title pair.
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
  // The equal lines fill the first section exactly, so the second holds three old lines and no new
  // one. The insert point must then come from the lines already read, 8000, and not from an
  // indexed new line.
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
  // The tool has to be told that the trailer is left out, as it rejects a deck without one
  // otherwise.
  ASSERT_EQ(d.ApplyDeck("--noss"), 0) << d.Read("apply.err");
  EXPECT_EQ(d.Read("applied.txt"), Lines(Join({L8, {"extra"}})));
}

// With a don't-process option the data lines are the indexed old lines of
// the run: a whole-line comment inside it is left out, and a line whose
// comment part was blanked only for the reformat test is written in full.
struct DpCase {
  const char* name;
  const char* Options;
  std::vector<std::string> Body;
};

void PrintTo(const DpCase& c, std::ostream* os) { *os << c.name; }

class UpdDeckDp : public ::testing::TestWithParam<DpCase> {};

TEST_P(UpdDeckDp, DataLinesAreTheIndexedOldLines) {
  const auto& c = GetParam();
  ScratchDir d;
  d.Write("new.txt", Lines({"alpha", "b = 1 # note", "gamma", "delta"}));
  d.Write("old.txt", Lines({"alpha", "b  = 1 # other note", "# old comment line", "x changed", "gamma", "delta"}));
  ASSERT_EQ(d.RunRevdel(c.Options), 0) << d.Read("engine.out");
  const auto deck = DeckLines(d.Read("out.del"));
  EXPECT_EQ(Body(deck), c.Body);
  // OLD-LNS is 5 because the comment line still counts as read. The two hashes are compared with
  // themselves, so only the first four values are tested here.
  EXPECT_EQ(Trailer(deck), (std::vector<long>{4, 5, 1, 2, Trailer(deck).at(4), Trailer(deck).at(5)}));
  // Only the return code is checked: "# old comment line" is not in the deck, so the result can't
  // equal the old file.
  ASSERT_EQ(d.ApplyDeck("--filtered"), 0) << d.Read("apply.err");
}

// With "xdpl" the comment part stays blanked at its full length: the blank before it and the 12
// characters of "# other note" make the 13 blanks expected after "b  = 1".
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdDeckDp,
    ::testing::Values(
        DpCase{"CommentPartRestored", "dpds", {"./ R 0000002 0000002 0000002", "b  = 1 # other note", "x changed"}},
        DpCase{"CommentPartLeftOutWithXdpl", "dpds xdpl",
               {"./ R 0000002 0000002 0000002", "b  = 1" + std::string(13, ' '), "x changed"}}),
    kvextest::ByCaseName());

}  // namespace
