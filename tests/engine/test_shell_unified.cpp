// The unified diff's contract: patch and git apply, applied to the old file,
// give the new file byte for byte when no option hides differences; hidden
// differences are left out.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "shell_support.h"
#include "../support/case_name.h"

namespace {

using shelltest::Bash;
using shelltest::Read;
using shelltest::TempDir;
using shelltest::Write;

// Builds pairs of a new and an old text, runs the diff on them through Bash and judges the output
// in three ways. UnifiedPatch feeds the diff to patch and git apply and compares the rebuilt files
// with the new text, over hand-written cases and seeded random ones. UnifiedHidden compares the
// hunks with expected text, because a diff that leaves differences out cannot give the new file
// back. UnifiedHistory repeats the patch check on versions taken from git. In pairs and on the
// command line the new text comes before the old one.
struct Pair {
  std::string nw, old;
};

// Lines from a small vocabulary, joined with the given line ends.
std::string Join(const std::vector<std::string>& lines, const std::vector<std::string>& ends,
                 std::mt19937& rnd, bool finalEnd = true) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // A line end is drawn even when ends holds a single entry, so each written end moves rnd on.
    // ends must not be empty, since the remainder would divide by zero.
    if (i + 1 < lines.size() || finalEnd) out += ends[rnd() % ends.size()];
  }
  return out;
}

std::vector<std::string> Lines(std::size_t n, std::mt19937& rnd) {
  // The divisor 10 in the loop below must match the number of words here. A line gets 0 to 5
  // words, so empty lines occur too.
  static const char* words[] = {"int", "x", "=", "y;", "\t", "return", "{", "}", "  ", "// c"};
  std::vector<std::string> out(n);
  for (auto& l : out)
    for (unsigned k = rnd() % 6; k > 0; --k) l += std::string(words[rnd() % 10]) + " ";
  return out;
}

// About one line in every/10 changed, dropped or followed by a new one.
std::vector<std::string> Edit(std::vector<std::string> ls, std::mt19937& rnd, unsigned every) {
  std::vector<std::string> out;
  for (auto& l : ls) {
    // Three values of r edit the line, so every = 30 touches about one line in ten and every =
    // 3000 about one in 300. A value below 3 would make some of the edits impossible.
    const unsigned r = rnd() % every;
    if (r == 0) out.push_back("changed " + l);
    else if (r == 1) continue;
    else if (r == 2) { out.push_back(l); out.push_back("added"); }
    else out.push_back(l);
  }
  return out;
}

Pair Edited(std::size_t n, std::vector<std::string> newEnds, std::vector<std::string> oldEnds,
            unsigned seed, bool finalEnd = true, unsigned every = 30) {
  std::mt19937 rnd(seed);
  auto base = Lines(n, rnd);
  auto changed = Edit(base, rnd, every);
  // Braces evaluate their parts from left to right, so both Joins draw from rnd in a fixed order
  // and a seed gives the same pair again. finalEnd applies to the new text alone; the old one
  // keeps its last line end.
  return {Join(changed, newEnds, rnd, finalEnd), Join(base, oldEnds, rnd)};
}

struct PatchCase {
  const char* name;
  // Called when the test runs, so the million-line texts are not built while the cases are being
  // registered.
  std::function<Pair()> make;
  const char* keywords;
};

class UnifiedPatch : public ::testing::TestWithParam<PatchCase> {};

