// What one input file keeps for the long texts of a section that may be let
// go (see TextBack.h): the fingerprints of its long lines read so far, the
// last few long texts held until the other file has been read as far, and
// the reader that makes a let-go text again from the line's bytes in the
// file. A section keeps in memory only the long texts that the matcher
// compares; the listing takes any other line's text from the file where it
// shows the line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kvex {

struct WkS;

// The reader's longest line in characters (MAXLINE of the engine).
inline constexpr int READCUT = 1024;

// The first maxChars characters (or fewer: all there are) of the text as read
// of a line made of n bytes (its line end left out), as the reader makes it:
// each tab, when tabWidth > 0, widened with blanks to the reader's next tab
// stop, except a tab in the last place before the cut, which the cut keeps as
// it is; every other byte kept; at most READCUT characters. Writes them to
// out (room for maxChars) and returns their count.
int ExpandLineBytes(const char* bytes, int n, int tabWidth, int maxChars, char* out);

class LineBack {
 public:
  // Writes the first chars characters of the text as read of the line whose
  // nbytes bytes start at offset ofs of the file open as fd into out (room
  // for chars). True when the file still holds those bytes; otherwise (the
  // file became shorter, or a read failed: errno tells which) the characters
  // it no longer gives are blanks, and nothing outside the file or out is
  // read or written. A text that comes out longer than chars is cut there.
  bool Text(int fd, std::int64_t ofs, int nbytes, int tabWidth, int chars, char* out);

  // Forgets the bytes held: the next text is read from the file.
  void Forget() { have_ = 0; }

 private:
  static constexpr std::size_t WINDOW = 32 * 1024;  // bytes read ahead at a time
  // Up to n bytes at file offset ofs; got is how many the file gave.
  const char* Bytes(int fd, std::int64_t ofs, std::size_t n, std::size_t& got);

  std::unique_ptr<char[]> buf_;  // WINDOW bytes once the first text is asked for
  int fd_ = -1;                  // the file the window holds bytes of
  std::int64_t start_ = 0;       // file offset of buf_[0]
  std::size_t have_ = 0;         // bytes of buf_ that hold the file
};

// A set of fingerprints, sized for the long lines of one section of one file
// (it grows when more come). It keeps 32 bits of each: a fingerprint found
// that was never inserted only keeps a text that could have been let go.
class FpSet {
 public:
  void Insert(std::uint64_t fp);
  bool Contains(std::uint64_t fp) const;
  // Forgets every fingerprint; the table keeps its size.
  void Clear();

 private:
  static constexpr std::size_t MINSLOTS = 1024;  // first table size (a power of two)
  static std::uint32_t Key(std::uint64_t fp);    // never 0, which marks a free slot
  void Grow();
  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

struct TextKeep {
  // Long texts held apart from the section's texts until the reader has gone
  // this many more long lines on: in a file and an edited copy of it, a line
  // and its twin in the other file are read close together, so that the
  // twin's fingerprint is known by the time the text has to be kept or let go.
  static constexpr int RINGSLOTS = 32;
  static constexpr std::size_t SLOTBYTES = READCUT + 4;  // a longest line with its zero padding

  LineBack Back;            // let-go texts read back from the file
  FpSet Seen;               // fingerprints of the section's long lines read so far
  std::unique_ptr<char[]> Ring;          // RINGSLOTS texts of SLOTBYTES, once needed
  std::array<WkS*, RINGSLOTS> Held{};    // the line whose text a slot holds, null: free
  int Next = 0;             // the slot the next long text takes
  std::int32_t Out = 0;     // lines of the section whose text was let go
  bool Failed = false;      // a read back did not get its bytes (said once)
  bool ReadBack = false;    // some text of the run was read back from the file

  // Forgets the section's fingerprints and held lines (its records are gone).
  void NewSection() {
    Seen.Clear();
    Held.fill(nullptr);
    Next = 0;
    Out = 0;
  }
};

}  // namespace kvex
