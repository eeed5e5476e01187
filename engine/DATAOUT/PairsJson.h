// The "kvex-pairs" data file: the rows of a run as JSON Lines (one JSON object
// a line, UTF-8): a header record, one record a row, a totals record. The
// layout is described in docs/pairs-format.md.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "RowSink.h"

namespace kvex {

inline constexpr int PAIRSVERSION = 1;

// Appends text as the body of a JSON string (no quotes). Valid UTF-8 stays
// as it is; otherwise every byte becomes one code point (U+0000 to U+00FF,
// bytes from 0x80 written as \u00XX) and raw is set, so that the bytes can be
// rebuilt. Control characters, the quote and the backslash are escaped.
void AppendJsonText(std::string& out, const char* text, std::size_t len, bool& raw);

// The most bytes one text byte takes in a JSON string (\u00XX).
inline constexpr std::size_t JSONESCAPEWIDEST = 6;
// Writes text at d as the body of a JSON string, raw or not as AppendJsonText
// decided; d has room for JSONESCAPEWIDEST bytes per text byte. Returns the
// end of what it wrote.
char* EscapeJsonText(char* d, const char* text, std::size_t len, bool raw);

// True when the bytes are well-formed UTF-8.
bool ValidUtf8(const char* text, std::size_t len);

// Writes the rows of one run to a file, completely or not at all: the records
// go to a temporary file beside it that replaces the named file only when the
// run has ended well. A name that exists and is no regular file (a device,
// a pipe) is written directly.
class PairsJsonWriter : public RowSink {
 public:
  // namesInput tells whether a name now designates an input of the run; the
  // file is not put in place when it does.
  PairsJsonWriter(std::string name, std::function<bool(const std::string&)> namesInput);
  // Writes to a stream that stays open (standard output, say): the records
  // go out as they come, flushed at the end; nothing is taken back on failure.
  explicit PairsJsonWriter(std::FILE* stream);
  ~PairsJsonWriter() override;
  PairsJsonWriter(const PairsJsonWriter&) = delete;
  PairsJsonWriter& operator=(const PairsJsonWriter&) = delete;

  bool begin(const RowRunInfo& info) override;
  void row(const Row& r) override;
  bool end(const RowTotals& totals) override;
  void abandon() override;
  std::string errorText() const override { return error_; }

 private:
  void Put(const std::string& line);
  bool Fail(const std::string& what, int err);
  bool CloseFile();

  std::string name_;
  std::function<bool(const std::string&)> namesInput_;
  std::string temp_;          // the temporary file, empty when writing directly
  std::FILE* out_ = nullptr;
  std::FILE* stream_ = nullptr;  // a stream given by the caller, never closed here
  bool failed_ = false;
  int writeErr_ = 0;
  std::string error_;
  std::string line_;          // the header or totals record being composed
  std::vector<char> rec_;     // room for the row record being composed
};

}  // namespace kvex
