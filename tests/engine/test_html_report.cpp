// The HTML report: its escaping and character marks in process, and the
// page as a browser sees it (headless Chromium loads it, the DOM is checked
// against the data output's rows, and a screenshot is taken).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "HtmlReport.h"
#include "shell_support.h"
#include "../support/case_name.h"

namespace {

using shelltest::Bash;
using shelltest::TempDir;

// One pair of lines and the HTML expected for each side; the two sides differ because a change
// shows only on the side that holds the changed characters.
struct MarkCase {
  const char* name;
  const char* old;
  const char* nw;
  const char* oldHtml;
  const char* newHtml;
};

class HtmlMarks : public ::testing::TestWithParam<MarkCase> {};

// The old and new results go to separate strings, so a mark put on the wrong side fails the test.
TEST_P(HtmlMarks, HighlightsChangedCharacters) {
  const MarkCase& c = GetParam();
  std::string o, n;
  kvex::html::MarkChanges(c.old, c.nw, o, n);
  EXPECT_EQ(o, c.oldHtml);
  EXPECT_EQ(n, c.newHtml);
}

// In blank_added the "=" between the two new blanks is unchanged, so each blank gets its own span
// instead of one span round " = ". In escaped_inside the blank is marked between whole entities: a
// span must not cut "&lt;" apart.
const MarkCase kMarks[] = {
    {"blank_added", "a=b", "a = b", "a=b", "a<span class=\"chg\"> </span>=<span class=\"chg\"> </span>b"},
    {"blank_removed", "if (x)", "if(x)", "if<span class=\"chg\"> </span>(x)", "if(x)"},
    {"escaped_inside", "<a>", "< a>", "&lt;a&gt;", "&lt;<span class=\"chg\"> </span>a&gt;"},
    {"same", "x", "x", "x", "x"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlMarks, ::testing::ValuesIn(kMarks),
                         kvextest::ByCaseName());

struct EscCase {
  const char* name;
  // A std::string rather than a C string, since nul_picture holds a zero byte that would end a C
  // string at length 0.
  std::string in;
  const char* out;
};

class HtmlEscape : public ::testing::TestWithParam<EscCase> {};

TEST_P(HtmlEscape, Text) {
  std::string out;
  kvex::html::AppendEscaped(out, GetParam().in.data(), GetParam().in.size());
  EXPECT_EQ(out, GetParam().out);
}

// Control bytes become the picture at U+2400 plus their value, so 0x01 gives U+2401, while a tab
// stays. Valid UTF-8 passes through, but bytes that don't form it become numeric references by
// value: 0xfc gives &#252;.
const EscCase kEsc[] = {
    {"markup", "a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
    {"tab_stays", "\tx", "\tx"},
    {"control_picture", std::string("a\x01", 2), "a\xe2\x90\x81"},
    {"nul_picture", std::string("\0", 1), "\xe2\x90\x80"},
    {"utf8_kept", "gr\xc3\xbc\xc3\x9f", "gr\xc3\xbc\xc3\x9f"},
    {"latin1_as_code_points", "gr\xfc\xdf", "gr&#252;&#223;"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlEscape, ::testing::ValuesIn(kEsc),
                         kvextest::ByCaseName());

// ---- In a browser -----------------------------------------------------------

std::string Browser() {
  for (const char* b : {"chromium", "chromium-browser", "google-chrome"}) {
    // The shell's exit status is the answer: "command -v" gives 0 only for a name it can resolve.
    const std::string cmd = std::string("command -v ") + b + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) == 0) return b;
  }
  return "";
}

struct PageCase {
  const char* name;
  const char* args;   // options and keywords after NEW OLD
  bool folded;        // fold rows are expected
  const char* mark;   // the DOM holds this
};

class HtmlInBrowser : public ::testing::TestWithParam<PageCase> {};

// The search resumes one character after the start of the last match, so overlapping matches count
// too.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST_P(HtmlInBrowser, LoadsWithTheRows) {
  const std::string browser = Browser();
  if (browser.empty())
    GTEST_SKIP() << "no Chromium found (scripts/install-deps.sh installs Debian's chromium): "
                    "the report is not checked in a browser";
  const PageCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // The same files and options go to the HTML and the JSON run, so their row counts are
  // comparable. The options stay unquoted so that "-U 1" splits into two words.
  const std::string both = std::string("'" KVEX_SAMPLES "/new.c' '" KVEX_SAMPLES "/old.c' ") + c.args;
  const std::string b = browser + " --headless --no-sandbox --disable-gpu --hide-scrollbars "
                                  "--user-data-dir=$PWD/profile ";
  // The commands are joined by ";", so a nonzero status from one doesn't stop the next. Only the
  // last, "cat rows", leaves the JSON row count on standard output.
  const auto o = Bash(dir.path(),
                      "export HOME=$PWD; $K --format=html -o r.html " + both + "; "
                      "$K --format=json " + both + " | grep -c '\"type\":\"row\"' >rows; " + b +
                          "--dump-dom file://$PWD/r.html >dom 2>/dev/null; " + b +
                          "--window-size=1280,900 --screenshot=$PWD/shot.png file://$PWD/r.html "
                          ">/dev/null 2>&1; cat rows");
  const std::string dom = shelltest::Read(dir.path() / "dom");
  ASSERT_NE(dom.find("<table class=\"sbs\" id=\"rows\">"), std::string::npos) << o.err;
  const int rows = std::atoi(o.out.c_str());
  // The class prefixes leave the quote open, so "ignored-" also counts "ignored-new". Fold rows
  // match none of them and are counted apart.
  const int kinds = Count(dom, "<tr class=\"match") + Count(dom, "<tr class=\"reformat") +
                    Count(dom, "<tr class=\"insert") + Count(dom, "<tr class=\"delete") +
                    Count(dom, "<tr class=\"moved-") + Count(dom, "<tr class=\"ignored-");
  const int folds = Count(dom, "<tr class=\"fold\"");
  // A fold row stands in for unchanged rows, so a folded page must hold fewer rows than the JSON
  // output.
  if (c.folded) {
    EXPECT_GT(folds, 0);
    EXPECT_LT(kinds, rows);
  } else {
    EXPECT_EQ(folds, 0);
    EXPECT_EQ(kinds, rows) << "one table row per row of the comparison";
  }
  EXPECT_GT(Count(dom, "<span class=\"chg\">"), 0) << "the reformatted pair is highlighted";
  EXPECT_NE(dom.find(c.mark), std::string::npos) << c.mark;
  EXPECT_NE(dom.find("<title>kvex: "), std::string::npos);
  EXPECT_NE(dom.find("id=\"summary\""), std::string::npos);
  // file_size throws when the file doesn't exist, so a missing screenshot fails the test as well.
  EXPECT_GT(std::filesystem::file_size(dir.path() / "shot.png"), 1000u) << "no screenshot";
}

const PageCase kPages[] = {
    {"every_row", "", false, "<tr class=\"insert\""},
    {"moved_links", "fmvl", false, "<a href=\"#o"},
    {"dont_process_dimmed", "dcpp", false, "<tr class=\"ignored-new\""},
    {"folded", "-U 1", true, "unchanged lines</td>"},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlInBrowser, ::testing::ValuesIn(kPages),
                         kvextest::ByCaseName());

}  // namespace
