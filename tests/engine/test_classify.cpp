// The listing's classification of a differing section, on hand-built
// sections: the one pass ClassifySection takes without don't-process options
// must leave every record (text put back, run lengths, reformat marks) and
// every run total as the two passes over the records do, also where the one
// pass has to give up part way (partners out of order) and hand the section
// to the two passes. And the inline byte compare behind the reformat test,
// against memcmp at every length it treats apart.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ListInt.h"
#include "../support/case_name.h"

namespace {

// Marks a line of a case as a record without text (RawP null).
constexpr const char* NOTEXT = "\x01no text";

struct Case {
  std::string name;
  std::vector<std::string> nw, old;
  // Per new line: the old line it is matched to, or -1.
  std::vector<int> partners;
  bool icas = false, rovr = false;
  // Old lines whose own mark is cleared although a new line points at them
  // (a link the matcher never leaves: the one pass must give up).
  std::vector<int> oneSided{};
  // Pairs (new line, old line) of equal texts that share one buffer, as twin
  // lines do once the reader gave the second the first one's preparation.
  std::vector<std::pair<int, int>> twins{};
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// What the classification leaves on one record.
struct Seen {
  std::string text;
  int len = 0, itemLen = 0;
  bool refm = false;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << '"' << s.text << "\" len " << s.len << " run " << s.itemLen
            << (s.refm ? " refm" : "");
}

// One side of a section as the reader, the line preparation and the matcher
// leave it: records in the arena, linked and indexed, each holding its text
// as read apart (RawP) and a compressed copy as its text, then the end record.
void BuildSide(kvex::FileBk& F, const std::vector<std::string>& lines) {
  using kvex::WkS;
  WkS* prev = nullptr;
  auto link = [&](WkS* w) {
    w->BckLnk = prev;
    (prev != nullptr ? prev->FwdLnk : F.TopWkS) = w;
    prev = w;
    F.WkPP.push_back(w);
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    WkS* w = F.Arena.NewWkS();
    w->RecNum = static_cast<std::int64_t>(i) + 1;
    if (s != NOTEXT) {
      char* raw = F.Arena.NewText(s.size() + 3);
      std::memcpy(raw, s.data(), s.size());
      // Not the text as read: a record left with it shows in the comparison.
      char* packed = F.Arena.NewText(8);
      std::memcpy(packed, "#packed", 8);
      w->RawP = raw;
      w->RawLen = static_cast<std::int16_t>(s.size());
      w->LchP = packed;
      w->UCLnLen = static_cast<std::int16_t>(s.size());
    }
    link(w);
  }
  WkS* end = F.Arena.NewWkS();
  end->WkSEnd = true;
  end->WkSBar = true;
  link(end);
  F.WkSNum = static_cast<std::int16_t>(lines.size() + 1);
  F.High = static_cast<std::int16_t>(lines.size()) - 1;
}

// A run holding the case's section, matched as the case says.
std::unique_ptr<kvex::Run> Build(const Case& c) {
  auto R = std::make_unique<kvex::Run>();
  R->M.MisMtch = true;
  R->M.IgCase = c.icas;
  R->M.RefmOv = c.rovr;
  BuildSide(R->NFB, c.nw);
  BuildSide(R->OFB, c.old);
  for (std::size_t i = 0; i < c.partners.size(); ++i) {
    const int j = c.partners[i];
    if (j < 0) continue;
    kvex::WkS* W = R->NFB.WkPP[i];
    kvex::WkS* P = R->OFB.WkPP[static_cast<std::size_t>(j)];
    W->WkSMat = P->WkSMat = true;
    W->MchIdx = static_cast<std::int16_t>(j);
    P->MchIdx = static_cast<std::int16_t>(i);
  }
  for (int j : c.oneSided) R->OFB.WkPP[static_cast<std::size_t>(j)]->WkSMat = false;
  for (auto [i, j] : c.twins)
    R->OFB.WkPP[static_cast<std::size_t>(j)]->RawP = R->NFB.WkPP[static_cast<std::size_t>(i)]->RawP;
  return R;
}

std::vector<Seen> Records(const kvex::FileBk& F) {
  std::vector<Seen> v;
  for (int i = 0; i <= F.High; ++i) {
    const kvex::WkS* w = F.WkPP[static_cast<std::size_t>(i)];
    Seen s;
    if (w->LchP != nullptr && w->UCLnLen > 0) s.text.assign(w->LchP, static_cast<std::size_t>(w->UCLnLen));
    s.len = w->UCLnLen;
    s.itemLen = w->ItemLen;
    s.refm = w->WkSRefm;
    v.push_back(s);
  }
  return v;
}

std::vector<long> Totals(const kvex::MS& M) {
  return {static_cast<long>(M.InsTot), static_cast<long>(M.DelTot), static_cast<long>(M.MatTot),
          static_cast<long>(M.RefmTot)};
}

// n characters of text with blanks among them, varied by seed.
std::string Text(int n, int seed) {
  std::string s;
  for (int k = 0; k < n; ++k)
    s += (k + seed) % 7 == 3 ? ' ' : static_cast<char>('a' + (k * 5 + seed) % 26);
  return s;
}

// s with the character at `at` replaced (by a blank, or an 'x' where it is one).
std::string Changed(std::string s, std::size_t at) {
  s[at] = s[at] == ' ' ? 'x' : ' ';
  return s;
}

std::vector<int> Identity(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

// Equal pairs of every length the compare treats apart, some long.
Case EveryLength() {
  Case c{"EqualTextsOfEveryCompareLength", {}, {}, {}};
  for (int n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 100,
                255, 256, 300, 1024})
    c.nw.push_back(Text(n, n));
  c.old = c.nw;
  c.partners = Identity(static_cast<int>(c.nw.size()));
  return c;
}

// Pairs that differ in their first, middle or last character, at each of
// those lengths, between equal pairs: reformatted pairs in runs of three.
Case OneCharacterOff() {
  Case c{"OneCharacterDiffersFirstMiddleOrLast", {}, {}, {}};
  for (int n : {1, 2, 3, 4, 7, 8, 12, 15, 16, 17, 24, 32, 33, 40, 48, 63, 64, 65, 200}) {
    const std::string t = Text(n, n + 1);
    c.nw.push_back(Text(10, n));
    c.old.push_back(Text(10, n));
    for (std::size_t at : {std::size_t{0}, t.size() / 2, t.size() - 1}) {
      c.nw.push_back(t);
      c.old.push_back(Changed(t, at));
    }
  }
  c.partners = Identity(static_cast<int>(c.nw.size()));
  return c;
}

std::vector<Case> Cases() {
  const std::string a = "alpha = 1;", b = "  beta = 2;", x = "x", y = "yy";
  std::vector<Case> v;
  v.push_back(EveryLength());
  v.push_back(OneCharacterOff());
  v.push_back({"TrailingBlanksDoNotMakeAReformat",
               {"abc", "abc   ", "abc  x", "", "   ", "q"},
               {"abc   ", "abc", "abc", "   ", "", "q "},
               {0, 1, 2, 3, 4, 5}});
  v.push_back({"InsertsAndDeletesAroundRuns",
               {x, a, b, a, y, y, b, x, a},
               {y, y, a, b, a, x, b, a, x, x, y},
               {-1, 2, 3, 4, -1, -1, 6, -1, 7}});
  v.push_back({"DeletedLinesFirstAndLast",
               {a, b, a},
               {x, y, a, b, a, x, y},
               {2, 3, 4}});
  v.push_back({"InsertedLinesFirstAndLast", {x, y, a, b, x, y}, {a, b}, {-1, -1, 0, 1, -1, -1}});
  v.push_back({"ReformatRunsEndAtAGapOrAMatch",
               {"a b", "c d", "e f", "g h", "same", "i j", "k l"},
               {"ab ", "cd ", "OLD", "ef ", "gh ", "same", "i j ", "kl"},
               {0, 1, 3, 4, 5, 6, 7}});
  v.push_back({"PartnerGapsEndMatchRuns", {a, b, a, b}, {a, x, b, a, y, b}, {0, 2, 3, 5}});
  v.push_back({"CapitalsAreAReformatWithoutIcas",
               {"Name = 1", "name", "NAME = x"},
               {"NAME = 1", "name", "name = X"},
               {0, 1, 2}});
  v.push_back({"CapitalsMatchWithIcas",
               {"Name = 1", "name", "NAME = x", "Name  = 1"},
               {"NAME = 1", "name", "name = X", "NAME = 1"},
               {0, 1, 2, 3},
               true});
  v.push_back({"RovrCountsReformatsAsMatches",
               {"a  b", "c", "d e"},
               {"a b", "c", "de"},
               {0, 1, 2},
               false,
               true});
  v.push_back({"LinesWithoutText",
               {NOTEXT, a, NOTEXT, b},
               {a, NOTEXT, NOTEXT, b},
               {-1, 0, 2, 3}});
  v.push_back({"NoNewLines", {}, {a, b}, {}});
  v.push_back({"NoOldLines", {a, b}, {}, {-1, -1}});
  v.push_back({"NoLinesAtAll", {}, {}, {}});
  // Sections the matcher never leaves: the one pass gives up, at the start
  // or after it has written on many records, and the two passes decide.
  v.push_back({"CrossedPartnersAtTheStart", {a, b, x}, {x, b, a}, {2, 1, 0}});
  {
    Case late{"CrossedPartnersAfterLongRuns", {}, {}, {}};
    for (int k = 0; k < 40; ++k) late.nw.push_back(Text(5 + k, k));
    late.old = late.nw;
    late.old[10] = "reformatted " + late.old[10];
    late.nw.push_back(a);
    late.nw.push_back(b);
    late.old.push_back(b);
    late.old.push_back(a);
    late.partners = Identity(40);
    late.partners[20] = -1;  // an insert, and old line 20 a delete
    late.partners.push_back(41);
    late.partners.push_back(40);
    v.push_back(late);
  }
  v.push_back({"TwinLinesShareOneText",
               {a, b, "", "x y", a, "  z"},
               {a, b, "", "x y", x, a, "z  "},
               {0, 1, 2, 3, 5, 6},
               false,
               false,
               {},
               {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 5}}});
  v.push_back({"OldPartnerNotMarked", {a, b, a}, {a, b, a}, {0, 1, 2}, false, false, {1}});
  return v;
}

class Classify : public ::testing::TestWithParam<Case> {};

TEST_P(Classify, OnePassLeavesWhatTheTwoPassesLeave) {
  const Case& c = GetParam();
  auto one = Build(c);
  auto two = Build(c);
  kvex::ClassifySection(*one);
  kvex::ClassifySectionInTwoPasses(*two);
  EXPECT_EQ(Records(one->NFB), Records(two->NFB)) << "new lines";
  EXPECT_EQ(Records(one->OFB), Records(two->OFB)) << "old lines";
  EXPECT_EQ(Totals(one->M), Totals(two->M)) << "inserted, deleted, matched, reformatted";
}

INSTANTIATE_TEST_SUITE_P(Sections, Classify, ::testing::ValuesIn(Cases()),
                         kvextest::ByCaseName());

// SameBytes against memcmp for every length up to past the inline limit,
// equal and with one byte off at each place; the texts are allocated to
// their exact length, so that a read past them shows under the sanitizers.
TEST(SameBytes, AgreesWithMemcmpAtEveryLengthAndPlace) {
  for (int n = 0; n <= kvex::INLINECMPLEN + 40; ++n) {
    const std::string t = Text(n, n);
    auto a = std::make_unique<char[]>(static_cast<std::size_t>(n) + (n == 0 ? 1 : 0));
    auto b = std::make_unique<char[]>(static_cast<std::size_t>(n) + (n == 0 ? 1 : 0));
    std::memcpy(a.get(), t.data(), t.size());
    std::memcpy(b.get(), t.data(), t.size());
    EXPECT_TRUE(kvex::SameBytes(a.get(), b.get(), n)) << n;
    for (int at = 0; at < n; ++at) {
      const char keep = b[static_cast<std::size_t>(at)];
      b[static_cast<std::size_t>(at)] = static_cast<char>(keep ^ 0x40);
      EXPECT_FALSE(kvex::SameBytes(a.get(), b.get(), n)) << n << " at " << at;
      b[static_cast<std::size_t>(at)] = keep;
    }
  }
}

}  // namespace
