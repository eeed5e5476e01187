// The candidate chains against a plain walk of the hash buckets: the first
// equal old line of a new line's bucket is its candidate, the equal old lines
// behind it are chained in ascending order, and a new line with none gets
// WkSNoMat; the text numbers against their definition. Texts are drawn from a few that share hashes and buckets, and
// empty lines, so that every bucket holds lines that differ.
#include <gtest/gtest.h>

#include <random>

#include "FindMchInt.h"
#include "findmch_section.h"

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
    ASSERT_TRUE(got[0] == got[1]) << "case " << k;
  }
}

}  // namespace
