// The context filter of the change listing: unchanged lines are held in a
// stack of seven, so that every change line is preceded by up to six of
// them and followed by up to six, with one cutoff line wherever unchanged
// lines were left out after a change's trailing context.
#include <algorithm>
#include <cstring>

#include "ListInt.h"

namespace kvex {

namespace {

constexpr int TRAILCTX = MAXSTK - 1;  // context lines kept on either side of a change

// Entry k of the context stack. The stack is kept as a ring in CStkArr, so
// that dropping its oldest entry moves no line.
cstk& Held(MS& M, int k) {
  return M.CStkArr[static_cast<std::size_t>((M.CStkTop + k) % MAXSTK)];
}

HeldMatch& HeldPair(MS& M, int k) {
  return M.CStkMatch[static_cast<std::size_t>((M.CStkTop + k) % MAXSTK)];
}

// Entry k as a composed line: a held match line is composed in its place.
const char* HeldLine(MS& M, int k) {
  HeldMatch& P = HeldPair(M, k);
  char* line = Held(M, k).data();
  if (P.L != nullptr) {
    BlankCols(line, 0, LINEOUTLEN);
    ComposeMatch(line, P.L, P.R, P.first);
    P = {};
  }
  return line;
}

// Writes entries from .. from + count - 1; a held match line is written
// without being composed in the stack (it is not read again).
void WriteHeld(Run& R, int from, int count) {
  MS& M = R.M;
  for (int k = from; k < from + count; ++k) {
    HeldMatch& P = HeldPair(M, k);
    char* line = Held(M, k).data();
    if (P.L != nullptr) {
      ListPutMatch(R, P.L, P.R, P.first, line);
      P = {};
    } else {
      PutHeld(R, line);
    }
  }
}

void AllocateStack(MS& M) {
  if (M.CStkArr.size() < static_cast<std::size_t>(MAXSTK)) M.CStkArr.resize(MAXSTK);
  if (M.CStkMatch.size() < static_cast<std::size_t>(MAXSTK)) M.CStkMatch.resize(MAXSTK);
}

// Files the unchanged line just placed at CStkIdx as context: it waits in
// the stack until a change line or the end of a trailing context takes it.
void FileHeld(Run& R) {
  MS& M = R.M;
  ++M.CStkIdx;
  if (M.CStkIdx < MAXSTK) return;
  if (M.TrailPurge) {
    // Six lines after the change are its trailing context; the seventh
    // may already be leading context of the next change.
    WriteHeld(R, 0, TRAILCTX);
    // The seventh becomes the first entry; the others are written out.
    M.CStkTop = static_cast<std::int16_t>((M.CStkTop + TRAILCTX) % MAXSTK);
    M.CStkIdx = 1;
    M.TrailPurge = false;
    M.TrailMsg = true;
  } else {
    // The oldest held line drops out; the place it held takes the next.
    M.CStkTop = static_cast<std::int16_t>((M.CStkTop + 1) % MAXSTK);
    M.CStkIdx = TRAILCTX;
    if (M.TrailMsg) PutTrMsg(R);
  }
}

// Writes the held leading context and then the change line in LineOut; the
// change line goes out at once, so it is written from LineOut (which
// ListPutLine leaves as it is) instead of being copied into the stack.
void WriteChange(Run& R) {
  MS& M = R.M;
  WriteHeld(R, 0, M.CStkIdx);
  ListPutLine(R, R.L.LineOut);
  M.CStkIdx = 0;
  M.TrailPurge = true;
  M.TrailMsg = false;
}

}  // namespace

// Writes a held line with the page-header logic of ListPut; the line being
// composed in LineOut is kept.
void PutHeld(Run& R, const char* line) { ListPutLine(R, line); }

// Passes LineOut on: written at once outside the change listing, otherwise
// through the context stack.
void CkChngL(Run& R) {
  MS& M = R.M;
  if (!M.ChngL) {
    ListPut(R);
    return;
  }
  AllocateStack(M);
  if (R.L.LineOut[0] != BLKCHAR) {
    WriteChange(R);
    return;
  }
  std::memcpy(Held(M, M.CStkIdx).data(), R.L.LineOut, LINEOUTLEN);
  HeldPair(M, M.CStkIdx) = {};
  FileHeld(R);
}

void HoldMatch(Run& R, WkS* LWkSP, WkS* RWkSP, bool first) {
  MS& M = R.M;
  AllocateStack(M);
  HeldPair(M, M.CStkIdx) = {LWkSP, RWkSP, first};
  FileHeld(R);  // a match line has no change flag
}

// While the filter collects a change's trailing context it must see every
// line. Otherwise it holds the last TRAILCTX lines it took, and of a run of
// more than MAXSTK match lines all but the last TRAILCTX push out whatever
// it holds before them: the stack is emptied at once, the cutoff line an
// earlier trailing context owes goes out as the first line pushed out would
// have written it, and the last TRAILCTX lines are then held one by one.
// Nothing is written between the lines of a run, so the cutoff line stands
// where it stood; with more than MAXSTK lines it never comes from the run's
// last line, so LineOut ends as that line leaves it.
int SkipHeldMatches(Run& R, int m) {
  MS& M = R.M;
  if (M.TrailPurge || m <= MAXSTK) return 0;
  if (M.TrailMsg) PutTrMsg(R);
  M.CStkIdx = 0;
  return m - TRAILCTX;
}

void SettleHeldMatches(Run& R) {
  MaterializeLineOut(R);
  MS& M = R.M;
  for (int k = 0; k < static_cast<int>(M.CStkMatch.size()); ++k) HeldLine(M, k);
}

// At the end of the run: the trailing context still held, or the cutoff
// line owed for lines left out after it.
void FlushChngCtx(Run& R) {
  MS& M = R.M;
  if (M.TrailPurge) {
    WriteHeld(R, 0, M.CStkIdx);
    M.CStkIdx = 0;
    M.TrailPurge = false;
  } else if (M.TrailMsg) {
    PutTrMsg(R);
  }
}

}  // namespace kvex
