// The candidate chains against a plain walk of the hash buckets: the first
// equal old line of a new line's bucket is its candidate, the equal old lines
// behind it are chained in ascending order, and a new line with none gets
// WkSNoMat; the text numbers against their definition. Texts are drawn from a few that share hashes and buckets, and
// empty lines, so that every bucket holds lines that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>

#include "FindMchInt.h"
#include "findmch_section.h"
#include "../support/case_name.h"

namespace {

using namespace kvex;
using namespace kvex::findmch;

// What the searches read of the chains: each new line's candidate and mark,
// the chain of equal old lines from each candidate, and the text numbers.
struct Marks {
  std::vector<int> lIdx, lNoMat, lId, rId;
  std::vector<std::vector<int>> chains;
  bool operator==(const Marks&) const = default;
};

void IndexAll(FileBk& F) {
  F.WkPP.clear();
  for (WkS* p = F.TopWkS; p != nullptr; p = p->FwdLnk) {
    F.WkPP.push_back(p);
    if (p->WkSEnd) break;
  }
}

// The marks with each chain followed by next(j).
template <typename Next>
Marks Take(const MchState& G, Next next) {
  Marks m;
  for (int i = 0; i <= G.LHigh; ++i) {
    m.lIdx.push_back(G.L[i]->MchIdx);
    m.lNoMat.push_back(G.L[i]->WkSNoMat);
    std::vector<int> chain;
    if (!G.L[i]->WkSMat)
      for (int j = G.L[i]->MchIdx; j >= 0 && j < G.RBtmSv; j = next(j)) chain.push_back(j);
    m.chains.push_back(chain);
  }
  return m;
}

// Text numbers by their definition: the lowest old index with an equal line.
void PlainIds(const MchState& G, Marks& m) {
  for (int i = 0; i <= G.LHigh; ++i) {
    int id = -1;
    for (int j = 0; j <= G.RHigh && id < 0; ++j)
      if (LineEq(G.L[i], G.R[j])) id = j;
    m.lId.push_back(id);
  }
  for (int j = 0; j <= G.RHigh; ++j) {
    int id = -2;
    for (int k = 0; k <= j && id < 0; ++k)
      if (LineEq(G.R[k], G.R[j])) id = k;
    m.rId.push_back(id);
  }
}

// Buckets on the top 13 bits of the 16-bit hash.
constexpr int kBuckets = 8192;

// The bucket walk as the matcher describes it, line by line.
void BucketWalk(MchState& G, bool skipMatched) {
  std::vector<std::uint16_t> head(kBuckets, static_cast<std::uint16_t>(G.RBtmSv));
  for (int j = G.RHigh; j >= 0; --j) {
    WkS* r = G.R[j];
    if (skipMatched) {
      if (r->WkSMat) continue;
      r->WkSNoMat = false;
    }
    const int b = r->HashVal >> 3;
    r->MchIdx = static_cast<std::int16_t>(head[b]);
    r->HChain = NOTSETUP;
    head[b] = static_cast<std::uint16_t>(j);
  }
  for (int i = 0; i <= G.LHigh; ++i) {
    WkS* l = G.L[i];
    if (skipMatched) {
      if (l->WkSMat) continue;
      l->WkSNoMat = false;
    }
    int j = head[l->HashVal >> 3];
    while (j != G.RBtmSv && !LineEq(l, G.R[j])) j = G.R[j]->MchIdx;
    if (j == G.RBtmSv) {
      l->WkSNoMat = true;
    } else if (G.R[j]->HChain == NOTSETUP) {
      int prev = j;
      for (int k = G.R[j]->MchIdx; k != G.RBtmSv; k = G.R[k]->MchIdx)
        if (LineEq(l, G.R[k])) {
          G.R[prev]->HChain = static_cast<std::int16_t>(k);
          prev = k;
        }
      G.R[prev]->HChain = static_cast<std::int16_t>(G.RBtmSv);
    }
    l->MchIdx = static_cast<std::int16_t>(j);
  }
  for (int j = 0; j <= G.RHigh; ++j) {
    if (skipMatched && G.R[j]->WkSMat) continue;
    if (G.R[j]->HChain == NOTSETUP) G.R[j]->HChain = static_cast<std::int16_t>(G.RBtmSv);
  }
}

// Builds the chains of the section of nw and old and the bucket walk's, with
// skipMatched the moved-line search's build over lines marked from markSeed,
// and says whether they agree.
::testing::AssertionResult SameAsBucketWalk(const std::vector<std::string>& nw,
                                            const std::vector<std::string>& old,
                                            bool skipMatched, unsigned markSeed) {
  Marks got[2];
  for (int way = 0; way < 2; ++way) {
    kvextest::Section s(nw, old, true, false);
    IndexAll(s.NFB);
    IndexAll(s.OFB);
    if (skipMatched) {
      std::mt19937 marks(markSeed);
      for (WkS* w : s.OFB.WkPP)
        if (w->LchP && marks() % 3 == 0) w->WkSMat = true;
      for (WkS* w : s.NFB.WkPP) {
        if (w->LchP && marks() % 3 == 0) w->WkSMat = true;
        if (w->LchP && marks() % 3 == 0) w->WkSNoMat = true;
      }
    }
    MchState G;
    G.L = s.NFB.WkPP.data();
    G.R = s.OFB.WkPP.data();
    G.LHigh = s.NFB.High;
    G.RHigh = s.OFB.High;
    G.RBtmSv = G.RHigh + 1;
    if (way == 0) {
      BuildChains(G, skipMatched);
      got[way] = Take(G, [&G](int j) { return G.RNx[static_cast<std::size_t>(j)]; });
      if (!skipMatched) {
        got[way].lId = G.LId.Copy();
        got[way].rId = G.RId.Copy();
      }
    } else {
      BucketWalk(G, skipMatched);
      got[way] = Take(G, [&G](int j) { return static_cast<int>(G.R[j]->HChain); });
      if (!skipMatched) PlainIds(G, got[way]);
    }
  }
  if (got[0] == got[1]) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the chains differ from the bucket walk's";
}

TEST(CandidateChains, SameAsBucketWalk) {
  // "abcd", "cdab", "adcb", "cbad" share one hash and length; "ab", "ba",
  // "ac", "ca" lie in few buckets; "" hashes to 0 like nothing else here.
  static const char* const texts[] = {"abcd", "cdab", "adcb", "cbad", "ab", "cd",
                                      "ac",   "ca",   "a",    "b",    "",   "ba"};
  std::mt19937 rng(5);
  for (int k = 0; k < 3000; ++k) {
    std::vector<std::string> nw, old;
    const int ln = static_cast<int>(rng() % 60), rn = static_cast<int>(rng() % 60);
    for (int i = 0; i < ln; ++i) nw.push_back(texts[rng() % 12]);
    for (int i = 0; i < rn; ++i) old.push_back(texts[rng() % 12]);
    // The moved-line search builds the chains again over unmatched lines.
    const bool skipMatched = rng() % 2;
    const unsigned markSeed = rng();
    ASSERT_TRUE(SameAsBucketWalk(nw, old, skipMatched, markSeed)) << "case " << k;
  }
}

// Sections of a few hundred lines whose new lines meet texts that the old
// file has only far below the old line they follow: the first build enters
// the old lines only a little ahead of that line, so these lines find their
// candidates once the rest of the old lines is entered.
struct LateCase {
  const char* name;
  // Fills the new and the old lines of one round.
  std::function<void(std::mt19937&, std::vector<std::string>&, std::vector<std::string>&)> make;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateTexts : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateTexts, SameAsBucketWalk) {
  std::mt19937 rng(11);
  for (int k = 0; k < 40; ++k) {
    std::vector<std::string> nw, old;
    GetParam().make(rng, nw, old);
    const bool skipMatched = k % 2 == 1;
    ASSERT_TRUE(SameAsBucketWalk(nw, old, skipMatched, rng())) << "round " << k;
  }
}

std::string U(int k) { return "line " + std::to_string(k); }

INSTANTIATE_TEST_SUITE_P(
    Cases, LateTexts,
    ::testing::Values(
        // Distinct old lines; the new file follows them but for lines taken
        // from far below, one of them twice, and a line the old file lacks.
        LateCase{"FarBelowInADistinctFile",
                 [](std::mt19937& rng, std::vector<std::string>& nw, std::vector<std::string>& old) {
                   for (int j = 0; j < 300; ++j) old.push_back(U(j));
                   const int far = 200 + static_cast<int>(rng() % 100);
                   for (int j = 0; j < 120; ++j) {
                     nw.push_back(U(j));
                     if (j == 3 || j == 60) nw.push_back(U(far));
                   }
                   nw.push_back("only new");
                 }},
        // The old file's second half moved up in the new one, with its
        // repeated lines: every new line of it starts far behind its text.
        LateCase{"HalvesExchanged",
                 [](std::mt19937& rng, std::vector<std::string>& nw, std::vector<std::string>& old) {
                   for (int j = 0; j < 400; ++j)
                     old.push_back(rng() % 5 == 0 ? std::string("}") : U(j));
                   nw.push_back(old[0]);
                   nw.insert(nw.end(), old.begin() + 200, old.end());
                   nw.insert(nw.end(), old.begin() + 1, old.begin() + 200);
                 }},
        // Blocks of an old file of repeated and distinct lines taken in a
        // random order, with lines of its own between them.
        LateCase{"BlocksShuffled",
                 [](std::mt19937& rng, std::vector<std::string>& nw, std::vector<std::string>& old) {
                   static const char* const few[] = {"", "}", "abcd", "cdab", "ab", "ba"};
                   for (int j = 0; j < 500; ++j)
                     old.push_back(rng() % 3 == 0 ? std::string(few[rng() % 6]) : U(j % 350));
                   std::vector<int> starts;
                   for (int b = 0; b < 500; b += 25) starts.push_back(b);
                   std::shuffle(starts.begin(), starts.end(), rng);
                   for (const int b : starts) {
                     nw.insert(nw.end(), old.begin() + b, old.begin() + b + 25);
                     if (rng() % 2) nw.push_back("new " + std::to_string(b));
                   }
                 }}),
    kvextest::ByCaseName());

}  // namespace
