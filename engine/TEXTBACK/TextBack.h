// Which long texts as read a section keeps in memory. A long line's text is
// let go once the line is prepared (its lengths, hashes and the fingerprint
// of its compressed text stay on the record) unless some line of the other
// file of the section has the same fingerprint: the matcher compares such
// lines in full, so they keep their texts. A let-go line can equal no line of
// the other file, so it is never matched; the listing reads its text from
// the file where it shows it. Two unrelated files of long lines then hold
// almost no texts, while a file and an edited copy of it hold each text once.
//
// The last few long texts of each file are held apart until the other file
// has been read about as far (a line's twin in an edited copy comes close
// by); a text let go before its twin turned up is read back from the file
// once the section has been read.
#pragma once

#include <cstdint>

#include "kvexeng.h"

namespace kvex {

// Fewest 16-bit words of compressed text for a line whose text may be let
// go. Lines of equal compressed texts have equal word counts, and a line of
// this many words has more than 256 characters as read, so every line that
// can equal a let-go line is one of the long lines that keep a fingerprint.
inline constexpr int TEXTOUTWORDS = 129;

// Decides on the oldest held text of F (see MakeHoldRoom).
void DecideOldest(Run& R, FileBk& F);
// HoldText for a line of TEXTOUTWORDS words or more.
const char* HoldLongText(Run& R, FileBk& F, WkS* W);
// NoteKeptText for a line of TEXTOUTWORDS words or more.
void NoteLongKeptText(FileBk& F, WkS* W);

// Before F reads its next line of a section whose lines are prepared as
// they are read: makes room among the held texts, deciding on the oldest
// when all are taken. Inline: the reader calls it for every line.
inline void MakeHoldRoom(Run& R, FileBk& F) {
  if (F.Keep.Held[static_cast<std::size_t>(F.Keep.Next)] != nullptr) DecideOldest(R, F);
}

// After W, just read by F into a text buffer that is about to be given
// back, has been prepared: a long line's fingerprint is noted and its text
// copied among the held texts, which is returned (valid until its line is
// decided on); null when W is no such line and keeps its buffer.
inline const char* HoldText(Run& R, FileBk& F, WkS* W) {
  return W->CLnLen >= TEXTOUTWORDS ? HoldLongText(R, F, W) : nullptr;
}

// Notes the fingerprint of W, a prepared line of F that keeps its text, when
// it is long enough to equal a line whose text may be let go.
inline void NoteKeptText(FileBk& F, WkS* W) {
  if (W->CLnLen >= TEXTOUTWORDS) NoteLongKeptText(F, W);
}

// After a section's reads: decides on every held text, and reads back from
// the file, into the section's texts, the text of every let-go line whose
// fingerprint occurs among the other file's lines of the section.
void SettleTexts(Run& R);

// The text as read of W, a line of F, as the listing holds it: W's text when
// it is in memory, else the first chars characters read back from the file
// into buf (room for chars). A file that no longer holds the line gives
// blanks in its place, and the change or the read error is reported.
const char* TextAsRead(Run& R, FileBk& F, const WkS* W, int chars, char* buf);

// After texts were read back: a file of the run whose size or modification
// time changed since it was opened may have given a text of its new version
// (a rewrite that kept the length reads back without fault), so it is
// reported as a file that changed while it was read, once, with its
// read-error code. Called before the summary and at the end of the run.
void CheckReadBackFiles(Run& R);

}  // namespace kvex
