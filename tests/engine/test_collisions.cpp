// Lines that differ but share a hash value: inside first-pass spans, across
// the two-line gap a span bridges, and in spans that are trimmed, such a pair
// must stay a change (never matched, never taken for a reformatted line),
// with and without "rovr".
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Filters.h"
#include "findmch_section.h"
#include "kvexeng.h"
#include "listing_support.h"
#include "../support/case_name.h"

namespace {

using kvextest::Section;

// The hash a line gets after compression, as line preparation computes it.
std::uint16_t HashOf(const std::string& s) {
  std::vector<char> b(2 * ((s.size() + 3) / 2) + 2, '\0');
  std::copy(s.begin(), s.end(), b.begin());
  const int words = kvex::Cmpress(b.data(), b.data(), static_cast<int>(s.size()));
  return kvex::LineHash(b.data(), words);
}

// Pairs of different lines with one hash value (sums of two-byte words).
struct Pair {
  const char* name;
  const char* nw;
  const char* old;
};

void PrintTo(const Pair& p, std::ostream* os) { *os << p.name; }

const Pair kPairs[] = {
    {"Digits", "limit = 1234", "limit = 3412"},
    {"Typo", "the two are equivelant here", "the two are equivalent here"},
    {"WordSwap", "x = aa + bb;", "x = bb + aa;"},
    {"Condition", "if (ab || cd)", "if (cd || ab)"},
    {"Anagram", "abcdef", "efcdab"},
};

// Distinct ordinary lines around the colliding ones.
std::vector<std::string> Body(int n) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) v.push_back("line " + std::to_string(i) + " of the text");
  return v;
}

// Where the colliding lines stand in a section of distinct lines.
enum class Place {
  FirstPassSpan,  // one changed line on each side, bridged by the first pass
  GapFirst,       // two changed lines each side, new 20 collides with old 21
  GapSecond,      // two changed lines each side, new 21 collides with old 20
  TrimmedSpan,    // bridged gap inside a span that starts inside a set block
  SmallWindow,    // sections too small for the first pass
};

struct Case {
  Pair pair;
  Place place;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.pair.name << " at place " << static_cast<int>(c.place);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  static const char* const places[] = {"FirstPassSpan", "GapFirst", "GapSecond", "TrimmedSpan",
                                       "SmallWindow"};
  return std::string(info.param.pair.name) + "_" + places[static_cast<int>(info.param.place)];
}

// The two sides of a case; `coll` names the new line that has a colliding,
// different partner line in the old file at the same spot.
void Build(const Case& c, std::vector<std::string>& nw, std::vector<std::string>& old,
           int& coll) {
  nw = Body(40);
  old = nw;
  switch (c.place) {
    case Place::FirstPassSpan:
      coll = 20;
      nw[20] = c.pair.nw;
      old[20] = c.pair.old;
      break;
    case Place::GapFirst:
      coll = 20;
      nw[20] = c.pair.nw;
      nw[21] = "changed new line";
      old[20] = "changed old line";
      old[21] = c.pair.old;
      break;
    case Place::GapSecond:
      coll = 21;
      nw[20] = "changed new line";
      nw[21] = c.pair.nw;
      old[20] = c.pair.old;
      old[21] = "changed old line";
      break;
    case Place::TrimmedSpan: {
      // The old file repeats lines 0 to 25 with the colliding pair in the
      // repeat: that second run starts inside the block set first and is
      // trimmed through the bridged pair.
      coll = 12;
      nw[12] = c.pair.nw;
      std::vector<std::string> rep(nw.begin(), nw.begin() + 26);
      rep[12] = c.pair.old;
      old = nw;
      old[12] = "changed old line";
      old.insert(old.begin() + 30, rep.begin(), rep.end());
      break;
    }
    case Place::SmallWindow:
      nw.resize(6);
      old.resize(6);
      coll = 3;
      nw[3] = c.pair.nw;
      old[3] = c.pair.old;
      break;
  }
}

class CollisionMatch : public ::testing::TestWithParam<Case> {};

// The matcher never pairs the colliding lines, and its marks are those of the
// same section with the old line replaced by a text with another hash.
TEST_P(CollisionMatch, SameMarksAsWithoutCollision) {
  const Case& c = GetParam();
  ASSERT_EQ(HashOf(c.pair.nw), HashOf(c.pair.old)) << "the pair must collide";
  std::vector<std::string> nw, old;
  int coll = 0;
  Build(c, nw, old, coll);
  std::vector<std::string> twin = old;
  for (auto& s : twin)
    if (s == c.pair.old) s = "a line of its own";
  ASSERT_NE(HashOf("a line of its own"), HashOf(c.pair.nw));

  for (bool final : {true, false}) {
    for (bool fmvl : {false, true}) {
      Section a(nw, old, final, fmvl), b(nw, twin, final, fmvl);
      a.Run();
      b.Run();
      SCOPED_TRACE(testing::Message() << "final " << final << " fmvl " << fmvl);
      EXPECT_EQ(kvextest::CheckMatchInvariants(a.NFB, a.OFB), "");
      ASSERT_LE(coll, a.NFB.High);
      EXPECT_FALSE(a.NFB.WkPP[coll]->WkSMat);
      EXPECT_FALSE(a.NFB.WkPP[coll]->WkSMoved);
      EXPECT_EQ(a.Partners(), b.Partners());
      EXPECT_EQ(a.OldPartners(), b.OldPartners());
      EXPECT_EQ(a.NoMat(), b.NoMat());
      EXPECT_EQ(Section::Bars(a.NFB), Section::Bars(b.NFB));
      EXPECT_EQ(Section::Moved(a.NFB), Section::Moved(b.NFB));
      EXPECT_EQ(a.NFB.High, b.NFB.High);
      EXPECT_EQ(a.OFB.High, b.OFB.High);
    }
  }
}

std::vector<Case> AllCases() {
  std::vector<Case> v;
  for (const Pair& p : kPairs)
    for (Place pl : {Place::FirstPassSpan, Place::GapFirst, Place::GapSecond,
                     Place::TrimmedSpan, Place::SmallWindow})
      v.push_back({p, pl});
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, CollisionMatch, ::testing::ValuesIn(AllCases()), CaseName);

// End to end: a 40-line file whose line 21 was changed into a colliding line
// is listed with that line inserted and deleted, never as reformatted, and
// "rovr" does not make the files filtered equivalent.
class CollisionListing : public ::testing::TestWithParam<Pair> {};

std::string Text(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

TEST_P(CollisionListing, ListedAsChange) {
  const Pair& p = GetParam();
  std::vector<std::string> nw = Body(40), old = nw;
  nw[20] = p.nw;
  old[20] = p.old;
  lsttest::Scratch s;
  s.SetInputs(Text(nw), Text(old));
  for (const char* words : {"chng", "long", "chng rovr", "long rovr"}) {
    SCOPED_TRACE(words);
    const std::string lst = s.Run(words);
    ASSERT_FALSE(lst.empty());
    EXPECT_NE(lst.find("\r\nI - " + std::string(p.nw)), std::string::npos);
    EXPECT_NE(lst.find("\r\nD - " + std::string(p.old)), std::string::npos);
    EXPECT_EQ(lst.find("\r\nRN- "), std::string::npos);
    EXPECT_EQ(lst.find("\r\nRO- "), std::string::npos);
    EXPECT_NE(lst.find("INFORM01: The processed files have differences"), std::string::npos);
    EXPECT_EQ(lst.find("filtered equivalent"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, CollisionListing, ::testing::ValuesIn(kPairs),
                         kvextest::ByCaseName());

}  // namespace
