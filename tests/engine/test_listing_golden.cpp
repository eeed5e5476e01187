// Golden listings: small input pairs whose listings were worked out by hand
// from the classification, walk and summary rules, compared byte for byte
// with what the engine program writes.
#include <string>
#include <vector>

#include "listing_support.h"

namespace {

using lsttest::Expand;
using lsttest::FirstDiff;
using lsttest::Lst;
using lsttest::ReadAll;
using lsttest::Scratch;

const std::string DATA = std::string(KVEX_TEST_DATA) + "/listing/";

struct GoldenCase {
  const char* name;
  const char* pair;   // fixture prefix: <pair>_new.txt, <pair>_old.txt
  const char* words;  // listing type and options
  const char* want;   // expected listing, title lines as @NEW@ / @OLD@
  bool cut80;
};

// What each pair exercises:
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
const GoldenCase kCases[] = {
    {"LongBasic", "basic", "long", "long_basic.golden", false},
    {"LongLorl", "basic", "long lorl", "long_lorl.golden", false},
    {"LongRovr", "basic", "long rovr", "long_rovr.golden", false},
    {"CntlBasic", "basic", "cntl", "cntl_basic.golden", false},
    {"ChngDefaultType", "basic", "", "chng_basic.golden", false},
    {"DeltaBasic", "basic", "delta", "delta_basic.golden", false},
    {"OvsumBasic", "basic", "ovsum", "ovsum_basic.golden", false},
    {"LongIcas", "case", "long icas", "long_icas.golden", false},
    {"LongCase", "case", "long", "long_case.golden", false},
    {"LongMx80Subc", "sub", "long subc=\\\"#\\\" mx80", "long_mx80_subc.golden", true},
    {"LongDcpp", "dp", "long dcpp", "long_dcpp.golden", false},
    {"LongDcppXdpl", "dp", "long dcpp xdpl", "long_dcpp_xdpl.golden", false},
    {"LongDcppSameFiles", "dpsame", "long dcpp", "long_dcpp_same.golden", false},
    {"LongFmvl", "mv", "long fmvl", "long_fmvl.golden", false},
    {"LongNoFmvl", "mv", "long", "long_nomv.golden", false},
    {"ChngGaps", "gap", "chng", "chng_gap.golden", false},
    {"LongDvfs", "vb", "long dvfs", "long_dvfs.golden", false},
    {"LongDblk", "blk", "long dblk", "long_dblk.golden", false},
    {"DeltaDblk", "blk", "delta dblk", "delta_dblk.golden", false},
    {"LongEofEndsInput", "eof", "long", "long_eof.golden", false},
    {"LongIeofKeepsChar", "eof", "long ieof", "long_ieof.golden", false},
};

class GoldenListing : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenListing, MatchesHandDerivedListing) {
  const GoldenCase& c = GetParam();
  Scratch s;
  s.SetInputs(ReadAll(DATA + c.pair + "_new.txt"), ReadAll(DATA + c.pair + "_old.txt"));
  const std::string got = s.Run(c.words);
  const std::string want = Expand(ReadAll(DATA + c.want), s, c.cut80);
  EXPECT_EQ(want, got) << FirstDiff(want, got);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenListing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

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

}  // namespace
