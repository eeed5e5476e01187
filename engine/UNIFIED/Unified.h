// The unified diff of a comparison, in the format of diff -u: "--- OLD" and
// "+++ NEW" header lines, "@@ -a,b +c,d @@" hunks, the lines' exact bytes
// and "\ No newline at end of file". The hunks come from the engine's own
// matching. Without an option that hides differences, patch and git apply
// turn the old file into the new one byte for byte; with one, hunks that
// hold only hidden differences are left out.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "Hunks.h"
#include "PatchLines.h"
#include "RowSink.h"

namespace kvex::unified {

struct UnifiedSetup {
  std::FILE* out = nullptr;
  int context = 3;
  bool color = false;
  std::string oldHeader, newHeader;  // the text after "--- " and "+++ "
  std::string oldPath, newPath;      // where the files' bytes are read after their lines
};

// The header text of a file as diff -u prints it: the label, a tab and the
// modification time "YYYY-MM-DD hh:mm:ss.nnnnnnnnn +zzzz" in local time.
std::string HeaderOf(const std::string& label, long long sec, long nsec);

class UnifiedWriter : public RowSink {
 public:
  explicit UnifiedWriter(UnifiedSetup s);
  bool begin(const RowRunInfo& info) override;
  void row(const Row& r) override;
  bool end(const RowTotals& totals) override;
  std::string errorText() const override { return error_; }
  // Hunks written.
  std::int64_t HunkCount() const { return hunks_.Count(); }

 private:
  void PutHunk(const std::string& head, const std::vector<PatchOp>& lines, std::size_t n);
  bool Tail(const std::string& path, std::int64_t from, std::string& tail);
  UnifiedSetup s_;
  Hunks hunks_;
  std::unique_ptr<PatchLines> lines_;
  bool headerDone_ = false;
  std::int64_t oldBytes_ = 0, newBytes_ = 0;  // bytes of each file the rows covered
  std::string error_;
};

}  // namespace kvex::unified
