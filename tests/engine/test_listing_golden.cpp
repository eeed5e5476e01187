// Golden outputs: small input pairs whose listings and update decks were
// worked out by hand from the classification, walk, summary and deck rules,
// compared byte for byte with what the engine program writes; then runs of
// more than one section, the title lines, and the four listing types over
// one classification.
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "../support/case_name.h"
#include "../tools/deck_check.h"
#include "ListGen.h"
#include "listing_support.h"

namespace {

using lsttest::Expand;
using lsttest::FirstDiff;
using lsttest::Lst;
using lsttest::ReadAll;
using lsttest::Scratch;
using lsttest::SplitCrLf;
using lsttest::StampMay1997;
using lsttest::WriteAll;

// The folders of golden files under tests/data, each named for what it holds.
//  listing:       one rule of the listing per pair;
//  listing_mixed: pairs where several rules meet in one listing;
//  deck:          update decks.
// Listings hold the title lines as @NEW@ / @OLD@; decks hold the title
// records as @TNEW@ / @TOLD@ and DEL-HSH as @DELHSH@.
enum class Folder { Listing, ListingMixed, Deck };

const char* FolderName(Folder f) {
  switch (f) {
    case Folder::Listing: return "listing";
    case Folder::ListingMixed: return "listing_mixed";
    case Folder::Deck: return "deck";
  }
  return "";
}

struct GoldenCase {
  const char* name;
  Folder folder;
  const char* pair;   // fixture prefix: <pair>_new.txt, <pair>_old.txt
  const char* words;  // listing type and options
  const char* want;   // the golden file
  bool cut80 = false; // listing lines cut at 80 characters
};

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << FolderName(c.folder) << "/" << c.want; }

// What each pair exercises.
// listing:
//  basic: matched runs, a reformatted pair (blanks inside the line), a paired
//         insert/delete, an unpaired two-line insert, an unpaired delete;
//  case:  lines that differ in letter case only;
//  sub:   a tab (shown as the substitution character) and a 100-character line;
//  dp:    whole-line comments, a blank line, a change inside a comment part;
//  dpsame: the same file twice, so the lines are classified without matching;
//  mv:    two lines moved, one unchanged and one respaced;
//  gap:   changes 12 and 13 unchanged lines apart, 7 leading, 8 trailing;
//  vb:    a form section (its lines are not listed) and a blank line after it;
//  blk:   blank lines before the first line, and one after an inserted line;
//  eof:   an end-of-file character inside the new file, with and without ieof.
// listing_mixed:
//  gap13:  no type keyword ("Chng" and the substitution character in the type
//          line); two changes 13 unchanged lines apart, seven lines before the
//          first and eight after the last, so context is cut three times;
//  delta:  a block header per block, a reformatted pair, a paired and an
//          unpaired insert, a delete after the last match; with ovsum no
//          body, one page header over the summary;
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
// deck:
//  deck:   a replace for a changed line, an insert of two old lines, and a
//          replace for a pair that differs only in spacing (lengths differ);
//  deckdp: with dpds, a respaced pair with comment parts joined to a changed
//          line: the data lines are the indexed old lines with their comment
//          parts, not the whole-line comment that stands between them;
//  rdr:    an empty new file, so the deck shows every old line as read: a tab
//          expanded to the next stop, a lone CR, an empty line as one blank,
//          an end-of-file character kept with ieof or ending the input early.
const GoldenCase kCases[] = {
    {"LongBasic", Folder::Listing, "basic", "long", "long_basic.golden"},
    {"LongLorl", Folder::Listing, "basic", "long lorl", "long_lorl.golden"},
    {"LongRovr", Folder::Listing, "basic", "long rovr", "long_rovr.golden"},
    {"CntlBasic", Folder::Listing, "basic", "cntl", "cntl_basic.golden"},
    {"ChngDefaultType", Folder::Listing, "basic", "", "chng_basic.golden"},
    {"DeltaBasic", Folder::Listing, "basic", "delta", "delta_basic.golden"},
    {"OvsumBasic", Folder::Listing, "basic", "ovsum", "ovsum_basic.golden"},
    {"LongIcas", Folder::Listing, "case", "long icas", "long_icas.golden"},
    {"LongCase", Folder::Listing, "case", "long", "long_case.golden"},
    {"LongMx80Subc", Folder::Listing, "sub", "long subc=\\\"#\\\" mx80", "long_mx80_subc.golden", true},
    {"LongDcpp", Folder::Listing, "dp", "long dcpp", "long_dcpp.golden"},
    {"LongDcppXdpl", Folder::Listing, "dp", "long dcpp xdpl", "long_dcpp_xdpl.golden"},
    {"LongDcppSameFiles", Folder::Listing, "dpsame", "long dcpp", "long_dcpp_same.golden"},
    {"LongFmvl", Folder::Listing, "mv", "long fmvl", "long_fmvl.golden"},
    {"LongNoFmvl", Folder::Listing, "mv", "long", "long_nomv.golden"},
    {"ChngGaps", Folder::Listing, "gap", "chng", "chng_gap.golden"},
    {"LongDvfs", Folder::Listing, "vb", "long dvfs", "long_dvfs.golden"},
    {"LongDblk", Folder::Listing, "blk", "long dblk", "long_dblk.golden"},
    {"DeltaDblk", Folder::Listing, "blk", "delta dblk", "delta_dblk.golden"},
    {"LongEofEndsInput", Folder::Listing, "eof", "long", "long_eof.golden"},
    {"LongIeofKeepsChar", Folder::Listing, "eof", "long ieof", "long_ieof.golden"},
    {"ChngGap13DefaultType", Folder::ListingMixed, "gap13", "", "chng_gap13_default.golden"},
    {"DeltaMixedBlocks", Folder::ListingMixed, "delta", "delta", "delta_mixed.golden"},
    {"OvsumMixedBlocks", Folder::ListingMixed, "delta", "ovsum", "ovsum_mixed.golden"},
    {"LongLorlRun", Folder::ListingMixed, "lorl", "long lorl", "long_lorl_run.golden"},
    {"ChngSubcIcas", Folder::ListingMixed, "subc", "subc=\\\"#\\\" icas", "chng_subc_icas.golden"},
    {"LongDcppPartial", Folder::ListingMixed, "dcpp", "long dcpp", "long_dcpp_part.golden"},
    {"CntlNoTypeKeyword", Folder::ListingMixed, "cntl", "cntl dcpp xtab=3", "cntl_notype.golden"},
    {"ChngLorlDcpp", Folder::ListingMixed, "chlorl", "chng lorl dcpp", "chng_lorl_dcpp.golden"},
    {"DeckRecords", Folder::Deck, "deck", "revdel", "revdel_deck.golden"},
    {"DeckCommentLinesKept", Folder::Deck, "deckdp", "revdel dpds", "revdel_dpds.golden"},
    {"DeckReaderTabsEndsIeof", Folder::Deck, "rdr", "revdel xtab=4 ieof", "revdel_reader_ieof.golden"},
    {"DeckReaderEarlyEof", Folder::Deck, "rdr", "revdel xtab=4", "revdel_reader_eof.golden"},
};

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

