// Update deck round trip over generated file pairs: the engine writes the
// deck for (new, old), the deck tool applies it to the new file, and the
// result must be the old file byte for byte.
//
// The pairs are built so that the round trip is exact: no tabs, no end-of-file
// characters, no line over 1024 characters, no empty line (the reader turns it
// into one blank), every line ended, and no two lines that would be paired and
// kept as they stand although they differ (equal length and equal text without
// blanks, or, with "icas", equal up to case). Old files are drawn from a small
// vocabulary so that lines repeat; the new file is the old one after random
// insertions, deletions, replacements, spacing and case changes, block moves
// and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "upd_support.h"

namespace {

using updtest::Lines;
using updtest::ScratchDir;

constexpr unsigned BASESEED = 20261222u;
constexpr int SMALLPAIRS = 300;
constexpr int MAXLINELEN = 1024;

struct Gen {
  explicit Gen(unsigned seed) : Rng(seed) {}

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(Rng); }
  bool Chance(int percent) { return Int(1, 100) <= percent; }

  // One character of a line: mostly text, sometimes a byte above 127 or a
  // control character the reader keeps.
  char Char() {
    const int r = Int(1, 100);
    if (r <= 70) return static_cast<char>(Int('a', 'z') - (Chance(20) ? 32 : 0));
    if (r <= 80) return static_cast<char>(Int('0', '9'));
    if (r <= 88) return ' ';
    if (r <= 95) return "./*;:=-+()[]{}<>!?#\"'"[Int(0, 21)];
    if (r <= 98) return static_cast<char>(Int(0x80, 0xFF));
    static const char ctl[] = {1, 2, 7, 8, 11, 12, 14, 27, 31, 127};
    return ctl[Int(0, 9)];
  }

  std::string Line(int maxLen) {
    const int len = maxLen > 200 && Chance(3) ? Int(200, maxLen) : Int(1, std::min(maxLen, 40));
    std::string s;
    for (int i = 0; i < len; ++i) s.push_back(Char());
    return s;
  }

  std::mt19937 Rng;
};

// Keys under which two lines could be paired by the matcher.
std::string Squeezed(const std::string& s, bool fold) {
  std::string k;
  for (char c : s)
    if (c != ' ') k.push_back(fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c);
  return k;
}

// Lines whose squeezed and case-folded forms are all different.
class Vocabulary {
 public:
  std::string Fresh(Gen& g, int maxLen) {
    for (;;) {
      std::string s = g.Line(maxLen);
      if (Keys.insert(Squeezed(s, true)).second) return s;
    }
  }
  std::set<std::string> Keys;
};

struct Pair {
  std::vector<std::string> New, Old;
  std::string Options;
  bool Lf = false;
};

// Edits the old lines into the new ones.
std::vector<std::string> Edit(Gen& g, Vocabulary& voc, std::vector<std::string> v, int edits, bool caseEdits,
                              int maxLen) {
  for (int e = 0; e < edits; ++e) {
    const int n = static_cast<int>(v.size());
    const int pos = g.Int(0, n);
    const int span = g.Int(1, std::max(1, std::min(n - pos, g.Chance(80) ? 4 : 40)));
    switch (g.Int(0, 7)) {
      case 0: {  // insert fresh lines
        std::vector<std::string> ins;
        for (int k = g.Int(1, 5); k > 0; --k) ins.push_back(voc.Fresh(g, maxLen));
        v.insert(v.begin() + pos, ins.begin(), ins.end());
        break;
      }
      case 1:  // delete a range
        if (pos < n) v.erase(v.begin() + pos, v.begin() + pos + span);
        break;
      case 2:  // replace a range
        if (pos < n)
          for (int k = 0; k < span; ++k) v[static_cast<std::size_t>(pos + k)] = voc.Fresh(g, maxLen);
        break;
      case 3: {  // spacing change: one more blank somewhere
        if (pos < n) {
          auto& s = v[static_cast<std::size_t>(pos)];
          if (static_cast<int>(s.size()) < maxLen) s.insert(s.begin() + g.Int(0, static_cast<int>(s.size())), ' ');
        }
        break;
      }
      case 4: {  // case change of one letter
        if (pos < n && caseEdits) {
          auto& s = v[static_cast<std::size_t>(pos)];
          for (auto& c : s)
            if (std::isalpha(static_cast<unsigned char>(c))) {
              c = static_cast<char>(c ^ 0x20);
              break;
            }
        }
        break;
      }
      case 5: {  // move a block
        if (pos < n) {
          std::vector<std::string> blk(v.begin() + pos, v.begin() + pos + span);
          v.erase(v.begin() + pos, v.begin() + pos + span);
          const int to = g.Int(0, static_cast<int>(v.size()));
          v.insert(v.begin() + to, blk.begin(), blk.end());
        }
        break;
      }
      case 6: {  // copy a block elsewhere
        if (pos < n) {
          std::vector<std::string> blk(v.begin() + pos, v.begin() + pos + span);
          const int to = g.Int(0, n);
          v.insert(v.begin() + to, blk.begin(), blk.end());
        }
        break;
      }
      default:  // repeat a vocabulary line somewhere
        if (n > 0) v.insert(v.begin() + pos, v[static_cast<std::size_t>(g.Int(0, n - 1))]);
        break;
    }
  }
  return v;
}

