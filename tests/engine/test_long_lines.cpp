// Long lines are held once per section and compared from their text as
// read: a pair of long lines must be paired, listed as reformatted or listed
// as a change exactly as its compressed texts say, whether the lines have
// blanks, letters to fold, or bytes shared with other lines.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TextShare.h"
#include "listing_support.h"

namespace {

// n words of three to seven letters joined by sep.
std::string Words(int n, const std::string& sep, char first = 'a') {
  std::string s;
  for (int k = 0; k < n; ++k) {
    if (k > 0) s += sep;
    s += std::string(static_cast<std::size_t>(3 + k % 5), static_cast<char>(first + k % 26));
  }
  return s;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Text(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

std::vector<std::string> Body(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i) + " of the text");
  return v;
}

int Count(const std::string& hay, const std::string& needle) {
  int n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

struct LongCase {
  const char* name;
  std::string nw, old;
  const char* words;  // listing type and options
  bool refm;          // listed as reformatted
  bool change;        // listed as inserted and deleted
};

std::vector<LongCase> Cases() {
  const std::string w = Words(100, " ");
  std::string lastChanged = w;
  lastChanged.back() = lastChanged.back() == 'z' ? 'y' : 'z';
  const std::string x(400, 'x');
  return {
      {"BlanksRemoved", w, Words(100, ""), "chng", true, false},
      {"BlanksDoubled", w, Words(100, "  "), "chng", true, false},
      {"SameLine", w, w, "chng", false, false},
      {"LastCharDiffers", w, lastChanged, "chng", false, true},
      {"CaseOnlyFolded", Upper(w), w, "chng icas", false, false},
      {"CaseOnlyExact", Upper(w), w, "chng", false, true},
      {"CaseAndBlanksFolded", Upper(w), Words(100, ""), "chng icas", true, false},
      {"NoBlanksAgainstBlank", x, x.substr(0, 200) + " " + x.substr(200), "chng", true, false},
      // Tails with one 16-bit hash: the rest of the line equal.
      {"CollidingTail", w + " limit = 1234", w + " limit = 3412", "chng", false, true},
      {"CollidingTailRovr", w + " limit = 1234", w + " limit = 3412", "chng rovr", false, true},
      {"CollidingTailLong", w + " limit = 1234", w + " limit = 3412", "long", false, true},
  };
}

void PrintTo(const LongCase& c, std::ostream* os) { *os << c.name; }

class LongLinePair : public ::testing::TestWithParam<LongCase> {};

// Line 21 of a 40-line file is the long line of each side.
TEST_P(LongLinePair, ListedAsItsCompressedTextsSay) {
  const LongCase& c = GetParam();
  std::vector<std::string> nw = Body(40), old = nw;
  nw[20] = c.nw;
  old[20] = c.old;
  lsttest::Scratch s;
  s.SetInputs(Text(nw), Text(old));
  const std::string lst = s.Run(c.words);
  ASSERT_FALSE(lst.empty());
  EXPECT_EQ(lst.find("\r\nRN- ") != std::string::npos, c.refm);
  EXPECT_EQ(lst.find("\r\nI - ") != std::string::npos, c.change);
  EXPECT_EQ(lst.find("\r\nD - ") != std::string::npos, c.change);
  const bool same = !c.refm && !c.change;
  EXPECT_EQ(lst.find("INFORM01: The processed files have differences") == std::string::npos, same);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongLinePair, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Long lines that repeat within and across the files and sections (their
// texts are held once): one changed line is one insert and one delete, in
// a section of its own and in a section of many.
struct RepeatCase {
  const char* name;
  int lines;
  int changed;
};

class LongRepeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(LongRepeats, OneChangeListedOnce) {
  const RepeatCase& c = GetParam();
  const std::string a = Words(60, " ", 'a'), b = Words(60, "", 'c');
  std::vector<std::string> nw;
  for (int i = 0; i < c.lines; ++i) nw.push_back(i % 7 == 3 ? b : i % 2 ? a : "short " + std::to_string(i));
  std::vector<std::string> old = nw;
  old[static_cast<std::size_t>(c.changed)] = Words(60, " ", 'q');
  lsttest::Scratch s;
  s.SetInputs(Text(nw), Text(old));
  for (const char* words : {"chng", "long", "chng fmvl"}) {
    SCOPED_TRACE(words);
    const std::string lst = s.Run(words);
    EXPECT_EQ(Count(lst, "\r\nI - "), 1);
    EXPECT_EQ(Count(lst, "\r\nD - "), 1);
    EXPECT_EQ(lst.find("\r\nRN- "), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongRepeats,
                         ::testing::Values(RepeatCase{"OneSection", 400, 201},
                                           RepeatCase{"ThirdSection", 20000, 17001}),
                         [](const auto& info) { return std::string(info.param.name); });

// The table of shared texts finds a text only by its bytes, also once it has
// grown, and forgets every text at a reset.
TEST(TextShare, FindsByBytesAndForgetsOnReset) {
  kvex::TextShare t;
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i) texts.push_back(Words(60, " ") + std::to_string(i));
  const std::string other = Words(60, " ") + "x";
  EXPECT_EQ(t.Find(texts[0].data(), static_cast<int>(texts[0].size())), nullptr);
  for (const auto& s : texts) t.Add(s.data(), static_cast<int>(s.size()));
  for (const auto& s : texts) {
    const std::string copy = s;  // other bytes, same text
    EXPECT_EQ(t.Find(copy.data(), static_cast<int>(copy.size())), s.data());
  }
  EXPECT_EQ(t.Find(other.data(), static_cast<int>(other.size())), nullptr);
  // A prefix of a held text is another text.
  EXPECT_EQ(t.Find(texts[5].data(), static_cast<int>(texts[5].size()) - 1), nullptr);
  t.Reset();
  EXPECT_EQ(t.Find(texts[7].data(), static_cast<int>(texts[7].size())), nullptr);
  t.Add(texts[7].data(), static_cast<int>(texts[7].size()));
  EXPECT_EQ(t.Find(texts[7].data(), static_cast<int>(texts[7].size())), texts[7].data());
}

}  // namespace
