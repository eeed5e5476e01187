// Builds matcher input in memory: two line chains prepared the way the
// section reader and line preparation leave them, and reads back the marks.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "Filters.h"
#include "FindMch.h"
#include "kvexeng.h"

namespace kvextest {

// A line whose text starts with this character is a whole-line
// don't-process line (the character is part of its text).
inline constexpr char DPMARK = '#';

// Appends a chain for `lines` to F: arena records, text copied, compressed
// in place and hashed, then the reader's end record; don't-process lines
// move the end mark as line preparation does.
inline void BuildSide(kvex::FileBk& F, const std::vector<std::string>& lines, int firstRecNum = 1) {
  using namespace kvex;
  WkS* prev = nullptr;
  WkS* lastCounted = nullptr;
  int counted = 0;
  bool anyDp = false;
  auto append = [&](WkS* w) {
    w->BckLnk = prev;
    if (prev) prev->FwdLnk = w; else F.TopWkS = w;
    prev = w;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& s = lines[i];
    WkS* w = F.Arena.NewWkS();
    w->RecNum = firstRecNum + static_cast<int>(i);
    w->LchP = F.Arena.NewText(2 * ((s.size() + 3) / 2));
    std::memcpy(w->LchP, s.data(), s.size());
    if (!s.empty() && s[0] == DPMARK) {
      w->WkSCmt = true;
      w->UCLnLen = static_cast<std::int16_t>(s.size());
      anyDp = true;
    } else {
      w->CLnLen = Cmpress(w->LchP, w->LchP, static_cast<int>(s.size()));
      w->HashVal = LineHash(w->LchP, w->CLnLen);
      lastCounted = w;
      ++counted;
    }
    append(w);
  }
  WkS* end = F.Arena.NewWkS();
  end->WkSEnd = true;
  end->WkSBar = true;
  append(end);
  F.WkSNum = static_cast<std::int16_t>(lines.size() + 1);
  F.High = static_cast<std::int16_t>(F.WkSNum - 2);
  if (anyDp) {
    F.High = static_cast<std::int16_t>(counted - 1);
    if (counted != 0) {
      lastCounted->FwdLnk->WkSEnd = true;
      lastCounted->FwdLnk->WkSBar = true;
    }
  }
}

// One section of both files, ready for FindMch.
struct Section {
  kvex::MS M;
  kvex::FileBk NFB, OFB;
  std::vector<std::string> nw, old;

  Section(std::vector<std::string> n, std::vector<std::string> o, bool final = true,
          bool fmvl = false)
      : nw(std::move(n)), old(std::move(o)) {
    M.SeqCompF = final;
    M.FMvLns = fmvl;
    M.MisMtch = true;
    BuildSide(NFB, nw);
    BuildSide(OFB, old);
    // End-record values the section reader sets.
    LastRec(NFB)->MchIdx = OFB.WkSNum;
    LastRec(OFB)->MchIdx = NFB.WkSNum;
    LastRec(OFB)->HChain = OFB.WkSNum;
    FixDpEnds();
  }

  static kvex::WkS* LastRec(kvex::FileBk& F) {
    kvex::WkS* p = F.TopWkS;
    while (p->FwdLnk) p = p->FwdLnk;
    return p;
  }

  // With don't-process lines the moved end marks get the counted lines.
  void FixDpEnds() {
    auto mark = [](kvex::FileBk& F) -> kvex::WkS* {
      kvex::WkS* p = F.TopWkS;
      while (!p->WkSEnd) p = p->FwdLnk;
      return p;
    };
    kvex::WkS* ne = mark(NFB);
    kvex::WkS* oe = mark(OFB);
    if (ne != LastRec(NFB)) ne->MchIdx = static_cast<std::int16_t>(OFB.High + 1);
    if (oe != LastRec(OFB)) {
      oe->MchIdx = static_cast<std::int16_t>(NFB.High + 1);
      oe->HChain = static_cast<std::int16_t>(OFB.High + 1);
    }
  }

  void Run() { kvex::FindMch(&M, &NFB, &OFB); }

