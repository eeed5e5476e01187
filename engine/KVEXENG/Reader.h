// The reader: positions a file at the first line of a section and delivers
// its lines one by one (or, while both files hold the same bytes, many at a
// time), each cut, tab-expanded and ended as the options say.
#pragma once

#include <cstdint>

#include "kvexeng.h"

namespace kvex {

void MOpen(Run& R, FileBk* NFBkP, FileBk* OFBkP);
void MRead(const MS& M, FileBk* FBk);
// MRead into out (MAXLINE + 1 bytes) in place of RdBufP.
void MReadInto(const MS& M, FileBk* FBk, char* out);
// Where a file's reader stands between two lines.
struct ReadSpot {
  std::int64_t FilePos = 0;
  std::uint16_t CurOfs = 0;
};
inline ReadSpot SpotOf(const FileBk& F) { return {F.FilePos, F.CurOfs}; }
bool MReadSame(const MS& M, FileBk* F, const FileBk& Done, const ReadSpot& Before);
// Whether a run of lines read from both files at once notes their line marks.
enum class RunMarks {
  Note,  // as MRead would: a later section may start at any of these lines
  Skip,  // none: the caller knows where the next section starts (see SkipMarksTo)
};
// Delivers up to maxLines lines from N and O at once while both read buffers
// hold the same bytes, leaving both readers exactly as MRead would (RdBufP
// aside, and the marks with RunMarks::Skip); returns how many. Lines that
// need any rule beyond a plain line end are left to MRead.
int MReadSameRun(const MS& M, FileBk* N, FileBk* O, int maxLines,
                 RunMarks marks = RunMarks::Note);
// Leaves F with one mark, where its last read began (the line it delivered,
// or the spot after its last line when that read found the end), as the
// start of the next section: what a section read without its line marks
// needs when it ends where the next one begins.
void SkipMarksTo(FileBk* F);

}  // namespace kvex