// A golden update deck with its markers filled in for this run, CR LF line
// ends: the title records, and DEL-HSH as the check value of every raw byte
// before the trailer record, line ends excluded.
std::string ExpandDeck(const std::string& text, const Scratch& s) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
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
  return want;
}

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, MatchesHandDerivedOutput) {
  const GoldenCase& c = GetParam();
  const std::string dir = std::string(KVEX_TEST_DATA) + "/" + FolderName(c.folder) + "/";
  Scratch s;
  s.SetInputs(ReadAll(dir + c.pair + "_new.txt"), ReadAll(dir + c.pair + "_old.txt"));
  const std::string got = s.Run(c.words);
  const std::string text = ReadAll(dir + c.want);
  ASSERT_FALSE(text.empty()) << "no golden file " << dir << c.want;
  const std::string want = c.folder == Folder::Deck ? ExpandDeck(text, s) : Expand(text, s, c.cut80);
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(kCases), kvextest::ByCaseName());

// ---- Runs of more than one section ---------------------------------------------

std::string Num4(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "line %04d", n);
  return b;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string M(const std::string& t, long n, long o, long len = -1) { return Lst("", t, n, "", o, len); }

std::vector<std::string> Summary(long mat, long ins, long del, long pair, long newTot, long oldTot,
                                 const char* type, long longest) {
  std::vector<std::string> out;
  auto row = [](long lv, const std::string& lt, bool right, long rv, const std::string& rt) {
    std::string b(132, ' ');
    auto put = [&](size_t col, const std::string& s) { b.replace(col, s.size(), s); };
    put(7, lt);
    std::string l = std::to_string(lv);
    put(7 - l.size(), l);
    if (right) {
      put(41, rt);
      std::string r = std::to_string(rv);
      put(40 - r.size(), r);
    }
    return b.substr(0, b.find_last_not_of(' ') + 1);
  };
  out.push_back(row(mat, " NUMBER OF LINE MATCHES ", true, ins + del - pair,
                    " TOTAL CHANGES (PAIRED+NONPAIRED CHNG) "));
  out.push_back(row(0, " REFORMATTED LINES ", true, pair, " PAIRED CHANGES (REFM+PAIRED INS/DEL) "));
  out.push_back(row(ins, " NEW FILE LINE INSERTIONS ", true, ins - pair, " NON-PAIRED INSERTS "));
  out.push_back(row(del, " OLD FILE LINE DELETIONS ", true, del - pair, " NON-PAIRED DELETES "));
  out.push_back(row(newTot, " NEW FILE LINES PROCESSED ", false, 0, ""));
  out.push_back(row(oldTot, " OLD FILE LINES PROCESSED ", false, 0, ""));
  std::string t = " LISTING TYPE = " + std::string(type) + "   LONGEST LINE = ";
  std::string v = std::to_string(longest);
  t.resize(42 - v.size(), ' ');
  out.push_back(t + v);
  return out;
}

