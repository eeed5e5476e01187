// The folder summary in fixed columns: status, the four counts (blank when
// the pair was not compared line by line) and the path.
#include "FolderSummary.h"

#include "FolderInt.h"
#include "ListGen.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace kvex::folder {

namespace {

constexpr const char* EOL = "\r\n";
constexpr int STATUSWIDTH = 22;  // "filtered equivalent" and "binary and different" fit
// Title spells out its headings to this width, as in "   INSERT", so the two must change together.
constexpr int COUNTWIDTH = 9;

// The width is a minimum: 12 comes out as seven blanks and "12", while a number of ten digits is
// not cut but pushes the rest of the line right.
std::string Count(bool shown, std::int64_t v) {
  char b[32];
  if (shown)
    std::snprintf(b, sizeof b, "%*" PRId64, COUNTWIDTH, v);
  else
    std::snprintf(b, sizeof b, "%*s", COUNTWIDTH, "");
  return b;
}

std::string Status(const char* s) {
  char b[64];
  std::snprintf(b, sizeof b, " %-*s", STATUSWIDTH, s);
  return b;
}

}  // namespace

std::string FolderSummary::Title(const std::string& newRoot, const std::string& oldRoot,
                                 const std::string& optLit) {
  std::string s = " FOLDER COMPARE OF NEW = " + newRoot + EOL;
  s += "               WITH OLD = " + oldRoot + EOL;
  if (!optLit.empty()) s += " OPTIONS: " + optLit + EOL;
  s += EOL;
  s += Status("STATUS") + "   INSERT   DELETE REFORMAT    MOVED  PATH" + EOL;
  return s;
}

std::string FolderSummary::Line(const PairResult& r) {
  // Composed in place rather than piece by piece: one line is written for
  // every pair of the trees, by the one thread that hands the pairs on.
  const char* status = StatusName(r.status);
  const std::size_t slen = std::strlen(status);
  std::string s;
  constexpr auto swidth = static_cast<std::size_t>(STATUSWIDTH);
  constexpr auto cwidth = static_cast<std::size_t>(COUNTWIDTH);
  // The last 6 are "  (", ")" and CR LF. A path of 5 bytes without a reason makes a line of 1 + 22
  // + 36 + 2 + 5 + 2 = 68 bytes.
  s.reserve(1 + swidth + 4 * cwidth + 2 + r.path.size() + r.reason.size() + 6);
  s += ' ';
  s.append(status, slen);
  // The test also keeps the unsigned subtraction from wrapping for a longer status.
  if (slen < swidth) s.append(swidth - slen, ' ');
  for (std::int64_t v : {r.inserted, r.deleted, r.reformatted, r.moved}) {
    if (!r.counted) {
      s.append(cwidth, ' ');
      continue;
    }
    char b[32];
    const int k = std::snprintf(b, sizeof b, "%*" PRId64, COUNTWIDTH, v);
    s.append(b, static_cast<std::size_t>(k));
  }
  s += "  ";
  s += r.path;
  // ComparePair also gives a reason for a link against a file, whose status is Different; that one
  // is left out here but appears in the JSON record.
  if (r.status == PairStatus::Error && !r.reason.empty()) {
    s += "  (";
    s += r.reason;
    s += ')';
  }
  s += EOL;
  return s;
}

std::string FolderSummary::Totals(const FolderTotals& t) {
  std::string s = EOL;
  s += Status("PAIRS") + Count(true, t.pairs) + EOL;
  // Unlike the JSON totals, statuses that no pair has are skipped.
  for (int k = 0; k < 8; ++k)
    if (t.byStatus[k] != 0)
      s += Status(StatusName(static_cast<PairStatus>(k))) + Count(true, t.byStatus[k]) + EOL;
  s += Status("LINES") + Count(true, t.inserted) + Count(true, t.deleted) +
       Count(true, t.reformatted) + Count(true, t.moved) + EOL;
  return s;
}

// Differences outrank errors here, the reverse of the shell's exit status. Callers cut the head
// off by its length of 11.
std::string FolderSummary::EndMessage(const FolderTotals& t, bool filtered) {
  if (t.AnyDifferent()) return " INFORM01: The processed folders have differences.";
  if (t.AnyError()) return " INFORM01: Some files of the processed folders could not be compared.";
  if (filtered) return " INFORM01: The processed folders compare as filtered equivalent folders.";
  return " INFORM01: The processed folders compare as equivalent folders.";
}

std::string OptionLiterals(const MS& M) {
  // Taken by the full size of the array rather than up to a NUL; the blanks that pad it are then
  // trimmed.
  std::string s(M.OptLit, M.OptLit + sizeof M.OptLit);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (const char* dp = DpOptName(M)) s += (s.empty() ? "" : " ") + std::string(dp);
  return s;
}

// Looks at the options only, so even trees with identical bytes are reported as filtered
// equivalent when one is set.
bool Filtering(const MS& M) { return M.IgCase || M.RefmOv || DpOptName(M) != nullptr; }

}  // namespace kvex::folder
