// The side-by-side row model: the comparison data the engine writes with
// "pairs=" (JSON Lines), read as a stream into compact rows that put the old
// file's line on the left and the new file's line on the right.
//
// No widget code here: the view, its tests and the benchmark share it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace kvsbs {

// What a record says about one line (or, for fillers, the absence of one).
enum class LineKind : std::uint8_t {
  None,        // filler opposite a line of the other file
  Match,       // the pair compares equal
  Reformat,    // same data content, different layout
  Insert,      // in the new file only
  Delete,      // in the old file only
  MovedInsert, // matched elsewhere, out of sequence (new side)
  MovedDelete, // matched elsewhere, out of sequence (old side)
  IgnoredNew,  // a don't-process line of the new file
  IgnoredOld,  // a don't-process line of the old file
};

// How the line ended in its file.
enum class LineEnd : std::uint8_t { Lf, CrLf, Cr, None };

// Per-side flags of a cell.
enum CellFlag : std::uint8_t {
  CELL_RAW = 1,           // the bytes are not valid UTF-8
  CELL_CUT = 2,           // cut at 1024 characters; the physical line goes on
  CELL_CONTINUED = 4,     // the rest of a physical line cut before this one
  CELL_PAIRED = 8,        // an inserted line facing a deleted one (or the reverse)
};
// Bits 4 and 5 of the flags hold the LineEnd.
inline constexpr int CELL_EOL_SHIFT = 4;

enum class Side : std::uint8_t { Old = 0, New = 1 };

struct FileInfo {
  QString name;
  qint64 size = 0;
  QString mtime;
};

struct Header {
  FileInfo newFile;
  FileInfo oldFile;
  QString listing;
  QStringList keywords;
  int xtab = 0;  // 0: no xtab= given
};

struct Totals {
  bool present = false;
  qint64 newLines = 0, oldLines = 0, matched = 0, reformatted = 0, inserted = 0, deleted = 0,
         moved = 0, dpNew = 0, dpOld = 0, pairChanges = 0;
  QString endMessage;
  int returnCode = 0;
};

// One side of a view row, as the view reads it.
struct Cell {
  LineKind kind = LineKind::None;
  qint64 line = 0;  // 1-based, 0 for a filler
  std::uint8_t flags = 0;
  QByteArrayView bytes;  // the line's bytes as in the file, no line end
  LineEnd End() const { return LineEnd((flags >> CELL_EOL_SHIFT) & 3); }
  bool Present() const { return kind != LineKind::None; }
};

// True for the kinds a change block is made of.
bool IsChangeKind(LineKind k);

// The rows of one comparison. Every line of both files is in exactly one
// row, in file order on each side.
class Rows {
 public:
  qint64 Count() const { return static_cast<qint64>(rows_.size()); }
  // The cell of row r (0 <= r < Count()) on side s; its bytes stay
  // valid as long as this object.
  Cell At(qint64 r, Side s) const;
  // True when row r belongs to a change.
  bool IsChange(qint64 r) const;

  const Header& FileHeader() const { return header_; }
  const Totals& FileTotals() const { return totals_; }

  // First row of each change, ascending. A change is a maximal run of
  // change rows that no matched row interrupts (don't-process lines within
  // it belong to it), as the engine numbers its change blocks.
  const std::vector<qint64>& ChangeStarts() const { return changeStarts_; }
  // Last change row of each change, in the same order.
  const std::vector<qint64>& ChangeLasts() const { return changeLasts_; }
  // The row holding line n of side s; -1 when the file has no such line.
  qint64 RowOfLine(Side s, qint64 n) const;
  // For a moved line in row r on side s, the row of its partner
  // (on the other side); -1 when row r holds no moved line there.
  qint64 PartnerRow(qint64 r, Side s) const;
  qint64 LineCount(Side s) const { return lineCount_[int(s)]; }

  // Bytes held for rows and texts (for the benchmark).
  std::size_t MemoryBytes() const;

 private:
  friend class RowBuilder;
  struct Packed {  // one view row, both sides
    qint64 line[2];
    std::uint32_t block[2];
    std::uint32_t offset[2];
    std::uint16_t length[2];
    LineKind kind[2];
    std::uint8_t flags[2];
  };
  std::deque<Packed> rows_;  // grows without copying: no transient doubling
  std::vector<std::unique_ptr<std::string>> arenas_;  // texts, one block per chunk read
  std::vector<qint64> changeStarts_;
  std::vector<qint64> changeLasts_;
  std::vector<std::pair<qint64, qint64>> partners_[2];  // (row, partner line), by row
  std::vector<qint64> lineRows_[2];  // row of line 1 + k * kLineStride
  qint64 lineCount_[2] = {0, 0};
  Header header_;
  Totals totals_;
};

// Reads a pairs file as a stream (chunks parsed in parallel) into
// rows; on a malformed file returns null and puts a message naming the
// record's line into *error.
std::unique_ptr<Rows> LoadRows(const QString& path, QString* error);

// The same from bytes in memory (tests, and data not in a file).
std::unique_ptr<Rows> LoadRowsFromBytes(const QByteArray& data, QString* error);

}  // namespace kvsbs
