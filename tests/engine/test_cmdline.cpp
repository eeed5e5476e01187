// The command-line parser: file names, the listing name, keyword prefixes in
// table order, listing types, the recorded option text and its limits.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "Driver.h"
#include "kvexeng.h"
#include "../support/case_name.h"

namespace {

using kvex::MS;

// One row of the table: a command line and the state the parser must leave after it. The listing
// type is a pointer to member, so a row can name the one flag of MS it expects without a switch or
// a second enumeration.
struct ParseCase {
  const char* name;
  std::string line;
  std::string newName, oldName, outName;
  bool MS::*listType;
  std::string sumType;  // all five bytes
  std::string optLit;   // the first OptLitIdx characters
  std::function<void(const kvex::Run&)> more{};  // extra checks; none by default
};

// Spells out the listing flags that are set, in a fixed order. Comparing the whole string checks
// two things at once: the wanted flag is on and the other six are off. After "delta long" the
// result must be "long " alone, so a delta flag left standing shows up by name in the failure.
std::string ListTypes(const MS& M) {
  std::string s;
  if (M.OvSumL) s += "ovsum ";
  if (M.DeltaL) s += "delta ";
  if (M.ChngL) s += "chng ";
  if (M.LongL) s += "long ";
  if (M.RevdL) s += "revdel ";
  if (M.CntlL) s += "cntl ";
  if (M.NoListL) s += "nolst ";
  return s;
}

// The same idea for the don't-process flags: a row that expects "dvbc " after "dcpp dvbc" also
// proves that the earlier flag was cleared again.
std::string DpOptions(const MS& M) {
  std::string s;
  if (M.DpDLC) s += "ddlc ";
  if (M.DpVbC) s += "dvbc ";
  if (M.DpVbFS) s += "dvfs ";
  if (M.DpVbFC) s += "dvfc ";
  if (M.DpCppC) s += "dcpp ";
  if (M.DpBlkLnC) s += "dblk ";
  if (M.DpSemiC) s += "dsem ";
  if (M.DpRemC) s += "drem ";
  if (M.DpPdsC) s += "dpds ";
  return s;
}

// The length is given because the literal holds a null byte; built from the pointer alone, the
// string would end after four characters and never equal the five bytes taken from SumType.
const std::string kChng0("Chng\0", 5);
// Five null bytes, expected where no word of the line has written SumType, as with "revdel" or
// "cntl" alone.
const std::string kNone(5, '\0');

// The rows copy kChng0 and kNone while the table is being initialized, so both constants have to
// stay defined above it in this file.
const ParseCase kCases[] = {
    {"names only", "n.c o.c", "n.c", "o.c", "", &MS::ChngL, kChng0, "",
     [](const kvex::Run& R) {
       // With no option given, the whole 120-character field must be blanks, not null bytes.
       EXPECT_EQ(std::string(R.M.OptLit, 120), std::string(120, ' '));
       // The value SubChar has when no "subc" took effect; the row where "subc" lacks its value
       // expects it too.
       EXPECT_EQ(R.M.SubChar, '.');
       EXPECT_FALSE(R.M.IgCase);
     }},
    {"extra blanks between names", "n.c    o.c   long", "n.c", "o.c", "", &MS::LongL, "Long ",
     ""},
    {"leading blank: empty new name", " n.c o.c", "", "n.c", "", &MS::ChngL, kChng0, ""},
    {"one name only", "n.c", "n.c", "", "", &MS::ChngL, kChng0, ""},
    {"tab is part of a name", "a\tb c", "a\tb", "c", "", &MS::ChngL, kChng0, ""},
    {"last listing type wins", "n o delta long", "n", "o", "", &MS::LongL, "Long ", ""},
    {"nolst keeps SumType", "n o delta nolst", "n", "o", "", &MS::NoListL, "Delta", ""},
    {"revdel and cntl leave SumType", "n o revdel", "n", "o", "", &MS::RevdL, kNone, ""},
    {"cntl", "n o cntl", "n", "o", "", &MS::CntlL, kNone, ""},
    {"ovsum then chng", "n o ovsum chng", "n", "o", "", &MS::ChngL, "Chng ", ""},
    {"longer: rest of word ignored", "n o longer", "n", "o", "", &MS::LongL, "Long ", ""},
    {"rest of a word parsed again", "n o icasxdpl", "n", "o", "", &MS::ChngL, kChng0,
     "icas xdpl ",
     [](const kvex::Run& R) {
       // Both flags come from the single word "icasxdpl": once "icas" is recognized, parsing
       // resumes at "xdpl", and each is recorded with its own blank.
       EXPECT_TRUE(R.M.IgCase);
       EXPECT_TRUE(R.M.XDpL);
     }},
    {"capitals record lower case", "n o ICAS Mx80", "n", "o", "", &MS::ChngL, kChng0,
     "icas mx80 ",
     [](const kvex::Run& R) {
       EXPECT_TRUE(R.M.IgCase);
       EXPECT_TRUE(R.M.Max80L);
     }},
    {"all plain flags", "n o ieof xdpl rovr icas mx80 noss lorl apnd fmvl", "n", "o", "",
     &MS::ChngL, kChng0, "ieof xdpl rovr icas mx80 lorl apnd fmvl ",
     [](const kvex::Run& R) {
       const MS& M = R.M;
       // NoSS is checked only here because "noss" sets its flag without being recorded: the
       // expected text goes straight from "mx80" to "lorl".
       EXPECT_TRUE(M.RdPEof && M.XDpL && M.RefmOv && M.IgCase && M.Max80L && M.NoSS &&
                   M.LoRefm && M.ApndOut && M.FMvLns);
     }},
    {"repeated flag recorded again", "n o icas icas", "n", "o", "", &MS::ChngL, kChng0,
     "icas icas "},
    {"last don't-process option wins", "n o dcpp dvbc", "n", "o", "", &MS::ChngL, kChng0, "",
     [](const kvex::Run& R) {
       EXPECT_EQ(DpOptions(R.M), "dvbc ");
       EXPECT_FALSE(R.M.DpOpts);  // derived later, not by the parser
     }},
    {"each don't-process word", "n o ddlc dvfs dvfc dblk dsem drem dpds", "n", "o", "",
     &MS::ChngL, kChng0, "", [](const kvex::Run& R) { EXPECT_EQ(DpOptions(R.M), "dpds "); }},
    {"subc then mx80 without blank", "n o subc=\"#\" mx80", "n", "o", "", &MS::ChngL, kChng0,
     "subc=\"#\"mx80 ", [](const kvex::Run& R) { EXPECT_EQ(R.M.SubChar, '#'); }},
    {"subc takes a blank too", "n o subc=\" \" icas", "n", "o", "", &MS::ChngL, kChng0,
     "subc=\" \"icas ", [](const kvex::Run& R) { EXPECT_EQ(R.M.SubChar, ' '); }},
    {"subc literal is canonical", "n o SUBC:'x", "n", "o", "", &MS::ChngL, kChng0,
     "subc=\"x\"", [](const kvex::Run& R) { EXPECT_EQ(R.M.SubChar, 'x'); }},
    {"subc without its value ends parsing", "n o icas subc=\"", "n", "o", "", &MS::ChngL,
     kChng0, "icas ", [](const kvex::Run& R) { EXPECT_EQ(R.M.SubChar, '.'); }},
    {"xtab literal with the blank before it", "n o xtab=4 icas", "n", "o", "", &MS::ChngL,
     kChng0, " xtab=4 icas ",
     [](const kvex::Run& R) {
       // The recorded text begins with the character in front of the keyword. Here that is a
       // blank; in the next row "icasxtab=8" gives "icas sxtab=8 ", with the "s" of "icas"
       // repeated.
       EXPECT_TRUE(R.M.XTabChar);
       EXPECT_EQ(R.M.XTabVal, 4);
     }},
    {"xtab after a flag in the same word", "n o icasxtab=8", "n", "o", "", &MS::ChngL, kChng0,
     "icas sxtab=8 ", [](const kvex::Run& R) { EXPECT_EQ(R.M.XTabVal, 8); }},
    {"xtab digit 0 and non-digit give width 0", "n o xtab=0 xtab=z", "n", "o", "", &MS::ChngL,
     kChng0, " xtab=0  xtab=z ",
     [](const kvex::Run& R) {
       // The option counts as given even though its width comes out as 0. The two blanks in the
       // middle of the recorded text are the one after "xtab=0" and the one before "xtab=z".
       EXPECT_TRUE(R.M.XTabChar);
       EXPECT_EQ(R.M.XTabVal, 0);
     }},
    {"xtab without its digit ends parsing", "n o xtab=", "n", "o", "", &MS::ChngL, kChng0, "",
     [](const kvex::Run& R) { EXPECT_FALSE(R.M.XTabChar); }},
    {"unknown word before ot=", "n o bogus ot=out.lst", "n", "o", "out.lst", &MS::ChngL,
     kChng0, ""},
    {"later ot= replaces", "n o ot=a.lst OT=b.lst long", "n", "o", "b.lst", &MS::LongL,
     "Long ", ""},
    {"empty ot=", "n o ot= long", "n", "o", "", &MS::LongL, "Long ", ""},
    {"ot= value runs to the blank", "n o ot=x.lstlong", "n", "o", "x.lstlong", &MS::ChngL,
     kChng0, ""},
    {"quoted names", "\"my new.c\" \"my old.c\" long ot=\"my dir/out.lst\" icas", "my new.c",
     "my old.c", "my dir/out.lst", &MS::LongL, "Long ", "icas "},
    {"quoted name without closing quote", "n.c \"old name", "n.c", "old name", "", &MS::ChngL,
     kChng0, ""},
    {"quote inside an unquoted name", "a\"b c", "a\"b", "c", "", &MS::ChngL, kChng0, ""},
    {"doubled quote inside a quoted name", "\"he said \"\"hi\"\" x.txt\" o", "he said \"hi\" x.txt",
     "o", "", &MS::ChngL, kChng0, ""},
    {"quoted name beginning with a quote", "\"\"\"q.txt\" old.txt nolst", "\"q.txt", "old.txt", "",
     &MS::NoListL, kNone, ""},
    {"quoted name ending with a quote", "\"q.txt\"\"\" o.txt", "q.txt\"", "o.txt", "", &MS::ChngL,
     kChng0, ""},
    {"quoted name of one quote", "n.c \"\"\"\" long", "n.c", "\"", "", &MS::LongL, "Long ", ""},
    {"empty quoted name", "\"\" o.c", "", "o.c", "", &MS::ChngL, kChng0, ""},
    {"single quote ends a quoted name", "\"a\"b o.c", "a", "b", "", &MS::ChngL, kChng0, ""},
    {"doubled quotes in the listing name", "n o ot=\"a \"\"b\"\".lst\" long", "n", "o", "a \"b\".lst",
     &MS::LongL, "Long ", ""},
    {"quoted listing name holding ot=", "n.c \"o.c\"\" ot=\"\"victim.txt\"", "n.c",
     "o.c\" ot=\"victim.txt", "", &MS::ChngL, kChng0, ""},
    {"long names are not cut", std::string(300, 'n') + " " + std::string(200, 'o') + " ot=" +
                                   std::string(150, 'l'),
     std::string(300, 'n'), std::string(200, 'o'), std::string(150, 'l'), &MS::ChngL, kChng0,
     ""},
};

// GoogleTest finds this overload through the argument's namespace and prints the row's name
// instead of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, Parses) {
  const ParseCase& c = GetParam();
  // Each row gets its own Run, so options set by one row cannot leak into the next.
  auto R = std::make_unique<kvex::Run>();
  kvex::CmdLnBkDown(*R, c.line);
  EXPECT_EQ(R->NFB.FName, c.newName);
  EXPECT_EQ(R->OFB.FName, c.oldName);
  EXPECT_EQ(R->M.OutFName, c.outName);
  // The expectation goes through the same ListTypes as the result: a default MS with just the
  // row's flag switched on.
  kvex::MS want;
  want.*c.listType = true;
  EXPECT_EQ(ListTypes(R->M), ListTypes(want));
  EXPECT_EQ(std::string(R->M.SumType, 5), c.sumType);
  // The index is checked as well as the text, since the next line compares only a prefix: for
  // "icas icas" it must be 10, and extra recorded characters would otherwise pass unnoticed.
  EXPECT_EQ(R->M.OptLitIdx, static_cast<int>(c.optLit.size()));
  EXPECT_EQ(std::string(R->M.OptLit, c.optLit.size()), c.optLit);
  // Rows without extra checks hold an empty function, and calling one would throw.
  if (c.more) c.more(*R);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseTest, ::testing::ValuesIn(kCases),
                         kvextest::ByCaseName());