// Applies the diff with patch and with git apply in their own folders and
// compares the results with the new file.
TEST_P(UnifiedPatch, RebuildsNewFile) {
  const PatchCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const Pair p = c.make();
  Write(dir.path() / "new", p.nw);
  Write(dir.path() / "old", p.old);
  const auto o = Bash(dir.path(), std::string("$K -u new old ") + c.keywords +
                                      " >d; s=$?; cp old p; cp old g; "
                                      "if [ -s d ]; then patch -s p d || exit 9; "
                                      "mkdir r && cp old r/f && "
                                      "sed -e '1s|^--- .*|--- a/f|' -e '2s|^+++ .*|+++ b/f|' d >r/d && "
                                      "(cd r && git apply --whitespace=nowarn d) || exit 10; "
                                      "cp r/f g; fi; exit $s");
  // The expected status comes from the bytes, so a pair whose edits happen to change nothing still
  // counts as equal.
  EXPECT_EQ(o.rc, p.nw == p.old ? 0 : 1) << o.err;
  // EXPECT_TRUE on the comparison keeps texts of up to a million lines out of the failure message.
  EXPECT_TRUE(Read(dir.path() / "p") == p.nw) << "patch did not rebuild the new file";
  EXPECT_TRUE(Read(dir.path() / "g") == p.nw) << "git apply did not rebuild the new file";
}

// Runs past the 1024 cut, so a difference after these 2000 characters lies beyond the first piece
// of the line.
const std::string kLong(2000, 'x');
// Exactly as long as the cut; one more character, as in kCut + "q", goes past it.
const std::string kCut(1024, 'y');