  // For each new line: its partner's index when matched, else -1.
  std::vector<int> Partners() const {
    std::vector<int> v;
    for (int i = 0; i <= NFB.High; ++i)
      v.push_back(NFB.WkPP[i]->WkSMat ? NFB.WkPP[i]->MchIdx : -1);
    return v;
  }
  // For each old line: its partner's index when matched, else -1.
  std::vector<int> OldPartners() const {
    std::vector<int> v;
    for (int j = 0; j <= OFB.High; ++j)
      v.push_back(OFB.WkPP[j]->WkSMat ? OFB.WkPP[j]->MchIdx : -1);
    return v;
  }
  // One character per new line: 'N' when WkSNoMat is set, '.' otherwise.
  std::string NoMat() const {
    std::string s;
    for (int i = 0; i <= NFB.High; ++i) s += NFB.WkPP[i]->WkSNoMat ? 'N' : '.';
    return s;
  }
  // One character per line of a side: 'B' where WkSBar is set.
  static std::string Bars(const kvex::FileBk& F) {
    std::string s;
    for (int i = 0; i <= F.High; ++i) s += F.WkPP[i]->WkSBar ? 'B' : '.';
    return s;
  }
  // For each line of a side: its moved partner, else -1.
  static std::vector<int> Moved(const kvex::FileBk& F) {
    std::vector<int> v;
    for (int i = 0; i <= F.High; ++i) v.push_back(F.WkPP[i]->WkSMoved ? F.WkPP[i]->MchIdx : -1);
    return v;
  }
};

// Lines named by letters: "abc" gives the lines "a", "b", "c".
inline std::vector<std::string> Letters(const std::string& s) {
  std::vector<std::string> v;
  for (char c : s) v.emplace_back(1, c);
  return v;
}

}  // namespace kvextest

namespace kvextest {

// Checks what every matcher result must satisfy and returns the first
// violation found, or an empty text: partners point at each other, join
// equal lines (same hash, length and compressed text), never cross; moved
// lines pair up unmatched equal lines.
inline std::string CheckMatchInvariants(const kvex::FileBk& N, const kvex::FileBk& O) {
  auto same = [](const kvex::WkS* a, const kvex::WkS* b) {
    return a->LchP && b->LchP && a->HashVal == b->HashVal && a->CLnLen == b->CLnLen &&
           std::memcmp(a->LchP, b->LchP, 2 * static_cast<std::size_t>(a->CLnLen)) == 0;
  };
  int lastPartner = -1;
  for (int i = 0; i <= N.High; ++i) {
    const kvex::WkS* l = N.WkPP[i];
    if (l->WkSMat) {
      const int j = l->MchIdx;
      if (j < 0 || j > O.High) return "new " + std::to_string(i) + " partner out of range";
      const kvex::WkS* r = O.WkPP[j];
      if (!r->WkSMat || r->MchIdx != i) return "partners of new " + std::to_string(i) + " disagree";
      if (!same(l, r)) return "new " + std::to_string(i) + " matched to a different line";
      if (j <= lastPartner) return "match of new " + std::to_string(i) + " crosses";
      lastPartner = j;
    }
    if (l->WkSMoved) {
      if (l->WkSMat) return "new " + std::to_string(i) + " both matched and moved";
      const int j = l->MchIdx;
      if (j < 0 || j > O.High) return "moved partner out of range";
      const kvex::WkS* r = O.WkPP[j];
      if (!r->WkSMoved || r->MchIdx != i) return "moved partners disagree";
      if (!same(l, r)) return "moved lines differ";
    }
  }
  int matchedOld = 0, matchedNew = 0;
  for (int i = 0; i <= N.High; ++i) matchedNew += N.WkPP[i]->WkSMat;
  for (int j = 0; j <= O.High; ++j) {
    matchedOld += O.WkPP[j]->WkSMat;
    if (O.WkPP[j]->WkSMoved && !N.WkPP[O.WkPP[j]->MchIdx]->WkSMoved) return "old moved alone";
  }
  if (matchedOld != matchedNew) return "unequal matched counts";
  if (!N.WkPP[N.High + 1]->WkSEnd || !O.WkPP[O.High + 1]->WkSEnd) return "end record missing";
  return {};
}

}  // namespace kvextest
