// Preparing a section: folding, compression and hash of counted lines, the
// don't-process lines set aside, the end-mark moves, and the comment state
// recorded per line and carried from section to section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Filters.h"
#include "PrepRecs.h"
#include "kvexeng.h"
#include "../support/case_name.h"

namespace {

using kvex::MS;
using preptest::Compressed;
using preptest::EndRec;
using preptest::Rec;

kvex::Run& Fresh(kvex::Run& R) {
  preptest::InitRunBuffers(R);
  return R;
}

// ---- Compression, folding and hash of single lines.
struct PrepCase {
  const char* text;
  bool icas;
  const char* compressed;  // with its padding NUL written as \0
  std::size_t compressedLen;
  std::uint16_t hash;
};

void PrintTo(const PrepCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PrepLineTest : public ::testing::TestWithParam<PrepCase> {};

TEST_P(PrepLineTest, CompressesFoldsAndHashes) {
  const PrepCase& c = GetParam();
  kvex::Run R;
  Fresh(R).M.IgCase = c.icas;
  preptest::BuildSection(R, {c.text}, {"other"});
  kvex::ProcLines(R);
  const kvex::WkS* W = Rec(R.NFB, 0);
  EXPECT_EQ(Compressed(W), std::string(c.compressed, c.compressedLen));
  EXPECT_EQ(W->HashVal, c.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PrepLineTest,
    ::testing::Values(PrepCase{"ab", false, "ab", 2, 25185}, PrepCase{"a b c", false, "abc\0", 4, 25284},
                      PrepCase{"x", false, "x\0", 2, 'x'}, PrepCase{"   ", false, "", 0, 0},
                      PrepCase{" ", false, "", 0, 0},
                      PrepCase{"A B\tC", false, "AB\tC", 4, 'A' + 256 * 'B' + '\t' + 256 * 'C'},
                      PrepCase{"A B\tC", true, "ab\tc", 4, 'a' + 256 * 'b' + '\t' + 256 * 'c'},
                      PrepCase{"Z[@\xC4", true, "z[@\xC4", 4,
                               static_cast<std::uint16_t>('z' + 256 * '[' + '@' + 256 * 0xC4)}));

TEST(ProcLines, IcasFoldsBothFilesToTheSameText) {
  kvex::Run R;
  Fresh(R).M.IgCase = true;
  preptest::BuildSection(R, {"Int  Main()"}, {"int main ( )"});
  kvex::ProcLines(R);
  EXPECT_EQ(Compressed(Rec(R.NFB, 0)), Compressed(Rec(R.OFB, 0)));
  EXPECT_EQ(Rec(R.NFB, 0)->HashVal, Rec(R.OFB, 0)->HashVal);
}

// Without DpOpts no filter runs even when an option flag is set.
TEST(ProcLines, FiltersOnlyWithDpOpts) {
  kvex::Run R;
  Fresh(R).M.DpCppC = true;
  preptest::BuildSection(R, {"a; // c", " "}, {"a;"});
  kvex::ProcLines(R);
  EXPECT_FALSE(Rec(R.NFB, 0)->WkSPCmt);
  EXPECT_FALSE(Rec(R.NFB, 1)->WkSCmt);
  EXPECT_EQ(Compressed(Rec(R.NFB, 0)), std::string("a;//c\0", 6));
  EXPECT_EQ(R.NFB.High, 1);  // the reader's value stands
}

// ---- A partial-comment line is compared on its code part.
struct CodePartCase {
  const char* name;
  bool MS::*opt;
  const char* withComment;
  const char* codeOnly;
};

void PrintTo(const CodePartCase& c, std::ostream* os) { *os << c.name; }

class CodePartTest : public ::testing::TestWithParam<CodePartCase> {};

TEST_P(CodePartTest, MatchesTheCodeAlone) {
  const CodePartCase& c = GetParam();
  for (bool xdpl : {false, true}) {  // "xdpl" changes nothing in the compare phase
    kvex::Run R;
    Fresh(R).M.DpOpts = true;
    R.M.*c.opt = true;
    R.M.XDpL = xdpl;
    preptest::BuildSection(R, {c.withComment}, {c.codeOnly});
    kvex::ProcLines(R);
    const kvex::WkS* N = Rec(R.NFB, 0);
    const kvex::WkS* O = Rec(R.OFB, 0);
    EXPECT_TRUE(N->WkSPCmt) << xdpl;
    EXPECT_FALSE(O->WkSPCmt) << xdpl;
    EXPECT_EQ(Compressed(N), Compressed(O)) << xdpl;
    EXPECT_EQ(N->HashVal, O->HashVal) << xdpl;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, CodePartTest,
    ::testing::Values(CodePartCase{"dcpp", &MS::DpCppC, "a = b;  // note", "a=b;"},
                      CodePartCase{"dcppBlock", &MS::DpCppC, "a = b; /* x */ c", "a = b;"},
                      CodePartCase{"ddlc", &MS::DpDLC, "x := 1; { c } y", "x:=1;"},
                      CodePartCase{"ddlcParen", &MS::DpDLC, "x := 1; (* c *)", "x := 1;"},
                      CodePartCase{"dvbc", &MS::DpVbC, "Dim a ' note", "Dim a"},
                      CodePartCase{"dvbcRem", &MS::DpVbC, "a = 1: Rem x", "a = 1"},
                      CodePartCase{"dvfc", &MS::DpVbFC, "Dim a ' note", "Dim a"},
                      CodePartCase{"dpds", &MS::DpPdsC, "lwz r3 # x", "lwz r3"}),
    kvextest::ByCaseName());

// ---- End marks.
TEST(ProcLines, TrailingDontProcessLinesCarryTheEndMark) {
  kvex::Run R;
  Fresh(R).M.DpOpts = R.M.DpCppC = true;
  preptest::BuildSection(R, {"a", "// x", "b", "// c", " "}, {"a", "x", "y"});
  kvex::ProcLines(R);

  EXPECT_EQ(R.NFB.High, 1);
  kvex::WkS* mark = Rec(R.NFB, 3);  // first of the trailing don't-process lines
  EXPECT_TRUE(mark->WkSEnd);
  EXPECT_TRUE(mark->WkSBar);
  EXPECT_EQ(mark->MchIdx, 3);               // old lines counted
  EXPECT_FALSE(Rec(R.NFB, 1)->WkSEnd);      // a don't-process line inside stays unmarked
  EXPECT_EQ(Rec(R.NFB, 1)->UCLnLen, 4);     // kept as read for the listing, no hash
  EXPECT_EQ(Rec(R.NFB, 1)->HashVal, 0);
  EXPECT_EQ(preptest::Text(Rec(R.NFB, 1)), "// x");
  EXPECT_EQ(Rec(R.NFB, 1)->RawP, Rec(R.NFB, 1)->LchP);
  EXPECT_TRUE(EndRec(R.NFB)->WkSEnd);       // the list's own end record is untouched
  EXPECT_EQ(EndRec(R.NFB)->MchIdx, 4);

  // The old file had no don't-process line; its own end record gets the marks.
  EXPECT_EQ(R.OFB.High, 2);
  EXPECT_EQ(EndRec(R.OFB)->MchIdx, 2);  // new lines counted
  EXPECT_EQ(EndRec(R.OFB)->HChain, 3);  // old lines counted
  EXPECT_TRUE(EndRec(R.OFB)->WkSEnd);
}

TEST(ProcLines, AllDontProcessSideGetsHighMinusOne) {
  kvex::Run R;
  Fresh(R).M.DpOpts = R.M.DpCppC = true;
  preptest::BuildSection(R, {"// a", " ", "/* b */"}, {"x", "// y"});
  kvex::ProcLines(R);
  EXPECT_EQ(R.NFB.High, -1);
  for (int k = 0; k < 3; ++k) EXPECT_FALSE(Rec(R.NFB, k)->WkSEnd) << k;
  EXPECT_EQ(EndRec(R.NFB)->MchIdx, 3);  // the reader's value stands
  EXPECT_EQ(R.OFB.High, 0);
  kvex::WkS* mark = Rec(R.OFB, 1);
  EXPECT_TRUE(mark->WkSEnd && mark->WkSBar);
  EXPECT_EQ(mark->MchIdx, 0);
  EXPECT_EQ(mark->HChain, 1);
}

TEST(ProcLines, NoDontProcessLineLeavesEndMarks) {
  kvex::Run R;
  Fresh(R).M.DpOpts = R.M.DpCppC = true;
  preptest::BuildSection(R, {"a // x", "b"}, {"a", "b", "c"});
  kvex::ProcLines(R);
  EXPECT_EQ(R.NFB.High, 1);
  EXPECT_EQ(R.OFB.High, 2);
  EXPECT_EQ(EndRec(R.NFB)->MchIdx, 4);
  EXPECT_EQ(EndRec(R.OFB)->MchIdx, 3);
  EXPECT_EQ(EndRec(R.OFB)->HChain, 4);
}

// ---- Comment state per line and across sections.
TEST(ProcLines, RecordsStateBeforeAndCommentStart) {
  kvex::Run R;
  Fresh(R).M.DpOpts = R.M.DpCppC = true;
  preptest::BuildSection(R, {"a; /* x", "y", "*/ b", "c // d", "e"}, {"f /* g"});
  kvex::ProcLines(R);
  struct Row {
    bool sast;
    int ofs;
    bool cmt, pcmt;
  };
  const Row rows[] = {{false, 3, false, true}, {true, 0, true, false}, {true, 0, true, false},
                      {false, 2, false, true}, {false, -1, false, false}};
  for (int k = 0; k < 5; ++k) {
    const kvex::WkS* W = Rec(R.NFB, k);
    EXPECT_EQ(W->CmtBefore.SAstCmt, rows[k].sast) << k;
    EXPECT_EQ(W->CmtOfs, rows[k].ofs) << k;
    EXPECT_EQ(W->WkSCmt, rows[k].cmt) << k;
    EXPECT_EQ(W->WkSPCmt, rows[k].pcmt) << k;
  }
  EXPECT_EQ(Compressed(Rec(R.NFB, 0)), "a;");
  EXPECT_EQ(Compressed(Rec(R.NFB, 3)), std::string("c\0", 2));
  // Each file keeps its own state: the old block stays open, the new file's is closed.
  EXPECT_FALSE(Rec(R.OFB, 0)->CmtBefore.SAstCmt);
  EXPECT_FALSE(R.NFB.SAstCmt());
  EXPECT_TRUE(R.OFB.SAstCmt());
}

struct CarryCase {
  const char* name;
  bool MS::*opt;
  std::vector<std::string> first, second;
  bool strOn, sast, past, brack;  // state at the second section's first line
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class CarryTest : public ::testing::TestWithParam<CarryCase> {};

// A comment open at a section's last line continues at the next section's
// first line, with no listing phase in between.
TEST_P(CarryTest, CommentContinuesIntoNextSection) {
  const CarryCase& c = GetParam();
  kvex::Run R;
  Fresh(R).M.DpOpts = true;
  R.M.*c.opt = true;
  preptest::BuildSection(R, c.first, c.first);
  kvex::ProcLines(R);
  preptest::BuildSection(R, c.second, c.second);
  kvex::ProcLines(R);
  for (kvex::FileBk* F : {&R.NFB, &R.OFB}) {
    const kvex::WkS* W = Rec(*F, 0);
    EXPECT_TRUE(W->WkSCmt);
    EXPECT_EQ(W->CmtOfs, 0);
    EXPECT_EQ(W->CmtBefore.StrOn, c.strOn);
    EXPECT_EQ(W->CmtBefore.SAstCmt, c.sast);
    EXPECT_EQ(W->CmtBefore.PAstCmt, c.past);
    EXPECT_EQ(W->CmtBefore.BrackCmt, c.brack);
    EXPECT_FALSE(Rec(*F, 1)->WkSCmt);
    EXPECT_EQ(F->High, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, CarryTest,
    ::testing::Values(CarryCase{"cpp", &MS::DpCppC, {"x;", "y; /* a"}, {"b */ z;", "w;"}, false, true, false, false},
                      CarryCase{"delphiParen", &MS::DpDLC, {"x;", "y; (* a"}, {"b *) z;", "w;"}, true, false, true, false},
                      CarryCase{"delphiBrace", &MS::DpDLC, {"x;", "y; { a"}, {"b } z;", "w;"}, true, false, false, true}),
    kvextest::ByCaseName());

// The form section is looked for anew in each file of each section.
TEST(ProcLines, FormStateResetPerFile) {
  kvex::Run R;
  Fresh(R).M.DpOpts = R.M.DpVbFS = true;
  R.M.VbBeginCnt = 3;       // left over from an earlier pass
  R.M.VbFormEndFnd = true;
  preptest::BuildSection(R, {"Begin Form", "  Caption", "End", "Sub A"}, {"Begin Form", "End", "Sub A"});
  kvex::ProcLines(R);
  EXPECT_TRUE(Rec(R.NFB, 0)->WkSVbFL);
  EXPECT_TRUE(Rec(R.NFB, 2)->WkSVbFL);
  EXPECT_FALSE(Rec(R.NFB, 3)->WkSCmt);
  EXPECT_TRUE(Rec(R.OFB, 0)->WkSVbFL);  // found again although the new file ended its section
  EXPECT_TRUE(Rec(R.OFB, 1)->WkSVbFL);
  EXPECT_FALSE(Rec(R.OFB, 2)->WkSCmt);
  EXPECT_EQ(R.NFB.High, 0);
  EXPECT_EQ(R.OFB.High, 0);
  EXPECT_EQ(Compressed(Rec(R.NFB, 3)), Compressed(Rec(R.OFB, 2)));

  // A later section of the same files finds a form section again.
  preptest::BuildSection(R, {"Begin X", "End"}, {"Sub B"});
  kvex::ProcLines(R);
  EXPECT_TRUE(Rec(R.NFB, 0)->WkSVbFL);
  EXPECT_EQ(R.NFB.High, -1);
}

}  // namespace

namespace {

// ---- The one-pass preparation against a plain reference: the compressed
// text, its length, word sum and table key, and the record's other prepared
// fields, for lines of every length around the sixteen-byte stretches, the
// long-line length and the cut, with blanks placed to reach each way a
// stretch is packed.

// The old preparation, a character at a time: blanks out, A to Z folded
// when fold, a NUL pad to an even length.
std::string PlainCompressed(const std::string& text, bool fold) {
  std::string out;
  for (const char c : text)
    if (c != kvex::BLKCHAR) out += fold && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (out.size() % 2 != 0) out += '\0';
  return out;
}

// The old word sum: each pair of bytes a word, its first byte the low half.
std::uint16_t PlainWordSum(const std::string& c) {
  unsigned sum = 0;
  for (std::size_t k = 0; k + 1 < c.size(); k += 2)
    sum += static_cast<unsigned char>(c[k]) | static_cast<unsigned>(static_cast<unsigned char>(c[k + 1])) << 8;
  return static_cast<std::uint16_t>(sum);
}

enum class Blanks : std::uint8_t {
  None,        // no blank at all: every stretch copied whole
  All,         // nothing but blanks
  EachPlace,   // one line per place holding the only blank
  AllButOne,   // one line per place holding the only non-blank
  Random,      // blanks at random places, about one in three
  Leading,     // an indent of random depth before the text
};

struct PrepShape {
  const char* name;
  int minLen;
  int maxLen;
  Blanks blanks;
  const char* alphabet;  // the non-blanks are drawn from it
  bool fold;
};

void PrintTo(const PrepShape& s, std::ostream* os) { *os << s.name; }

// The lines of one shape: for each length, one line or (EachPlace,
// AllButOne) one per place.
std::vector<std::string> LinesOf(const PrepShape& s) {
  std::uint32_t seed = 2463534242u;
  auto next = [&seed] {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
  };
  const std::string alpha = s.alphabet;
  auto text = [&](int len) {
    std::string t(static_cast<std::size_t>(len), ' ');
    for (auto& c : t) c = alpha[next() % alpha.size()];
    return t;
  };
  std::vector<std::string> lines;
  for (int len = s.minLen; len <= s.maxLen; ++len) {
    switch (s.blanks) {
      case Blanks::None:
        lines.push_back(text(len));
        break;
      case Blanks::All:
        lines.emplace_back(static_cast<std::size_t>(len), ' ');
        break;
      case Blanks::EachPlace:
      case Blanks::AllButOne:
        for (int p = 0; p < len; ++p) {
          std::string t = s.blanks == Blanks::EachPlace ? text(len) : std::string(static_cast<std::size_t>(len), ' ');
          t[static_cast<std::size_t>(p)] = s.blanks == Blanks::EachPlace ? ' ' : alpha[next() % alpha.size()];
          lines.push_back(t);
        }
        break;
      case Blanks::Random: {
        std::string t = text(len);
        for (auto& c : t)
          if (next() % 3 == 0) c = ' ';
        lines.push_back(t);
        break;
      }
      case Blanks::Leading: {
        std::string t = text(len);
        const std::size_t indent = len > 0 ? next() % static_cast<unsigned>(len + 1) : 0;
        for (std::size_t k = 0; k < indent; ++k) t[k] = ' ';
        lines.push_back(t);
        break;
      }
    }
  }
  return lines;
}

class OnePassPrepTest : public ::testing::TestWithParam<PrepShape> {};

TEST_P(OnePassPrepTest, SameAsPlainPreparation) {
  const PrepShape& s = GetParam();
  const std::vector<std::string> lines = LinesOf(s);
  ASSERT_LT(lines.size(), static_cast<std::size_t>(kvex::MAXRDLNS));
  kvex::Run R;
  Fresh(R).M.IgCase = s.fold;
  preptest::BuildSection(R, lines, {"other"});
  std::vector<const char*> texts;
  for (kvex::WkS* W = R.NFB.TopWkS; W != nullptr && !W->WkSEnd; W = W->FwdLnk) texts.push_back(W->LchP);
  kvex::ProcLines(R);
  char tmp[kvex::CMPTEXTROOM];
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const kvex::WkS* W = Rec(R.NFB, static_cast<int>(k));
    const std::string want = PlainCompressed(line, s.fold);
    SCOPED_TRACE("line " + std::to_string(k) + " of length " + std::to_string(line.size()) + ": \"" +
                 line + "\"");
    ASSERT_EQ(W->CLnLen, static_cast<int>(want.size() / 2));
    EXPECT_EQ(std::string(kvex::CompressedOf(W, tmp), want.size()), want);
    EXPECT_EQ(W->HashVal, PlainWordSum(want));
    EXPECT_TRUE(W->CmpHashSet);
    EXPECT_EQ(W->CmpHash, kvex::TextHash64(want.data(), W->CLnLen));
    EXPECT_EQ(W->RawP, texts[k]);
    EXPECT_EQ(W->RawLen, static_cast<int>(line.size()));
    if (static_cast<int>(line.size()) >= 256) {
      // A long line is compared from its text as read, in place when that
      // is its compressed text.
      EXPECT_EQ(W->LchP, texts[k]);
      const bool inPlace = want == std::string(texts[k], want.size());
      EXPECT_EQ(W->CmpForm, inPlace ? kvex::CMPFORM_PACKED
                            : s.fold ? kvex::CMPFORM_RAWFOLD
                                     : kvex::CMPFORM_RAW);
    } else {
      EXPECT_NE(W->LchP, texts[k]);
      EXPECT_EQ(W->CmpForm, kvex::CMPFORM_PACKED);
    }
  }
}

constexpr const char* LETTERS = "abcXYZ019_=;(";
constexpr const char* CASES = "AZaz@[`{MmQq";  // A to Z, a to z and the bytes beside them
constexpr const char* HIGH = "\x80\xC4\xFF\x7F\x01\t~";

INSTANTIATE_TEST_SUITE_P(
    Shapes, OnePassPrepTest,
    ::testing::Values(PrepShape{"no blanks", 0, 70, Blanks::None, LETTERS, false},
                      PrepShape{"all blanks", 0, 70, Blanks::All, LETTERS, false},
                      PrepShape{"one blank at each place", 1, 70, Blanks::EachPlace, LETTERS, false},
                      PrepShape{"one non-blank at each place", 1, 70, Blanks::AllButOne, LETTERS, false},
                      PrepShape{"random blanks", 0, 300, Blanks::Random, LETTERS, false},
                      PrepShape{"indents", 0, 300, Blanks::Leading, LETTERS, false},
                      PrepShape{"bytes from 128 up", 0, 70, Blanks::Random, HIGH, false},
                      PrepShape{"folded letters", 0, 70, Blanks::Random, CASES, true},
                      PrepShape{"folded, one blank at each place", 1, 40, Blanks::EachPlace, CASES, true},
                      PrepShape{"letters kept when not folded", 0, 70, Blanks::Random, CASES, false},
                      PrepShape{"long lines", 250, 262, Blanks::Random, CASES, false},
                      PrepShape{"long lines folded", 250, 262, Blanks::Random, CASES, true},
                      PrepShape{"long lines without blanks", 254, 258, Blanks::None, LETTERS, false},
                      PrepShape{"long lines without blanks folded", 254, 258, Blanks::None, CASES, true},
                      PrepShape{"lines up to the cut", 1000, 1024, Blanks::Random, HIGH, false},
                      PrepShape{"lines up to the cut folded", 1010, 1024, Blanks::Leading, CASES, true}),
    kvextest::ByCaseName());

}  // namespace
