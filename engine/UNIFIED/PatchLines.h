// The rows of a comparison turned into the lines a patch program sees:
// byte sequences ended by a line feed. The engine ends lines at CR, LF and
// CR LF and cuts lines at 1024 characters; patch and git apply know only
// the line feed. Consecutive engine lines are therefore joined into one
// patch line up to the engine line that ends in LF or CR LF (or the end of
// the file), and a patch line is unchanged only when each of its engine lines
// is matched, in order, with the engine lines of one patch line of the other
// file and, unless an option hides differences, their bytes are equal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "RowSink.h"

namespace kvex::unified {

// One line of the edit: ' ' unchanged (bytes of the old file), '-' removed
// from the old file, '+' added in the new one.
struct PatchOp {
  char tag = ' ';
  std::string bytes;       // the whole line, its line feed included when it has one
  bool ignorable = false;  // only don't-process lines: left out as diff -I leaves them
};

// How rows count as unchanged when an option hides differences.
struct Hiding {
  bool any = false;        // some option hides differences (icas, rovr, don't-process)
  bool reformats = false;  // reformatted pairs count as unchanged (rovr)
};

class PatchLines {
 public:
  using Emit = std::function<void(const PatchOp&)>;
  PatchLines(Hiding h, Emit emit) : hide_(h), emit_(std::move(emit)) {}

  // Takes the next row of the comparison. Don't-process rows are held until
  // the next other row: those equal on both sides then pair as unchanged.
  void Add(const Row& r);
  // Takes the bytes that follow each file's last engine line (after an
  // end-of-file character that ended the input), then ends both files.
  void Finish(const std::string& oldTail, const std::string& newTail);

 private:
  struct Unit {
    std::uint64_t row = 0;  // the row that holds it; units of one row are partners
    bool same = false;      // its row counts as unchanged when differences are hidden
  };
  struct Group {
    std::string bytes;
    std::vector<Unit> units;
    bool ignorable = true;
  };
  // Adds a piece of line to g; true when it ends the patch line.
  static bool Put(Group& g, const char* text, std::size_t len, const char* eol, Unit u,
                  bool ignorable);
  // A held don't-process line of one side with its bytes.
  struct HeldLine {
    RowSide side;
    std::string bytes;  // text, then the line end unless cut
  };
  void Take(const Row& r);
  void FlushIgnored();
  void Close(bool oldDone, bool newDone);
  bool Kept() const;

  std::vector<HeldLine> heldOld_, heldNew_;

  Hiding hide_;
  Emit emit_;
  Group old_, new_;
  std::uint64_t rows_ = 0;
};

// The line end bytes of a row side.
const char* EolBytes(RowEol e);

}  // namespace kvex::unified