// Fills the 120-character option record in three ways, to exactly full, to 115 and to 117, and
// checks that a literal that does not fit is left out whole and closes the record, while the
// option itself still takes effect.
TEST(ParseLimits, RecordedOptionsStopAtTheirField) {
  // 24 flags fill 120 characters exactly; what follows is dropped whole.
  std::string line = "n o";
  for (int i = 0; i < 24; ++i) line += " icas";
  line += " subc=\"#\" lorl";
  auto R = std::make_unique<kvex::Run>();
  kvex::CmdLnBkDown(*R, line);
  EXPECT_EQ(R->M.OptLitIdx, 120);
  std::string want;
  for (int i = 0; i < 24; ++i) want += "icas ";
  EXPECT_EQ(std::string(R->M.OptLit, 120), want);
  EXPECT_EQ(R->M.SubChar, '#');  // the options still take effect
  EXPECT_TRUE(R->M.LoRefm);

  // A literal that does not fit is not squeezed in, and nothing after it is.
  line = "n o";
  for (int i = 0; i < 23; ++i) line += " icas";  // 115 characters used
  line += " xtab=4 lorl";                          // 7 would pass the end
  R = std::make_unique<kvex::Run>();
  kvex::CmdLnBkDown(*R, line);
  // The index jumps from 115 to 120 although nothing was written. Without that jump "lorl" and its
  // blank, five characters, would just fit and be recorded after a gap.
  EXPECT_EQ(R->M.OptLitIdx, 120);
  EXPECT_EQ(std::string(R->M.OptLit + 115, 5), "     ");
  EXPECT_EQ(R->M.XTabVal, 4);

  // A flag literal that fits but whose blank would not stops the index at 120.
  line = "n o";
  // This literal is eight characters and is recorded without a blank after it, so 14 of them end
  // at 112, an offset that five-character flags alone cannot reach.
  for (int i = 0; i < 14; ++i) line += " subc=\"#\"";  // 112
  line += " icas";                                     // 112..115, index 117
  line += " icas";                                     // 117..120 would pass: dropped
  R = std::make_unique<kvex::Run>();
  kvex::CmdLnBkDown(*R, line);
  EXPECT_EQ(R->M.OptLitIdx, 120);
  // "icas" and its blank take offsets 112 to 116; 117 to 119 still hold the blanks the field
  // started with, so no part of the second "icas" was written.
  EXPECT_EQ(std::string(R->M.OptLit + 112, 8), "icas    ");
}

}  // namespace
