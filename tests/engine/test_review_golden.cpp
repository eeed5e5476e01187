// Reviewed golden listings: small pairs whose listings, update deck and
// title lines were worked out by hand from the listing rules, compared byte
// for byte with what the engine program writes.
#include <sys/stat.h>

#include <random>
#include <string>
#include <vector>

#include "../tools/deck_check.h"
#include "listing_support.h"

namespace {

using lsttest::Expand;
using lsttest::FirstDiff;
using lsttest::ReadAll;
using lsttest::Scratch;
using lsttest::SplitCrLf;
using lsttest::StampMay1997;
using lsttest::WriteAll;

const std::string DATA = std::string(KVEX_TEST_DATA) + "/review/";

struct ReviewCase {
  const char* name;
  const char* pair;   // fixture prefix: <pair>_new.txt, <pair>_old.txt
  const char* words;  // listing type and options
  const char* want;   // expected listing, title lines as @NEW@ / @OLD@
};

// What each case exercises:
//  gap13:  no type keyword ("Chng" and the substitution character in the type
//          line); two changes 13 unchanged lines apart, seven lines before the
//          first and eight after the last, so context is cut three times;
//  delta:  a block header per block, a reformatted pair, a paired and an
//          unpaired insert, a delete after the last match;
//  ovsum:  the same pair: no body, one page header over the summary;
//  lorl:   a reformat run of two with its old lines, run lengths on the first
//          pair of both, a paired change at the end;
//  subc:   a tab and a control character shown as the chosen substitution
//          character, icas matching, the options line with the subc literal;
//  dcpp:   a partial-comment line listed with its full text, whole-line
//          comments and a blank line listed as DPLINE(NEW) after the line they
//          follow, a comment block over two lines, old comments never listed;
//  cntl:   no type keyword before cntl (five NULs as the type name), dcpp
//          turned off for this listing type, the xtab literal with its blank;
//  chlorl: a change listing with lorl and dcpp: a comment line is one of the
//          six leading context lines, the RO line is a change line, the
//          context after the last change is written at the end of the run,
//          and the filter's name follows the recorded options.
const ReviewCase kCases[] = {
    {"ChngGap13DefaultType", "gap13", "", "chng_gap13_default.golden"},
    {"DeltaMixedBlocks", "delta", "delta", "delta_mixed.golden"},
    {"OvsumMixedBlocks", "delta", "ovsum", "ovsum_mixed.golden"},
    {"LongLorlRun", "lorl", "long lorl", "long_lorl_run.golden"},
    {"ChngSubcIcas", "subc", "subc=\\\"#\\\" icas", "chng_subc_icas.golden"},
    {"LongDcppPartial", "dcpp", "long dcpp", "long_dcpp_part.golden"},
    {"CntlNoTypeKeyword", "cntl", "cntl dcpp xtab=3", "cntl_notype.golden"},
    {"ChngLorlDcpp", "chlorl", "chng lorl dcpp", "chng_lorl_dcpp.golden"},
};

class ReviewGolden : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewGolden, MatchesHandDerivedListing) {
  const ReviewCase& c = GetParam();
  Scratch s;
  s.SetInputs(ReadAll(DATA + c.pair + "_new.txt"), ReadAll(DATA + c.pair + "_old.txt"));
  const std::string got = s.Run(c.words);
  const std::string want = Expand(ReadAll(DATA + c.want), s);
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReviewGolden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The check value of the update deck, modulo 65536.
unsigned CheckValue(unsigned acc, const std::string& b) {
  return kvexdeck::CheckSum(static_cast<std::uint16_t>(acc), b);
}

// A title line as an update comment record: "./ * ", the first 75 characters
// of the title line, blanks to 80 characters.
std::string TitleRecord(const std::string& title) {
  std::string t = title;
  t.resize(75, ' ');
  return "./ * " + t;
}

// Update decks, title records as @TNEW@ / @TOLD@ and DEL-HSH as @DELHSH@,
// which covers every raw byte before the trailer record, line ends excluded.
//  deck:   a replace for a changed line, an insert of two old lines, and a
//          replace for a pair that differs only in spacing (lengths differ);
//  deckdp: with dpds, a respaced pair with comment parts joined to a changed
//          line: the data lines are the indexed old lines with their comment
//          parts, not the whole-line comment that stands between them;
//  rdr:    an empty new file, so the deck shows every old line as read: a tab
//          expanded to the next stop, a lone CR, an empty line as one blank,
//          an end-of-file character kept with ieof or ending the input early.
const ReviewCase kDecks[] = {
    {"Records", "deck", "revdel", "revdel_deck.golden"},
    {"CommentLinesKept", "deckdp", "revdel dpds", "revdel_dpds.golden"},
    {"ReaderTabsEndsIeof", "rdr", "revdel xtab=4 ieof", "revdel_reader_ieof.golden"},
    {"ReaderEarlyEof", "rdr", "revdel xtab=4", "revdel_reader_eof.golden"},
};

class ReviewDeck : public ::testing::TestWithParam<ReviewCase> {};

TEST_P(ReviewDeck, MatchesHandDerivedDeck) {
  const ReviewCase& c = GetParam();
  Scratch s;
  s.SetInputs(ReadAll(DATA + c.pair + "_new.txt"), ReadAll(DATA + c.pair + "_old.txt"));
  const std::string got = s.Run(c.words);

  std::vector<std::string> lines;
  {
    std::string text = ReadAll(DATA + c.want);
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t nl = text.find('\n', at);
      lines.push_back(text.substr(at, nl - at));
      at = nl + 1;
    }
  }
  unsigned hsh = 0;
  std::string want;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string l = lines[k];
    if (l == "@TNEW@") l = TitleRecord(s.Title("New File = ", "new.txt"));
    if (l == "@TOLD@") l = TitleRecord(s.Title("Old File = ", "old.txt"));
    const std::size_t mark = l.find("@DELHSH@");
    if (mark != std::string::npos) {
      char num[16];
      std::snprintf(num, sizeof num, "%07u", hsh);
      l.replace(mark, 8, num);
    } else if (k > 0 && l.rfind("./ *       ", 0) != 0) {
      hsh = CheckValue(hsh, l);
    }
    want += l + "\r\n";
  }
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReviewDeck, ::testing::ValuesIn(kDecks),
                         [](const auto& info) { return std::string(info.param.name); });

