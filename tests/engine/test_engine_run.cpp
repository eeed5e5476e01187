// The built engine program end to end, in direct mode and through the
// command block, and the section loop of a run in process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Driver.h"
#include "kvexeng.h"

#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

using lsttest::ReadAll;
using lsttest::WriteAll;

// Expected for the failing runs that end with 8, 16, 24 or 32, so the exit code, the listing and
// stderr must tell those failures apart. The leading blank and the two blanks after "occurred."
// are compared too.
const std::string kUnexpected =
    " Unexpected error has occurred.  Error condition may be better determined via the output "
    "file";
// The blank after the period belongs to the answer text; the end line in the listing has none, so
// kEqualLine is spelled out separately below.
const std::string kEqual = "The processed files compare as equivalent files. ";
// The run of blanks before the period is part of the text. It ends in the period itself, so the
// same string serves for standard output and for the listing's end line.
const std::string kDiff = "The processed files have differences            .";
const std::string kFiltered = "The processed files compare as filtered equivalent files. ";

using Result = lsttest::Captured;

// Runs prog with args in directory dir, stdin from /dev/null, with at most
// asLimit bytes of address space when asLimit is not 0.
Result RunIn(const fs::path& dir, const std::string& prog, const std::vector<std::string>& args,
             rlim_t asLimit = 0) {
  // Both capture files lie in the case's own directory. The lists that cases compare with Listing
  // hold neither name, so they must not show up in what SortedNames returns.
  return lsttest::RunCaptured(dir, prog, args, asLimit, dir / ".stdout", dir / ".stderr");
}

// Files present in dir besides the inputs a case made.
std::vector<std::string> Listing(const fs::path& dir) { return lsttest::SortedNames(dir); }

