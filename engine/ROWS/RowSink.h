// The comparison as a stream of rows: what a run found, line by line, in the
// order of a long listing's rows, for writers of other output formats.
//
// A run that has a row output calls begin() once after both inputs are open,
// row() for every line of both files (each exactly once, in file order on
// each side) as each section is classified, and end() once after the end
// message is known. A run that fails calls abandon() instead of end(), at
// any point after begin() or without it. Rows point at texts that live only
// until row() returns: a sink copies what it keeps. The interface only grows;
// existing members keep their meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvex {

// How a row reports its lines.
enum class RowKind : std::uint8_t {
  Match,        // a matched pair, texts equal as the listing compares them
  Reformat,     // a matched pair whose texts differ in blanks (or case, comment)
  Insert,       // a new line with no partner
  Delete,       // an old line with no partner
  MovedInsert,  // a new line whose partner stands elsewhere in the old file
  MovedDelete,  // an old line whose partner stands elsewhere in the new file
  IgnoredNew,   // a whole-line don't-process line of the new file
  IgnoredOld,   // a whole-line don't-process line of the old file
};

// What ended a line in its file.
enum class RowEol : std::uint8_t {
  None,  // the file's last line without line end, or a line cut at 1024 characters
  Lf,
  CrLf,
  Cr,
};

// One side of a row.
struct RowSide {
  std::int64_t line = 0;        // 1-based engine line number; 0: no line on this side
  const char* text = nullptr;   // the line's bytes as they stand in the file, no line end
  std::size_t len = 0;
  RowEol eol = RowEol::None;
  bool cut = false;             // cut at 1024 characters: the physical line goes on
                                // in the next engine line
  bool present() const { return line > 0; }
};

struct Row {
  RowKind kind = RowKind::Match;
  RowSide nw;                   // the new file's line
  RowSide old;                  // the old file's line
  std::int64_t partner = 0;     // moved rows: the partner's line number on the other
                                // side (the old one for MovedInsert); 0 otherwise
  std::int64_t block = 0;       // 1-based change block; 0 for match and ignored rows
};

// One input file of the run.
struct RowFile {
  std::string name;             // the absolute name the listing shows
  std::int64_t size = -1;       // bytes; -1 when the status cannot be read
  std::int64_t mtime = 0;       // modification time, seconds since 1970 (UTC)
  bool hasMtime = false;
};

// What begin() learns about the run.
struct RowRunInfo {
  RowFile newFile;
  RowFile oldFile;
  std::string listing;              // the listing type asked for: chng, long, delta,
                                    // ovsum, cntl, revdel or nolst
  std::vector<std::string> keywords;  // option literals as the summary shows them,
                                      // then the don't-process keyword in force
  int xtab = -1;                    // tab width of "xtab=", -1 when not given
};

// The totals of the run as the summary counts them.
struct RowTotals {
  std::int64_t newLines = 0, oldLines = 0;  // processed, whole-line don't-process excluded
  std::int64_t matched = 0, reformatted = 0, inserted = 0, deleted = 0;
  std::int64_t moved = 0;                   // moved new lines (MovedInsert rows)
  std::int64_t dpNew = 0, dpNewPartial = 0, dpOld = 0, dpOldPartial = 0;
  std::int64_t pairChanges = 0;
  std::string endMessage;                   // the text the command block receives
  int returnCode = 0;
};

class RowSink {
 public:
  virtual ~RowSink() = default;
  // Starts the output of one run. False when the sink cannot take it; the run
  // then ends with the listing's error code and errorText().
  virtual bool begin(const RowRunInfo& info) = 0;
  virtual void row(const Row& r) = 0;
  // Completes the output. False when any part of it could not be written.
  virtual bool end(const RowTotals& totals) = 0;
  // The run failed: nothing (or nothing more) of this run is to be kept.
  virtual void abandon() {}
  // Why begin() or end() failed.
  virtual std::string errorText() const { return {}; }
};

// The name of a row kind as the data formats write it.
const char* RowKindName(RowKind k);
// The name of a line end as the data formats write it.
const char* RowEolName(RowEol e);

}  // namespace kvex