const char* const OPTIONSETS[] = {"", "", "rovr", "fmvl", "lorl", "icas", "rovr fmvl", "noss"};

Pair SmallPair(unsigned seed) {
  Gen g(seed);
  Pair p;
  p.Options = OPTIONSETS[g.Int(0, 7)];
  p.Lf = g.Chance(20);
  const bool icas = p.Options.find("icas") != std::string::npos;
  const int maxLen = g.Chance(10) ? MAXLINELEN : 120;
  Vocabulary voc;
  std::vector<std::string> words;
  for (int k = g.Int(3, 25); k > 0; --k) words.push_back(voc.Fresh(g, maxLen));
  const int n = g.Chance(5) ? 0 : g.Int(1, 60);
  for (int i = 0; i < n; ++i)
    p.Old.push_back(g.Chance(40) ? voc.Fresh(g, maxLen) : words[static_cast<std::size_t>(g.Int(0, static_cast<int>(words.size()) - 1))]);
  p.New = g.Chance(5) ? std::vector<std::string>{} : Edit(g, voc, p.Old, g.Int(0, 6), !icas, maxLen);
  // Sometimes the new file is the one with extra lines at either end.
  if (g.Chance(10)) p.New.insert(p.New.begin(), voc.Fresh(g, maxLen));
  if (g.Chance(10)) p.Old.push_back(voc.Fresh(g, maxLen));
  return p;
}

// A pair of several sections: numbered lines with repeats, changed near the
// start, around the section size and at the end; or identical first sections.
Pair LargePair(unsigned seed, int lines, bool sameFirstSection) {
  Gen g(seed);
  Pair p;
  Vocabulary voc;
  std::vector<std::string> words;
  for (int k = 0; k < 30; ++k) words.push_back(voc.Fresh(g, 80));
  for (int i = 0; i < lines; ++i)
    p.Old.push_back(g.Chance(10) ? words[static_cast<std::size_t>(g.Int(0, 29))]
                                 : "record " + std::to_string(i) + " " + voc.Fresh(g, 60));
  p.New = p.Old;
  const int first = sameFirstSection ? 8000 + 200 : 0;
  for (int e = 0; e < 12; ++e) {
    const int size = static_cast<int>(p.New.size());
    const int at = std::min(size, g.Chance(30) ? g.Int(7950, 8050) : g.Int(first, std::max(first, size - 1)));
    if (at < first) continue;
    const auto from = p.New.begin() + at;
    const auto to = from + std::min(size - at, 30);
    const auto edited = Edit(g, voc, std::vector<std::string>(from, to), 3, true, 80);
    p.New.insert(p.New.erase(from, to), edited.begin(), edited.end());
  }
  return p;
}

// Runs one pair through the engine and the deck tool; returns an empty text
// on success, otherwise what went wrong (the files are kept for a look).
std::string RoundTrip(const Pair& p, const std::string& label) {
  ScratchDir d;
  const char* eol = p.Lf ? "\n" : "\r\n";
  const std::string oldText = Lines(p.Old, eol);
  d.Write("new.txt", Lines(p.New, eol));
  d.Write("old.txt", oldText);
  std::string why;
  const int rc = d.RunRevdel(p.Options);
  if (rc != 0) {
    why = "engine returned " + std::to_string(rc);
  } else {
    std::string flags = p.Lf ? "--lf" : "";
    if (p.Options.find("noss") != std::string::npos) flags += " --noss";
    if (d.ApplyDeck(flags) != 0)
      why = "applydeck: " + d.Read("apply.err");
    else if (d.Read("applied.txt") != oldText)
      why = "the applied deck does not give the old file";
  }
  if (!why.empty()) {
    const std::string keep = (std::filesystem::temp_directory_path() / ("kvexupd-fail-" + label)).string();
    std::error_code ec;
    std::filesystem::remove_all(keep, ec);
    std::filesystem::copy(d.Path, keep, std::filesystem::copy_options::recursive, ec);
    why += " [" + label + ", options \"" + p.Options + "\", " + std::to_string(p.New.size()) + " new / " +
           std::to_string(p.Old.size()) + " old lines; files in " + keep + "]";
  }
  return why;
}

TEST(UpdRoundTrip, SmallGeneratedPairsRebuildTheOldFile) {
  int failures = 0;
  for (int i = 0; i < SMALLPAIRS && failures < 5; ++i) {
    const unsigned seed = BASESEED + static_cast<unsigned>(i);
    const std::string why = RoundTrip(SmallPair(seed), "seed" + std::to_string(seed));
    if (!why.empty()) {
      ++failures;
      ADD_FAILURE() << why;
    }
  }
}

TEST(UpdRoundTrip, PairsOfSeveralSectionsRebuildTheOldFile) {
  struct Big {
    int Lines;
    bool SameFirst;
  };
  const Big bigs[] = {{8600, false}, {12000, true}, {17000, false}, {8001, false}};
  unsigned seed = BASESEED + 1000u;
  for (const auto& b : bigs) {
    ++seed;
    const std::string why = RoundTrip(LargePair(seed, b.Lines, b.SameFirst), "large" + std::to_string(seed));
    EXPECT_TRUE(why.empty()) << why;
  }
}

}  // namespace
