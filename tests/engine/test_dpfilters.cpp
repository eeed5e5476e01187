// The don't-process filters, one table per filter family. Every case runs in
// three modes: the compare phase (comment parts blanked), the listing phase
// (text left as read, only marked) and the listing phase with "xdpl" (blanked
// for good). The flags, the recorded comment start and the comment state
// handed from line to line must be the same in all three.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Filters.h"
#include "PrepRecs.h"
#include "kvexeng.h"

namespace {

using kvex::CmtState;
using kvex::MS;
using preptest::Rec;

// What one line must become: '-' compared in full, 'P' compared on its code
// part, 'C' a don't-process line, 'F' a form-section line (don't-process,
// not blanked); ofs is the recorded comment start (-1 when none). A comment
// always runs to the end of the line, so the compare-phase text follows from ofs.
struct Want {
  char kind;
  int ofs;
};

struct FilterCase {
  const char* name;
  bool MS::*opt;
  std::vector<std::string> lines;
  std::vector<Want> want;
  CmtState after{};  // the file's comment state after the last line
};

enum class Phase { Compare, List, ListXdpl };

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

const char* PhaseName(Phase p) {
  return p == Phase::Compare ? "Compare" : p == Phase::List ? "List" : "ListXdpl";
}

// The filter phase a test phase runs in ("xdpl" is set apart).
kvex::DpPhase FilterPhase(Phase p) {
  return p == Phase::Compare ? kvex::DpPhase::Compare : kvex::DpPhase::Listing;
}

std::string Blanked(const std::string& s, const Want& w) {
  std::string r = s;
  if ((w.kind == 'P' || w.kind == 'C') && w.ofs >= 0)
    for (std::size_t i = static_cast<std::size_t>(w.ofs); i < r.size(); ++i) r[i] = ' ';
  return r;
}

void RunCase(const FilterCase& c, Phase phase) {
  ASSERT_EQ(c.lines.size(), c.want.size()) << c.name;
  kvex::Run R;
  preptest::InitRunBuffers(R);
  R.M.DpOpts = true;
  R.M.*c.opt = true;
  R.M.XDpL = phase == Phase::ListXdpl;
  preptest::BuildList(R.NFB, c.lines);

  CmtState before{};
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    SCOPED_TRACE(std::string(c.name) + " " + PhaseName(phase) + " line " + std::to_string(k + 1) +
                 " \"" + c.lines[k] + "\"");
    kvex::WkS* W = Rec(R.NFB, static_cast<int>(k));
    kvex::ProcDpLines(R, &R.NFB, W, FilterPhase(phase));
    const Want& w = c.want[k];
    EXPECT_EQ(W->WkSCmt, w.kind == 'C' || w.kind == 'F');
    EXPECT_EQ(W->WkSPCmt, w.kind == 'P');
    EXPECT_EQ(W->WkSVbFL, w.kind == 'F');
    EXPECT_EQ(W->CmtOfs, w.ofs);
    EXPECT_TRUE(preptest::SameState(W->CmtBefore, before))
        << "state before: " << preptest::StateStr(W->CmtBefore)
        << ", expected: " << preptest::StateStr(before);
    before = R.NFB.Cmt;

    const std::string blanked = Blanked(c.lines[k], w);
    if (phase == Phase::List) {
      EXPECT_EQ(preptest::Text(W), c.lines[k]);  // only marked
      kvex::BlankCmtPart(W);                     // the listing's later blanking
      EXPECT_EQ(preptest::Text(W), w.kind == 'P' ? blanked : c.lines[k]);
    } else {
      EXPECT_EQ(preptest::Text(W), blanked);
    }
  }
  EXPECT_TRUE(preptest::SameState(R.NFB.Cmt, c.after))
      << c.name << " " << PhaseName(phase) << ": state " << preptest::StateStr(R.NFB.Cmt)
      << ", expected " << preptest::StateStr(c.after);
}

class FilterTest : public ::testing::TestWithParam<std::tuple<FilterCase, Phase>> {};

TEST_P(FilterTest, Classifies) { RunCase(std::get<0>(GetParam()), std::get<1>(GetParam())); }

std::string CaseName(const ::testing::TestParamInfo<std::tuple<FilterCase, Phase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + PhaseName(std::get<1>(info.param));
}

const auto kPhases = ::testing::Values(Phase::Compare, Phase::List, Phase::ListXdpl);