// Title lines: a path of 84 characters gets " - " and the date, one of 85
// does not; a path longer than 114 characters is cut at 114.
TEST(ReviewTitles, DateOnlyForShortPathsAndCutAt114) {
  Scratch s;
  const std::size_t base = s.Dir().size() + 1;  // the directory and its slash
  auto makeDir = [&](std::size_t want, const std::string& file) {
    // A subdirectory whose name brings dir/sub/file to exactly want characters.
    std::string sub(want - base - 1 - file.size(), 'd');
    mkdir(s.Path(sub).c_str(), 0755);
    return sub + "/" + file;
  };
  const std::string n84 = makeDir(84, "new.txt");
  const std::string o85 = makeDir(85, "old.txt");
  for (const std::string& rel : {n84, o85}) {
    WriteAll(s.Path(rel), "same\n");
    StampMay1997(s.Path(rel));
  }
  auto run = [&](const std::string& a, const std::string& b) {
    s.Engine(a + " " + b + " ovsum ot=out.lst");
    return ReadAll(s.Path("out.lst"));
  };
  const std::string got = run(n84, o85);
  const std::string t1 = "New File = " + s.Path(n84) + " - (05/29/97 14:03)";
  const std::string t2 = "Old File = " + s.Path(o85);
  ASSERT_EQ(s.Path(n84).size(), 84u);
  EXPECT_NE(got.find("\r\n" + t1 + "\r\n" + t2 + "\r\n"), std::string::npos) << got;

  // A 120-character path: the title holds its first 114 characters.
  const std::string l120 = makeDir(120, "new.txt");
  WriteAll(s.Path(l120), "same\n");
  const std::string got2 = run(l120, o85);
  const std::string t3 = "New File = " + s.Path(l120).substr(0, 114);
  EXPECT_NE(got2.find("\r\n" + t3 + "\r\n" + t2 + "\r\n"), std::string::npos) << got2;
}

// ---- One classification, four listing types -------------------------------------
// The listing types walk the same classified lines: the change listing is the
// context filter applied to the lines of the long listing, the delta listing
// holds the same change lines in the same order under its block headers, the
// overall summary has no body, and all four summaries agree but for the type.

std::vector<std::string> Lines(const std::string& listing) { return SplitCrLf(listing); }

struct Split {
  std::vector<std::string> body, summary;
};

