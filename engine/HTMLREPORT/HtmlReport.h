// The comparison as one self-contained HTML page: a title with both names,
// their times and the options, the summary as a table, and the two files
// side by side (old left, new right) one row per row of a long listing,
// with links between moved lines, don't-process lines dimmed and the changed
// characters of reformatted pairs highlighted. Styles are inline and the
// page reads without scripts; a small inline script adds the keys n and p
// to jump to the next and previous change.
#pragma once

#include <cstdio>
#include <deque>
#include <string>

#include "RowSink.h"

namespace kvex::html {

struct HtmlSetup {
  std::FILE* out = nullptr;
  std::string newName, oldName;  // the names as given
  int context = -1;              // unchanged rows kept around changes; -1: every row
};

// Appends text escaped for HTML: valid UTF-8 as it is, other bytes as the
// characters U+0080 to U+00FF, control characters as their pictures (tabs
// stay tabs).
void AppendEscaped(std::string& out, const char* text, std::size_t len);

// The two texts of a reformatted pair with the characters that differ
// wrapped in <span class="chg">, old and new.
void MarkChanges(const std::string& oldText, const std::string& newText, std::string& oldHtml,
                 std::string& newHtml);

class HtmlReport : public RowSink {
 public:
  explicit HtmlReport(HtmlSetup s);
  ~HtmlReport() override;
  HtmlReport(const HtmlReport&) = delete;
  HtmlReport& operator=(const HtmlReport&) = delete;

  bool begin(const RowRunInfo& info) override;
  void row(const Row& r) override;
  bool end(const RowTotals& totals) override;
  std::string errorText() const override { return error_; }

 private:
  void Put(const Row& r);
  void Fold(std::int64_t count);
  HtmlSetup s_;
  RowRunInfo info_;
  std::FILE* body_ = nullptr;     // the table's rows, written out after the summary
  struct HeldRow {
    Row row;
    std::string oldText, newText;  // the row's texts, which live only during row()
  };
  std::deque<HeldRow> held_;       // unchanged rows that may lead the next change
  std::int64_t heldSkipped_ = 0;   // unchanged rows folded away in the current run
  // Unchanged rows written since the last change; starts full so that the
  // rows before the first change are held.
  std::size_t sinceChange_ = static_cast<std::size_t>(-1);
  std::int64_t lastBlock_ = 0;     // the change block whose first row was written
  std::string error_;
};

}  // namespace kvex::html
