// The input file reader: turns the bytes of a file into lines, one per
// call, and positions a file at the first line of the current section.
//
// Line ends (CR, LF, CR LF), the end-of-file character 26, the 1024-character
// cut and tab expansion are decided here, always the same way whatever the
// read blocks are, so every section and the listing see exactly the same
// lines. A failed read is remembered in the file's record and ends the file.
#include <algorithm>
#include <cerrno>

#include "kvexeng.h"

namespace kvex {

namespace {

void NoteError(FileBk* F) {
  if (F->RdErr == 0) F->RdErr = errno != 0 ? errno : EIO;
}

// Fills Buf1 when it is used up; false when no byte is left (end of file or
// a read error, which is remembered and ends the file for good).
bool Refill(FileBk* F) {
  if (F->FRdSz > 0) return true;
  F->CurOfs = 0;
  if (F->RdErr != 0) return false;
  errno = 0;
  const long got = F->FHdl.Read(F->Buf1.data(), MAXBUF);
  if (got < 0) {
    NoteError(F);
    return false;
  }
  F->FRdSz = static_cast<std::uint16_t>(got);
  return got > 0;
}

// Makes sure that the byte after the one at CurOfs is in the buffer when the
// file has one: a last byte of the buffer is moved to its start and the rest
// filled from the file.
void KeepNextInBuffer(FileBk* F) {
  if (F->FRdSz != 1 || F->RdErr != 0) return;
  F->Buf1[0] = F->Buf1[F->CurOfs];
  F->CurOfs = 0;
  errno = 0;
  const long got = F->FHdl.Read(F->Buf1.data() + 1, MAXBUF - 1);
  if (got < 0) {
    NoteError(F);
    return;
  }
  F->FRdSz = static_cast<std::uint16_t>(1 + got);
}

void Consume(FileBk* F) {
  ++F->CurOfs;
  --F->FRdSz;
}

// After a carriage return: a line feed that follows it, also at the start of
// the next block, belongs to the same line end.
void SkipLfAfterCr(FileBk* F) {
  if (Refill(F) && F->Buf1[F->CurOfs] == static_cast<unsigned char>(LFCHAR)) Consume(F);
}

// After a line cut at 1024 characters: a line end that follows at once
// belongs to the cut line. True when one was taken.
bool TakeLineEndAfterFullLine(FileBk* F) {
  if (!Refill(F)) return false;
  const unsigned char ch = F->Buf1[F->CurOfs];
  if (ch == static_cast<unsigned char>(LFCHAR)) {
    Consume(F);
    return true;
  }
  if (ch == static_cast<unsigned char>(CRCHAR)) {
    Consume(F);
    SkipLfAfterCr(F);
    return true;
  }
  return false;
}

}  // namespace

// Delivers the next line of FBk in RdBufP and MRdLnLen, or sets EndF when
// there is none. Every delivered line has at least one character.
void MRead(const MS& M, FileBk* FBk) {
  FileBk* F = FBk;
  char* out = F->RdBufP.data();
  int len = 0;
  bool lineEnd = false;  // the line ended at a CR or LF
  for (;;) {
    if (!Refill(F)) {
      if (len == 0) F->EndF = true;
      break;
    }
    const unsigned char ch = F->Buf1[F->CurOfs];
    if (ch == static_cast<unsigned char>(EOFCHAR)) {
      KeepNextInBuffer(F);
      if (F->FRdSz == 1) {  // the last byte of the file: the input ends here
        Consume(F);
        if (len == 0) F->EndF = true;
        break;
      }
      if (!M.RdPEof) {  // an early end: left in place so the next call ends the file
        if (len == 0) {
          F->EarlyEof = true;
          F->EndF = true;
        }
        break;
      }
      F->EarlyEof = true;  // "ieof": kept as an ordinary character
    }
    Consume(F);
    if (ch == static_cast<unsigned char>(CRCHAR)) {
      SkipLfAfterCr(F);
      lineEnd = true;
      break;
    }
    if (ch == static_cast<unsigned char>(LFCHAR)) {
      lineEnd = true;
      break;
    }
    out[len++] = static_cast<char>(ch);
    if (len >= MAXLINE) {
      lineEnd = TakeLineEndAfterFullLine(F);
      break;
    }
    if (ch == static_cast<unsigned char>(TABCHAR) && M.XTabChar && M.XTabVal > 0) {
      const int p = len - 1;
      const int w = M.XTabVal;
      const int end = std::min(p + (w - (p + 1) % w), MAXLINE);
      std::fill(out + p, out + end, BLKCHAR);
      len = end;
      if (len >= MAXLINE) {
        lineEnd = TakeLineEndAfterFullLine(F);
        break;
      }
    }
  }
  if (lineEnd) {
    if (len == 0) out[len++] = BLKCHAR;
    out[len] = '\0';
  }
  F->MaxLnLen = std::max<std::int16_t>(F->MaxLnLen, static_cast<std::int16_t>(len));
  F->MRdLnLen = static_cast<std::int16_t>(len);
  if (!F->EndF) ++F->MRdRecNum;
}

namespace {

// Positions one file so that its next read delivers line FStNum + 1.
void Position(const MS& M, FileBk* F) {
  if (F->Buf1.size() < static_cast<std::size_t>(MAXBUF)) F->Buf1.assign(MAXBUF, 0);
  if (F->RdBufP.size() < static_cast<std::size_t>(MAXLINE + 1)) F->RdBufP.assign(MAXLINE + 1, 0);
  F->EndF = false;
  F->FRdSz = 0;
  F->CurOfs = 0;
  errno = 0;
  if (!F->FHdl.Seek(0)) NoteError(F);
  F->MRdRecNum = 0;
  for (std::int32_t i = 0; i < F->FStNum && !F->EndF; ++i) MRead(M, F);
  F->MRdRecNum = F->FStNum;
}

}  // namespace

// Positions the new and the old file at the first line of the section.
void MOpen(Run& R, FileBk* NFBkP, FileBk* OFBkP) {
  Position(R.M, NFBkP);
  Position(R.M, OFBkP);
}

}  // namespace kvex
