// The comparison as data ("pairs="): the rows and totals agree with the long
// listing of the same inputs, every line of both files comes exactly once in
// file order with its bytes as in the file, the records follow the format,
// and the data file is written completely or not at all.
#include <sys/wait.h>

#include <random>

#include "Driver.h"
#include "PairsJson.h"
#include "RowFeed.h"
#include "kvexeng.h"
#include "listing_support.h"
#include "pairs_support.h"
#include "../support/case_name.h"

namespace {

using lsttest::ReadAll;
using lsttest::Scratch;
using lsttest::SplitCrLf;
using lsttest::WriteAll;
using pairstest::json;
using pairstest::Pairs;

// Runs the engine in s's directory with the words and returns its exit code.
int EngineRc(const Scratch& s, const std::string& words) {
  const std::string cmd =
      "cd '" + s.Dir() + "' && '" KVEX_ENGINE_EXE "' " + words + " >/dev/null 2>&1";
  const int st = std::system(cmd.c_str());
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Runs new.txt against old.txt with the words, the listing to out.lst and
// the rows to p.jsonl, and reads the rows back.
Pairs RunPairs(const Scratch& s, const std::string& words, int* rc = nullptr) {
  std::remove(s.Path("p.jsonl").c_str());
  std::remove(s.Path("out.lst").c_str());
  const int code = EngineRc(s, "new.txt old.txt " + words + " ot=out.lst pairs=p.jsonl");
  if (rc != nullptr) *rc = code;
  return pairstest::ParsePairs(ReadAll(s.Path("p.jsonl")));
}

// The rows without the header's listing type, for comparing runs.
std::vector<std::string> RowDumps(const Pairs& p) {
  std::vector<std::string> out;
  for (const json& r : p.rows) out.push_back(r.dump());
  return out;
}

// ---- Generated pairs -----------------------------------------------------------

struct GenSpec {
  const char* name;
  const char* words;   // options after the two names
  int lines;           // lines of the old file
  unsigned seed;
  bool eofChars;       // end-of-file characters inside lines ("ieof")
};

// Source-like lines with comments, blanks, tabs, case, long and invalid
// UTF-8 lines and mixed line ends; the new file is the old one edited:
// lines changed, reformatted, recased, inserted, deleted and a block moved.
std::pair<std::string, std::string> Generate(const GenSpec& g) {
  std::mt19937 rng(g.seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto line = [&](int k) -> std::string {
    switch (pick(14)) {
      case 0: return "int value" + std::to_string(k) + " = " + std::to_string(k * 7) + ";";
      case 1: return "    return total" + std::to_string(k % 13) + ";";
      case 2: return "// comment " + std::to_string(k);
      case 3: return "call(a, b); // note " + std::to_string(k % 5);
      case 4: return "";
      case 5: return "\tindented\tby tab " + std::to_string(k);
      case 6: return "{ pascal comment " + std::to_string(k) + " } x := " + std::to_string(k) + ";";
      case 7: return "MiXeD CaSe Line " + std::to_string(k % 17);
      case 8: return "caf\xc3\xa9 " + std::to_string(k);        // valid UTF-8
      case 9: return "bad \xff\xfe byte " + std::to_string(k);  // not UTF-8
      case 10: return std::string(1000 + pick(2100), static_cast<char>('a' + k % 26));
      case 11: return "ctrl \x01\x7f and nul " + std::string(1, '\0') + std::to_string(k);
      case 12: return g.eofChars ? "eof \x1a inside " + std::to_string(k) : "plain " + std::to_string(k);
      default: return "statement_" + std::to_string(k % 50) + "();";
    }
  };
  std::vector<std::string> old;
  for (int k = 0; k < g.lines; ++k) old.push_back(line(k));
  std::vector<std::string> nw;
  for (int k = 0; k < g.lines; ++k) {
    const int a = pick(100);
    std::string l = old[static_cast<std::size_t>(k)];
    if (a < 4) continue;  // deleted
    if (a < 8) nw.push_back(line(g.lines + k));  // inserted before
    if (a < 11) {
      l = line(3 * g.lines + k);  // changed
    } else if (a < 14 && !l.empty()) {
      l.insert(l.size() / 2, "  ");  // reformatted
    } else if (a < 16) {
      for (char& c : l)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);  // recased
    } else if (a < 18) {
      l += " // new note";  // comment changed or added
    }
    nw.push_back(l);
  }
  // A block moved towards the end.
  if (nw.size() > 40) {
    const auto from = nw.begin() + static_cast<std::ptrdiff_t>(nw.size() / 5);
    std::vector<std::string> block(from, from + 6);
    nw.erase(from, from + 6);
    nw.insert(nw.end() - 10, block.begin(), block.end());
  }
  auto join = [&](const std::vector<std::string>& ls) {
    std::string out;
    for (std::size_t i = 0; i < ls.size(); ++i) {
      out += ls[i];
      const int e = pick(20);
      if (i + 1 == ls.size() && e < 5) break;  // last line without line end
      out += e < 12 ? "\n" : e < 18 ? "\r\n" : "\r";
    }
    return out;
  };
  return {join(nw), join(old)};
}

// The bytes the reader takes as lines: without "ieof" an end-of-file
// character ends the input, and one that is a file's last byte is never data.
std::string LineBytes(const std::string& file, bool ieof) {
  std::string s = file;
  if (!ieof) {
    const std::size_t e = s.find('\x1a');
    if (e != std::string::npos) s.resize(e);
  }
  if (!s.empty() && s.back() == '\x1a') s.pop_back();
  return s;
}

void PrintTo(const GenSpec& g, std::ostream* os) { *os << g.name; }

class PairsAgreeWithLong : public ::testing::TestWithParam<GenSpec> {};

TEST_P(PairsAgreeWithLong, RowsTotalsAndBytes) {
  const GenSpec& g = GetParam();
  Scratch s;
  const auto [nw, old] = Generate(g);
  s.SetInputs(nw, old);
  const std::string words = std::string("long ") + g.words;
  int rc = -1;
  const Pairs p = RunPairs(s, words, &rc);
  ASSERT_EQ(rc, 0);
  pairstest::CheckSchema(p);
  ASSERT_TRUE(p.parsed);
  const std::string listing = ReadAll(s.Path("out.lst"));
  const std::string w = g.words;
  const bool lorl = w.find("lorl") != std::string::npos;
  const bool xdpl = w.find("xdpl") != std::string::npos;
  const bool ieof = w.find("ieof") != std::string::npos;
  const bool xtab = w.find("xtab") != std::string::npos;

  // The rows stand for the listing's lines one for one, in its order.
  const auto want = pairstest::ExpectedBody(p, lorl, xdpl);
  const auto got = pairstest::ListingBody(SplitCrLf(listing));
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(want[i].flag, got[i].flag) << "listing line " << i;
    ASSERT_EQ(want[i].newNum, got[i].newNum) << "listing line " << i;
    ASSERT_EQ(want[i].oldNum, got[i].oldNum) << "listing line " << i;
    if (!want[i].type.empty()) {
      ASSERT_EQ(want[i].type, got[i].type) << "listing line " << i;
    }
    // The listing shows the text as the reader expands and blanks it.
    if (!xtab && !xdpl) {
      ASSERT_EQ(want[i].text, got[i].text) << "listing line " << i;
    }
  }

  // The totals are the summary's.
  const auto sum = pairstest::ListingSummary(listing);
  const json& t = p.totals;
  EXPECT_EQ(t.at("matched"), sum.matched);
  EXPECT_EQ(t.at("reformatted"), sum.reformatted);
  EXPECT_EQ(t.at("inserted"), sum.inserted);
  EXPECT_EQ(t.at("deleted"), sum.deleted);
  EXPECT_EQ(t.at("new_lines"), sum.newLines);
  EXPECT_EQ(t.at("old_lines"), sum.oldLines);
  EXPECT_EQ(t.at("reformatted").get<long>() + t.at("pair_changes").get<long>(), sum.paired);
  if (sum.dpNew >= 0) {
    EXPECT_EQ(t.at("dp_new"), sum.dpNew);
    EXPECT_EQ(t.at("dp_new_partial"), sum.dpNewPart);
    EXPECT_EQ(t.at("dp_old"), sum.dpOld);
    EXPECT_EQ(t.at("dp_old_partial"), sum.dpOldPart);
  }
  EXPECT_EQ(t.at("end_message"), "The processed files have differences            .");

  // ... and the rows' own counts.
  auto n = pairstest::KindCounts(p);
  EXPECT_EQ(n["match"], t.at("matched").get<long>());
  EXPECT_EQ(n["reformat"], t.at("reformatted").get<long>());
  EXPECT_EQ(n["insert"] + n["moved-insert"], t.at("inserted").get<long>());
  EXPECT_EQ(n["delete"] + n["moved-delete"], t.at("deleted").get<long>());
  EXPECT_EQ(n["moved-insert"], t.at("moved").get<long>());
  EXPECT_EQ(n["ignored-new"], t.at("dp_new").get<long>());
  EXPECT_EQ(n["ignored-old"], t.at("dp_old").get<long>());

  // Every line of both files once, in file order, with its bytes as in the file.
  std::int64_t newLines = 0, oldLines = 0;
  EXPECT_TRUE(pairstest::RebuildSide(p, "new", &newLines) == LineBytes(nw, ieof))
      << "the new file's bytes are not rebuilt";
  EXPECT_TRUE(pairstest::RebuildSide(p, "old", &oldLines) == LineBytes(old, ieof))
      << "the old file's bytes are not rebuilt";
  EXPECT_EQ(newLines, t.at("new_lines").get<long>() + t.at("dp_new").get<long>());
  EXPECT_EQ(oldLines, t.at("old_lines").get<long>() + t.at("dp_old").get<long>());
}

// Sizes above 8000 lines give several sections, the moved block crosses
// one; every option family is in force in some case.
const GenSpec kGenerated[] = {
    {"plain", "", 300, 1, false},
    {"two_sections", "", 9500, 2, false},
    {"three_sections_fmvl", "fmvl", 17000, 3, false},
    {"icas", "icas", 2000, 4, false},
    {"rovr", "rovr", 2000, 5, false},
    {"lorl", "lorl", 2000, 6, false},
    {"fmvl_lorl_icas", "fmvl lorl icas", 9000, 7, false},
    {"dcpp", "dcpp", 3000, 8, false},
    {"dcpp_lorl", "dcpp lorl", 9000, 9, false},
    {"ddlc_xdpl", "ddlc xdpl", 3000, 10, false},
    {"dcpp_xdpl_fmvl", "dcpp xdpl fmvl", 9000, 11, false},
    {"dblk", "dblk", 3000, 12, false},
    {"xtab", "xtab=4", 3000, 13, false},
    {"xtab_dcpp", "xtab=8 dcpp", 9000, 14, false},
    {"ieof", "ieof", 3000, 15, true},
    {"eof_ends_input", "", 3000, 16, true},
};

INSTANTIATE_TEST_SUITE_P(Generated, PairsAgreeWithLong, ::testing::ValuesIn(kGenerated),
                         kvextest::ByCaseName());

// ---- The rows do not depend on the listing type ---------------------------------

struct TypeSpec {
  const char* name;
  const char* words;
  int lines;
  unsigned seed;
  int sameHead;  // lines put in front of both files, so that sections without a
                 // difference come first
};

void PrintTo(const TypeSpec& t, std::ostream* os) { *os << t.name; }

class PairsListingType : public ::testing::TestWithParam<TypeSpec> {};

TEST_P(PairsListingType, SameRowsAndTotalsAsLong) {
  const TypeSpec& ts = GetParam();
  Scratch s;
  auto [nw, old] = Generate({ts.name, ts.words, ts.lines, ts.seed, false});
  std::string head;
  for (int k = 0; k < ts.sameHead; ++k) head += "same line " + std::to_string(k) + "\n";
  s.SetInputs(head + nw, head + old);
  const Pairs want = RunPairs(s, std::string("long ") + ts.words);
  ASSERT_TRUE(want.parsed);
  for (const char* type : {"chng", "delta", "ovsum", "nolst"}) {
    SCOPED_TRACE(type);
    const Pairs got = RunPairs(s, std::string(type) + " " + ts.words);
    ASSERT_TRUE(got.parsed);
    EXPECT_EQ(got.header.at("options").at("listing"), type);
    EXPECT_EQ(RowDumps(got), RowDumps(want));
    EXPECT_EQ(got.totals.dump(), want.totals.dump());
  }
}

const TypeSpec kTypes[] = {
    {"plain", "", 500, 21, 0},
    {"equal_sections_first", "", 500, 22, 8500},
    {"equal_sections_first_dcpp", "dcpp fmvl", 3000, 23, 16500},
    {"icas_lorl", "icas lorl", 9000, 24, 0},
};

INSTANTIATE_TEST_SUITE_P(Types, PairsListingType, ::testing::ValuesIn(kTypes),
                         kvextest::ByCaseName());

// With nolst the data file is the only output and its totals are a long run's.
TEST(PairsNolst, OnlyOutputWithTheTruth) {
  Scratch s;
  s.SetInputs("a\nb\nc\n", "a\nx\nc\n");
  ASSERT_EQ(EngineRc(s, "new.txt old.txt nolst pairs=p.jsonl"), 0);
  const Pairs p = pairstest::ParsePairs(ReadAll(s.Path("p.jsonl")));
  ASSERT_TRUE(p.parsed);
  EXPECT_FALSE(std::filesystem::exists(s.Path("Korvex.Del")));
  EXPECT_EQ(p.totals.at("inserted"), 1);
  EXPECT_EQ(p.totals.at("deleted"), 1);
  EXPECT_EQ(p.totals.at("pair_changes"), 1);
  EXPECT_EQ(p.totals.at("end_message"), "The processed files have differences            .");
}

// ---- Small pairs: the rows a reader expects -------------------------------------

struct SmallCase {
  const char* name;
  std::string nw, old;
  const char* words;
  // Each row as kind:new:old (- for none), then :p<partner> for moved rows,
  // and :cut when a side is cut; rows separated by blanks.
  const char* rows;
};

std::string Compact(const Pairs& p) {
  std::string out;
  auto num = [](const json& v) { return v.is_null() ? std::string("-") : std::to_string(v.get<long>()); };
  for (const json& r : p.rows) {
    if (!out.empty()) out += ' ';
    out += r.at("kind").get<std::string>() + ":" + num(r.at("new")) + ":" + num(r.at("old"));
    if (r.contains("partner")) out += ":p" + num(r.at("partner"));
    if (r.at("new_cut") == true || r.at("old_cut") == true) out += ":cut";
  }
  return out;
}

void PrintTo(const SmallCase& c, std::ostream* os) { *os << c.name; }

class PairsSmall : public ::testing::TestWithParam<SmallCase> {};

TEST_P(PairsSmall, Rows) {
  const SmallCase& c = GetParam();
  Scratch s;
  s.SetInputs(c.nw, c.old);
  const Pairs p = RunPairs(s, c.words);
  pairstest::CheckSchema(p);
  ASSERT_TRUE(p.parsed);
  EXPECT_EQ(Compact(p), c.rows);
  std::int64_t n = 0;
  const bool ieof = std::string(c.words).find("ieof") != std::string::npos;
  EXPECT_EQ(pairstest::RebuildSide(p, "new", &n), LineBytes(c.nw, ieof));
  EXPECT_EQ(pairstest::RebuildSide(p, "old", &n), LineBytes(c.old, ieof));
}

const std::string k1030(1030, 'x');
const std::string k1024(1024, 'y');
const std::string kTabs(200, '\t');

const SmallCase kSmall[] = {
    {"equal", "a\nb\n", "a\nb\n", "", "match:1:1 match:2:2"},
    {"insert", "a\nn\nb\n", "a\nb\n", "", "match:1:1 insert:2:- match:3:2"},
    {"delete", "a\nb\n", "a\no\nb\n", "", "match:1:1 delete:-:2 match:2:3"},
    {"reformat", "a  b\n", "a b\n", "", "reformat:1:1"},
    {"reformat_counted_as_match", "a  b\n", "a b\n", "rovr", "match:1:1"},
    {"paired_change", "a\nn1\nn2\nb\n", "a\no1\no2\nb\n", "",
     "match:1:1 insert:2:- delete:-:2 insert:3:- delete:-:3 match:4:4"},
    {"unequal_runs", "a\nn1\nn2\nn3\nb\n", "a\no1\nb\n", "",
     "match:1:1 insert:2:- insert:3:- insert:4:- delete:-:2 match:5:3"},
    {"moved", "b\nc\nd\ne\nf\na\n", "a\nb\nc\nd\ne\nf\n", "fmvl",
     "moved-delete:-:1:p6 match:1:2 match:2:3 match:3:4 match:4:5 match:5:6 moved-insert:6:-:p1"},
    {"not_moved_without_fmvl", "b\nc\nd\ne\nf\na\n", "a\nb\nc\nd\ne\nf\n", "",
     "delete:-:1 match:1:2 match:2:3 match:3:4 match:4:5 match:5:6 insert:6:-"},
    {"dont_process", "a\n// x\nb\n", "a\nb\n// y\n", "dcpp",
     "match:1:1 ignored-new:2:- match:3:2 ignored-old:-:3"},
    {"dont_process_in_a_paired_block", "n\n// x\nb\n", "o\nb\n", "dcpp",
     "insert:1:- ignored-new:2:- delete:-:1 match:3:2"},
    {"long_line_cut", k1030 + "\n", k1030 + "\n", "", "match:1:1:cut match:2:2"},
    {"line_of_exactly_1024", k1024 + "\nz\n", k1024 + "\nz\n", "", "match:1:1 match:2:2"},
    {"full_line_before_a_final_eof_char", k1024 + "\x1a", k1024 + "\x1a", "", "match:1:1"},
    {"full_line_before_a_kept_eof_char", k1024 + "\x1az\n", k1024 + "\x1az\n", "ieof",
     "match:1:1:cut match:2:2"},
    {"full_line_before_an_early_eof_char", k1024 + "\x1az\n", k1024 + "\x1az\n", "",
     "match:1:1"},
    {"tabs_expanded_past_the_cut", kTabs + "\n", kTabs + "\n", "xtab=8", "match:1:1:cut match:2:2"},
    {"empty_new_file", "", "a\n", "", "delete:-:1"},
    {"both_empty", "", "", "", ""},
    {"line_ends", "a\r\nb\rc", "a\nb\r\nc\n", "", "match:1:1 match:2:2 match:3:3"},
};

INSTANTIATE_TEST_SUITE_P(Table, PairsSmall, ::testing::ValuesIn(kSmall),
                         kvextest::ByCaseName());

// A moved line carries its partner's number and the line ends are named.
TEST(PairsFields, MovedPartnersAndLineEnds) {
  Scratch s;
  std::string old, nw;
  for (int k = 1; k <= 12; ++k) old += "line number " + std::to_string(k) + "\n";
  nw = old;
  const std::string moved = "line number 3\n";
  nw.erase(nw.find(moved), moved.size());
  nw += moved;
  s.SetInputs(nw, old);
  const Pairs p = RunPairs(s, "fmvl");
  ASSERT_TRUE(p.parsed);
  bool sawIns = false, sawDel = false;
  for (const json& r : p.rows) {
    if (r.at("kind") == "moved-insert") {
      sawIns = true;
      EXPECT_EQ(r.at("new"), 12);
      EXPECT_EQ(r.at("partner"), 3);
      EXPECT_EQ(r.at("new_text"), "line number 3");
    }
    if (r.at("kind") == "moved-delete") {
      sawDel = true;
      EXPECT_EQ(r.at("old"), 3);
      EXPECT_EQ(r.at("partner"), 12);
    }
  }
  EXPECT_TRUE(sawIns && sawDel);
}

// Texts that are not UTF-8 are written byte for byte and flagged; valid
// UTF-8 stays as it is.
TEST(PairsFields, RawAndUtf8Texts) {
  struct Case {
    std::string text;
    bool raw;
  };
  const Case cases[] = {
      {"caf\xc3\xa9", false},      {"\xe2\x82\xac euro", false}, {"\xf0\x9f\x98\x80", false},
      {"bad \xff", true},          {"overlong \xc0\x80", true},  {"surrogate \xed\xa0\x80", true},
      {"beyond \xf5\x80\x80\x80", true}, {"cut \xe2\x82", true}, {std::string("nul \0 x", 7), false},
  };
  Scratch s;
  std::string nw;
  for (const Case& c : cases) nw += c.text + "\n";
  s.SetInputs(nw, "");
  const Pairs p = RunPairs(s, "");
  pairstest::CheckSchema(p);
  ASSERT_EQ(p.rows.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json& r = p.rows[i];
    EXPECT_EQ(r.contains("new_raw"), cases[i].raw) << i;
    EXPECT_EQ(r.contains("raw"), cases[i].raw) << i;
    EXPECT_EQ(pairstest::SideBytes(r, "new"), cases[i].text) << i;
  }
}

// The header names both files and the options in force.
TEST(PairsFields, Header) {
  Scratch s;
  s.SetInputs("a\n", "a\n");
  const Pairs p = RunPairs(s, "delta icas xtab=4 'subc=\"#\"' ddlc");
  ASSERT_TRUE(p.parsed);
  EXPECT_EQ(p.header.at("new").at("name"), s.Path("new.txt"));
  EXPECT_EQ(p.header.at("old").at("name"), s.Path("old.txt"));
  EXPECT_EQ(p.header.at("new").at("size"), 2);
  EXPECT_EQ(p.header.at("options").at("listing"), "delta");
  EXPECT_EQ(p.header.at("options").at("xtab"), 4);
  EXPECT_EQ(p.header.at("options").at("keywords"),
            json::parse(R"(["icas","xtab=4","subc=\"#\"","ddlc"])"));
  EXPECT_EQ(p.totals.at("end_message"),
            "The processed files compare as filtered equivalent files. ");
}

// ---- The data file is written completely or not at all ----------------------------

TEST(PairsFile, NeverReplacesAnInput) {
  Scratch s;
  s.SetInputs("new\n", "old\n");
  for (const char* name : {"new.txt", "old.txt", "./old.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(EngineRc(s, std::string("new.txt old.txt ot=out.lst pairs=") + name), 24);
    EXPECT_EQ(ReadAll(s.Path("new.txt")), "new\n");
    EXPECT_EQ(ReadAll(s.Path("old.txt")), "old\n");
    EXPECT_FALSE(std::filesystem::exists(s.Path("out.lst")));
  }
  ASSERT_EQ(symlink(s.Path("old.txt").c_str(), s.Path("link").c_str()), 0);
  EXPECT_EQ(EngineRc(s, "new.txt old.txt pairs=link"), 24);
  EXPECT_EQ(ReadAll(s.Path("old.txt")), "old\n");
  EXPECT_EQ(EngineRc(s, "new.txt old.txt ot=same pairs=same"), 24);
}

TEST(PairsFile, FailedRunLeavesTheFileAsItWas) {
  Scratch s;
  s.SetInputs("a\n", "b\n");
  WriteAll(s.Path("p.jsonl"), "earlier\n");
  EXPECT_EQ(EngineRc(s, "missing.txt old.txt ot=out.lst pairs=p.jsonl"), 16);
  EXPECT_EQ(ReadAll(s.Path("p.jsonl")), "earlier\n");
  EXPECT_EQ(EngineRc(s, "new.txt missing.txt ot=out.lst pairs=p.jsonl"), 8);
  EXPECT_EQ(ReadAll(s.Path("p.jsonl")), "earlier\n");
  EXPECT_EQ(EngineRc(s, "new.txt old.txt ot=out.lst pairs=nodir/p.jsonl"), 24);
  // No temporary file stays behind.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(s.Dir())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 4);  // new.txt, old.txt, p.jsonl, out.lst
  // A run that succeeds replaces the earlier file.
  EXPECT_EQ(EngineRc(s, "new.txt old.txt ot=out.lst pairs=p.jsonl"), 0);
  EXPECT_TRUE(pairstest::ParsePairs(ReadAll(s.Path("p.jsonl"))).parsed);
}

// A device is written directly; a write that fails ends the run with the
// listing's code and a message, and the command block is not told of success.
TEST(PairsFile, WriteErrorOnADevice) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Scratch s;
  s.SetInputs("a\n", "b\n");
  const std::string cmd = "cd '" + s.Dir() + "' && '" KVEX_ENGINE_EXE
                          "' new.txt old.txt ot=out.lst pairs=/dev/full >out.txt 2>err.txt";
  const int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 24);
  EXPECT_NE(ReadAll(s.Path("err.txt")).find("/dev/full"), std::string::npos);
  EXPECT_EQ(ReadAll(s.Path("out.txt")).find("differences"), std::string::npos);
}

