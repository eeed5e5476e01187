// Numbers wider than their fields, in the listing body and in the summary:
// fields are written in column order, so a wide number runs into the next
// field and that field's own text, written after it, overwrites it.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "ListInt.h"
#include "listing_support.h"
#include "../support/case_name.h"

namespace {

using lsttest::ReadAll;
using lsttest::Scratch;

// A 132-column line with the given texts at their columns, trailing blanks dropped.
std::string Cols(std::initializer_list<std::pair<int, std::string>> parts) {
  std::string b(132, ' ');
  for (const auto& [col, text] : parts) b.replace(static_cast<size_t>(col), text.size(), text);
  return b.substr(0, b.find_last_not_of(' ') + 1);
}

std::vector<std::string> Lines(const std::string& data) { return lsttest::SplitCrLf(data); }

kvex::WkS* Line(kvex::FileBk& F, const char* text, long recNum) {
  kvex::WkS* W = F.Arena.NewWkS();
  W->LchP = F.Arena.NewText(std::strlen(text) + 2);
  std::memcpy(W->LchP, text, std::strlen(text));
  W->UCLnLen = static_cast<std::int16_t>(std::strlen(text));
  W->RecNum = static_cast<std::int64_t>(recNum);
  return W;
}

TEST(ListingLayout, WideLineNumbersRunIntoTheNextField) {
  Scratch s;
  kvex::Run R;
  R.M.LongL = true;
  ASSERT_TRUE(R.M.OutFHdl.Create(s.Path("out.lst")));
  kvex::WkS* N = Line(R.NFB, "abc", 123456);
  kvex::WkS* O = Line(R.OFB, "abc", 7654321);
  N->ItemLen = 2;
  kvex::WkS* I = Line(R.NFB, "xyz", 1234567);
  I->ItemLen = 1;
  kvex::WkS* D = Line(R.OFB, "old", 123456);
  R.NFB.WkPP = {I};
  R.OFB.WkPP = {D};

  kvex::PrintMatch(R, N, O, true);
  kvex::PrintIns(R, 0, 0, 0);
  kvex::PrintDel(R, 0, 0, 1);
  R.M.OutFHdl.Close();

  const std::vector<std::string> want = {
      Cols({{4, "abc"}, {86, "123456"}, {106, "7654321"}, {113, "LEN = 2"}}),
      Cols({{0, "I - xyz"}, {86, "1234567INSERT(NEW)"}, {113, "LEN = 1"}}),
      Cols({{0, "D - old"}, {93, "DELETE"}, {106, "123456"}}),
  };
  EXPECT_EQ(Lines(ReadAll(s.Path("out.lst"))), want);
}

// Line numbers at and past the 32-bit limit are composed in column order as
// any other number wider than its field: printed whole, then overwritten by
// the fields after them (a matched line blanks columns 93 to 105).
struct WideCase {
  const char* name;
  long newNum, oldNum;
  std::vector<std::string> want;  // the matched, inserted and deleted line
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideLineNumbers : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideLineNumbers, PrintedWhole) {
  const WideCase& c = GetParam();
  Scratch s;
  kvex::Run R;
  R.M.LongL = true;
  ASSERT_TRUE(R.M.OutFHdl.Create(s.Path("out.lst")));
  kvex::WkS* N = Line(R.NFB, "abc", c.newNum);
  kvex::WkS* O = Line(R.OFB, "abc", c.oldNum);
  N->ItemLen = 2;
  kvex::WkS* I = Line(R.NFB, "xyz", c.newNum + 1);
  I->ItemLen = 1;
  kvex::WkS* D = Line(R.OFB, "old", c.oldNum + 1);
  R.NFB.WkPP = {I};
  R.OFB.WkPP = {D};
  kvex::PrintMatch(R, N, O, true);
  kvex::PrintIns(R, 0, 0, 0);
  kvex::PrintDel(R, 0, 0, 1);
  R.M.OutFHdl.Close();
  EXPECT_EQ(Lines(ReadAll(s.Path("out.lst"))), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideLineNumbers,
    ::testing::Values(
        WideCase{"BelowTheLimit", 2147483646L, 2147483646L,
                 {Cols({{4, "abc"}, {86, "2147483"}, {106, "2147483"}, {113, "LEN = 2"}}),
                  Cols({{0, "I - xyz"}, {86, "2147483INSERT(NEW)"}, {113, "LEN = 1"}}),
                  Cols({{0, "D - old"}, {93, "DELETE"}, {106, "2147483647"}})}},
        WideCase{"AtTheLimit", 2147483647L, 2147483647L,
                 {Cols({{4, "abc"}, {86, "2147483"}, {106, "2147483"}, {113, "LEN = 2"}}),
                  Cols({{0, "I - xyz"}, {86, "2147483INSERT(NEW)"}, {113, "LEN = 1"}}),
                  Cols({{0, "D - old"}, {93, "DELETE"}, {106, "2147483648"}})}},
        WideCase{"PastTwoToThe32", 4294983295L, 4294967296L,
                 {Cols({{4, "abc"}, {86, "4294983"}, {106, "4294967"}, {113, "LEN = 2"}}),
                  Cols({{0, "I - xyz"}, {86, "4294983INSERT(NEW)"}, {113, "LEN = 1"}}),
                  Cols({{0, "D - old"}, {93, "DELETE"}, {106, "4294967297"}})}}),
    kvextest::ByCaseName());

TEST(ListingLayout, SummaryNumbersWiderThanTheirFields) {
  Scratch s;
  kvex::Run R;
  ASSERT_TRUE(R.M.OutFHdl.Create(s.Path("out.lst")));
  kvex::MS& M = R.M;
  M.LongL = true;
  std::memcpy(M.SumType, "Long ", 5);
  std::memset(M.OptLit, ' ', sizeof M.OptLit);
  std::memcpy(M.OptLit, "icas ", 5);
  M.OptLitIdx = 5;
  M.DpOpts = M.DpCppC = true;
  M.MatTot = 12345678;
  M.RefmTot = 5;
  M.InsTot = 1000000;
  M.DelTot = 7;
  M.PairChng = 3;
  M.NewTot = 123456789;
  M.OldTot = 42;
  M.DpNLnTot = 123;
  M.DpNPLnTot = 4567;
  M.DpOLnTot = 0;
  M.DpOPLnTot = 1;
  R.NFB.MaxLnLen = 1024;
  R.OFB.MaxLnLen = 80;
  R.NFB.EarlyEof = true;
  R.OFB.EarlyEof = true;

  kvex::ListSum(R);
  M.OutFHdl.Close();

  const std::vector<std::string> want = {
      " ",  // the two title lines are blank here
      " ",
      " LINE COMPARE SUMMARY AND STATISTICS",
      "12345678 NUMBER OF LINE MATCHES  1000009  TOTAL CHANGES (PAIRED+NONPAIRED CHNG)",
      "      5 REFORMATTED LINES              8  PAIRED CHANGES (REFM+PAIRED INS/DEL)",
      "1000000 NEW FILE LINE INSERTIONS  999997  NON-PAIRED INSERTS",
      "      7 OLD FILE LINE DELETIONS        4  NON-PAIRED DELETES",
      "123456789 NEW FILE LINES PROCESSED   123  NEW DP/CMT + 4567 PART NEW DP/COMMENT",
      "     42 OLD FILE LINES PROCESSED       0  OLD DP/CMT +    1 PART OLD DP/COMMENT",
      " LISTING TYPE = Long    LONGEST LINE =1024",
      " OPTIONS = icas dcpp",
      " WARN02: New file EOF char(26) prematurely terminated text input.",
      " WARN02: Old file EOF char(26) prematurely terminated text input.",
  };
  EXPECT_EQ(Lines(ReadAll(s.Path("out.lst"))), want);
  // The don't-process name is put on the options line only: the option text
  // the command line recorded is the run's as before.
  EXPECT_EQ(M.OptLitIdx, 5);
  EXPECT_EQ(std::string(M.OptLit, sizeof M.OptLit), "icas" + std::string(sizeof M.OptLit - 4, ' '));
}

// Totals of a run of more than 2^31 lines, from a file of 2^31 + 16000 lines
// against one of 2^32 + 5: counted on, and printed whole over the blanks and
// titles before them.
TEST(ListingLayout, SummaryTotalsPastTheThirtyTwoBitLimit) {
  Scratch s;
  kvex::Run R;
  ASSERT_TRUE(R.M.OutFHdl.Create(s.Path("out.lst")));
  kvex::MS& M = R.M;
  M.LongL = true;
  std::memcpy(M.SumType, "Long ", 5);
  M.MatTot = 2147483648L;
  M.RefmTot = 0;
  M.InsTot = 16000;
  M.DelTot = 4294967296L + 5 - 2147483648L;
  M.PairChng = 16000;
  M.NewTot = 2147483648L + 16000;
  M.OldTot = 4294967296L + 5;
  R.NFB.MaxLnLen = 1;
  R.OFB.MaxLnLen = 1;
  kvex::ListSum(R);
  M.OutFHdl.Close();
  const std::vector<std::string> lines = Lines(ReadAll(s.Path("out.lst")));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[3], "2147483648 NUMBER OF LINE MATC2147483653  TOTAL CHANGES (PAIRED+NONPAIRED CHNG)");
  EXPECT_EQ(lines[4], "      0 REFORMATTED LINES          16000  PAIRED CHANGES (REFM+PAIRED INS/DEL)");
  EXPECT_EQ(lines[5], "  16000 NEW FILE LINE INSERTIONS       0  NON-PAIRED INSERTS");
  EXPECT_EQ(lines[6], "2147483653 OLD FILE LINE DELET2147467653  NON-PAIRED DELETES");
  EXPECT_EQ(lines[7], "2147499648 NEW FILE LINES PROCESSED");
  EXPECT_EQ(lines[8], "4294967301 OLD FILE LINES PROCESSED");
}

}  // namespace

