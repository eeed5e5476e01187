/*
 * Writes a comparison as unified diff text to a stdio stream. Each row goes into a PatchLines,
 * which passes finished lines on to Hunks, and Hunks calls PutHunk when a hunk is ready to print.
 * begin must run before row and end, because it creates the PatchLines. The byte counts summed
 * over the rows tell end where the rest of each file starts, and that rest takes the same path
 * before the last hunk is closed.
 */
#include "Unified.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

#include "Color.h"

namespace kvex::unified {

namespace {

constexpr const char* NONEWLINE = "\\ No newline at end of file\n";
constexpr std::size_t TAILBLOCK = 64 * 1024;

bool Has(const std::vector<std::string>& words, const char* w) {
  for (const auto& x : words)
    if (x == w) return true;
  return false;
}

// Keywords that hide differences from the comparison.
constexpr const char* DPKEYS[] = {"ddlc", "dvbc", "dvfs", "dvfc", "dcpp",
                                  "dblk", "dsem", "drem", "dpds"};

std::int64_t EolLen(RowEol e) { return static_cast<std::int64_t>(std::strlen(EolBytes(e))); }

}  // namespace

std::string HeaderOf(const std::string& label, long long sec, long nsec) {
  struct tm lt {};
  const time_t t = static_cast<time_t>(sec);
  localtime_r(&t, &lt);
  char day[64], zone[16];
  std::strftime(day, sizeof day, "%Y-%m-%d %H:%M:%S", &lt);
  std::strftime(zone, sizeof zone, "%z", &lt);
  char buf[128];
  // Leading zeros keep the fraction's value: 5000 nanoseconds print as .000005000.
  std::snprintf(buf, sizeof buf, "%s.%09ld %s", day, nsec, zone);
  return label + "\t" + buf;
}

// s_ is declared before hunks_, so its context is set when hunks_ is built. The callback holds
// this, so the writer must stay at its address.
UnifiedWriter::UnifiedWriter(UnifiedSetup s)
    : s_(std::move(s)),
      hunks_(s_.context, [this](const std::string& head, const std::vector<PatchOp>& lines,
                                std::size_t n) { PutHunk(head, lines, n); }) {}

bool UnifiedWriter::begin(const RowRunInfo& info) {
  Hiding h;
  // rovr sets both flags, icas and the DPKEYS words only any. With neither flag set, PatchLines
  // compares bytes alone.
  h.reformats = Has(info.keywords, "rovr");
  h.any = h.reformats || Has(info.keywords, "icas");
  for (const char* k : DPKEYS) h.any = h.any || Has(info.keywords, k);
  lines_ = std::make_unique<PatchLines>(h, [this](const PatchOp& op) { hunks_.Add(op); });
  return true;
}

void UnifiedWriter::row(const Row& r) {
  // A cut row has no line end of its own: 1024 characters cut add 1024, while 10 characters with
  // CR LF add 12. A wrong sum would make Tail repeat or skip bytes.
  if (r.old.present()) oldBytes_ += static_cast<std::int64_t>(r.old.len) + (r.old.cut ? 0 : EolLen(r.old.eol));
  if (r.nw.present()) newBytes_ += static_cast<std::int64_t>(r.nw.len) + (r.nw.cut ? 0 : EolLen(r.nw.eol));
  lines_->Add(r);
}

bool UnifiedWriter::Tail(const std::string& path, std::int64_t from, std::string& tail) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = path + ": " + std::strerror(errno);
    return false;
  }
  char buf[TAILBLOCK];
  for (std::int64_t at = from;;) {
    const ssize_t got = pread(fd, buf, sizeof buf, static_cast<off_t>(at));
    // An interrupted read is tried again at the same offset, as at moves only after bytes arrive.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The message is built before close, which may change errno.
      error_ = path + ": " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (got == 0) break;
    tail.append(buf, static_cast<std::size_t>(got));
    at += got;
  }
  close(fd);
  return true;
}

bool UnifiedWriter::end(const RowTotals&) {
  // Bytes the engine did not take as lines (after an end-of-file character)
  // are still part of the files.
  std::string oldTail, newTail;
  // Must come before both Finish calls, which need the tails. When a read fails, the hunk still
  // open is not written.
  if (!Tail(s_.oldPath, oldBytes_, oldTail) || !Tail(s_.newPath, newBytes_, newTail)) return false;
  lines_->Finish(oldTail, newTail);
  hunks_.Finish();
  // ferror also catches a write that failed earlier, which a successful flush would not report.
  if (std::fflush(s_.out) != 0 || std::ferror(s_.out)) {
    error_ = std::string("write error: ") + std::strerror(errno);
    return false;
  }
  return true;
}

void UnifiedWriter::PutHunk(const std::string& head, const std::vector<PatchOp>& lines,
                            std::size_t n) {
  using shell::PutColored;
  const char* meta = s_.color ? shell::COLORMETA : nullptr;
  // The file headers wait for the first hunk, so a comparison without hunks prints nothing.
  if (!headerDone_) {
    headerDone_ = true;
    const std::string o = "--- " + s_.oldHeader + "\n", w = "+++ " + s_.newHeader + "\n";
    PutColored(s_.out, meta, o.data(), o.size());
    PutColored(s_.out, meta, w.data(), w.size());
  }
  PutColored(s_.out, s_.color ? shell::COLORFRAG : nullptr, head.data(), head.size());
  for (std::size_t i = 0; i < n; ++i) {
    const PatchOp& op = lines[i];
    const char* code = nullptr;
    if (s_.color && op.tag == '-') code = shell::COLOROLD;
    if (s_.color && op.tag == '+') code = shell::COLORNEW;
    const std::string line = op.tag + op.bytes;
    PutColored(s_.out, code, line.data(), line.size());
    // The added line feed keeps the marker on a line of its own. A last line ending in a lone CR
    // gets the marker too.
    if (op.bytes.empty() || op.bytes.back() != '\n') {
      std::fputc('\n', s_.out);
      std::fputs(NONEWLINE, s_.out);
    }
  }
}

}  // namespace kvex::unified
