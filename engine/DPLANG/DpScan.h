// The scanners of the language filters: each reads one line from the state
// the line before left and reports where its comments are.
#pragma once

#include "DpLang.h"

namespace kvex::dplang {

// The comments found on one line: ranges [start, end) in line order; a
// comment that runs to the line's end ends at the line's length.
struct CmtRanges {
  static constexpr int MAXRANGES = 32;  // beyond this the last range grows
  int start[MAXRANGES];
  int end[MAXRANGES];
  int n = 0;
  void Add(int s, int e);
};

// Scans the n characters of text t for language l, from and into state st.
void Scan(DpLang l, const char* t, int n, CmtState& st, CmtRanges& out);

}  // namespace kvex::dplang
