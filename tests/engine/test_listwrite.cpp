// The listing file writer: line editing, page headers, title lines, the raw
// path and the check value, read back byte for byte from a real file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "ListGen.h"
#include "ListInt.h"
#include "kvexeng.h"
#include "listing_support.h"

namespace {

// Drives the listing writer against a real temporary file and compares the bytes that arrive
// there. A test sets options and line text in the fixture's Run, calls the writer functions, and
// then reads the file through Bytes(). Because Bytes() closes the listing, it has to come after
// the last write of a test. ListPut lines pass through editing and page headers, while WriteL
// records go out raw and feed a running check value. The last test writes the same match line by
// two routes into two files and expects equal bytes.
class ListWriteTest : public ::testing::Test {
 protected:
  // mkstemp replaces the X's in tmpl in place and creates the file, so the name is unique. Its
  // descriptor is closed at once because the writer opens the file itself, by path, through
  // Create.
  void SetUp() override {
    std::string tmpl = lsttest::TempPattern("kvex_lw_XXXXXX");
    int fd = mkstemp(tmpl.data());
    ASSERT_GE(fd, 0);
    close(fd);
    path_ = tmpl;
    R = std::make_unique<kvex::Run>();
    ASSERT_TRUE(R->M.OutFHdl.Create(path_));
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Closes the listing and returns its bytes.
  std::string Bytes() {
    // The close has to come before the read: output still held in the writer's buffer would be
    // missing from the returned bytes.
    EXPECT_TRUE(R->M.OutFHdl.Close());
    return lsttest::ReadAll(path_);
  }
  // Fills the whole of LineOut with blanks first, so nothing of a longer earlier line stays behind
  // a shorter one. Text beyond LINEOUTLEN is cut, and no terminating NUL is stored.
  void SetLine(const std::string& s) {
    std::memset(R->L.LineOut, ' ', kvex::LINEOUTLEN);
    std::memcpy(R->L.LineOut, s.data(), std::min<std::size_t>(s.size(), kvex::LINEOUTLEN));
  }

  std::string path_;
  // Created anew in SetUp, so flags, title lines and check values do not carry over from one test
  // to the next.
  std::unique_ptr<kvex::Run> R;
};

struct EditCase {
  const char* name;
  std::string line;  // placed at column 0 of a blank LineOut
  bool mx80;
  // Goes to SubChar, the character that stands in for control characters inside the text.
  char subc;
  std::string expected;
};

TEST_F(ListWriteTest, LineEditingTable) {
  // Strings with a NUL inside carry an explicit length, since a plain literal would end at the
  // NUL. "\x7f" and "c" are separate literals because c is a hex digit and would otherwise be read
  // as part of the escape. Trailing NULs count like trailing blanks, and a line with nothing left
  // is still written, as one blank.
  const EditCase cases[] = {
      {"all blank", "", false, '.', " \r\n"},
      {"all NUL", std::string(132, '\0'), false, '.', " \r\n"},
      {"trailing blanks dropped", "abc   ", false, '.', "abc\r\n"},
      {"NUL inside becomes subc", std::string("Chng\0x", 6), false, '.', "Chng.x\r\n"},
      {"NUL then blanks vanishes", std::string("Chng\0   ", 8), false, '.', "Chng\r\n"},
      {"tab and DEL substituted", "a\tb\x7f" "c", false, '#', "a#b#c\r\n"},
      {"high bytes kept", "\xe9\xff", false, '.', "\xe9\xff\r\n"},
      {"full 132 kept", std::string(132, 'x'), false, '.', std::string(132, 'x') + "\r\n"},
      {"mx80 cut", std::string(100, 'y'), true, '.', std::string(80, 'y') + "\r\n"},
      {"mx80 short line", "short", true, '.', "short\r\n"},
  };
  // The rows go to one file one after another, so their expected bytes are gathered here and
  // compared once at the end.
  std::string want;
  for (const auto& c : cases) {
    R->M.Max80L = c.mx80;
    R->M.SubChar = c.subc;
    SetLine(c.line);
    if (c.line.size() == 132) std::memcpy(R->L.LineOut, c.line.data(), 132);
    kvex::ListPut(*R);
    want += c.expected;
  }
  EXPECT_EQ(Bytes(), want);
}

// Every byte value at every column of a full line: control characters (below
// 32, and 127) become the substitution character, all others stay.
TEST_F(ListWriteTest, EveryByteValueAtEveryColumn) {
  R->M.SubChar = '~';
  std::string want;
  // The loop runs for shifts 0 and 131. Columns 0 to 130 hold the values 0 to 130 in the first
  // line, and 131 to 255 followed by 0 to 5 in the second, so the two lines together contain all
  // 256 byte values.
  for (int shift = 0; shift < 256; shift += 131) {
    std::string line(132, ' ');
    for (int i = 0; i < 132; ++i) line[static_cast<std::size_t>(i)] = static_cast<char>((i + shift) % 256);
    line[131] = 'E';  // keeps the whole line
    std::memcpy(R->L.LineOut, line.data(), 132);
    kvex::ListPut(*R);
    for (char ch : line) {
      // Where char is signed, bytes from 128 up are negative and would pass the test for less than
      // 32. The unsigned value keeps them out of the substitution.
      const auto u = static_cast<unsigned char>(ch);
      want += u < 32 || u == 127 ? '~' : ch;
    }
    want += "\r\n";
  }
  EXPECT_EQ(Bytes(), want);
}

TEST_F(ListWriteTest, PageHeaderFirstWithoutSeparatorLaterWithBlankLine) {
  R->NFB.FName = "/n";
  R->OFB.FName = "/o";
  // Composes both title lines from the file names and date stamps, so the names must be set before
  // this call.
  kvex::Inita2(*R);
  std::memset(R->L.SubHead, ' ', kvex::LINEOUTLEN);
  // These 24 characters reach past columns 20 to 22, which hold dashes here, so the sub-heading
  // counts as present and is written.
  std::memcpy(R->L.SubHead, "ID  ----+----1----+----2", 24);
  R->M.NewPgF = true;
  SetLine("first");
  kvex::ListPut(*R);
  SetLine("second");  // no header pending
  kvex::ListPut(*R);
  // A sub-heading blank at columns 20 to 22 is not written.
  std::memset(R->L.SubHead, ' ', kvex::LINEOUTLEN);
  // The 13 characters end at column 12 and leave columns 20 to 22 blank, so the second header
  // consists of the title lines alone.
  std::memcpy(R->L.SubHead, " LINE COMPARE", 13);
  R->M.NewPgF = true;
  kvex::PutOutMsg(*R, "msg");
  EXPECT_FALSE(R->M.NewPgF);
  EXPECT_TRUE(R->M.LPageHdr);
  // The first 15 characters end with the dash. The blank after it is trailing once the NULs of the
  // empty date are gone, and so it is dropped too.
  const std::string t1 = "New File = /n - ", t2 = "Old File = /o - ";  // empty date: NULs dropped
  EXPECT_EQ(Bytes(), t1.substr(0, 15) + "\r\n" + t2.substr(0, 15) + "\r\nID  ----+----1----+----2\r\nfirst\r\n"
                     "second\r\n \r\n" + t1.substr(0, 15) + "\r\n" + t2.substr(0, 15) +
                     "\r\nmsg\r\n");
}

TEST_F(ListWriteTest, NoHeaderInUpdateListingAndNothingWithNolst) {
  R->M.RevdL = true;
  R->M.NewPgF = true;
  SetLine("body");
  kvex::ListPut(*R);
  EXPECT_TRUE(R->M.NewPgF);  // stays pending: the update listing never gets a header
  // The header is still pending at this point, so the expected bytes also show that NoListL holds
  // back the header along with the message.
  R->M.NoListL = true;
  kvex::PutOutMsg(*R, "never");
  EXPECT_EQ(Bytes(), "body\r\n");
}

struct TitleCase {
  // Length of the whole path, including its leading slash.
  std::size_t pathLen;
  bool dated;
  // Number of path characters that reach the title line.
  std::size_t copied;
};

TEST_F(ListWriteTest, TitleLinesCutAndDateTable) {
  // The rows sit on both sides of the limits: a path of 84 characters still gets its date, one of
  // 85 loses it but is copied whole, and from 114 on the path is cut, so 200 characters also give
  // 114.
  const TitleCase cases[] = {{84, true, 84}, {85, false, 85}, {114, false, 114}, {200, false, 114}};
  for (const auto& c : cases) {
    R->NFB.FName = "/" + std::string(c.pathLen - 1, 'p');
    R->OFB.FName = "/old";
    std::strcpy(R->NFB.FCreate, "(05/29/97 14:03) ");
    std::strcpy(R->OFB.FCreate, "(12/01/26 09:05) ");
    kvex::Inita2(*R);
    std::string t(R->L.DsnLine1, kvex::LINEOUTLEN);
    std::string want = "New File = " + R->NFB.FName.substr(0, c.copied);
    if (c.dated) want += " - (05/29/97 14:03)";
    EXPECT_EQ(t.substr(0, want.size()), want) << c.pathLen;
    // Past the expected text there may be nothing but blanks. This catches a date that should have
    // been left out, or remains of the title from the row before.
    EXPECT_EQ(t.find_first_not_of(' ', want.size()), std::string::npos) << c.pathLen;
    EXPECT_EQ(std::string(R->L.DsnLine2, 35), "Old File = /old - (12/01/26 09:05) ");
  }
  EXPECT_EQ(Bytes(), "");  // title lines are only composed
}

TEST_F(ListWriteTest, UpdateTitleRecordsAreRawAndCounted) {
  // With RevdL set, Inita2 writes the titles as records itself, with no ListPut call needed.
  R->M.RevdL = true;
  R->NFB.FName = "/n";
  R->OFB.FName = "/o";  // empty date stamps: their NULs are written unchanged
  kvex::Inita2(*R);
  std::string rec1 = "./ * New File = /n - " + std::string(16, '\0');
  rec1.resize(80, ' ');
  std::string rec2 = "./ * Old File = /o - " + std::string(16, '\0');
  rec2.resize(80, ' ');
  // The second call starts from the first one's result, as the writer's running value does. The 80
  // record bytes are counted and the line end is not.
  std::uint16_t h = kvex::CheckValue(0, rec1.data(), 80);
  h = kvex::CheckValue(h, rec2.data(), 80);
  EXPECT_EQ(R->L.OutUpdHashV, h);
  EXPECT_EQ(Bytes(), rec1 + "\r\n" + rec2 + "\r\n");
}

TEST_F(ListWriteTest, CutoffLineClearsItsFlag) {
  R->M.TrailMsg = true;
  kvex::PutTrMsg(*R);
  EXPECT_FALSE(R->M.TrailMsg);
  EXPECT_EQ(Bytes(), " *** CHANGE SECTION CUTOFF ******************************\r\n");
}

// Bytes are taken in pairs, the first times 256 plus the second, both signed, and summed modulo
// 65536. For "abc" that is 0x6162 + 0x63 = 0x61C5: an odd last byte is added by itself.
TEST(CheckValue, SignedBytePairs) {
  struct C {
    std::string bytes;
    std::uint16_t start, expected;
  } cases[] = {
      {"abc", 0, 0x61C5},
      {"ab", 0, 0x6162},
      {"", 7, 7},
      {"\x01\xff", 0, 0x00FF},     // 0x0100 + (-1)
      {"\xff", 0, 0xFFFF},         // a single byte is sign-extended
      {"\x80\x80", 0, 0x8000 - 0x80},
      {"\xff\xff", 2, 0xFF01},     // 0xFF00 - 1 + 2
  };
  for (const auto& c : cases)
    EXPECT_EQ(kvex::CheckValue(c.start, c.bytes.data(), static_cast<int>(c.bytes.size())),
              c.expected)
        << c.bytes;
}

TEST_F(ListWriteTest, RawRecordCrLfNotCountedAndNewHashValue) {
  kvex::WriteL(*R, "abc\r\n", 5);
  EXPECT_EQ(R->L.OutUpdHashV, 0x61C5);
  R->NFB.RdBufP.assign(kvex::MAXLINE + 1, 0);
  std::memcpy(R->NFB.RdBufP.data(), "abc", 3);
  R->NFB.MRdLnLen = 3;
  // Called twice on the same line to show that the value accumulates: 2 * 0x61C5 = 0xC38A.
  kvex::GenNewHVal(*R);
  kvex::GenNewHVal(*R);
  EXPECT_EQ(R->M.NewHashV, static_cast<std::uint16_t>(2 * 0x61C5));
  R->M.Max80L = true;  // raw records are never cut
  const std::string longRec = std::string(100, 'r') + "\r\n";
  kvex::WriteL(*R, longRec.data(), static_cast<int>(longRec.size()));
  EXPECT_EQ(Bytes(), "abc\r\n" + longRec);
}

// A match line written straight into the file's buffer (ListPutMatch) must
// be the bytes of the plain path: ComposeMatch on a blank line, then
// ListPut. Rows cover every number width the straight path lays out (5 to 7
// digits, and the plain fallback from 8), run lengths, texts of every size
// class around the 16-byte steps and the 80-column cut, control characters,
// NULs and trailing blanks in the text, no text, "mx80" and a pending page
// header.
struct MatchLineCase {
  const char* name;
  std::string text;  // "<null>": no text at all
  std::int64_t newNum, oldNum;
  int runLen;
  bool first, mx80, pageHeader;
};

TEST_F(ListWriteTest, MatchLineStraightEqualsComposed) {
  const MatchLineCase cases[] = {
      {"plain first", "int x = 1;", 12, 10, 7, true, false, false},
      {"plain later", "int x = 1;", 13, 11, 7, false, false, false},
      {"no text", "<null>", 5, 5, 1, true, false, false},
      {"empty text", "", 5, 5, 1, false, false, false},
      {"one char", "x", 1, 1, 1, true, false, false},
      {"15 chars", std::string(15, 'a'), 2, 3, 2, false, false, false},
      {"16 chars", std::string(16, 'b'), 2, 3, 2, false, false, false},
      {"17 chars", std::string(17, 'c'), 2, 3, 2, true, false, false},
      {"79 chars", std::string(79, 'd'), 2, 3, 2, false, false, false},
      {"80 chars", std::string(80, 'e'), 2, 3, 2, true, false, false},
      {"81 chars cut", std::string(81, 'f'), 2, 3, 2, false, false, false},
      {"300 chars cut", std::string(300, 'g'), 2, 3, 2, true, false, false},
      {"control and DEL", "a\tb\x7f" "c\x01", 4, 4, 3, true, false, false},
      {"NULs in text", std::string("ab\0\0cd", 6), 4, 4, 3, false, false, false},
      {"trailing blanks", "abc      ", 4, 4, 3, false, false, false},
      {"only blanks", "        ", 4, 4, 3, true, false, false},
      {"high bytes", "\xe9\xff\x80", 4, 4, 3, false, false, false},
      {"5 and 6 digits", "t", 99999, 100000, 12, true, false, false},
      {"6 and 5 digits", "t", 100000, 99999, 12, false, false, false},
      {"6 digits first", "t", 999999, 999999, 8000, true, false, false},
      {"7 digits", "t", 1000000, 9999999, 8000, true, false, false},
      {"7 digits later", "t", 9999999, 1000000, 8000, false, false, false},
      {"8 digits new", "t", 10000000, 5, 3, true, false, false},
      {"8 digits old", "t", 5, 12345678, 3, false, false, false},
      {"8 digits old first", "t", 5, 12345678, 3, true, false, false},
      {"line zero", "t", 0, 0, 0, true, false, false},
      {"negative run length", "t", 1, 1, -3, true, false, false},
      {"mx80 long text", std::string(120, 'h'), 7, 7, 9, true, true, false},
      {"mx80 short text", "short", 7, 7, 9, false, true, false},
      {"page header first", "after header", 20, 20, 4, true, false, true},
  };
  const std::string otherPath = path_ + ".plain";
  auto plainRun = std::make_unique<kvex::Run>();
  kvex::Run& plain = *plainRun;
  ASSERT_TRUE(plain.M.OutFHdl.Create(otherPath));
  // Both runs get identical settings, so a difference in the files can come only from the route
  // taken. The blank SubHead keeps a sub-heading out of the page header.
  for (kvex::Run* run : {R.get(), &plain}) {
    run->M.SubChar = '#';
    std::memset(run->L.BlkLine, ' ', kvex::LINEOUTLEN);
    std::memset(run->L.DsnLine1, ' ', kvex::LINEOUTLEN);
    std::memcpy(run->L.DsnLine1, "TITLE ONE", 9);
    std::memset(run->L.DsnLine2, ' ', kvex::LINEOUTLEN);
    std::memcpy(run->L.DsnLine2, "TITLE TWO", 9);
    std::memset(run->L.SubHead, ' ', kvex::LINEOUTLEN);
  }
  for (const auto& c : cases) {
    // LchP points into this copy, which therefore has to outlive both writes below.
    std::string text = c.text;
    kvex::WkS newLine, oldLine;
    if (c.text != "<null>") {
      newLine.LchP = text.data();
      newLine.UCLnLen = static_cast<std::int16_t>(text.size());
    }
    newLine.RecNum = c.newNum;
    newLine.ItemLen = static_cast<std::int16_t>(c.runLen);
    oldLine.RecNum = c.oldNum;
    for (kvex::Run* run : {R.get(), &plain}) {
      run->M.Max80L = c.mx80;
      // Set again for each row, because writing a header clears the flag.
      run->M.NewPgF = c.pageHeader;
    }
    char scratch[kvex::LINEOUTLEN];
    kvex::ListPutMatch(*R, &newLine, &oldLine, c.first, scratch);
    // ComposeMatch expects a blank line, and LineOut still holds the previous row's text.
    std::memset(plain.L.LineOut, ' ', kvex::LINEOUTLEN);
    kvex::ComposeMatch(plain.L.LineOut, &newLine, &oldLine, c.first);
    kvex::ListPut(plain);
    // One line each, compared as they stand so far.
    ASSERT_TRUE(R->M.OutFHdl.Close());
    ASSERT_TRUE(plain.M.OutFHdl.Close());
    EXPECT_EQ(lsttest::ReadAll(path_), lsttest::ReadAll(otherPath)) << c.name;
    ASSERT_TRUE(R->M.OutFHdl.Create(path_));
    ASSERT_TRUE(plain.M.OutFHdl.Create(otherPath));
  }
  // TearDown removes path_ only, so the second file is deleted here.
  std::remove(otherPath.c_str());
}

}  // namespace