// ---- Blank lines: a don't-process line under every option, nothing else with dblk.
const std::vector<FilterCase> kBlankCases = {
    {"dblk", &MS::DpBlkLnC, {" ", "    ", std::string(1, '\0'), "// x", "\t", "; a", "a"},
     {{'C', -1}, {'C', -1}, {'C', -1}, {'-', -1}, {'-', -1}, {'-', -1}, {'-', -1}}},
    {"dsem", &MS::DpSemiC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"drem", &MS::DpRemC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"ddlc", &MS::DpDLC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"dcpp", &MS::DpCppC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"dvbc", &MS::DpVbC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"dvfs", &MS::DpVbFS, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"dvfc", &MS::DpVbFC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
    {"dpds", &MS::DpPdsC, {" ", "   "}, {{'C', -1}, {'C', -1}}},
};
INSTANTIATE_TEST_SUITE_P(BlankLines, FilterTest, ::testing::Combine(::testing::ValuesIn(kBlankCases), kPhases),
                         CaseName);

// ---- Leading-word rules and the # rule.
const std::vector<FilterCase> kLeadCases = {
    {"SemiLeading", &MS::DpSemiC, {"  ; note", ";", "a ; b", "[sec]", "\t; tab first"},
     {{'C', 2}, {'C', 0}, {'-', -1}, {'-', -1}, {'-', -1}}},
    {"RemWord", &MS::DpRemC, {"REM x", "  Rem y", "REMOVE", "echo rem", "re", "  rEm"},
     {{'C', 0}, {'C', 2}, {'C', 0}, {'-', -1}, {'-', -1}, {'C', 2}}},
    {"PoundRule", &MS::DpPdsC, {"lwz r3 # note", "# line", "  #x # y", "a#b#c", "# a # b", "nop"},
     {{'P', 7}, {'C', 0}, {'C', 2}, {'P', 1}, {'C', 0}, {'-', -1}}},
};
INSTANTIATE_TEST_SUITE_P(LeadWord, FilterTest, ::testing::Combine(::testing::ValuesIn(kLeadCases), kPhases),
                         CaseName);

// ---- C++ comments.
const std::vector<FilterCase> kCppCases = {
    {"LineComment", &MS::DpCppC, {"int a; // note", "// all", "   // indented", "a/b; c"},
     {{'P', 7}, {'C', 0}, {'C', 3}, {'-', -1}}},
    {"StringHidesComment", &MS::DpCppC, {"s = \"/* no\";", "p = \"a // b\"; // c"},
     {{'-', -1}, {'P', 14}}},
    {"EscapedQuote", &MS::DpCppC, {"s = \"a\\\"/*\"; x", "t = \"a\\\" // x", "b\" // c"},
     {{'-', -1}, {'-', -1}, {'P', 3}}},
    {"BlockThreeLines", &MS::DpCppC, {"/* start", "middle", "end */ x = 1;", "y"},
     {{'C', 0}, {'C', 0}, {'C', 0}, {'-', -1}}},
    {"BlockAfterCode", &MS::DpCppC, {"x = 1; /* start", " ", "middle", "end */"},
     {{'P', 7}, {'C', -1}, {'C', 0}, {'C', 0}}},
    {"BlockOnOneLine", &MS::DpCppC, {"a /* b */ c", "a /* b /* c */ d"}, {{'P', 2}, {'P', 7}}},
    {"SlashSlashDropsOpenBlock", &MS::DpCppC, {"/* open // x", "next"}, {{'P', 8}, {'-', -1}}},
    {"QuoteInsideBlock", &MS::DpCppC, {"/* \" */ x", "y */ z"}, {{'C', 0}, {'C', 0}}},
    {"MarkedPartHidesQuote", &MS::DpCppC, {"a /* b */ \"x", "y // z"}, {{'P', 2}, {'P', 2}}},
    {"BlockOpenAtEnd", &MS::DpCppC, {"a; /* b"}, {{'P', 3}}, {false, true, false, false}},
    {"StringOpenAtEnd", &MS::DpCppC, {"s = \"abc"}, {{'-', -1}}, {true, false, false, false}},
};
INSTANTIATE_TEST_SUITE_P(Cpp, FilterTest, ::testing::Combine(::testing::ValuesIn(kCppCases), kPhases),
                         CaseName);

// ---- Delphi comments.
const std::vector<FilterCase> kDelphiCases = {
    {"BraceComment", &MS::DpDLC, {"{ only }", "x := 1; { note } y := 2;", "{ a } b"},
     {{'C', 0}, {'P', 8}, {'C', 0}}},
    {"Directive", &MS::DpDLC, {"{$R *.res}", "{$IFDEF X} { c }"}, {{'-', -1}, {'P', 11}}},
    {"StringHidesComment", &MS::DpDLC, {"s := '{ not }';", "s := 'a{b", "c}"},
     {{'-', -1}, {'-', -1}, {'-', -1}}},
    {"ParenFourLines", &MS::DpDLC, {"(* a", "b", " ", "d *) x := 1;"},
     {{'C', 0}, {'C', 0}, {'C', -1}, {'C', 0}}},
    {"ParenAfterCode", &MS::DpDLC, {"x; (* a", "b *) y"}, {{'P', 3}, {'C', 0}}},
    {"BraceTwoLines", &MS::DpDLC, {"{ a", "b } c := 1;", "d"}, {{'C', 0}, {'C', 0}, {'-', -1}}},
    {"NestedKindsIgnored", &MS::DpDLC, {"(* { *) x", "{ (* } y", "a { *) } b"},
     {{'C', 0}, {'C', 0}, {'P', 2}}},
    {"MarkedPartHidesOpening", &MS::DpDLC, {"{ a } (* b", "c"}, {{'C', 0}, {'-', -1}}},
    {"ParenOpenAtEnd", &MS::DpDLC, {"a (* b"}, {{'P', 2}}, {true, false, true, false}},
    {"BraceOpenAtEnd", &MS::DpDLC, {"a { b"}, {{'P', 2}}, {true, false, false, true}},
};
INSTANTIATE_TEST_SUITE_P(Delphi, FilterTest, ::testing::Combine(::testing::ValuesIn(kDelphiCases), kPhases),
                         CaseName);

// ---- Visual Basic comments and REM candidates.
const std::vector<FilterCase> kVbCases = {
    {"Apostrophe", &MS::DpVbC, {"x = 1 ' note", "s = \"it's\"", "MsgBox \"a'b\" ' c", "' all"},
     {{'P', 6}, {'-', -1}, {'P', 13}, {'C', 0}}},
    {"RemAlone", &MS::DpVbC, {"Rem note", "REMARK here", "   REM x", "   REM"},
     {{'C', 0}, {'C', 0}, {'C', 0}, {'C', 0}}},
    {"RemAfterColon", &MS::DpVbC, {"x = 1: REM note", "x = 1 :REM", "x = 1 REM y"},
     {{'P', 5}, {'P', 6}, {'-', -1}}},
    {"RejectedCandidateRejectsLater", &MS::DpVbC, {"   Remainder = a: REM x", "a = Rem1: REM x"},
     {{'-', -1}, {'-', -1}}},
    {"RemInsideString", &MS::DpVbC, {"s = \"REM\"", "\"x: REM y\"", "a = \" REM \""},
     {{'-', -1}, {'P', 2}, {'-', -1}}},
    {"ApostropheAfterRejectedRem", &MS::DpVbC, {"  Remark = 1 ' c", "x = 'a' REM"},
     {{'P', 13}, {'P', 4}}},
    {"TabBeforeRem", &MS::DpVbC, {"\tREM x"}, {{'-', -1}}},
};
INSTANTIATE_TEST_SUITE_P(Vb, FilterTest, ::testing::Combine(::testing::ValuesIn(kVbCases), kPhases),
                         CaseName);

// ---- The Visual Basic form section and its nesting.
const std::vector<std::string> kForm = {
    "VERSION 5.00",
    "Begin VB.Form Form1",
    "   Caption = \"x\" ' c",
    "   BeginProperty Font",
    "      Name = \"Arial\"",
    "   EndProperty",
    "   Begin VB.Label L1",
    "   End",
    "End",
    "Attribute VB_Name = \"Form1\"",
    "Sub A() ' note",
    "End Sub",
    "Begin x",
};
const std::vector<FilterCase> kFormCases = {
    {"FormOnly", &MS::DpVbFS, kForm,
     {{'-', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1},
      {'F', -1}, {'-', -1}, {'-', -1}, {'-', -1}, {'-', -1}}},
    {"FormAndComments", &MS::DpVbFC, kForm,
     {{'-', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'F', -1},
      {'F', -1}, {'-', -1}, {'P', 8}, {'-', -1}, {'-', -1}}},
    {"CommentsBeforeBegin", &MS::DpVbFC, {"' header", "Begin Form", "End", "' after"},
     {{'C', 0}, {'F', -1}, {'F', -1}, {'C', 0}}},
    {"EndBeforeBeginIsCode", &MS::DpVbFS, {"End", "  begin", "Begi", "eNd", "End"},
     {{'-', -1}, {'F', -1}, {'F', -1}, {'F', -1}, {'-', -1}}},
};
INSTANTIATE_TEST_SUITE_P(VbForm, FilterTest, ::testing::Combine(::testing::ValuesIn(kFormCases), kPhases),
                         CaseName);

// The form state lives in the run, so a second Begin block after the first
// has closed is code in the same file and pass.
TEST(VbFormState, EndsOncePerPass) {
  kvex::Run R;
  preptest::InitRunBuffers(R);
  R.M.DpOpts = R.M.DpVbFS = true;
  preptest::BuildList(R.NFB, {"Begin A", "End", "Begin B", "End"});
  for (int k = 0; k < 4; ++k) kvex::ProcDpLines(R, &R.NFB, Rec(R.NFB, k), kvex::DpPhase::Compare);
  EXPECT_TRUE(R.M.VbFormEndFnd);
  EXPECT_EQ(R.M.VbBeginCnt, 0);
  EXPECT_FALSE(Rec(R.NFB, 2)->WkSCmt);
  EXPECT_FALSE(Rec(R.NFB, 3)->WkSCmt);
}

}  // namespace