// Keywords here must not hide differences, or the rebuilt files could not match. patch and git
// apply end lines at LF alone, so to them the cr_only text is one long line without an end.
const PatchCase kPatchCases[] = {
    {"lf", [] { return Edited(300, {"\n"}, {"\n"}, 1); }, ""},
    {"crlf_vs_lf", [] { return Edited(300, {"\r\n"}, {"\n"}, 2); }, ""},
    {"cr_only", [] { return Edited(300, {"\r"}, {"\r"}, 3); }, ""},
    {"mixed_ends", [] { return Edited(500, {"\n", "\r\n", "\r"}, {"\n", "\r\n", "\r"}, 4); }, ""},
    {"no_final_newline", [] { return Edited(50, {"\n"}, {"\n"}, 5, false); }, ""},
    {"same_but_final_newline", [] { return Pair{"a\nb", "a\nb\n"}; }, ""},
    {"tabs_and_blanks", [] { return Pair{"\ta\tb\n  c\nd \n", "    a b\n\tc\nd\n"}; }, ""},
    {"tabs_expanded", [] { return Pair{"\ta\tb\n  c\n", "    a b\n\tc\n"}; }, "xtab=4"},
    {"empty_both", [] { return Pair{"", ""}; }, ""},
    {"empty_new", [] { return Pair{"", "a\nb\n"}; }, ""},
    {"empty_old", [] { return Pair{"a\nb", ""}; }, ""},
    {"identical", [] { return Edited(100, {"\n"}, {"\n"}, 6); }, ""},
    {"long_lines",
     [] { return Pair{kLong + "\n" + kCut + "\r\nz\n" + kCut + "q", kLong + "Q\n" + kCut + "\nz\n"}; },
     ""},
    {"cut_lines_equal_start", [] { return Pair{kLong + "a\n", kLong + "b\n"}; }, ""},
    {"eof_char_middle", [] { return Pair{"a\nb\x1axyz\nmore\n", "a\nb\x1axyq\nmore\n"}; }, ""},
    {"eof_char_tail_lines", [] { return Pair{"a\n\x1ax\ny\nz\nw", "a\n\x1ax\nY\nz\nw\n"}; }, ""},
    {"eof_char_last", [] { return Pair{"a\nb\n\x1a", "a\nb\n"}; }, ""},
    {"eof_char_kept", [] { return Pair{"a\nb\x1axyz\nmore\n", "a\nb\x1axyq\nmore\n"}; }, "ieof"},
    {"many_sections", [] { return Edited(30000, {"\n"}, {"\n"}, 7); }, ""},
    {"moved_lines", [] {
       std::mt19937 rnd(8);
       auto a = Lines(200, rnd);
       auto b = a;
       std::rotate(b.begin(), b.begin() + 50, b.begin() + 120);
       return Pair{Join(b, {"\n"}, rnd), Join(a, {"\n"}, rnd)};
     }, "fmvl"},
    {"listing_type_ignored", [] { return Edited(300, {"\n"}, {"\n"}, 9); }, "delta"},
    {"samples", [] { return Pair{Read(KVEX_SAMPLES "/new.c"), Read(KVEX_SAMPLES "/old.c")}; }, ""},
    // Sparse changes: git apply takes minutes over 10^5 hunks of one file.
    {"million_lines", [] { return Edited(1000000, {"\n"}, {"\n"}, 10, true, 3000); }, ""},
    {"million_lines_crlf", [] { return Edited(1000000, {"\r\n"}, {"\n", "\r\n"}, 11, false, 3000); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedPatch, ::testing::ValuesIn(kPatchCases),
                         kvextest::ByCaseName());

// Seeded random pairs that mix every line end, lines around the 1024 cut,
// end-of-file characters, tabs and blanks, and a missing final line end.
Pair RandomPair(unsigned seed) {
  std::mt19937 rnd(seed);
  // A line joins two of these, so 1023 + 1 characters meet the cut exactly and 1024 + 1 pass it by
  // one, while two empty entries give an empty line.
  const std::vector<std::string> toks = {"a", "b", "x y", "\t", "  ", "A", "", "//c",
                                         std::string(1030, 'z'), std::string(1024, 'q'),
                                         std::string(1023, 'r'), "\x1a"};
  const std::vector<std::string> ends = {"\n", "\r\n", "\r"};
  const std::size_t sizes[] = {0, 1, 5, 60, 9000};
  std::vector<std::string> base(sizes[rnd() % 5]);
  for (auto& l : base) l = toks[rnd() % toks.size()] + toks[rnd() % toks.size()];
  std::vector<std::string> changed;
  for (const auto& l : base) {
    // Of 40 values, 2 replace the line, 1 drops it and 1 adds a line after it, about one edit in
    // ten lines.
    const unsigned r = rnd() % 40;
    if (r < 2) changed.push_back(toks[rnd() % toks.size()]);
    else if (r < 3) continue;
    else if (r < 4) { changed.push_back(l); changed.push_back(toks[rnd() % toks.size()]); }
    else changed.push_back(l);
  }
  const bool noEnd = rnd() % 3 == 0;
  // Each side draws its own line ends, so about two in three unedited lines still differ in their
  // end, and the diff has to show that.
  return {Join(changed, ends, rnd, !noEnd), Join(base, ends, rnd)};
}

std::vector<PatchCase> RandomCases() {
  // PatchCase stores bare pointers, so names must be literals or otherwise outlive the tests; a
  // name built in the loop would dangle.
  static const char* names[] = {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10",
                                "r11", "r12", "r13", "r14", "r15", "r16", "r17", "r18", "r19", "r20"};
  static const char* keywords[] = {"", "ieof", "xtab=4", "fmvl", "long"};
  std::vector<PatchCase> out;
  // i is captured by value because make runs long after the loop. Case r7 has i = 6, hence seed
  // 1006 and keyword "ieof"; each keyword gets four seeds.
  for (unsigned i = 0; i < 20; ++i)
    out.push_back({names[i], [i] { return RandomPair(1000 + i); }, keywords[i % 5]});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Random, UnifiedPatch, ::testing::ValuesIn(RandomCases()),
                         kvextest::ByCaseName());

// With an option that hides differences the diff leaves them out and shows
// the others.
struct HiddenCase {
  const char* name;
  const char* nw;
  const char* old;
  const char* keywords;
  // Empty when the option hides every difference of the pair.
  const char* diff;  // the hunks, headers left out
};

class UnifiedHidden : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(UnifiedHidden, LeavesOutWhatIsHidden) {
  const HiddenCase& c = GetParam();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  Write(dir.path() / "new", c.nw);
  Write(dir.path() / "old", c.old);
  // tail drops the two header lines and starts at the third. The status is that of tail, so the
  // diff's own status is not checked here.
  const auto o = Bash(dir.path(), std::string("$K -u new old ") + c.keywords + " | tail -n +3");
  EXPECT_EQ(o.out, c.diff);
}

// Context lines come from the old file: in case_and_change the new file has A and B, but the hunk
// shows a and b. A differing comment inside a hunk is written out as a change even with dcpp, as
// changed_comment_in_hunk expects.
const HiddenCase kHiddenCases[] = {
    {"case_only", "A\nB\nc\n", "a\nb\nc\n", "icas", ""},
    {"case_and_change", "A\nB\nd\n", "a\nb\nc\n", "icas", "@@ -1,3 +1,3 @@\n a\n b\n-c\n+d\n"},
    {"case_shown_without_icas", "A\nb\n", "a\nb\n", "", "@@ -1,2 +1,2 @@\n-a\n+A\n b\n"},
    {"comment_lines", "x\n// one\ny\n", "x\n// two\ny\n", "dcpp", ""},
    {"comment_lines_shown", "x\n// one\ny\n", "x\n// two\ny\n", "",
     "@@ -1,3 +1,3 @@\n x\n-// two\n+// one\n y\n"},
    {"blank_lines", "x\n\n\ny\n", "x\ny\n", "dblk", ""},
    {"equal_comment_in_hunk", "a\n// note\nB\nc\n", "a\n// note\nb\nc\n", "dcpp",
     "@@ -1,4 +1,4 @@\n a\n // note\n-b\n+B\n c\n"},
    {"changed_comment_in_hunk", "a\n// one\nB\n", "a\n// two\nb\n", "dcpp",
     "@@ -1,3 +1,3 @@\n a\n-// two\n-b\n+// one\n+B\n"},
    {"reformat_counted_matched", "a  b\nc\n", "a b\nc\n", "rovr", ""},
    {"reformat_shown", "a  b\nc\n", "a b\nc\n", "", "@@ -1,2 +1,2 @@\n-a b\n+a  b\n c\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnifiedHidden, ::testing::ValuesIn(kHiddenCases),
                         kvextest::ByCaseName());

}  // namespace

namespace {

// Real file histories: every text file changed by the project's own last
// commits, old version from the parent commit, new from the commit, both
// through process substitution; patch must rebuild each new version.
TEST(UnifiedHistory, PatchRebuildsEveryChangedFile) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // After cd, OLDPWD is the temporary folder, which takes the work files. A commit without a
  // parent is skipped, and the M filter picks files present in both versions. patch changes o in
  // place and its messages are dropped, as cmp decides. Each mismatch prints its commit and file,
  // and the last line holds the two counts.
  const auto o = Bash(dir.path(),
                      "cd '" KVEX_SAMPLES "/..' && git rev-parse HEAD >/dev/null 2>&1 || exit 77; "
                      "n=0; bad=0; w=$OLDPWD; "
                      "for c in $(git rev-list --no-merges --max-count=40 HEAD); do "
                      "  git rev-parse -q --verify $c^ >/dev/null || continue; "
                      "  for f in $(git diff --name-only --diff-filter=M $c^ $c -- '*.cpp' '*.h' "
                      "'*.md' '*.sh' '*.txt'); do "
                      "    git show $c^:$f >$w/o; "
                      "    $K -u <(git show $c:$f) <(git show $c^:$f) >$w/d; "
                      "    patch -s $w/o $w/d >/dev/null 2>&1; "
                      "    git show $c:$f | cmp -s - $w/o || { bad=$((bad+1)); echo \"$c $f\"; }; "
                      "    n=$((n+1)); done; done; echo \"$n $bad\"");
  if (o.rc == 77) GTEST_SKIP() << "no git history beside the sources";
  // These start values fail the checks below if the counts cannot be read, and a run that compared
  // no file fails as well.
  int files = 0, bad = -1;
  // Searching from size - 2 steps over the final newline and finds the one before the last line.
  // For "abc f.h\n12 1\n" that is position 7, so "12 1" is read as 12 files and 1 bad. With a
  // single line rfind gives npos, and adding 1 wraps to 0, the start of the text.
  std::sscanf(o.out.substr(o.out.rfind('\n', o.out.size() - 2) + 1).c_str(), "%d %d", &files, &bad);
  EXPECT_GT(files, 0) << o.out << o.err;
  EXPECT_EQ(bad, 0) << o.out;
}

}  // namespace
