// The change listing's context rule, checked against the Long listing of the
// same pair: the change listing shows each change line of the Long listing
// with up to six unchanged lines before and after it, in the same order and
// byte for byte; where unchanged lines are left out after a change's trailing
// context it writes one cutoff line, and so it does at the end of the run when
// more than six unchanged lines follow the last change. Long runs of matched
// lines are stepped over without being composed, so the rows put changes at
// the context limits, at the start and end of the files and of sections, and
// moved, reformatted, case-folded and don't-process lines inside long runs.
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "listing_support.h"

namespace {

using lsttest::Scratch;

// One edit of the new file that gives the old one, at a 1-based new line.
enum class Edit {
  Replace,  // the old file has another line in its place: paired insert and delete
  Insert,   // the old file lacks the line
  Delete,   // the old file has one more line after it
  Respace,  // the old line has leading blanks: reformatted, or matched with "rovr"
  Upper,    // the old line in capitals: matched with "icas"
  Comment,  // the line is a C++ comment in both files: a don't-process line with "dcpp"
};

struct At {
  int line;
  Edit edit;
};

// A block of new lines [from, from + count) that stands after old line `after`
// in the old file instead (a moved block, found with "fmvl").
struct Move {
  int from = 0, count = 0, after = 0;
};

struct Case {
  std::string name;
  int lines;
  std::vector<At> edits;
  std::string options;
  Move move{};
};

// A failing row is named, not dumped as bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string NewLine(int n) { return "l" + std::to_string(n) + " = v" + std::to_string(n) + ";"; }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Both files of a case as CR LF text: new first, then old.
std::pair<std::string, std::string> Files(const Case& c) {
  std::vector<std::string> nl, ol;
  std::vector<Edit> at(static_cast<std::size_t>(c.lines) + 1, Edit::Replace);
  std::vector<bool> edited(static_cast<std::size_t>(c.lines) + 1, false);
  for (const At& e : c.edits) {
    at[static_cast<std::size_t>(e.line)] = e.edit;
    edited[static_cast<std::size_t>(e.line)] = true;
  }
  for (int n = 1; n <= c.lines; ++n) {
    const std::string line = NewLine(n);
    const auto k = static_cast<std::size_t>(n);
    if (!edited[k]) {
      nl.push_back(line);
      ol.push_back(line);
      continue;
    }
    switch (at[k]) {
      case Edit::Replace:
        nl.push_back(line);
        ol.push_back("was " + std::to_string(n));
        break;
      case Edit::Insert:
        nl.push_back(line);
        break;
      case Edit::Delete:
        nl.push_back(line);
        ol.push_back(line);
        ol.push_back("gone " + std::to_string(n));
        break;
      case Edit::Respace:
        nl.push_back(line);
        ol.push_back("   " + line);
        break;
      case Edit::Upper:
        nl.push_back(line);
        ol.push_back(Upper(line));
        break;
      case Edit::Comment:
        nl.push_back("// note " + std::to_string(n));
        ol.push_back("// note " + std::to_string(n));
        break;
    }
  }
  if (c.move.count > 0) {
    // The block leaves its place in the old file and stands after old line
    // `after` (a line before it).
    std::vector<std::string> block;
    for (int k = 0; k < c.move.count; ++k) block.push_back(NewLine(c.move.from + k));
    std::vector<std::string> moved;
    for (std::size_t k = 0; k < ol.size(); ++k) {
      bool inBlock = false;
      for (const auto& b : block) inBlock = inBlock || ol[k] == b;
      if (!inBlock) moved.push_back(ol[k]);
      if (static_cast<int>(k) + 1 == c.move.after) moved.insert(moved.end(), block.begin(), block.end());
    }
    ol = moved;
  }
  std::string n, o;
  for (const auto& l : nl) n += l + "\r\n";
  for (const auto& l : ol) o += l + "\r\n";
  return {n, o};
}

constexpr const char* RULER = "ID  ----+";
constexpr const char* SUMMARY = " LINE COMPARE SUMMARY AND STATISTICS";
constexpr const char* CUTOFF = " *** CHANGE SECTION CUTOFF ******************************";
constexpr int CONTEXT = 6;  // unchanged lines shown on either side of a change
constexpr int COUNTLINES = 6;  // the summary's count lines

// The body lines of a listing: after the first ruler, before the summary's
// page header (a blank line and the two title lines).
std::vector<std::string> Body(const std::string& listing) {
  std::vector<std::string> all = lsttest::SplitCrLf(listing), out;
  std::size_t k = 0;
  while (k < all.size() && all[k].rfind(RULER, 0) != 0) ++k;
  std::size_t end = k;
  while (end < all.size() && all[end] != SUMMARY) ++end;
  const std::size_t stop = end >= k + 3 ? end - 3 : end;
  for (++k; k < stop; ++k) out.push_back(all[k]);
  return out;
}

// The summary's count lines.
std::vector<std::string> Counts(const std::string& listing) {
  std::vector<std::string> all = lsttest::SplitCrLf(listing), out;
  std::size_t k = 0;
  while (k < all.size() && all[k] != SUMMARY) ++k;
  for (++k; k < all.size() && out.size() < COUNTLINES; ++k) out.push_back(all[k]);
  return out;
}

bool IsChange(const std::string& line) { return line.size() >= 4 && line.compare(0, 4, "    ") != 0; }

// What the change listing shows of the Long listing's body, by the rule above.
std::vector<std::string> ContextOf(const std::vector<std::string>& longBody) {
  const int n = static_cast<int>(longBody.size());
  std::vector<int> changes;
  for (int k = 0; k < n; ++k)
    if (IsChange(longBody[static_cast<std::size_t>(k)])) changes.push_back(k);
  std::vector<std::string> out;
  std::size_t next = 0;  // first change at or after k
  int last = -1;         // last change before k, -1 for none
  for (int k = 0; k < n; ++k) {
    while (next < changes.size() && changes[next] < k) last = changes[next++];
    const bool change = next < changes.size() && changes[next] == k;
    const bool after = last >= 0 && k - last <= CONTEXT;
    const bool before = next < changes.size() && changes[next] - k <= CONTEXT;
    if (change || after || before) out.push_back(longBody[static_cast<std::size_t>(k)]);
    // After the last line of a change's trailing context: a cutoff line when
    // lines are left out before the next change, and at the end of the run
    // whenever another line follows (the end counts as a change CONTEXT
    // lines past the last line).
    if (!change && last >= 0 && k - last == CONTEXT) {
      const int upTo = next < changes.size() ? changes[next] : n + CONTEXT;
      if (upTo - k > CONTEXT + 1) out.push_back(CUTOFF);
    }
  }
  return out;
}

class ChangeContext : public ::testing::TestWithParam<Case> {};

TEST_P(ChangeContext, ShowsTheLongListingsChangesInTheirContext) {
  const Case& c = GetParam();
  Scratch s;
  const auto [newText, oldText] = Files(c);
  s.SetInputs(newText, oldText);
  const std::string longListing = s.Run("long " + c.options);
  const std::string chngListing = s.Run("chng " + c.options);
  const auto longBody = Body(longListing);
  ASSERT_FALSE(longBody.empty());
  const auto want = ContextOf(longBody);
  const auto got = Body(chngListing);
  ASSERT_EQ(got.size(), want.size()) << "lines of the change listing's body";
  for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], want[k]) << "body line " << k;
  EXPECT_EQ(Counts(chngListing), Counts(longListing));
}

