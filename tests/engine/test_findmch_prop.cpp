// Seeded property test: on many generated section pairs the matcher ends,
// never crosses matches, joins only equal lines, and its partners agree.
#include <gtest/gtest.h>

#include <random>

#include "findmch_section.h"
#include "../support/case_name.h"

namespace {

using kvextest::Section;

// A new file drawn from an alphabet of `kinds` texts, and an old file made
// from it by random edits (change, insert, delete, move a block).
// With collide, the texts are permutations of two words with one hash and
// one length, so hash-only comparisons meet lines that differ.
std::string Text(int k, bool collide) {
  static const char* const same[] = {"abcd", "cdab", "adcb", "cbad", "ab", "cd"};
  return collide ? same[k % 6] : "line " + std::to_string(k);
}

void Generate(std::mt19937& rng, int lines, int kinds, bool collide, std::vector<std::string>& nw,
              std::vector<std::string>& old) {
  std::uniform_int_distribution<int> text(0, kinds - 1);
  nw.clear();
  for (int i = 0; i < lines; ++i) nw.push_back(Text(text(rng), collide));
  old = nw;
  std::uniform_int_distribution<int> edits(0, 1 + lines / 8);
  const int n = edits(rng);
  for (int e = 0; e < n && !old.empty(); ++e) {
    std::uniform_int_distribution<std::size_t> at(0, old.size() - 1);
    const std::size_t p = at(rng);
    switch (rng() % 4) {
      case 0: old[p] = "changed " + std::to_string(rng() % 50); break;
      case 1: old.insert(old.begin() + p, collide ? Text(text(rng), true) : "new " + std::to_string(text(rng))); break;
      case 2: old.erase(old.begin() + p); break;
      default: {
        const std::size_t len = std::min<std::size_t>(1 + rng() % 5, old.size() - p);
        std::vector<std::string> blk(old.begin() + p, old.begin() + p + len);
        old.erase(old.begin() + p, old.begin() + p + len);
        const std::size_t to = old.empty() ? 0 : rng() % (old.size() + 1);
        old.insert(old.begin() + to, blk.begin(), blk.end());
      }
    }
  }
  if (rng() % 2) std::swap(nw, old);
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& t : v) s += t + " ";
  return s;
}

void CheckMany(unsigned seed, int pairs, int lines, int kinds, bool collide) {
  std::mt19937 rng(seed);
  for (int k = 0; k < pairs; ++k) {
    std::vector<std::string> nw, old;
    Generate(rng, 1 + static_cast<int>(rng() % lines), kinds, collide, nw, old);
    const bool final = rng() % 2;
    const bool fmvl = rng() % 2;
    Section s(nw, old, final, fmvl);
    s.Run();
    ASSERT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "")
        << "seed " << seed << " pair " << k << " final " << final << " fmvl " << fmvl
        << "\nnew: " << Join(nw) << "\nold: " << Join(old);
    ASSERT_LE(s.NFB.High, static_cast<int>(nw.size()) - 1);
    if (final) {
      ASSERT_EQ(s.NFB.High, static_cast<int>(nw.size()) - 1);
    }
  }
}

struct PropCase {
  const char* name;
  unsigned seed;
  int pairs, lines, kinds;
  bool collide;
};

class MatchProperty : public ::testing::TestWithParam<PropCase> {};

TEST_P(MatchProperty, Holds) {
  const PropCase& c = GetParam();
  CheckMany(c.seed, c.pairs, c.lines, c.kinds, c.collide);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MatchProperty,
    ::testing::Values(PropCase{"SmallFewTexts", 1, 3000, 12, 3, false},
                      PropCase{"SmallManyTexts", 2, 3000, 30, 40, false},
                      PropCase{"MediumRepeated", 3, 400, 200, 6, false},
                      PropCase{"LargeRepeated", 4, 4, 8000, 20, false},
                      PropCase{"LargeDistinct", 5, 4, 8000, 100000, false},
                      // Lines that share a hash are never paired.
                      PropCase{"HashCollisions", 6, 3000, 40, 6, true},
                      PropCase{"LargeHashCollisions", 7, 6, 8000, 6, true}),
    kvextest::ByCaseName());

// The matcher decides by line equality only: renaming the texts of a
// section one to one, from texts that share one hash to texts that do not,
// leaves every mark where it was.
TEST(MatchProperty, IndependentOfHashValues) {
  std::mt19937 rng(8);
  for (int k = 0; k < 1500; ++k) {
    std::vector<std::string> nw, old;
    Generate(rng, 1 + static_cast<int>(rng() % 60), 6, true, nw, old);
    auto rename = [](std::vector<std::string> v) {
      for (auto& s : v)
        for (int t = 0; t < 6; ++t)
          if (s == Text(t, true)) s = "text " + std::to_string(t) + std::string(t, '+');
      return v;
    };
    const bool final = rng() % 2;
    const bool fmvl = rng() % 2;
    Section a(nw, old, final, fmvl), b(rename(nw), rename(old), final, fmvl);
    a.Run();
    b.Run();
    ASSERT_EQ(a.Partners(), b.Partners()) << "pair " << k << "\nnew: " << Join(nw)
                                          << "\nold: " << Join(old);
    ASSERT_EQ(a.OldPartners(), b.OldPartners()) << "pair " << k;
    ASSERT_EQ(a.NoMat(), b.NoMat()) << "pair " << k;
    ASSERT_EQ(Section::Moved(a.NFB), Section::Moved(b.NFB)) << "pair " << k;
    ASSERT_EQ(a.NFB.High, b.NFB.High) << "pair " << k;
  }
}

// Sections of 8000 lines that are the same line throughout, or two lines
// alternating, against an edited copy.
TEST(MatchProperty, LargeUniform) {
  for (int kinds : {1, 2}) {
    std::vector<std::string> nw, old;
    for (int i = 0; i < 8000; ++i) nw.push_back(kinds == 1 ? "x" : (i % 2 ? "a" : "b"));
    old = nw;
    old.erase(old.begin() + 4000);
    old.insert(old.begin() + 100, "other");
    Section s(nw, old, false, true);
    s.Run();
    EXPECT_EQ(kvextest::CheckMatchInvariants(s.NFB, s.OFB), "") << kinds;
  }
}

}  // namespace