// One row of the table that EngineE2E walks through. The test compares rc and out for every row
// and wants stderr empty when rc is 0; whatever else matters goes into check.
struct E2ECase {
  const char* name;
  bool viaBlock;                  // through blockcaller with a real command block
  // A leading "--token=" word is meant for blockcaller itself and stays ahead of the engine path
  // that the test inserts.
  std::vector<std::string> args;  // command line words (for blockcaller: after the engine)
  int rc;
  std::string out;                // exact standard output ("" for none)
  // May be null when the exit code and the output say enough. It runs in the test's process after
  // the program has ended, so it sees the files as they were left.
  std::function<void(const fs::path& dir, const Result& r)> check;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, a
// failing case would be shown as a dump of the struct's bytes.
void PrintTo(const E2ECase& c, std::ostream* os) { *os << c.name; }

// Mixes a CR LF ending, plain LF endings and a tab, so a comparison of the bytes in
// InputsUnchanged would also notice a changed line end.
const std::string kIn1 = "alpha\r\nbeta\n\tgamma\n";
const std::string kIn2 = "alpha\nbeta\ndelta\n";

// Writes the inputs every case can use: n.txt and same.txt (equal), o.txt
// (different), a directory, a name with a blank and one with quotes.
void MakeInputs(const fs::path& d) {
  WriteAll(d / "n.txt", kIn1);
  WriteAll(d / "same.txt", kIn1);
  WriteAll(d / "o.txt", kIn2);
  WriteAll(d / "my new.txt", kIn1);
  WriteAll(d / "he said \"hi\".txt", kIn1);
  fs::create_directory(d / "sub");
  // The target is relative and resolves inside d, so the link leads to the case's own n.txt. This
  // gives the cases a second name for an input.
  fs::create_symlink("n.txt", d / "link.txt");
}

// What MakeInputs creates, in the order of a plain string sort. Cases compare it as a whole
// vector, so a new input must be added here too, and at its sorted place.
std::vector<std::string> kInputs = {"he said \"hi\".txt", "link.txt", "my new.txt", "n.txt",
                                    "o.txt", "same.txt", "sub"};

// Works on a copy, so kInputs stays as it is. Sorting again puts the extra name where a sorted
// directory list has it: "out.lst" lands between "o.txt" and "same.txt", and "Korvex.Del" comes
// first because capitals sort before small letters.
std::vector<std::string> With(std::vector<std::string> v, const std::string& extra) {
  v.push_back(extra);
  std::sort(v.begin(), v.end());
  return v;
}

// Shows that a run did not truncate or write to an input, which matters most where the listing
// name leads to one of these files.
void InputsUnchanged(const fs::path& d) {
  EXPECT_EQ(ReadAll(d / "n.txt"), kIn1);
  EXPECT_EQ(ReadAll(d / "same.txt"), kIn1);
  EXPECT_EQ(ReadAll(d / "o.txt"), kIn2);
}

// A listing that starts with its blank line and ends with the end message.
void FramedBy(const fs::path& p, const std::string& endLine) {
  const std::string s = ReadAll(p);
  // The blank line is one blank plus CR LF, three bytes. Starting at 0 keeps substr valid even for
  // an empty listing.
  EXPECT_EQ(s.substr(0, 3), " \r\n");
  // Must come before the subtraction below: with a shorter listing the unsigned difference would
  // wrap round and substr would throw. ASSERT_GE leaves only this function, so the calling check
  // goes on.
  ASSERT_GE(s.size(), endLine.size());
  EXPECT_EQ(s.substr(s.size() - endLine.size()), endLine);
}

// Holds the CR LF as well, so a match at the end of the listing proves that nothing follows the
// message.
const std::string kEqualLine = " INFORM01: The processed files compare as equivalent files.\r\n";
const std::string kFilteredLine =
    " INFORM01: The processed files compare as filtered equivalent files.\r\n";

// The rows use the strings above while they are being built. Objects in one source file are
// initialized in the order of their definitions, so those strings must stay above this table. Exit
// codes seen here: 16 for the new file, 8 for the old file, 24 for the listing, 40 for a bad token
// and 99 for an empty command line.
const E2ECase kE2E[] = {
    {"identical files", false, {"n.txt", "same.txt", "ot=out.lst"}, 0, kEqual + "\n",
     [](const fs::path& d, const Result&) {
       FramedBy(d / "out.lst", kEqualLine);
       EXPECT_EQ(Listing(d), With(kInputs, "out.lst"));
     }},
    {"identical files with icas: filtered", false, {"n.txt", "same.txt", "icas", "ot=out.lst"}, 0,
     kFiltered + "\n", [](const fs::path& d, const Result&) { FramedBy(d / "out.lst", kFilteredLine); }},
    {"identical files, update listing", false, {"n.txt", "same.txt", "revdel", "ot=out.lst"}, 0,
     kEqual + "\n",
     [](const fs::path& d, const Result&) {
       // With "revdel" the message follows a "./ *" prefix and carries no INFORM01 label, so
       // kEqualLine does not fit here.
       FramedBy(d / "out.lst", "./ *       The processed files compare as equivalent files.\r\n");
     }},
    {"differing files", false, {"n.txt", "o.txt", "ot=out.lst"}, 0, kDiff + "\n",
     [](const fs::path& d, const Result&) {
       FramedBy(d / "out.lst", " INFORM01: " + kDiff + "\r\n");
       InputsUnchanged(d);
     }},
    {"differing files, update listing", false, {"n.txt", "o.txt", "revdel", "ot=out.lst"}, 0,
     kDiff + "\n",
     [](const fs::path& d, const Result&) {
       FramedBy(d / "out.lst", "./ *       " + kDiff + "\r\n");
     }},
    {"differing files without listing", false, {"n.txt", "o.txt", "nolst"}, 0, kDiff + "\n",
     [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"differing files without listing, icas", false, {"n.txt", "o.txt", "nolst", "icas"}, 0,
     kDiff + "\n", [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"identical files without listing, icas", false, {"n.txt", "same.txt", "nolst", "icas"}, 0,
     kFiltered + "\n", [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"block: differing files without listing", true, {"n.txt", "o.txt", "nolst"}, 0, kDiff + "\n",
     [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"missing new file", false, {"none.txt", "o.txt", "ot=out.lst"}, 16, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // The name was given as "none.txt", but the message must show it completed with the working
       // directory.
       EXPECT_EQ(r.err, "kvexeng: cannot open the new file " + d.string() +
                            "/none.txt: No such file or directory\n");
       // Compares the whole listing, so this also proves that no end message follows the error.
       EXPECT_EQ(ReadAll(d / "out.lst"), " \r\nERROR02: New file name or path in error. Name follows.\r\n" +
                                           d.string() + "/none.txt\r\n");
     }},
    {"missing old file", false, {"n.txt", "./x/../none.txt", "ot=out.lst"}, 8, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // The given name was "./x/../none.txt" and no directory x exists. The expected path
       // therefore needs the dots resolved in the text of the name, not by walking the
       // directories.
       EXPECT_EQ(r.err, "kvexeng: cannot open the old file " + d.string() +
                            "/none.txt: No such file or directory\n");
       EXPECT_EQ(ReadAll(d / "out.lst"), " \r\nERROR03: Old file name or path in error. Name follows.\r\n" +
                                           d.string() + "/none.txt\r\n");
     }},
    {"missing new file, update listing", false, {"none.txt", "o.txt", "revdel", "ot=out.lst"}, 16,
     kUnexpected + "\n",
     [](const fs::path& d, const Result&) {
       EXPECT_EQ(ReadAll(d / "out.lst"),
                 " \r\n./ * ERROR02: New file name or path in error. Name follows.\r\n./ * " +
                     d.string() + "/none.txt\r\n");
     }},
    {"one file name only", false, {"n.txt"}, 8, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       EXPECT_EQ(r.err, "kvexeng: cannot open the old file: no name was given\n");
       // Without "ot=" the listing goes to Korvex.Del in the working directory. The missing old
       // name is completed to the bare directory path, which is what the listing shows.
       EXPECT_EQ(ReadAll(d / "Korvex.Del"),
                 " \r\nERROR03: Old file name or path in error. Name follows.\r\n" + d.string() + "\r\n");
     }},
    {"directory as new file", false, {"sub", "o.txt", "ot=out.lst"}, 16, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // On Linux a directory can be opened for reading and only the read fails. The expected
       // wording starts with a small letter, unlike the system's own "Is a directory".
       EXPECT_EQ(r.err, "kvexeng: cannot open the new file " + d.string() + "/sub: is a directory\n");
       EXPECT_EQ(ReadAll(d / "out.lst"), " \r\nERROR02: New file name or path in error. Name follows.\r\n" +
                                           d.string() + "/sub\r\n");
     }},
    {"directory as old file", false, {"n.txt", "sub/", "ot=out.lst"}, 8, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // The name was given as "sub/"; the slash at its end must be gone from both the message and
       // the listing.
       EXPECT_EQ(r.err, "kvexeng: cannot open the old file " + d.string() + "/sub: is a directory\n");
       EXPECT_EQ(ReadAll(d / "out.lst"), " \r\nERROR03: Old file name or path in error. Name follows.\r\n" +
                                           d.string() + "/sub\r\n");
     }},
    {"unreadable new file content", false, {"/proc/self/mem", "o.txt", "ot=out.lst"}, 16,
     kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // /proc/self/mem opens without an error, but reading it from offset 0 fails because nothing
       // is mapped there. The case thus reaches a failure that comes after a successful open.
       EXPECT_NE(r.err.find("read error"), std::string::npos);
       EXPECT_EQ(ReadAll(d / "out.lst"),
                 " \r\nERROR02: New file name or path in error. Name follows.\r\n/proc/self/mem\r\n");
     }},
    {"unreadable old file content, update listing", false,
     {"n.txt", "/proc/self/mem", "revdel", "ot=out.lst"}, 8, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       EXPECT_NE(r.err.find("read error"), std::string::npos);
       const std::string s = ReadAll(d / "out.lst");
       // Only the end of the listing is compared here, so text written before the old file's read
       // failed does not matter.
       const std::string tail =
           "./ * ERROR03: Old file name or path in error. Name follows.\r\n./ * /proc/self/mem\r\n";
       ASSERT_GE(s.size(), tail.size());
       EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
     }},
    {"unwritable listing path", false, {"n.txt", "same.txt", "ot=nodir/out.lst"}, 24,
     kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // The directory "nodir" does not exist. The unchanged list also shows that the run does not
       // fall back to Korvex.Del when the named listing cannot be created.
       EXPECT_EQ(Listing(d), kInputs);
       EXPECT_EQ(r.err, "kvexeng: cannot create the listing file " + d.string() +
                            "/nodir/out.lst: No such file or directory\n");
     }},
    {"apnd on a missing listing", false, {"n.txt", "same.txt", "apnd", "ot=out.lst"}, 24,
     kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // "apnd" needs a listing that is already there: the run fails and creates neither out.lst
       // nor Korvex.Del.
       EXPECT_EQ(Listing(d), kInputs);
       EXPECT_EQ(r.err, "kvexeng: cannot open the listing file " + d.string() +
                            "/out.lst: No such file or directory\n");
     }},
    {"one-character listing name", false, {"n.txt", "same.txt", "ot=x"}, 0, kEqual + "\n",
     [](const fs::path& d, const Result&) {
       // A name of one character is not taken: no file "x" appears and the listing goes to
       // Korvex.Del, as if no name had been given.
       EXPECT_EQ(Listing(d), With(kInputs, "Korvex.Del"));
       FramedBy(d / "Korvex.Del", kEqualLine);
     }},
    {"listing names an input", false, {"n.txt", "o.txt", "ot=./o.txt"}, 24, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       // The "./" spelling must not hide that the listing is the old file. Comparing the contents
       // matters, since opening o.txt for output would already empty it.
       InputsUnchanged(d);
       EXPECT_EQ(Listing(d), kInputs);
       EXPECT_NE(r.err.find("input"), std::string::npos);
     }},
    {"listing names an input through a link, apnd", false,
     {"n.txt", "o.txt", "apnd", "ot=link.txt"}, 24, kUnexpected + "\n",
     [](const fs::path& d, const Result&) { InputsUnchanged(d); }},
    {"new file is the listing just created", false, {"out.lst", "o.txt", "ot=out.lst"}, 24,
     kUnexpected + "\n", [](const fs::path& d, const Result&) { InputsUnchanged(d); }},
    {"listing to a full device", false, {"n.txt", "same.txt", "ot=/dev/full"}, 24,
     kUnexpected + "\n",
     [](const fs::path&, const Result& r) {
       // /dev/full can be opened, but each write to it fails for lack of space. The error
       // therefore comes up only when listing text is written out, after the comparison may
       // already have gone well.
       EXPECT_NE(r.err.find("No space left"), std::string::npos);
     }},
    {"names with blanks", false, {"my new.txt", "same.txt", "long", "ot=my out.lst"}, 0,
     kEqual + "\n",
     [](const fs::path& d, const Result&) {
       const std::string s = ReadAll(d / "my out.lst");
       // In direct mode a name with a blank arrives as one argument and needs no quotes; the
       // listing must show it unbroken.
       EXPECT_NE(s.find("New File = " + d.string() + "/my new.txt - ("), std::string::npos);
       FramedBy(d / "my out.lst", kEqualLine);
     }},
    {"several words in one argument", false, {"n.txt", "same.txt", "long icas", "ot=out.lst"}, 0,
     kFiltered + "\n", [](const fs::path& d, const Result&) { FramedBy(d / "out.lst", kFilteredLine); }},
    {"subc argument with a blank", false, {"n.txt", "same.txt", "subc=\" \"", "ot=out.lst"}, 0,
     kEqual + "\n",
     [](const fs::path& d, const Result&) {
       // The line must end right after the quoted blank. So the quotes are kept, the blank does
       // not split the word, and the "ot=" word is not counted among the options.
       EXPECT_NE(ReadAll(d / "out.lst").find(" OPTIONS = subc=\" \"\r\n"), std::string::npos);
     }},
    {"empty command line", false, {}, 99, "",
     [](const fs::path& d, const Result& r) {
       EXPECT_NE(r.err.find("usage"), std::string::npos);
       EXPECT_EQ(Listing(d), kInputs);
     }},
    {"block: identical files", true, {"n.txt", "same.txt", "ot=out.lst"}, 0, kEqual + "\n",
     [](const fs::path& d, const Result&) { FramedBy(d / "out.lst", kEqualLine); }},
    {"block: differing files", true, {"n.txt", "o.txt", "long", "ot=out.lst"}, 0, kDiff + "\n",
     nullptr},
    {"block: update listing gets the same text", true, {"n.txt", "same.txt", "revdel", "ot=o.lst"},
     0, kEqual + "\n", nullptr},
    {"block: quoted names", true, {"\"my new.txt\"", "same.txt", "ot=\"my out.lst\""}, 0,
     kEqual + "\n", [](const fs::path& d, const Result&) { EXPECT_TRUE(fs::exists(d / "my out.lst")); }},
    {"block: doubled quotes in quoted names", true,
     {"\"he said \"\"hi\"\".txt\"", "same.txt", "long", "ot=\"\"\"q\"\" out.lst\""}, 0, kEqual + "\n",
     [](const fs::path& d, const Result&) {
       // Inside a quoted name two quotes stand for one: the word ot="""q"" out.lst" loses its
       // outer quotes, each doubled pair becomes a single quote, and the file is named "q" out.lst
       // with its quotes.
       const std::string s = ReadAll(d / "\"q\" out.lst");
       EXPECT_NE(s.find("New File = " + d.string() + "/he said \"hi\".txt - ("), std::string::npos);
       EXPECT_EQ(Listing(d), With(kInputs, "\"q\" out.lst"));
     }},
    {"block: missing new file keeps the failure text", true, {"none.txt", "o.txt", "ot=out.lst"},
     16, kUnexpected + "\n",
     [](const fs::path& d, const Result& r) {
       EXPECT_TRUE(fs::exists(d / "out.lst"));
       EXPECT_EQ(r.err, "");  // the caller of a block shows the block's text
     }},
    {"block: listing names an input", true, {"n.txt", "o.txt", "ot=n.txt"}, 24, kUnexpected + "\n",
     [](const fs::path& d, const Result&) { InputsUnchanged(d); }},
    {"block: full device keeps the failure text", true, {"n.txt", "same.txt", "ot=/dev/full"}, 24,
     kUnexpected + "\n", nullptr},
    // A token that names no usable block: the block and the directory stay untouched.
    {"bad token: not a number", true, {"--token=abc", "n.txt", "same.txt"}, 40,
     "n.txt same.txt\n",
     [](const fs::path& d, const Result& r) {
       // The expected output is the command text itself, which shows that no answer was written
       // over it in the block. In the cases that follow, 987 is a descriptor that is not open and
       // 0 is standard input, here /dev/null.
       EXPECT_EQ(Listing(d), kInputs);
       EXPECT_NE(r.err.find("abc"), std::string::npos);
     }},
    {"bad token: no such descriptor", true, {"--token=987", "n.txt", "same.txt"}, 40,
     "n.txt same.txt\n", [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"bad token: not shared memory", true, {"--token=0", "n.txt", "same.txt"}, 40,
     "n.txt same.txt\n", [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
    {"bad token: empty", true, {"--token=", "n.txt", "same.txt"}, 40, "n.txt same.txt\n", nullptr},
    {"bad token in direct mode, any case", false, {"aDR=-5"}, 40, "",
     [](const fs::path& d, const Result&) { EXPECT_EQ(Listing(d), kInputs); }},
};

// Gives each case a new directory with the full set of inputs, so a case that harms an input or
// leaves a listing cannot affect another.
class EngineE2E : public ::testing::TestWithParam<E2ECase> {
 protected:
  void SetUp() override {
    // Cases build expected full paths from dir_. A process that asks for its working directory
    // gets it with links resolved, so a temporary path that led through a link could differ from
    // the paths in the messages.
    dir_ = lsttest::MakeRealTempDir(lsttest::TempPattern("kvex_e2e_XXXXXX"));
    ASSERT_FALSE(dir_.empty());
    MakeInputs(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Starts the engine directly or through blockcaller, then compares exit code and output before the
// row's own check. These are EXPECT checks, so a wrong code does not keep the check from running
// and telling more.
TEST_P(EngineE2E, Runs) {
  const E2ECase& c = GetParam();
  Result r;
  if (c.viaBlock) {
    std::vector<std::string> args = c.args;
    auto at = args.begin();
    // Steps over a leading token so that it stays with blockcaller. {"--token=abc", "n.txt",
    // "same.txt"} becomes token, engine, "n.txt", "same.txt"; without a token the engine comes
    // first. The test against end() comes first because args may be empty.
    if (at != args.end() && at->rfind("--token=", 0) == 0) ++at;
    args.insert(at, KVEX_ENGINE_EXE);
    r = RunIn(dir_, std::string(KVEX_BIN_DIR) + "/blockcaller", args);
  } else {
    r = RunIn(dir_, KVEX_ENGINE_EXE, c.args);
  }
  EXPECT_EQ(r.rc, c.rc) << r.err;
  EXPECT_EQ(r.out, c.out);
  // A failing run may or may not write to stderr, depending on the mode, so that is left to the
  // row's check.
  if (c.rc == 0) {
    EXPECT_EQ(r.err, "");
  }
  // Calling an empty std::function would throw, and several rows pass nullptr.
  if (c.check) c.check(dir_, r);
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one to be
// unique, while the table's names hold blanks, colons and commas. ByCaseName has to turn one into
// the other, so names should differ in more than punctuation.
INSTANTIATE_TEST_SUITE_P(Table, EngineE2E, ::testing::ValuesIn(kE2E),
                         kvextest::ByCaseName());

TEST(EngineE2EAppend, AppendKeepsWhatTheListingHeld) {
  const fs::path d = lsttest::MakeTempDir(lsttest::TempPattern("kvex_e2e_XXXXXX"));
  ASSERT_FALSE(d.empty());
  WriteAll(d / "n.txt", kIn1);
  WriteAll(d / "s.txt", kIn1);
  // The old text ends its line, so the added listing starts on a line of its own.
  WriteAll(d / "out.lst", "before\r\n");
  const Result r = RunIn(d, KVEX_ENGINE_EXE, {"n.txt", "s.txt", "apnd", "ot=out.lst"});
  EXPECT_EQ(r.rc, 0);
  const std::string s = ReadAll(d / "out.lst");
  // 11 bytes: 8 for "before" with its CR LF and 3 for the blank line that opens the new listing.
  EXPECT_EQ(s.substr(0, 11), "before\r\n \r\n");
  EXPECT_EQ(s.substr(s.size() - kEqualLine.size()), kEqualLine);
  fs::remove_all(d);
}

TEST(EngineE2EMemory, SectionRecordsThatCannotBeAllocatedEndTheRunWithError01) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot hold the sanitizer's shadow memory";
#endif
  const fs::path d = lsttest::MakeTempDir(lsttest::TempPattern("kvex_e2e_XXXXXX"));
  ASSERT_FALSE(d.empty());
  // Two sections' worth of long lines need far more than the 16 MiB allowed:
  // each old line is its new line with a blank more, so that the matcher
  // compares every pair and both texts of each pair are kept.
  std::string a, b;
  // a.txt comes to 8,038,890 bytes and b.txt to 8,046,890. Both texts together leave about 0.7 MB
  // of the 16 MiB for the program, its libraries and the line records, so a smaller count or
  // shorter lines could let the run succeed.
  for (int i = 0; i < 8000; ++i) {
    a += std::to_string(i) + std::string(1000, 'x') + "\n";
    b += std::to_string(i) + " " + std::string(1000, 'x') + "\n";
  }
  WriteAll(d / "a.txt", a);
  WriteAll(d / "b.txt", b);
  // 16u << 20 is 16,777,216 bytes. The limit has to be wide enough for the program to start and
  // open its listing, or the run would fail before the point under test.
  const Result r = RunIn(d, KVEX_ENGINE_EXE, {"a.txt", "b.txt", "ot=out.lst"}, 16u << 20);
  EXPECT_EQ(r.rc, 32);
  EXPECT_EQ(r.out, kUnexpected + "\n");
  // The failure must still reach the listing, so writing this message may not depend on the memory
  // that could not be had. The whole file is compared: no end message follows.
  EXPECT_EQ(ReadAll(d / "out.lst"),
            " \r\nERROR01: Insufficient space for buffers available. Abort initialization.\r\n");
  fs::remove_all(d);
}

// ---- Sections, in process ------------------------------------------------------

class Sections : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeTempDir(lsttest::TempPattern("kvex_sec_XXXXXX"));
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Writes n numbered lines under name, replacing an earlier file of that name, and returns the
  // full path for use in a command line. With n = 0 the file is empty.
  std::string Lines(const char* name, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
    WriteAll(dir_ / name, s);
    return (dir_ / name).string();
  }
  // What is kept of one section. The text is a copy, because the records it comes from are freed
  // before the next section is read.
  struct Seen {
    // Counts of records, each with the end record included: a section of 8000 lines has 8001.
    int newWkS, oldWkS;
    // Both stay 0 when the section holds no line of the new file, only the end record.
    std::int64_t firstNewRec, lastNewRec;
    bool last;
    std::string firstNewText;
  };
  // Reads a run's sections as the section loop does, recording each one.
  std::vector<Seen> ReadSections(const std::string& n, const std::string& o) {
    // Each call starts a new run and drops the one before, so no flag carries over. The run stays
    // in the member so that tests can look at its totals and flags after the call.
    R = std::make_unique<kvex::Run>();
    // The names go into the command text without quotes, so they must hold no blanks.
    kvex::CmdLnBkDown(*R, n + " " + o + " nolst");
    kvex::Inita(*R);
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(R->M.RetCode, 0);
    std::vector<Seen> seen;
    R->M.SeqCompF = false;
    // ReadPass sets SeqCompF with the last section. The bound of ten ends the loop if it never
    // does, so the test fails on the count and does not hang.
    while (!R->M.SeqCompF && seen.size() < 10) {
      // A section's base is the number of lines in the sections before it: 0 for the first, 8000
      // for the second after a full one. Both files must be set before ReadPass.
      R->NFB.FStNum = R->NFB.LStNum;
      R->OFB.FStNum = R->OFB.LStNum;
      kvex::ReadPass(*R);
      Seen s{R->NFB.WkSNum, R->OFB.WkSNum, 0, 0, R->M.SeqCompF, ""};
      const kvex::WkS* last = nullptr;
      int count = 0;
      for (const kvex::WkS* w = R->NFB.TopWkS; w != nullptr; w = w->FwdLnk) {
        if (count == 0 && !w->WkSEnd) {
          s.firstNewRec = w->RecNum;
          s.firstNewText.assign(w->LchP, static_cast<std::size_t>(w->UCLnLen));
        }
        // Each record's successor must point back to it, so the list can be walked both ways.
        if (w->FwdLnk != nullptr) {
          EXPECT_EQ(w->FwdLnk->BckLnk, w);
        }
        if (!w->WkSEnd) s.lastNewRec = w->RecNum;
        last = w;
        ++count;
      }
      // Together with the walk this shows that the list has neither lost nor extra records against
      // the count that was reported.
      EXPECT_EQ(count, R->NFB.WkSNum);
      // The list must close with one end record: both flags set, no text and record number 0.
      EXPECT_TRUE(last != nullptr && last->WkSEnd && last->WkSBar && last->LchP == nullptr &&
                  last->RecNum == 0);
      // The new file's end record must carry the old section's record count as its match, even
      // when the two sections differ in length.
      EXPECT_EQ(last->MchIdx, R->OFB.WkSNum);
      // High is two below the record count, as the end record is left out and counting starts at
      // 0: 8001 records give 7999, and a section with nothing but its end record gives -1.
      EXPECT_EQ(R->NFB.High, R->NFB.WkSNum - 2);
      EXPECT_EQ(R->OFB.High, R->OFB.WkSNum - 2);
      seen.push_back(s);
      // Adds the lines without the end record, so a full section moves the count by 8001 - 1 =
      // 8000. This must be done before the next pass takes LStNum as its base.
      R->NFB.LStNum += R->NFB.WkSNum - 1;
      R->OFB.LStNum += R->OFB.WkSNum - 1;
      // Frees the lists of this section, so everything needed from the records must have been
      // copied by now.
      kvex::FreeIoAreas(*R);
      EXPECT_EQ(R->NFB.TopWkS, nullptr);
    }
    return seen;
  }
  fs::path dir_;
  std::unique_ptr<kvex::Run> R;
};

TEST_F(Sections, EightThousandLinesFitOneSection) {
  const auto seen = ReadSections(Lines("a", 8000), Lines("b", 8000));
  ASSERT_EQ(seen.size(), 1u);
  // 8000 lines and the end record. A section that is exactly full must still be known as the last
  // one, with no empty section after it.
  EXPECT_EQ(seen[0].newWkS, 8001);
  EXPECT_TRUE(seen[0].last);
  EXPECT_FALSE(R->M.MisMtch);
}

TEST_F(Sections, Line8001StartsTheSecondSection) {
  const auto seen = ReadSections(Lines("a", 8001), Lines("b", 8001));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].newWkS, 8001);  // 8000 lines and the unfilled 8001st record
  EXPECT_EQ(seen[0].lastNewRec, 8000);
  EXPECT_FALSE(seen[0].last);
  EXPECT_EQ(seen[1].newWkS, 2);
  EXPECT_EQ(seen[1].oldWkS, 2);
  EXPECT_EQ(seen[1].firstNewRec, 8001);
  EXPECT_EQ(seen[1].firstNewText, "line 8001");
  EXPECT_TRUE(seen[1].last);
  EXPECT_FALSE(R->M.MisMtch);
}

TEST_F(Sections, LongFileAgainstEmptyGivesThreeSections) {
  const auto seen = ReadSections(Lines("a", 20000), Lines("b", 0));
  ASSERT_EQ(seen.size(), 3u);
  // 20000 lines split into 8000, 8000 and 4000, each with one end record more.
  const int want[] = {8001, 8001, 4001};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(seen[i].newWkS, want[i]) << i;
    EXPECT_EQ(seen[i].oldWkS, 1) << i;  // only its end record
    EXPECT_EQ(seen[i].last, i == 2) << i;
  }
  EXPECT_EQ(seen[1].firstNewRec, 8001);
  EXPECT_EQ(seen[2].firstNewRec, 16001);
  EXPECT_EQ(seen[2].lastNewRec, 20000);
  EXPECT_TRUE(R->M.MisMtch);
  // The last section of the empty file holds one record, and 1 - 2 is -1.
  EXPECT_EQ(R->OFB.High, -1);
}

TEST_F(Sections, DifferenceInRawLinesOnly) {
  // Letter case differs: the raw lines differ even though "icas" would fold them.
  WriteAll(dir_ / "a", "Same\nsame\n");
  WriteAll(dir_ / "b", "Same\nSAME\n");
  // The returned sections do not matter here, only the flag left in R. The second call below makes
  // a new run, so the difference found here cannot linger.
  ReadSections((dir_ / "a").string(), (dir_ / "b").string());
  EXPECT_TRUE(R->M.MisMtch);
  WriteAll(dir_ / "c", "Same\nsame\n");
  ReadSections((dir_ / "a").string(), (dir_ / "c").string());
  EXPECT_FALSE(R->M.MisMtch);
}

TEST_F(Sections, WholeRunsOverSeveralSections) {
  struct C {
    const char* name;
    int newLines, oldLines;
    bool lastDiffers;  // the old file's last line is changed
    std::string answer;
  } cases[] = {
      {"identical 8001 lines", 8001, 8001, false, kEqual},
      {"only line 8001 differs", 8001, 8001, true, kDiff},
      {"20000 lines against an empty file", 20000, 0, false, kDiff},
  };
  for (const C& c : cases) {
    const std::string a = Lines("a", c.newLines);
    const std::string b = Lines("b", c.oldLines);
    if (c.lastDiffers) {
      std::ofstream(b, std::ios::app) << "changed\n";
      std::string s = ReadAll(a);
      WriteAll(a, s + "changed too\n");
    }
    auto run = std::make_unique<kvex::Run>();
    const std::string out = (dir_ / "out.lst").string();
    // Differing files also end with 0; only the answer text tells the outcomes apart.
    EXPECT_EQ(kvex::WINMAIN(*run, a + " " + b + " long ot=" + out), 0) << c.name;
    EXPECT_EQ(run->DirectText, c.answer) << c.name;
    EXPECT_EQ(run->ErrText, "") << c.name;
    const std::string listing = ReadAll(out);
    // The listing's end line lacks blanks at the end, so they are cut from the answer: kEqual
    // loses the one after its period. kDiff ends in the period and stays whole, inner blanks
    // included.
    const std::string endLine =
        " INFORM01: " + c.answer.substr(0, c.answer.find_last_not_of(' ') + 1) + "\r\n";
    ASSERT_GE(listing.size(), endLine.size());
    EXPECT_EQ(listing.substr(listing.size() - endLine.size()), endLine) << c.name;
  }
}

// Sections without a difference are read without keeping their lines or
// their line marks, and the next section starts from the one mark kept; a
// run that writes a data file reads every section in full. Both must list
// the same, around section ends, where one file ends a section early, and
// where a difference comes after sections read the short way.
TEST_F(Sections, SkimmedSectionsListAsSectionsReadInFull) {
  struct C {
    const char* name;
    int newLines, oldLines;
    // With 8000 lines to a section, 8000 is the last line of the first section, 8001 the first
    // line of the second, and 16002 the second line of the third.
    int changed;  // a new line that differs from the old one (0: none)
    bool oldCrLf;
  } cases[] = {
      {"8000 lines against 8001", 8000, 8001, 0, false},
      {"8001 lines against 8000", 8001, 8000, 0, false},
      {"16000 lines against 16001", 16000, 16001, 0, false},
      {"16001 lines against 16000", 16001, 16000, 0, false},
      {"a difference in the third section", 24001, 24001, 16002, false},
      {"a difference at a section's last line", 20000, 20000, 8000, false},
      {"a difference right after a section", 20000, 20000, 8001, false},
      {"old lines end in CR LF", 17000, 17000, 9000, true},
  };
  auto text = [](int n, int changed, bool crLf) {
    std::string s;
    for (int i = 1; i <= n; ++i) {
      // Now and then a line long enough that blocks of short lines go at once.
      s += i % 97 == 1 ? std::string(70, 'w') + std::to_string(i) : "line " + std::to_string(i);
      if (i == changed) s += " changed";
      s += crLf ? "\r\n" : "\n";
    }
    return s;
  };
  for (const C& c : cases) {
    WriteAll(dir_ / "n.txt", text(c.newLines, c.changed, false));
    WriteAll(dir_ / "o.txt", text(c.oldLines, 0, c.oldCrLf));
    const std::string files = (dir_ / "n.txt").string() + " " + (dir_ / "o.txt").string();
    std::string listings[2];
    // The first round reads the short way; the second adds "pairs=", which makes every section be
    // read in full.
    for (int full = 0; full < 2; ++full) {
      const std::string out = (dir_ / (full ? "full.lst" : "skim.lst")).string();
      std::string cmd = files + " chng ot=" + out;
      if (full) cmd += " pairs=" + (dir_ / "rows.json").string();
      auto run = std::make_unique<kvex::Run>();
      EXPECT_EQ(kvex::WINMAIN(*run, cmd), 0) << c.name;
      // The two runs differ in listing name and in the "pairs=" word, so equal listings also
      // require that neither of these is shown in them.
      listings[full] = ReadAll(out);
    }
    EXPECT_EQ(listings[0], listings[1]) << c.name;
    // Equality alone would also hold if both runs were wrong in the same way or left empty
    // listings, so the outcome is checked too. A differing line count is a difference even where
    // no line was changed.
    EXPECT_NE(listings[0].find(c.changed != 0 || c.newLines != c.oldLines ? "differences"
                                                                          : "equivalent"),
              std::string::npos)
        << c.name;
  }
}

TEST_F(Sections, WholeRunCountsEveryLineAndAnswersInTheBlockStandIn) {
  auto run = std::make_unique<kvex::Run>();
  const std::string cmd = Lines("a", 20000) + " " + Lines("b", 0) + " nolst";
  EXPECT_EQ(kvex::WINMAIN(*run, cmd), 0);
  EXPECT_TRUE(run->M.SeqCompF);
  // LStNum counts lines only; the end records of the three sections are not in it.
  EXPECT_EQ(run->NFB.LStNum, 20000);
  EXPECT_EQ(run->OFB.LStNum, 0);
  // Against an empty old file each new line is an insertion, added up over all sections.
  EXPECT_EQ(run->M.InsTot, 20000);
  EXPECT_EQ(run->DirectText, kDiff);
  // A whole run must leave both inputs closed, not only the one that had lines to read.
  EXPECT_FALSE(run->NFB.FHdl.IsOpen());
  EXPECT_FALSE(run->OFB.FHdl.IsOpen());
}


// ---- Inputs that change while they are read, in process ------------------------

enum class Change { None, Append, Truncate };

// One input change and what the run must report for it. The exit code is 16 when the new file
// changed and 8 when only the old one did; with both changed, 16 wins.
struct ChangeRunCase {
  const char* name;
  Change newChange, oldChange;  // made after the inputs were opened, before any read
  const char* words;            // listing type and options
  int lines;                    // lines of each input
  int rc;
  // Also empty for "nolst" and "noss", where the change shows only in the exit code and the error
  // text.
  std::vector<std::string> warnings;  // WARN03 lines the listing must hold, in order
};

void PrintTo(const ChangeRunCase& c, std::ostream* os) { *os << c.name; }

const std::string kNewChanged =
    " WARN03: New file changed while it was read; the comparison is not reliable.\r\n";
const std::string kOldChanged =
    " WARN03: Old file changed while it was read; the comparison is not reliable.\r\n";

// 20000 lines take three sections, so that row shows that a change is still noticed after several
// sections.
const ChangeRunCase kChangeRuns[] = {
    {"Unchanged", Change::None, Change::None, "chng", 3, 0, {}},
    {"NewAppended", Change::Append, Change::None, "chng", 3, 16, {kNewChanged}},
    {"OldTruncated", Change::None, Change::Truncate, "delta", 3, 8, {kOldChanged}},
    {"BothChanged", Change::Truncate, Change::Append, "long", 3, 16, {kNewChanged, kOldChanged}},
    {"OldAppendedAfterSeveralSections", Change::None, Change::Append, "ovsum", 20000, 8,
     {kOldChanged}},
    {"NewChangedWithoutListing", Change::Append, Change::None, "nolst", 3, 16, {}},
    {"NewChangedWithoutSummary", Change::Append, Change::None, "chng noss", 3, 16, {}},
};

class ChangedInput : public ::testing::TestWithParam<ChangeRunCase> {
 protected:
  void SetUp() override {
    dir_ = lsttest::MakeRealTempDir("/tmp/kvex_chg_XXXXXX");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

void ApplyChange(const fs::path& p, Change c) {
  if (c == Change::Append) std::ofstream(p, std::ios::app) << "one line more\n";
  if (c == Change::Truncate) fs::resize_file(p, fs::file_size(p) / 2);
}

// Calls the steps of a run one by one, because the change has to happen between Inita, which opens
// the inputs, and ProcSeq, which reads them.
TEST_P(ChangedInput, EndsWithTheFilesReadErrorCodeAndWarns) {
  const ChangeRunCase& c = GetParam();
  std::string text;
  for (int i = 0; i < c.lines; ++i) text += "line " + std::to_string(i) + "\n";
  WriteAll(dir_ / "n.txt", text);
  WriteAll(dir_ / "o.txt", text);
  const fs::path listing = dir_ / "out.lst";
  kvex::Run R;
  kvex::CmdLnBkDown(R, (dir_ / "n.txt").string() + " " + (dir_ / "o.txt").string() + " " +
                           c.words + " ot=" + listing.string());
  kvex::Inita(R);
  // Ends the test here if the inputs could not be opened, as the changes below would then prove
  // nothing.
  ASSERT_EQ(R.M.RetCode, 0);
  ApplyChange(dir_ / "n.txt", c.newChange);
  ApplyChange(dir_ / "o.txt", c.oldChange);
  kvex::ProcSeq(R);
  // The code, the error text and the listing are looked at only after this step, when the run has
  // finished.
  kvex::EndProc(R);
  EXPECT_EQ(R.M.RetCode, c.rc);
  const bool newChanged = c.newChange != Change::None, oldChanged = c.oldChange != Change::None;
  // Tests both directions: the message must be there for a changed file and must be missing for
  // one left alone.
  EXPECT_EQ(R.ErrText.find("n.txt: the file changed while it was read") != std::string::npos,
            newChanged)
      << R.ErrText;
  EXPECT_EQ(R.ErrText.find("o.txt: the file changed while it was read") != std::string::npos,
            oldChanged)
      << R.ErrText;
  const std::string s = ReadAll(listing);
  std::size_t at = 0;
  for (const std::string& w : c.warnings) {
    // Each search starts where the last warning was found, so the warnings must come in the given
    // order, the new file's before the old file's.
    at = s.find(w, at);
    ASSERT_NE(at, std::string::npos) << w << " missing from\n" << s;
  }
  if (c.warnings.empty()) {
    EXPECT_EQ(s.find("WARN03"), std::string::npos) << s;
  }
  // A run that ends with an error code has no end message.
  EXPECT_EQ(s.find("INFORM01") != std::string::npos, c.rc == 0 && s.size() > 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedInput, ::testing::ValuesIn(kChangeRuns),
                         kvextest::ByCaseName());

}  // namespace