// The listing body's number fields are formatted by hand; every value, of
// any width and sign, comes out as printf would print it, terminator included.
TEST(ListingNumberFields, AsPrintfWouldPrintThem) {
  const long values[] = {0, 7, 42, 9999, 10000, 99999, 100000, 999999, 1000000, 1234567,
                         9999999, 10000000, 2147483647L, 4294967296L + 5, -1, -42, -100000};
  for (const char* fmt : {"%05ld  ", "%-d"}) {
    for (long v : values) {
      // Near the end of the line the result is cut, terminator first.
      for (int col : {10, 106, 122, 124, 125, 131}) {
        char got[kvex::LINEOUTLEN], want[kvex::LINEOUTLEN];
        std::memset(got, 'x', sizeof got);
        std::memset(want, 'x', sizeof want);
        kvex::PutFmt(got, col, fmt, v);
        char buf[40];
        const int n = std::strcmp(fmt, "%-d") == 0
                          ? std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v))
                          : std::snprintf(buf, sizeof buf, fmt, v);
        const int fit = std::min(n + 1, kvex::LINEOUTLEN - col);
        std::memcpy(want + col, buf, static_cast<std::size_t>(fit));
        EXPECT_EQ(std::string(got, sizeof got), std::string(want, sizeof want))
            << fmt << " " << v << " at " << col;
      }
    }
  }
}