// Body: the lines after the column ruler up to the summary's page header;
// summary: the lines after its title, the type line left out.
Split SplitListing(const std::string& listing) {
  Split s;
  const std::vector<std::string> l = Lines(listing);
  std::size_t title = 0;
  while (title < l.size() && l[title] != " LINE COMPARE SUMMARY AND STATISTICS") ++title;
  if (title >= 4 && l.size() > 3 && l[3].rfind("ID  ", 0) == 0)
    s.body.assign(l.begin() + 4, l.begin() + static_cast<long>(title) - 3);
  for (std::size_t k = title + 1; k < l.size(); ++k)
    if (l[k].find("LISTING TYPE = ") == std::string::npos) s.summary.push_back(l[k]);
  return s;
}

// Up to six unchanged lines before and after each change line, one cutoff
// line wherever unchanged lines after a change's trailing context were left out.
std::vector<std::string> ContextOf(const std::vector<std::string>& body) {
  const std::string cut = " *** CHANGE SECTION CUTOFF ******************************";
  std::vector<std::string> out, held;
  bool trail = false, owed = false;
  for (const std::string& line : body) {
    held.push_back(line);
    if (line[0] != ' ') {
      out.insert(out.end(), held.begin(), held.end());
      held.clear();
      trail = true;
      owed = false;
    } else if (held.size() == 7) {
      if (trail) {
        out.insert(out.end(), held.begin(), held.begin() + 6);
        held.erase(held.begin(), held.begin() + 6);
        trail = false;
        owed = true;
      } else {
        held.erase(held.begin());
        if (owed) {
          out.push_back(cut);
          owed = false;
        }
      }
    }
  }
  if (trail)
    out.insert(out.end(), held.begin(), held.end());
  else if (owed)
    out.push_back(cut);
  return out;
}

std::string JoinLf(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& l : v) s += l + "\n";
  return s;
}

TEST(ReviewListingTypes, FourTypesShowOneClassification) {
  const char* vocab[] = {"alpha", "beta", "gamma", "delta", "eps", "x = 1;", "y=2;", "}", "{", "end"};
  const char* opts[] = {"", "lorl", "icas", "rovr", "fmvl", "fmvl lorl"};
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const bool dp = seed % 2 == 0;
    std::vector<std::string> a;
    const int n = 10 + pick(50);
    for (int i = 0; i < n; ++i) {
      std::string l;
      for (int k = 0, w = 1 + pick(3); k < w; ++k) l += std::string(k ? " " : "") + vocab[pick(10)];
      if (dp && pick(8) == 0) l = pick(2) ? "// note" : l + " // c" + std::to_string(pick(3));
      a.push_back(l);
    }
    std::vector<std::string> b;
    for (const auto& l : a) {
      const int o = pick(100);
      if (o < 8) continue;
      if (o < 16) b.push_back(std::string(vocab[pick(10)]) + " new");
      else if (o < 22) b.push_back(" " + l);
      else b.push_back(l);
      if (o > 94) b.push_back(vocab[pick(10)]);
    }
    if (b.size() > 6) {  // a block of three lines moved elsewhere
      const long at = pick(static_cast<int>(b.size()) - 3);
      std::vector<std::string> blk(b.begin() + at, b.begin() + at + 3);
      b.erase(b.begin() + at, b.begin() + at + 3);
      b.insert(b.begin() + pick(static_cast<int>(b.size()) + 1), blk.begin(), blk.end());
    }
    if (a == b) continue;
    Scratch s;
    s.SetInputs(JoinLf(a), JoinLf(b));
    const std::string words = std::string(opts[seed % 6]) + (dp ? " dcpp" : "");
    const Split lg = SplitListing(s.Run("long " + words));
    const Split ch = SplitListing(s.Run("chng " + words));
    const Split de = SplitListing(s.Run("delta " + words));
    const Split ov = SplitListing(s.Run("ovsum " + words));
    SCOPED_TRACE("seed " + std::to_string(seed) + " words " + words);
    ASSERT_FALSE(lg.body.empty());
    EXPECT_EQ(ContextOf(lg.body), ch.body);
    std::vector<std::string> changes, deltaChanges;
    for (const auto& l : lg.body)
      if (l[0] != ' ') changes.push_back(l);
    for (const auto& l : de.body)
      if (l[0] != ' ') deltaChanges.push_back(l);
    EXPECT_EQ(changes, deltaChanges);
    EXPECT_TRUE(ov.body.empty());
    EXPECT_EQ(lg.summary, ch.summary);
    EXPECT_EQ(lg.summary, de.summary);
    EXPECT_EQ(lg.summary, ov.summary);
  }
}

}  // namespace
