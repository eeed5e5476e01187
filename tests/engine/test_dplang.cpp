// The language filters, one table per family of languages, built from
// real-looking snippets. Each case gives the lines of one file and, for each
// line, what the comparison sees: the same text with every comment character
// shown as '~'. From that follow the flags (no '~': compared in full; code
// left: a partial comment line; nothing but comment and blanks: a
// don't-process line) and the recorded comment start (the first '~').
// Every case runs in the compare phase (comments blanked), the listing phase
// (text left as read) and the listing phase with "xdpl" (blanked for good),
// and the state each line hands to the next must be the same in all three.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DpLang.h"
#include "Driver.h"
#include "PrepRecs.h"
#include "listing_support.h"
#include "Filters.h"
#include "kvexeng.h"
#include "../support/case_name.h"

namespace {

using kvex::DpLang;
using preptest::Rec;

struct LangCase {
  const char* name;
  DpLang lang;
  std::vector<std::string> lines;
  std::vector<std::string> seen;  // each line with its comment characters as '~'
  bool openAfter = false;         // something is still open after the last line
};

void PrintTo(const LangCase& c, std::ostream* os) { *os << c.name; }

enum class Phase { Compare, List, ListXdpl };

const char* PhaseName(Phase p) {
  return p == Phase::Compare ? "Compare" : p == Phase::List ? "List" : "ListXdpl";
}

// The filter phase a test phase runs in ("xdpl" is set apart).
kvex::DpPhase FilterPhase(Phase p) {
  return p == Phase::Compare ? kvex::DpPhase::Compare : kvex::DpPhase::Listing;
}

bool SameLangState(const kvex::CmtState& a, const kvex::CmtState& b) {
  return a.LOpen == b.LOpen && a.LClose == b.LClose && a.LLevel == b.LLevel &&
         a.LEscapes == b.LEscapes && std::string(a.LDelim, sizeof a.LDelim) ==
                                         std::string(b.LDelim, sizeof b.LDelim);
}

class LangTest : public ::testing::TestWithParam<std::tuple<LangCase, Phase>> {};

TEST_P(LangTest, Classifies) {
  const LangCase& c = std::get<0>(GetParam());
  const Phase phase = std::get<1>(GetParam());
  ASSERT_EQ(c.lines.size(), c.seen.size());
  kvex::Run R;
  preptest::InitRunBuffers(R);
  R.M.DpOpts = true;
  R.M.DpLangSel = static_cast<std::uint8_t>(c.lang);
  R.M.XDpL = phase == Phase::ListXdpl;
  preptest::BuildList(R.NFB, c.lines);
  std::vector<kvex::CmtState> states;
  for (std::size_t k = 0; k < c.lines.size(); ++k) {
    const std::string& line = c.lines[k];
    const std::string& seen = c.seen[k];
    ASSERT_EQ(line.size(), seen.size()) << c.name << " line " << k + 1;
    SCOPED_TRACE(std::string(c.name) + " " + PhaseName(phase) + " line " + std::to_string(k + 1) +
                 " \"" + line + "\"");
    kvex::WkS* W = Rec(R.NFB, static_cast<int>(k));
    kvex::ProcDpLines(R, &R.NFB, W, FilterPhase(phase));
    const std::size_t first = seen.find('~');
    bool code = false;
    std::string blanked = line;
    for (std::size_t i = 0; i < seen.size(); ++i) {
      if (seen[i] == '~')
        blanked[i] = ' ';
      else
        code |= line[i] != ' ';
    }
    const bool any = first != std::string::npos;
    EXPECT_EQ(W->WkSCmt, any && !code);
    EXPECT_EQ(W->WkSPCmt, any && code);
    EXPECT_EQ(W->CmtOfs, any ? static_cast<int>(first) : -1);
    EXPECT_EQ(preptest::Text(W), phase == Phase::List ? line : blanked);
    states.push_back(R.NFB.Cmt);
  }
  EXPECT_EQ(R.NFB.Cmt.LOpen != 0, c.openAfter) << c.name;
  // The state recorded before each line is the one the line before left.
  for (std::size_t k = 1; k < c.lines.size(); ++k)
    EXPECT_TRUE(SameLangState(Rec(R.NFB, static_cast<int>(k))->CmtBefore, states[k - 1]))
        << c.name << " line " << k + 1;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<LangCase, Phase>>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + PhaseName(std::get<1>(info.param));
}

const auto kPhases = ::testing::Values(Phase::Compare, Phase::List, Phase::ListXdpl);

const std::vector<LangCase> kPython = {
    {"py_hash_after_code", DpLang::Python, {"x = 1  # note", "# whole"},
     {"x = 1  ~~~~~~", "~~~~~~~"}},
    {"py_hash_in_strings", DpLang::Python,
     {"x = \"a # b\"", "y = 'c # d'  # e", "z = \"q\\\"# r\"", "u = r'\\' # s"},
     {"x = \"a # b\"", "y = 'c # d'  ~~~", "z = \"q\\\"# r\"", "u = r'\\' ~~~"}},
    {"py_triple_over_lines", DpLang::Python,
     {"s = \"\"\"doc", "# not a comment", "\"\"\"  # after", "t = '''x'''  # y"},
     {"s = \"\"\"doc", "# not a comment", "\"\"\"  ~~~~~~~", "t = '''x'''  ~~~"}},
    {"py_prefixed_strings", DpLang::Python,
     {"a = f\"{x} # {y}\"", "b = Rb'\\d#'  # raw", "c = B\"#\""},
     {"a = f\"{x} # {y}\"", "b = Rb'\\d#'  ~~~~~", "c = B\"#\""}},
    {"py_open_at_end", DpLang::Python, {"s = '''never", "closed # here"},
     {"s = '''never", "closed # here"}, true},
};
INSTANTIATE_TEST_SUITE_P(Python, LangTest, ::testing::Combine(::testing::ValuesIn(kPython), kPhases),
                         CaseName);

const std::vector<LangCase> kShell = {
    {"sh_word_start", DpLang::Shell, {"echo $# ${#x} a#b  # real", "  # indented", "x=1;# after"},
     {"echo $# ${#x} a#b  ~~~~~~", "  ~~~~~~~~~~", "x=1;~~~~~~~"}},
    {"sh_quotes", DpLang::Shell, {"echo '# no' \"# \\\" no\" # yes", "echo \\# not"},
     {"echo '# no' \"# \\\" no\" ~~~~~", "echo \\# not"}},
    {"sh_string_over_lines", DpLang::Shell, {"msg=\"first", "# inside\"  # out"},
     {"msg=\"first", "# inside\"  ~~~~~"}},
    {"sh_yaml_toml", DpLang::Shell, {"key: \"v # w\"  # c", "[table] # t"},
     {"key: \"v # w\"  ~~~", "[table] ~~~"}},
};
INSTANTIATE_TEST_SUITE_P(Shell, LangTest, ::testing::Combine(::testing::ValuesIn(kShell), kPhases),
                         CaseName);

const std::vector<LangCase> kSql = {
    {"sql_dashes", DpLang::Sql, {"SELECT '--no', \"a--b\" -- yes", "-- whole"},
     {"SELECT '--no', \"a--b\" ~~~~~~", "~~~~~~~~"}},
    {"sql_quote_escape", DpLang::Sql, {"x = 'it''s -- here' /* c */ + 1"},
     {"x = 'it''s -- here' ~~~~~~~ + 1"}},
    {"sql_block_over_lines", DpLang::Sql, {"a /* start", "middle -- x", "end */ b"},
     {"a ~~~~~~~~", "~~~~~~~~~~~", "~~~~~~ b"}},
    {"sql_open_block", DpLang::Sql, {"/* never"}, {"~~~~~~~~"}, true},
};
INSTANTIATE_TEST_SUITE_P(Sql, LangTest, ::testing::Combine(::testing::ValuesIn(kSql), kPhases),
                         CaseName);

const std::vector<LangCase> kLua = {
    {"lua_dashes", DpLang::Lua, {"x = \"--no\" -- yes", "y = [[--no]] -- yes"},
     {"x = \"--no\" ~~~~~~", "y = [[--no]] ~~~~~~"}},
    {"lua_long_comment", DpLang::Lua, {"a --[==[ start", "]] still", "]==] b"},
     {"a ~~~~~~~~~~~~", "~~~~~~~~", "~~~~ b"}},
    {"lua_long_string", DpLang::Lua, {"s = [=[ text", "-- inside ]] ]=] -- out"},
     {"s = [=[ text", "-- inside ]] ]=] ~~~~~~"}},
};
INSTANTIATE_TEST_SUITE_P(Lua, LangTest, ::testing::Combine(::testing::ValuesIn(kLua), kPhases),
                         CaseName);

const std::vector<LangCase> kXml = {
    {"xml_comment", DpLang::Xml, {"<a href=\"x<!--y-->\"><!-- c --></a>", "<!-- whole -->"},
     {"<a href=\"x<!--y-->\">~~~~~~~~~~</a>", "~~~~~~~~~~~~~~"}},
    {"xml_over_lines", DpLang::Xml, {"<b> <!-- open", "still", "--> <i/>"},
     {"<b> ~~~~~~~~~", "~~~~~", "~~~ <i/>"}},
    {"xml_cdata", DpLang::Xml, {"<![CDATA[ <!-- no", "--> ]]> <!-- yes -->"},
     {"<![CDATA[ <!-- no", "--> ]]> ~~~~~~~~~~~~"}},
    {"xml_attribute_over_lines", DpLang::Xml, {"<p title='a", "<!-- b' x=1> <!--c-->"},
     {"<p title='a", "<!-- b' x=1> ~~~~~~~~"}},
};
INSTANTIATE_TEST_SUITE_P(Xml, LangTest, ::testing::Combine(::testing::ValuesIn(kXml), kPhases),
                         CaseName);

const std::vector<LangCase> kCFamily = {
    {"c_strings_and_chars", DpLang::CFamily,
     {"s = \"a // b\"; // c", "c = '\"'; d = \"/*\"; /* e */ f();", "g = '\\''; // h"},
     {"s = \"a // b\"; ~~~~", "c = '\"'; d = \"/*\"; ~~~~~~~ f();", "g = '\\''; ~~~~"}},
    {"c_block_over_lines", DpLang::CFamily, {"int a; /* one", "\" two", "*/ int b;"},
     {"int a; ~~~~~~", "~~~~~", "~~ int b;"}},
    {"cpp_raw_string", DpLang::CFamily, {"auto r = R\"x(// no", ")\" still )x\"; // yes"},
     {"auto r = R\"x(// no", ")\" still )x\"; ~~~~~~"}},
    {"js_template", DpLang::CFamily, {"t = `line // no", "${x} /* no */` // yes"},
     {"t = `line // no", "${x} /* no */` ~~~~~~"}},
    {"rust_lifetime", DpLang::CFamily, {"fn f<'a>(x: &'a str) // c", "let n = 1'000; // d"},
     {"fn f<'a>(x: &'a str) ~~~~", "let n = 1'000; ~~~~"}},
    {"c_open_block", DpLang::CFamily, {"/* never"}, {"~~~~~~~~"}, true},
};
INSTANTIATE_TEST_SUITE_P(CFamily, LangTest,
                         ::testing::Combine(::testing::ValuesIn(kCFamily), kPhases), CaseName);

const std::vector<LangCase> kTex = {
    {"tex_percent", DpLang::Tex, {"50\\% done % note", "% whole", "\\\\% after a break"},
     {"50\\% done ~~~~~~", "~~~~~~~", "\\\\~~~~~~~~~~~~~~~"}},
};
INSTANTIATE_TEST_SUITE_P(Tex, LangTest, ::testing::Combine(::testing::ValuesIn(kTex), kPhases),
                         CaseName);

// "dauto": the file-type table and the "#!" line.
struct AutoCase {
  const char* name;
  const char* first;
  const char* want;  // null: nothing fits
};

class AutoTest : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutoTest, PicksTheOptionOfTheFileType) {
  const char* got = kvex::DpKeywordForFile(GetParam().name, GetParam().first);
  if (GetParam().want == nullptr)
    EXPECT_EQ(got, nullptr) << got;
  else
    EXPECT_STREQ(got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AutoTest,
    ::testing::Values(
        AutoCase{"a.py", "", "dpyt"}, AutoCase{"src/run.SH", "", "dshl"},
        AutoCase{"x.pl", "", "dshl"}, AutoCase{"x.rb", "", "dshl"}, AutoCase{"x.R", "", "dshl"},
        AutoCase{"ci.yml", "", "dshl"}, AutoCase{"c.yaml", "", "dshl"},
        AutoCase{"p.toml", "", "dshl"}, AutoCase{"m.cmake", "", "dshl"},
        AutoCase{"dir/Makefile", "", "dshl"}, AutoCase{"Dockerfile", "", "dshl"},
        AutoCase{"q.sql", "", "dsql"}, AutoCase{"s.lua", "", "dlua"},
        AutoCase{"i.html", "", "dxml"}, AutoCase{"i.htm", "", "dxml"},
        AutoCase{"d.xml", "", "dxml"}, AutoCase{"p.svg", "", "dxml"},
        AutoCase{"s.xsd", "", "dxml"}, AutoCase{"a.c", "", "dcfm"}, AutoCase{"a.h", "", "dcfm"},
        AutoCase{"a.cc", "", "dcfm"}, AutoCase{"a.cpp", "", "dcfm"},
        AutoCase{"a.hpp", "", "dcfm"}, AutoCase{"A.java", "", "dcfm"},
        AutoCase{"a.js", "", "dcfm"}, AutoCase{"a.ts", "", "dcfm"}, AutoCase{"a.cs", "", "dcfm"},
        AutoCase{"a.go", "", "dcfm"}, AutoCase{"a.rs", "", "dcfm"}, AutoCase{"a.kt", "", "dcfm"},
        AutoCase{"a.swift", "", "dcfm"}, AutoCase{"t.tex", "", "dtex"},
        AutoCase{"f.m", "", "dtex"}, AutoCase{"e.erl", "", "dtex"},
        AutoCase{"u.pas", "", "ddlc"}, AutoCase{"u.dpr", "", "ddlc"},
        AutoCase{"u.inc", "", "ddlc"}, AutoCase{"m.bas", "", "dvbc"},
        AutoCase{"c.cls", "", "dvbc"}, AutoCase{"f.frm", "", "dvfc"},
        AutoCase{"f.ctl", "", "dvfc"}, AutoCase{"b.bat", "", "drem"},
        AutoCase{"b.cmd", "", "drem"}, AutoCase{"w.ini", "", "dsem"},
        AutoCase{"x.s", "", "dpds"}, AutoCase{"x.asm", "", "dpds"},
        AutoCase{"tool", "#!/usr/bin/env python3", "dpyt"},
        AutoCase{"tool", "#!/bin/sh -e", "dshl"}, AutoCase{"tool", "#! /bin/bash", "dshl"},
        AutoCase{"tool", "#!/usr/bin/perl -w", "dshl"},
        AutoCase{"tool", "#!/usr/bin/env ruby", "dshl"},
        AutoCase{"tool", "#!/usr/bin/lua5.4", "dlua"}, AutoCase{"tool", "#!/usr/bin/lua", "dlua"},
        AutoCase{"tool", "plain text", nullptr}, AutoCase{"notes.txt", "#!/bin/sh", nullptr},
        AutoCase{"README", "", nullptr}),
    // File names repeat across rows, so the row's index leads.
    [](const ::testing::TestParamInfo<AutoCase>& i) {
      return std::to_string(i.index) + "_" + kvextest::TestNameOf(i.param.name);
    });

}  // namespace

