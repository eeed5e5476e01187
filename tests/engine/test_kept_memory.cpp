// Memory the run keeps from one section to the next (the matcher's text
// table): a section matched in memory an earlier section of the run left
// behind must be matched exactly as in fresh memory, whether that section
// was larger, smaller or of other texts, with the moved-line search too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "findmch_section.h"

namespace {

using kvextest::Letters;
using kvextest::Section;

struct KeptCase {
  const char* name;
  const char* earlierNew;  // the section matched first, in the same memory
  const char* earlierOld;
  const char* nw;          // the section under test
  const char* old;
  bool fmvl;
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

struct Result {
  std::vector<int> partners, oldPartners, movedNew, movedOld;
  std::string noMat;
};

Result Of(const Section& s) {
  return {s.Partners(), s.OldPartners(), Section::Moved(s.NFB), Section::Moved(s.OFB), s.NoMat()};
}

class KeptMatchMemory : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptMatchMemory, MatchesAsInFreshMemory) {
  const KeptCase& c = GetParam();
  Section fresh(Letters(c.nw), Letters(c.old), true, c.fmvl);
  fresh.Run();

  Section earlier(Letters(c.earlierNew), Letters(c.earlierOld), true, c.fmvl);
  earlier.Run();
  Section later(Letters(c.nw), Letters(c.old), true, c.fmvl);
  // The run's memory goes on to the next section as it stood.
  later.M.MatchTable = std::move(earlier.M.MatchTable);
  later.Run();

  const Result want = Of(fresh), got = Of(later);
  EXPECT_EQ(got.partners, want.partners);
  EXPECT_EQ(got.oldPartners, want.oldPartners);
  EXPECT_EQ(got.movedNew, want.movedNew);
  EXPECT_EQ(got.movedOld, want.movedOld);
  EXPECT_EQ(got.noMat, want.noMat);
  EXPECT_EQ(kvextest::CheckMatchInvariants(later.NFB, later.OFB), "");
}

// An old text the earlier section held at a later index than the section
// under test holds it first: a slot left over would give the later index.
const KeptCase kKeptCases[] = {
    {"SameTextLaterBefore", "xxxxa", "xxxxa", "aaaaa", "aaaaa", false},
    {"SameTextLaterBeforeMoved", "qrsta", "xxxxa", "aaaaabcd", "dcbaaaaa", true},
    {"LargerSectionBefore", "abcdefghijklmnopqrstuvwxyzabcdefghij", "jihgfedcbazyxwvutsrqponmlkjihgfedcba",
     "abcab", "cabab", false},
    {"SmallerSectionBefore", "ab", "ba",
     "abcdefghijklmnopqrstuvwxyzabcdefghij", "abcdefghijklmnoXqrstuvwxyzabcdefghiY", true},
    {"OtherTextsBefore", "klmno", "onmlk", "abcabc", "cbacba", true},
};

INSTANTIATE_TEST_SUITE_P(Sections, KeptMatchMemory, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