const char* kRuler =
    "ID  ----+----1----+----2----+----3----+----4----+----5----+----6----+----7----+----8 NEW "
    "REF# CHNG TYPE  OLD REF#";

// Two sections that both differ: the context of the change listing flows
// from the end of the first section into the second.
TEST(ListingSections, ChngContextFlowsAcrossSections) {
  std::vector<std::string> nl, ol;
  for (int i = 1; i <= 8010; ++i) {
    nl.push_back(Num4(i));
    ol.push_back(Num4(i));
  }
  nl[4] = "new five";
  ol[4] = "old five";
  nl[8003] = "new 8004";
  ol[8003] = "old 8004";
  Scratch s;
  s.SetInputs(Join(nl), Join(ol));

  std::vector<std::string> w = {" ", "@NEW@", "@OLD@", kRuler};
  w.push_back(M(Num4(1), 1, 1, 4));
  for (int i = 2; i <= 4; ++i) w.push_back(M(Num4(i), i, i));
  w.push_back(Lst("I - ", "new five", 5, "INSERT(NEW)  ", -1, 1));
  w.push_back(Lst("D - ", "old five", -1, "DELETE(OLD)  ", 5, 1));
  w.push_back(M(Num4(6), 6, 6, 7995));
  for (int i = 7; i <= 11; ++i) w.push_back(M(Num4(i), i, i));
  w.push_back(" *** CHANGE SECTION CUTOFF ******************************");
  for (int i = 7998; i <= 8000; ++i) w.push_back(M(Num4(i), i, i));
  w.push_back(M(Num4(8001), 8001, 8001, 3));
  for (int i = 8002; i <= 8003; ++i) w.push_back(M(Num4(i), i, i));
  w.push_back(Lst("I - ", "new 8004", 8004, "INSERT(NEW)  ", -1, 1));
  w.push_back(Lst("D - ", "old 8004", -1, "DELETE(OLD)  ", 8004, 1));
  w.push_back(M(Num4(8005), 8005, 8005, 6));
  for (int i = 8006; i <= 8010; ++i) w.push_back(M(Num4(i), i, i));
  for (const char* l : {" ", "@NEW@", "@OLD@", " LINE COMPARE SUMMARY AND STATISTICS"}) w.push_back(l);
  for (auto& l : Summary(8008, 2, 2, 2, 8010, 8010, "Chng ", 9)) w.push_back(l);
  w.push_back(" INFORM01: The processed files have differences            .");

  const std::string want = Expand(Join(w), s);
  const std::string got = s.Run("chng");
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

// A first section without difference is not listed by the change listing;
// its lines only count as matches.
TEST(ListingSections, UndifferingFirstSectionOnlyCounts) {
  std::vector<std::string> nl, ol;
  for (int i = 1; i <= 8005; ++i) {
    nl.push_back(Num4(i));
    ol.push_back(Num4(i));
  }
  nl[8002] = "new 8003";
  ol[8002] = "old 8003";
  Scratch s;
  s.SetInputs(Join(nl), Join(ol));

  std::vector<std::string> w = {" ", "@NEW@", "@OLD@", kRuler};
  w.push_back(M(Num4(8001), 8001, 8001, 2));
  w.push_back(M(Num4(8002), 8002, 8002));
  w.push_back(Lst("I - ", "new 8003", 8003, "INSERT(NEW)  ", -1, 1));
  w.push_back(Lst("D - ", "old 8003", -1, "DELETE(OLD)  ", 8003, 1));
  w.push_back(M(Num4(8004), 8004, 8004, 2));
  w.push_back(M(Num4(8005), 8005, 8005));
  for (const char* l : {" ", "@NEW@", "@OLD@", " LINE COMPARE SUMMARY AND STATISTICS"}) w.push_back(l);
  for (auto& l : Summary(8004, 1, 1, 1, 8005, 8005, "Chng ", 9)) w.push_back(l);
  w.push_back(" INFORM01: The processed files have differences            .");

  const std::string want = Expand(Join(w), s);
  const std::string got = s.Run("chng");
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

// Title lines: a path of 84 characters gets " - " and the date, one of 85
// does not; a path longer than 114 characters is cut at 114.
TEST(ListingTitles, DateOnlyForShortPathsAndCutAt114) {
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

TEST(ListingTypes, FourTypesShowOneClassification) {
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