namespace {

// The language keywords stand in the command-line table, and no keyword of
// the table is a prefix of another, or the earlier one would take the later
// one's words.
TEST(LangKeywords, InTheTableAndNoKeywordIsAPrefixOfAnother) {
  const std::vector<std::string> table = kvex::OptionKeywords();
  for (const char* w : {"dpyt", "dshl", "dsql", "dlua", "dxml", "dcfm", "dtex", "dauto"})
    EXPECT_NE(std::find(table.begin(), table.end(), w), table.end()) << w;
  for (const std::string& a : table)
    for (const std::string& b : table)
      if (a != b) {
        EXPECT_NE(b.rfind(a, 0), 0u) << a << " / " << b;
      }
}

// Each language keyword selects its filter alone, the last don't-process
// keyword wins, and "revdel" and "cntl" drop it as they drop "dcpp".
TEST(LangKeywords, SelectOneFilter) {
  const std::pair<const char*, DpLang> words[] = {
      {"dpyt", DpLang::Python}, {"dshl", DpLang::Shell},   {"dsql", DpLang::Sql},
      {"dlua", DpLang::Lua},    {"dxml", DpLang::Xml},     {"dcfm", DpLang::CFamily},
      {"DTEX", DpLang::Tex}};
  for (const auto& [w, l] : words) {
    kvex::Run R;
    kvex::CmdLnBkDown(R, std::string("n o dcpp ") + w);
    EXPECT_EQ(R.M.DpLangSel, static_cast<std::uint8_t>(l)) << w;
    EXPECT_FALSE(R.M.DpCppC) << w;
    kvex::Run S;
    kvex::CmdLnBkDown(S, std::string("n o ") + w + " dcpp");
    EXPECT_EQ(S.M.DpLangSel, 0) << w;
    EXPECT_TRUE(S.M.DpCppC) << w;
  }
  kvex::Run A;
  kvex::CmdLnBkDown(A, "n o dpyt dauto");
  EXPECT_TRUE(A.M.DpAuto);
  EXPECT_EQ(A.M.DpLangSel, 0);
}

// The built program on small files of each language: a change confined to
// comments compares as filtered equivalent; a change inside a string that
// holds a comment marker is a difference; "dauto" takes the option of the
// file's type and the summary names it.
struct E2ECase {
  const char* name;
  const char* file;  // its extension picks the option for "dauto"
  const char* option;
  const char* newText;
  const char* oldText;
  bool differ;
};

class LangRun : public ::testing::TestWithParam<E2ECase> {};

std::string RunEngine(const std::string& dir, const std::string& words) {
  const std::string cmd = "cd '" + dir + "' && '" KVEX_ENGINE_EXE "' " + words + " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p) != nullptr) out += buf;
    pclose(p);
  }
  return out;
}