// A name with blanks, quoted on the command line or as one argument.
TEST(PairsFile, QuotedNames) {
  Scratch s;
  s.SetInputs("a\n", "b\n");
  EXPECT_EQ(EngineRc(s, "new.txt old.txt 'pairs=with blank.jsonl'"), 0);
  EXPECT_TRUE(pairstest::ParsePairs(ReadAll(s.Path("with blank.jsonl"))).parsed);
  kvex::Run run;
  EXPECT_EQ(kvex::WINMAIN(run, s.Path("new.txt") + " " + s.Path("old.txt") + " pairs=\"" +
                                   s.Path("quoted name.jsonl") + "\" ot=" + s.Path("x.lst")),
            0);
  EXPECT_TRUE(pairstest::ParsePairs(ReadAll(s.Path("quoted name.jsonl"))).parsed);
  EXPECT_TRUE(std::filesystem::exists(s.Path("x.lst")));
}

// A sink attached by a caller gets the same records as the "pairs=" file,
// here through a writer on an open stream.
TEST(PairsFile, AttachedStreamSinkGetsTheSameRecords) {
  Scratch s;
  s.SetInputs("a\nb  b\nc\n", "a\nb b\nx\n");
  std::FILE* f = std::fopen(s.Path("stream.jsonl").c_str(), "w");
  ASSERT_NE(f, nullptr);
  {
    kvex::Run run;
    kvex::AttachRowSink(run, std::make_shared<kvex::PairsJsonWriter>(f));
    EXPECT_EQ(kvex::WINMAIN(run, s.Path("new.txt") + " " + s.Path("old.txt") + " nolst pairs=" +
                                     s.Path("p.jsonl")),
              0);
  }
  std::fclose(f);
  const std::string viaStream = ReadAll(s.Path("stream.jsonl"));
  EXPECT_EQ(viaStream, ReadAll(s.Path("p.jsonl")));
  const Pairs p = pairstest::ParsePairs(viaStream);
  pairstest::CheckSchema(p);
  EXPECT_EQ(Compact(p), "match:1:1 reformat:2:2 insert:3:- delete:-:3");
}

// ---- The keyword obeys the prefix rule of the keyword table ---------------------------

TEST(PairsKeyword, NoKeywordIsAPrefixOfAnother) {
  const std::vector<std::string> kw = kvex::OptionKeywords();
  ASSERT_NE(std::find(kw.begin(), kw.end(), "pairs="), kw.end());
  for (const std::string& a : kw)
    for (const std::string& b : kw)
      if (&a != &b) {
        EXPECT_NE(b.rfind(a, 0), 0u) << a << " is a prefix of " << b;
      }
}

}  // namespace