std::vector<At> Replaced(std::initializer_list<int> lines) {
  std::vector<At> v;
  for (int l : lines) v.push_back({l, Edit::Replace});
  return v;
}

const Case kCases[] = {
    // Gaps of 6, 7, 12, 13 and 14 unchanged lines between changes.
    {"gaps at the context limits", 400, Replaced({20, 27, 35, 48, 62, 77, 200}), ""},
    {"changes at the first lines", 60, Replaced({1, 3, 10, 18}), ""},
    {"a change after seven lines", 60, Replaced({8, 30}), ""},
    {"no unchanged line after the last change", 50, Replaced({5, 50}), ""},
    {"one line after the last change", 51, Replaced({5, 50}), ""},
    {"six lines after the last change", 56, Replaced({5, 50}), ""},
    {"seven lines after the last change", 57, Replaced({5, 50}), ""},
    {"twelve lines after the last change", 62, Replaced({5, 50}), ""},
    {"thirteen lines after the last change", 63, Replaced({5, 50}), ""},
    {"fourteen lines after the last change", 64, Replaced({5, 50}), ""},
    {"inserts and deletes",
     300,
     {{4, Edit::Insert}, {11, Edit::Delete}, {12, Edit::Insert}, {40, Edit::Delete}, {41, Edit::Delete},
      {120, Edit::Insert}, {127, Edit::Delete}},
     ""},
    {"changes around section starts", 16500, Replaced({3, 7994, 7999, 8000, 8001, 8007, 8020, 16000, 16013}), ""},
    {"a run over several sections", 24100, Replaced({5, 24090}), ""},
    {"a run over several sections ending the run", 24100, Replaced({5}), ""},
    {"reformatted lines in a run", 400,
     {{3, Edit::Replace}, {100, Edit::Respace}, {107, Edit::Respace}, {200, Edit::Respace}}, ""},
    {"respaced lines matched with rovr", 400,
     {{3, Edit::Replace}, {100, Edit::Respace}, {107, Edit::Respace}, {200, Edit::Respace}, {300, Edit::Replace}},
     "rovr"},
    {"capitals matched with icas", 400,
     {{3, Edit::Replace}, {100, Edit::Upper}, {150, Edit::Upper}, {300, Edit::Replace}}, "icas"},
    {"capitals without icas", 400, {{3, Edit::Replace}, {100, Edit::Upper}, {150, Edit::Upper}}, ""},
    {"comment lines with dcpp",
     400,
     {{3, Edit::Replace}, {30, Edit::Comment}, {31, Edit::Comment}, {32, Edit::Comment}, {33, Edit::Comment},
      {34, Edit::Comment}, {35, Edit::Comment}, {36, Edit::Replace}, {100, Edit::Comment}, {200, Edit::Replace}},
     "dcpp"},
    {"a moved block in a run with fmvl", 3000, Replaced({2, 2900}), "fmvl", {1500, 3, 400}},
    {"a moved block in a run", 3000, Replaced({2, 2900}), "", {1500, 3, 400}},
    {"a moved block far from changes with fmvl", 3000, Replaced({2}), "fmvl", {1500, 20, 100}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChangeContext, ::testing::ValuesIn(kCases), kvextest::ByCaseName());

}  // namespace
