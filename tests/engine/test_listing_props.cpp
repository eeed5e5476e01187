// Properties of the Long listing over generated pairs: the summary's counts
// add up to the lines processed, and every line of each file is listed once,
// in file order. The change listing shows lines of the Long listing only.
#include <random>
#include <string>
#include <vector>

#include "listing_support.h"

namespace {

using lsttest::Scratch;

// A file of lines drawn from a small vocabulary, so that equal lines recur.
std::vector<std::string> MakeLines(std::mt19937& rng, int n) {
  static const char* words[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta",
                                "iota",  "kappa", "x = 1;", "}", "{", "return", "end", ""};
  std::uniform_int_distribution<int> nw(1, 4), w(0, 15), rare(0, 49);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string l;
    // Now and then a line wider than the text columns, or one with a tab.
    if (rare(rng) == 0) l = std::string(static_cast<size_t>(81 + rare(rng) * 18), 'w');
    if (rare(rng) == 1) l += "\tcol";
    int k = nw(rng);
    for (int j = 0; j < k; ++j) {
      if (j) l += ' ';
      l += words[w(rng)];
    }
    out.push_back(l);
  }
  return out;
}

// The old file: the new one with lines deleted, inserted, replaced and respaced.
std::vector<std::string> Edit(std::mt19937& rng, const std::vector<std::string>& in) {
  std::uniform_int_distribution<int> op(0, 99);
  std::vector<std::string> out;
  for (const auto& l : in) {
    int o = op(rng);
    if (o < 4) continue;                              // deleted
    if (o < 8) {                                      // replaced
      out.push_back("changed " + std::to_string(op(rng)));
      continue;
    }
    if (o < 11) {                                     // respaced
      out.push_back("  " + l + "   ");
      continue;
    }
    out.push_back(l);
    if (o > 95) out.push_back("inserted " + std::to_string(op(rng)));
  }
  return out;
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\r\n";
  return s;
}

struct Parsed {
  std::vector<long> newNums, oldNums;
  long counts[6] = {};  // left numbers of the six count lines
  bool summary = false;
};

long Field(const std::string& l, size_t col) {
  if (l.size() < col + 5) return -1;
  std::string f = l.substr(col, 5);
  if (f.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stol(f);
}

Parsed Parse(const std::string& listing) {
  Parsed p;
  const std::vector<std::string> lines = lsttest::SplitCrLf(listing);
  bool body = false;
  int countLine = 0;
  for (const auto& l : lines) {
    if (l.rfind("ID  ----+", 0) == 0) {
      body = true;
      continue;
    }
    if (l == " LINE COMPARE SUMMARY AND STATISTICS") {
      body = false;
      p.summary = true;
      continue;
    }
    if (p.summary && countLine < 6 && l.size() > 7) {
      p.counts[countLine++] = std::stol(l.substr(0, 7));
      continue;
    }
    if (!body || l.size() < 4) continue;
    const std::string flag = l.substr(0, 4);
    const long n = Field(l, 86), o = Field(l, 106);
    if (flag == "    " || flag == "RN- ") {
      p.newNums.push_back(n);
      p.oldNums.push_back(o);
    } else if (flag == "I - ") {
      p.newNums.push_back(n);
    } else if (flag == "D - ") {
      p.oldNums.push_back(o);
    }
  }
  return p;
}

void ExpectOneToN(const std::vector<long>& nums, size_t n, const char* side) {
  ASSERT_EQ(nums.size(), n) << side << " lines listed";
  for (size_t i = 0; i < n; ++i)
    ASSERT_EQ(nums[i], static_cast<long>(i + 1)) << side << " line at listing position " << i;
}

TEST(ListingProperties, CountsAddUpAndEveryLineIsListedOnceInOrder) {
  std::mt19937 rng(20260522);
  std::uniform_int_distribution<int> size(0, 300);
  Scratch s;
  for (int round = 0; round < 40; ++round) {
    // A few pairs span more than one section.
    const int n = round % 13 == 12 ? 8100 + size(rng) : size(rng);
    const auto nl = MakeLines(rng, n);
    const auto ol = Edit(rng, nl);
    s.SetInputs(Join(nl), Join(ol));
    const Parsed p = Parse(s.Run("long"));
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(nl.size()) + " new and " +
                 std::to_string(ol.size()) + " old lines");
    ASSERT_TRUE(p.summary);
    const long mat = p.counts[0], refm = p.counts[1], ins = p.counts[2], del = p.counts[3];
    EXPECT_EQ(p.counts[4], static_cast<long>(nl.size()));
    EXPECT_EQ(p.counts[5], static_cast<long>(ol.size()));
    EXPECT_EQ(mat + refm + ins, p.counts[4]);
    EXPECT_EQ(mat + refm + del, p.counts[5]);
    ExpectOneToN(p.newNums, nl.size(), "new");
    ExpectOneToN(p.oldNums, ol.size(), "old");
  }
}

// The body lines of a listing (after the first ruler, before the summary).
std::vector<std::string> BodyLines(const std::string& listing) {
  std::vector<std::string> out;
  bool body = false;
  for (const auto& l : lsttest::SplitCrLf(listing)) {
    if (l.rfind("ID  ----+", 0) == 0) {
      body = true;
      continue;
    }
    if (l == " LINE COMPARE SUMMARY AND STATISTICS") break;
    if (body && l.rfind("New File = ", 0) != 0 && l.rfind("Old File = ", 0) != 0 &&
        l.rfind(" INFORM01:", 0) != 0)
      out.push_back(l);
  }
  return out;
}

// Every line of the change listing other than its cutoff lines stands, byte
// for byte and in the same order, in the Long listing of the same pair: the
// change listing writes the Long listing's lines, only fewer of them. Pairs
// of several sections with changes on both sides of a section's start make
// the context of a change come from the section before it.
TEST(ListingProperties, ChangeListingLinesAreLongListingLines) {
  std::mt19937 rng(20261222);
  std::uniform_int_distribution<int> size(0, 400);
  Scratch s;
  for (int round = 0; round < 12; ++round) {
    const int n = round % 3 == 2 ? 16010 + size(rng) : size(rng);
    auto nl = MakeLines(rng, n);
    for (int k = 1; k * 8000 < n; ++k)  // distinct lines around each section start
      for (int d = -9; d <= 9; ++d) nl[static_cast<std::size_t>(k * 8000 + d)] = "around " + std::to_string(k * 100 + d);
    auto ol = Edit(rng, nl);
    if (n > 8000) ol[8000] = "changed at a section start";
    s.SetInputs(Join(nl), Join(ol));
    const auto longBody = BodyLines(s.Run("long"));
    const auto chngBody = BodyLines(s.Run("chng"));
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(nl.size()) + " lines");
    std::size_t at = 0, shown = 0;
    for (const auto& l : chngBody) {
      if (l.rfind(" *** CHANGE SECTION CUTOFF", 0) == 0) continue;
      while (at < longBody.size() && longBody[at] != l) ++at;
      ASSERT_LT(at, longBody.size()) << "not in the Long listing in this order: " << l;
      ++at;
      ++shown;
    }
    if (n > 20) {
      EXPECT_GT(shown, 0u);
    }
  }
}

}  // namespace
