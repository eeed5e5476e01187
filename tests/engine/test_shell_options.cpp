// The shell interface from the outside: options, input kinds, output
// formats and exit statuses, against the keyword interface that stays as it
// was.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "shell_support.h"
#include "../support/case_name.h"

namespace {

using shelltest::Bash;
using shelltest::TempDir;
using shelltest::Write;

// The files every case finds in its folder.
void Fixture(const shelltest::fs::path& d) {
  Write(d / "new.c", "int a;\n// new note\nint b;\nint c;\n");
  Write(d / "old.c", "int a;\n// old note\nint b;\n");
  // Byte for byte the text of new.c under another name, for the cases that must report no
  // difference.
  Write(d / "same.c", "int a;\n// new note\nint b;\nint c;\n");
  // Differs from new.c in letter case alone, so the keyword icas must make the pair equal.
  Write(d / "upper.c", "INT A;\n// NEW NOTE\nINT B;\nINT C;\n");
  // Differs only in the words of the comment, so dcpp must hide it while a plain run reports it.
  Write(d / "cmt.c", "int a;\n// other words\nint b;\nint c;\n");
  // The same text with CR LF line ends, which still counts as a difference.
  Write(d / "crlf.c", "int a;\r\n// new note\r\nint b;\r\nint c;\r\n");
  shelltest::fs::create_directory(d / "dir");
}

struct ShellCase {
  const char* name;
  // The exit status checked is that of the script's last command, so a script that goes on after
  // the engine has to save $? and exit with it.
  const char* script;   // bash, in the fixture's folder, $K the engine
  int rc;
  const char* out;      // standard output begins with this ("" with exact: empty)
  // When false, only the beginning is compared, for output that goes on with parts a row cannot
  // fix, such as what follows the file name in a header line.
  bool exact;           // standard output is exactly out
  // An empty string is a strict check, not a wildcard: anything on standard error then fails the
  // case.
  const char* err;      // standard error holds this ("" : is empty)
};

class ShellInterface : public ::testing::TestWithParam<ShellCase> {};

// Each case gets its own folder and fixture, so files a script writes, even over an input, cannot
// reach another case.
TEST_P(ShellInterface, Answers) {
  const ShellCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Fixture(dir.path());
  const auto o = Bash(dir.path(), c.script);
  EXPECT_EQ(o.rc, c.rc) << o.err;
  // substr stops at the end of a shorter output, so output that breaks off early compares unequal
  // instead of throwing.
  if (c.exact)
    EXPECT_EQ(o.out, c.out);
  else
    EXPECT_EQ(o.out.substr(0, std::string(c.out).size()), c.out) << o.out;
  if (*c.err == '\0')
    EXPECT_EQ(o.err, "");
  else
    EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
}

// Operands are NEW then OLD, while messages and diff headers name OLD first. The shell options end
// with 0 for equal, 1 for different and 2 for trouble; the keyword rows near the end expect 0 even
// for different files, and 16 for a refused pipe. A row that pipes the engine's output gets the
// status of the last command in the pipe, hence 0 although the files differ. grep -c ends with 1
// when it counts 0 lines, so those rows add "; true".
const ShellCase kCases[] = {
    // Exit status and the verdict.
    {"brief_differ", "$K -q new.c old.c", 1, "Files old.c and new.c differ\n", true, ""},
    {"brief_same", "$K -q new.c same.c", 0, "", true, ""},
    {"report_same", "$K -s new.c same.c -u", 0, "Files same.c and new.c are identical\n", true, ""},
    {"line_ends_differ", "$K -q new.c crlf.c", 1, "Files crlf.c and new.c differ\n", true, ""},
    {"case_hidden", "$K -u new.c upper.c icas", 0, "", true, ""},
    {"case_shown", "$K -q new.c upper.c", 1, "Files", false, ""},
    {"comment_hidden", "$K -u new.c cmt.c dcpp", 0, "", true, ""},
    {"comment_shown", "$K -u new.c cmt.c", 1, "--- cmt.c\t", false, ""},
    // Formats.
    {"listing_stdout", "$K --format=listing new.c old.c", 1, " \r\nNew File = ", false, ""},
    {"listing_default", "$K -s new.c old.c", 1, " \r\nNew File = ", false, ""},
    {"listing_ot_kept", "$K new.c old.c -s ot=x.lst >so; s=$?; head -c 4 x.lst; cat so; exit $s", 1,
     " \r\nN", true, ""},
    {"listing_to_file", "$K --format=listing -o out.lst new.c old.c; s=$?; head -c 4 out.lst; exit $s",
     1, " \r\nN", true, ""},
    {"unified_to_file", "$K -u --output=d new.c old.c; s=$?; head -1 d | cut -c1-9; exit $s", 1,
     "--- old.c\n", true, ""},
    {"output_is_input", "$K -u -o old.c new.c old.c; s=$?; head -c 6 old.c; exit $s", 2, "int a;",
     true, "kvexeng: the output file old.c is one of the input files"},
    {"json_to_file", "$K --format=json -o j new.c old.c; s=$?; head -c 15 j; exit $s", 1,
     "{\"type\":\"header", true, ""},
    {"unified_bare_long", "$K --unified new.c old.c | sed -n 3p", 0, "@@ -1,3 +1,4 @@\n", true, ""},
    {"color_bare", "$K --color -u new.c old.c | grep -c $'\\033' ; true", 0, "0\n", true, ""},
    {"unified_dash_stdout", "$K -u -o - new.c old.c", 1, "--- old.c\t", false, ""},
    {"unified_context0", "$K -U 0 new.c old.c | sed -n 3p", 0, "@@ -2 +2 @@\n", true, ""},
    {"json", "$K --format=json new.c old.c | head -1 | cut -c1-40", 0,
     "{\"type\":\"header\",\"format\":\"kvex-pairs\"", false, ""},
    {"keywords_after_names", "$K -u new.c old.c icas dcpp | sed -n 3p", 0, "@@ -1,3 +1,4 @@\n",
     true, ""},
    // Inputs that are not regular files.
    {"stdin_new", "cat new.c | $K -q - old.c", 1, "Files old.c and - differ\n", true, ""},
    {"stdin_same", "$K -q - same.c < new.c", 0, "", true, ""},
    {"process_substitution", "$K -u <(cat new.c) old.c | tail -1", 0, "+int c;\n", true, ""},
    {"fifo", "mkfifo p; cat new.c > p & $K -q p same.c; s=$?; wait; exit $s", 0, "", true, ""},
    {"directory", "$K -u dir old.c", 2, "", true, "kvexeng: dir: Is a directory"},
    {"missing", "$K -u nothere.c old.c", 2, "", true, "nothere.c: No such file or directory"},
    {"one_name", "$K -u new.c", 2, "", true, "missing operand OLD"},
    // Errors of the options.
    {"unknown_long", "$K --ignore-case new.c old.c", 2, "", true,
     "kvexeng: unknown option --ignore-case; see --help\n"},
    {"unknown_long_value", "$K --nope=3 new.c old.c", 2, "", true,
     "kvexeng: unknown option --nope; see --help\n"},
    {"unknown_short", "$K -Z new.c old.c", 2, "", true, "kvexeng: unknown option -Z; see --help"},
    {"bad_format", "$K --format=xml new.c old.c", 2, "", true, "unknown format xml"},
    {"bad_color", "$K --color=often -u new.c old.c", 2, "", true, "--color"},
    // Colour.
    {"color_always", "$K --color=always -u new.c old.c | grep -c $'\\033\\[32m+'", 0, "2\n", true,
     ""},
    {"color_auto_pipe", "$K --color=auto -u new.c old.c | grep -c $'\\033' ; true", 0, "0\n", true,
     ""},
    {"color_listing_moved",
     "printf 'x\\ny\\nz\\na\\nb\\n' >m1; printf 'a\\nb\\nx\\ny\\nz\\n' >m2; "
     "$K --color=always m1 m2 long fmvl | grep -a -c $'^\\033\\[35m[ID]M-'",
     0, "4\n", true, ""},
    {"json_rebuilds_both_files",
     "$K --format=json new.c old.c | python3 -c \"import json,sys\n"
     "n=o=''\nE={'lf':'\\\\n','crlf':'\\\\r\\\\n','cr':'\\\\r','none':''}\n"
     "for l in sys.stdin:\n r=json.loads(l)\n"
     " if r['type']!='row': continue\n"
     " if r['new'] is not None: n+=r['new_text']+E[r['new_eol']]\n"
     " if r['old'] is not None: o+=r['old_text']+E[r['old_eol']]\n"
     "print(n==open('new.c').read(), o==open('old.c').read())\"",
     0, "True True\n", true, ""},
    {"color_never_listing", "$K --color=never new.c old.c | grep -c $'\\033' ; true", 0, "0\n", true,
     ""},
    // The keyword interface is untouched: no option, no change.
    {"keywords_refuse_pipe", "$K <(cat new.c) old.c nolst", 16, "", false,
     ": is not a regular file\n"},
    {"keywords_status_zero", "$K new.c old.c nolst", 0,
     "The processed files have differences            .\n", true, ""},
    {"help_names_both", "$K --help | grep -c -e '^Usage: kvexeng NEW OLD' -e '^Shell interface'", 0,
     "2\n", true, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShellInterface, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

}  // namespace

namespace {

// Every format from every kind of input, on files that differ and on files
// that do not: the status is diff's and the output is the format's.
struct Fmt {
  const char* name;
  // Put into the shell variable F, which the scripts use unquoted.
  const char* option;
  // May hold the text $O, which the test itself replaces with the old file's name; bash never sees
  // this string.
  const char* start;  // what the output begins with when the files differ
};
struct Kind {
  const char* name;
  // Each script must end with the engine's own status: the engine is the last command of its pipe,
  // or its status is saved first.
  const char* script;  // NEW given as $N, OLD is old.c or same.c as $O
};

const Fmt kFormats[] = {
    {"listing", "--format=listing", " \r\nNew File = "},
    {"unified", "-u", "--- $O\t"},
    {"json", "--format=json", "{\"type\":\"header\""},
    {"html", "--format=html", "<!DOCTYPE html>"},
};
// In the fifo row cat runs in the background because opening a fifo for writing blocks until a
// reader opens it. The status is saved before wait, which would overwrite $? with its own.
const Kind kKinds[] = {
    {"file", "$K $F new.c $O"},
    {"stdin", "$K $F - $O <new.c"},
    {"pipe", "cat new.c | $K $F - $O"},
    {"process_substitution", "$K $F <(cat new.c) $O"},
    {"fifo", "mkfifo p; cat new.c >p & $K $F p $O; s=$?; wait; exit $s"},
};

// The bool is true for a run against old.c, which differs, and false for one against same.c.
class FormatByInput
    : public ::testing::TestWithParam<std::tuple<Fmt, Kind, bool>> {};

TEST_P(FormatByInput, StatusAndOutput) {
  const auto& [fmt, kind, differ] = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Fixture(dir.path());
  const std::string old = differ ? "old.c" : "same.c";
  // For unified and file this gives "F='-u'; O=old.c; $K $F new.c $O", so the same script serves
  // every format and either old file.
  const auto o = Bash(dir.path(), std::string("F='") + fmt.option + "'; O=" + old + "; " + kind.script);
  EXPECT_EQ(o.rc, differ ? 1 : 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::string start = fmt.start;
  // Turns "--- $O\t" into "--- old.c\t"; the starts of the other formats hold no $O and stay as
  // they are.
  if (const auto at = start.find("$O"); at != std::string::npos) start.replace(at, 2, old);
  // For equal files the unified format prints nothing at all, while listing, JSON and HTML still
  // begin with their usual start.
  const bool emptyDiff = !differ && std::string(fmt.name) == "unified";
  if (emptyDiff)
    EXPECT_EQ(o.out, "");
  else
    EXPECT_EQ(o.out.substr(0, start.size()), start);
}

// Four formats, five kinds of input and two old files make 40 tests.
INSTANTIATE_TEST_SUITE_P(Cases, FormatByInput,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::ValuesIn(kKinds), ::testing::Bool()),
                         [](const auto& info) {
                           // Builds names such as unified_stdin_same. Test names must be unique
                           // and may hold only letters, digits and underscores, so a new Fmt or
                           // Kind name has to keep to that.
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name +
                                  (std::get<2>(info.param) ? "_differ" : "_same");
                         });

}  // namespace