TEST_P(LangRun, CommentsDoNotCountStringsDo) {
  const E2ECase& c = GetParam();
  const std::string dir = lsttest::MakeTempDir("/tmp/kvexlang-XXXXXX");
  ASSERT_FALSE(dir.empty());
  const std::string n = std::string("n/") + c.file, o = std::string("o/") + c.file;
  std::filesystem::create_directories(dir + "/n");
  std::filesystem::create_directories(dir + "/o");
  lsttest::WriteAll(dir + "/" + n, c.newText);
  lsttest::WriteAll(dir + "/" + o, c.oldText);
  const std::string want = c.differ ? "The processed files have differences"
                                    : "The processed files compare as filtered equivalent files.";
  for (const std::string& opt : {std::string(c.option), std::string("dauto")}) {
    const std::string out = RunEngine(dir, n + " " + o + " ovsum ot=x.lst " + opt);
    EXPECT_NE(out.find(want), std::string::npos) << c.name << " " << opt << ": " << out;
    const std::string lst = lsttest::ReadAll(dir + "/x.lst");
    const std::string named = opt == "dauto" ? "dauto=" + std::string(c.option) : c.option;
    EXPECT_NE(lst.find(" OPTIONS = " + named), std::string::npos) << c.name << " " << opt;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, LangRun,
    ::testing::Values(
        E2ECase{"python_comment", "a.py", "dpyt", "x = 1  # new\n'''doc\n# a\n'''\n",
                "x = 1  # old\n'''doc\n# a\n'''\n", false},
        E2ECase{"python_string", "a.py", "dpyt", "x = \"a # c\"\n", "x = \"a # b\"\n", true},
        E2ECase{"python_in_docstring", "a.py", "dpyt", "'''\n# new\n'''\n", "'''\n# old\n'''\n",
                true},
        E2ECase{"shell_comment", "a.sh", "dshl", "echo $#  # new\n", "echo $#  # old\n", false},
        E2ECase{"shell_string", "a.sh", "dshl", "echo '# new'\n", "echo '# old'\n", true},
        E2ECase{"sql_comment", "a.sql", "dsql", "SELECT 1; -- new\n/* a\nb */\n",
                "SELECT 1; -- old\n/* a\nc */\n", false},
        E2ECase{"sql_string", "a.sql", "dsql", "SELECT '-- new';\n", "SELECT '-- old';\n", true},
        E2ECase{"lua_comment", "a.lua", "dlua", "x = 1 --[[ new\n]]\n", "x = 1 --[[ old\n]]\n",
                false},
        E2ECase{"lua_string", "a.lua", "dlua", "s = [[ -- new ]]\n", "s = [[ -- old ]]\n", true},
        E2ECase{"xml_comment", "a.xml", "dxml", "<a><!-- new --></a>\n", "<a><!-- old --></a>\n",
                false},
        E2ECase{"xml_cdata", "a.xml", "dxml", "<![CDATA[<!-- new -->]]>\n",
                "<![CDATA[<!-- old -->]]>\n", true},
        E2ECase{"cfamily_comment", "a.cpp", "dcfm", "int x; /* new */ int y; // n\n",
                "int x; /* old */ int y; // o\n", false},
        E2ECase{"cfamily_code_after_comment", "a.cpp", "dcfm", "/* c */ int y = 1;\n",
                "/* c */ int y = 2;\n", true},
        E2ECase{"cfamily_string", "a.js", "dcfm", "s = \"// new\";\n", "s = \"// old\";\n", true},
        E2ECase{"tex_comment", "a.tex", "dtex", "50\\% % new\n", "50\\% % old\n", false},
        E2ECase{"tex_escaped", "a.tex", "dtex", "\\% new\n", "\\% old\n", true}),
    kvextest::ByCaseName());

// "dauto" with a name it does not know compares every line and says so.
TEST(LangRunAuto, UnknownTypeComparesEverything) {
  const std::string dir = lsttest::MakeTempDir("/tmp/kvexlang-XXXXXX");
  ASSERT_FALSE(dir.empty());
  lsttest::WriteAll(dir + "/n.txt", "x # new\n");
  lsttest::WriteAll(dir + "/o.txt", "x # old\n");
  const std::string out = RunEngine(dir, "n.txt o.txt ovsum ot=x.lst dauto");
  EXPECT_NE(out.find("have differences"), std::string::npos) << out;
  EXPECT_NE(lsttest::ReadAll(dir + "/x.lst").find(" OPTIONS = dauto=none"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A string open at a section's end goes on in the next section: lines read
// in sections of 8000, a docstring over the boundary, and a section cut
// caused by an inserted line before it.
TEST(LangRunSections, OpenStringCarriesAcrossSections) {
  const std::string dir = lsttest::MakeTempDir("/tmp/kvexlang-XXXXXX");
  ASSERT_FALSE(dir.empty());
  std::string head;
  for (int k = 0; k < 7998; ++k) head += "v" + std::to_string(k) + " = " + std::to_string(k) + "\n";
  auto file = [&](const char* extra, const char* inDoc, const char* comment) {
    return std::string(extra) + head + "s = '''\n" + inDoc + "\n# still text\n'''\nz = 1  " +
           comment + "\n";
  };
  struct Step {
    std::string n, o;
    bool differ;
  } steps[] = {
      {file("", "# a", "# new"), file("", "# a", "# old"), false},
      {file("", "# new", "# c"), file("", "# old", "# c"), true},
      {file("w = 0\n", "# a", "# new"), file("", "# a", "# old"), true},  // one inserted line
  };
  for (const Step& s : steps) {
    lsttest::WriteAll(dir + "/n.py", s.n);
    lsttest::WriteAll(dir + "/o.py", s.o);
    const std::string out = RunEngine(dir, "n.py o.py long ot=x.lst dpyt");
    EXPECT_NE(out.find(s.differ ? "have differences" : "filtered equivalent"), std::string::npos)
        << out;
  }
  // With the inserted line the only change is that line.
  const std::string lst = lsttest::ReadAll(dir + "/x.lst");
  EXPECT_NE(lst.find("      1 NEW FILE LINE INSERTIONS"), std::string::npos) << lst.substr(lst.size() - 1500);
  EXPECT_NE(lst.find("      0 OLD FILE LINE DELETIONS"), std::string::npos);
  std::filesystem::remove_all(dir);
}


// After a difference in the first section every later section is filtered as
// it is read: the state open at the first section's end, a section cut and
// the lines after it come out as when a section is filtered after its read.
TEST(LangRunSections, SectionsAfterADifferenceKeepTheState) {
  const std::string dir = lsttest::MakeTempDir("/tmp/kvexlang-XXXXXX");
  ASSERT_FALSE(dir.empty());
  auto file = [](const char* first, const char* inDoc, const char* comment, int tail) {
    std::string t = std::string(first) + "\n";
    for (int k = 1; k < 7998; ++k) t += "v" + std::to_string(k) + " = " + std::to_string(k) + "\n";
    t += std::string("s = '''\n") + inDoc + "\n# still text\n'''\nz = 1  " + comment + "\n";
    for (int k = 0; k < tail; ++k) t += "u" + std::to_string(k) + " = 0  # tail\n";
    return t;
  };
  struct Step {
    std::string n, o;
    const char* inserted;  // the summary's counts
    const char* deleted;
  } steps[] = {
      // Only the first line differs: the comment in the next section is one.
      {file("v0 = 0", "# a", "# new", 3), file("v0 = 1", "# a", "# old", 3), "      1 NEW",
       "      1 OLD"},
      // The changed "comment" over the boundary is inside the docstring.
      {file("v0 = 0", "# new", "# c", 3), file("v0 = 1", "# old", "# c", 3), "      2 NEW",
       "      2 OLD"},
      // Lines taken out of the old file's second section move its cut.
      {file("v0 = 0", "# a", "# new", 9000), file("v0 = 1", "# a", "# old", 0), "   9001 NEW",
       "      1 OLD"},
  };
  for (const Step& s : steps) {
    lsttest::WriteAll(dir + "/n.py", s.n);
    lsttest::WriteAll(dir + "/o.py", s.o);
    RunEngine(dir, "n.py o.py chng ot=x.lst dpyt");
    const std::string lst = lsttest::ReadAll(dir + "/x.lst");
    const std::string tail = lst.substr(lst.size() > 1500 ? lst.size() - 1500 : 0);
    EXPECT_NE(lst.find(std::string(s.inserted) + " FILE LINE INSERTIONS"), std::string::npos) << tail;
    EXPECT_NE(lst.find(std::string(s.deleted) + " FILE LINE DELETIONS"), std::string::npos) << tail;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
