// Line lists built in a test the way the section reader builds them: records
// and texts from the file's arena, an end record without text, the reader's
// end-record values, and run buffers set up as run initialisation sets them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "kvexeng.h"

namespace preptest {

// Sets the run buffers the filters use, as run initialisation does.
inline void InitRunBuffers(kvex::Run& R) {
  R.M.BlkLn.assign(kvex::MAXLINE, kvex::BLKCHAR);
  R.M.DpLnSv.assign(kvex::MAXLINE, '\0');
}

// Replaces F's section by the given lines (numbered from first) followed by
// an end record. The previous section's records are released; the file's
// comment state is kept, as between sections.
inline void BuildList(kvex::FileBk& F, const std::vector<std::string>& lines, int first = 1) {
  F.Arena.Release();
  F.TopWkS = nullptr;
  kvex::WkS* prev = nullptr;
  auto append = [&](kvex::WkS* W) {
    W->BckLnk = prev;
    if (prev) prev->FwdLnk = W;
    else F.TopWkS = W;
    prev = W;
  };
  int num = first;
  for (const std::string& s : lines) {
    kvex::WkS* W = F.Arena.NewWkS();
    W->RecNum = num++;
    W->UCLnLen = static_cast<std::int16_t>(s.size());
    W->LchP = F.Arena.NewText(2 * ((s.size() + 3) / 2));
    std::memcpy(W->LchP, s.data(), s.size());
    append(W);
  }
  kvex::WkS* E = F.Arena.NewWkS();
  E->WkSEnd = true;
  E->WkSBar = true;
  append(E);
  F.WkSNum = static_cast<std::int16_t>(lines.size() + 1);
  F.High = static_cast<std::int16_t>(F.WkSNum - 2);
}

// Record k (from 0) of F's list.
inline kvex::WkS* Rec(kvex::FileBk& F, int k) {
  kvex::WkS* W = F.TopWkS;
  while (k-- > 0 && W) W = W->FwdLnk;
  return W;
}

// The end record of F's list (the last record).
inline kvex::WkS* EndRec(kvex::FileBk& F) { return Rec(F, F.WkSNum - 1); }

// Builds both sections and gives the end records the reader's values.
inline void BuildSection(kvex::Run& R, const std::vector<std::string>& newLines,
                         const std::vector<std::string>& oldLines) {
  BuildList(R.NFB, newLines);
  BuildList(R.OFB, oldLines);
  EndRec(R.NFB)->MchIdx = R.OFB.WkSNum;
  EndRec(R.OFB)->MchIdx = R.NFB.WkSNum;
  EndRec(R.OFB)->HChain = R.OFB.WkSNum;
}

inline std::string Text(const kvex::WkS* W) { return std::string(W->LchP, W->UCLnLen); }

// The compressed text of a prepared record (CLnLen words).
inline std::string Compressed(const kvex::WkS* W) {
  return std::string(W->LchP, static_cast<std::size_t>(2 * W->CLnLen));
}

inline bool SameState(const kvex::CmtState& a, const kvex::CmtState& b) {
  return a.StrOn == b.StrOn && a.SAstCmt == b.SAstCmt && a.PAstCmt == b.PAstCmt &&
         a.BrackCmt == b.BrackCmt;
}

inline std::string StateStr(const kvex::CmtState& s) {
  std::string r;
  if (s.StrOn) r += "StrOn ";
  if (s.SAstCmt) r += "SAstCmt ";
  if (s.PAstCmt) r += "PAstCmt ";
  if (s.BrackCmt) r += "BrackCmt ";
  return r.empty() ? "clear" : r;
}

}  // namespace preptest
