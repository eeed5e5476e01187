// Taking a twin line's preparation (see TwinLines.h), for the reader's
// every line: inline, where the line records are known.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "SameBytes.h"
#include "kvexeng.h"

namespace kvex {

// True when W, a line of the other file's list or null, is a prepared line
// whose text as read is the len characters at text (a record with a text
// as read kept apart is a prepared one).
inline bool IsTwin(const WkS* W, const char* text, int len) {
  return W != nullptr && W->UCLnLen == len && W->RawP != nullptr &&
         SameBytes(W->RawP, text, len);
}

// The prepared line of the file other than side whose text as read is the
// len characters at text, among the lines offered to T; null when none.
inline const WkS* FindTwin(const TwinLines& T, int side, std::uint64_t key, const char* text,
                           int len) {
  const WkS* W = T.Candidate(side, key);
  return IsTwin(W, text, len) ? W : nullptr;
}

// The line after the twin of side's last line, when it is a twin of the
// len characters at text; else null.
inline const WkS* NextTwin(const TwinLines& T, int side, const char* text, int len) {
  const WkS* last = T.Last(side);
  const WkS* next = last != nullptr ? last->FwdLnk : nullptr;
  return IsTwin(next, text, len) ? next : nullptr;
}

// Gives W, a line of a section just read (its text as read in LchP, its
// reader's fields set, not yet prepared), the preparation of Twin, a
// prepared line of the other file whose text as read equals W's: W becomes
// a copy of Twin but for what the reader set (its place in the list, line
// number, place in its file and line end), sharing Twin's texts. Copying
// the whole record keeps it the preparation's whatever fields that sets.
inline void TakeTwinPrep(WkS* W, const WkS* Twin) {
  WkS* const fwd = W->FwdLnk;
  WkS* const bck = W->BckLnk;
  const std::int64_t recNum = W->RecNum;
  const std::int64_t fileOfs = W->FileOfs;
  const std::int16_t fileLen = W->FileLen;
  const std::uint8_t lnEnd = W->LnEnd;
  *W = *Twin;
  W->FwdLnk = fwd;
  W->BckLnk = bck;
  W->RecNum = recNum;
  W->FileOfs = fileOfs;
  W->FileLen = fileLen;
  W->LnEnd = lnEnd;
}

}  // namespace kvex
