// The listing file's open and end: what a run leaves at the target when it
// ends well, fails or is dropped; which targets are replaced through a
// temporary file and which are written directly; inputs refused; the lock of
// an appending run; and the size and time check of an input.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Platform.h"
#include "SafeOut.h"
#include "listing_support.h"
#include "../support/case_name.h"

namespace fs = std::filesystem;

namespace {

using kvex::FileId;
using kvex::ListingOpen;
using kvex::ListingTarget;
using lsttest::ReadAll;
using lsttest::WriteAll;

// Owns one fresh folder for a test. The tests declare it before their ListingTarget, so the target
// is destroyed first and its cleanup still finds the folder in place.
class TempDir {
 public:
  TempDir() : dir_(lsttest::MakeRealTempDir("/tmp/kvex_safeout_XXXXXX")) {}
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing; an exception leaving a destructor
    // would end the whole test program.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path operator/(const std::string& n) const { return dir_ / n; }
  const fs::path& Path() const { return dir_; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    // directory_iterator gives entries in no fixed order and does not descend, so the names are
    // sorted to compare equal to a fixed vector.
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir_)) v.push_back(e.path().filename());
    std::sort(v.begin(), v.end());
    return v;
  }

 private:
  fs::path dir_;
};

// Returns a value, so it can only use EXPECT; after a failed lookup the test goes on with a
// default FileId and is marked as failed.
FileId IdOf(const fs::path& p) {
  FileId id;
  EXPECT_TRUE(kvex::IdOfName(p, id)) << p;
  return id;
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits, so the
// result compares directly with 0640. A failed stat leaves the zeroed struct and gives mode 0,
// which no test expects.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

// Writes straight to the descriptor, so the bytes can be read back by name at once. A short write
// counts as a failure. ASSERT leaves only this function, not the calling test.
void Put(int fd, const std::string& s) {
  ASSERT_EQ(write(fd, s.data(), s.size()), static_cast<ssize_t>(s.size()));
}

// 22 bytes against the 17 of kNew: a target written in place without being cut to length first
// would keep the last 5 old bytes and fail the comparison.
const std::string kOld = "the previous listing\r\n";
const std::string kNew = "the new listing\r\n";

// ---- How a run's end leaves the target ------------------------------------------

enum class End { Finish, Discard, Drop };  // Drop: the object goes without either

struct EndCase {
  const char* name;
  bool targetExists;
  // Which call, if any, ends the run before the ListingTarget is destroyed.
  End end;
  const char* expected;  // the target's bytes afterwards, null when it must not exist
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ListingEnd : public ::testing::TestWithParam<EndCase> {};

// Writes kNew through an open target and checks the target twice: before the end, when it must
// still be in its old state, and after the object is gone, when it must match the row's expected
// bytes.
TEST_P(ListingEnd, TargetIsWholeOldOrWholeNew) {
  const EndCase& c = GetParam();
  TempDir d;
  const fs::path target = d / "out.lst";
  if (c.targetExists) WriteAll(target, kOld);
  {
    // The inner block makes the destructor run before the checks below. For Drop it is the only
    // end the run gets; after Finish or Discard it must not undo what they did.
    ListingTarget t;
    // The empty list means that no file counts as an input here, so a refusal cannot come into
    // play.
    ASSERT_EQ(t.Open(target, false, {}), ListingOpen::Opened);
    ASSERT_TRUE(t.Replacing());
    Put(t.Fd(), kNew);
    // While the run writes, the target is as it was.
    if (c.targetExists)
      EXPECT_EQ(ReadAll(target), kOld);
    else
      EXPECT_FALSE(fs::exists(target));
    if (c.end == End::Finish) {
      EXPECT_TRUE(t.Finish());
    }
    if (c.end == End::Discard) t.Discard();
  }
  // Null stands for a target that must not exist. The folder must then be empty, which also shows
  // that no temporary file stayed behind.
  if (c.expected == nullptr) {
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(d.Names(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(ReadAll(target), c.expected);
    EXPECT_EQ(d.Names(), std::vector<std::string>{"out.lst"}) << "a temporary file was left";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ListingEnd,
    ::testing::Values(EndCase{"NewTargetFinished", false, End::Finish, "the new listing\r\n"},
                      EndCase{"NewTargetDiscarded", false, End::Discard, nullptr},
                      EndCase{"NewTargetDropped", false, End::Drop, nullptr},
                      EndCase{"OldTargetFinished", true, End::Finish, "the new listing\r\n"},
                      EndCase{"OldTargetDiscarded", true, End::Discard,
                              "the previous listing\r\n"},
                      EndCase{"OldTargetDropped", true, End::Drop, "the previous listing\r\n"}),
    kvextest::ByCaseName());

// ---- Which targets are replaced, which written directly, which refused --------------

struct OpenCase {
  const char* name;
  // Runs before the test takes the identities of n.txt and o.txt, so each row has to create both,
  // usually through MakeInputs.
  std::function<void(const TempDir&)> make;  // makes the target and the inputs
  const char* listing;                       // the name opened, in the folder
  bool append;
  ListingOpen result;
  // Expected from Replacing() straight after Open, and false for the refused and failed rows too.
  bool replacing;
  // Checks after a Finish (Opened) or right away (any other result).
  std::function<void(const TempDir&)> check;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// The names whose identities are handed to Open as the run's inputs; MakeInputs must create each
// of them.
const char* const kInputs[] = {"n.txt", "o.txt"};

void MakeInputs(const TempDir& d) {
  WriteAll(d / "n.txt", "new\n");
  WriteAll(d / "o.txt", "old\n");
}

void InputsAsMade(const TempDir& d) {
  EXPECT_EQ(ReadAll(d / "n.txt"), "new\n");
  EXPECT_EQ(ReadAll(d / "o.txt"), "old\n");
}

const OpenCase kOpenCases[] = {
    {"ExistingModeIsKept",
     [](const TempDir& d) {
       MakeInputs(d);
       WriteAll(d / "out.lst", kOld);
       // Set after the file is written, so the umask has no part in it. 0640 also differs from the
       // 0644 a new file gets under umask 022, so a replacement that did not take over the mode
       // would show.
       chmod((d / "out.lst").c_str(), 0640);
     },
     "out.lst", false, ListingOpen::Opened, true,
     [](const TempDir& d) {
       EXPECT_EQ(ReadAll(d / "out.lst"), kNew);
       EXPECT_EQ(ModeOf(d / "out.lst"), 0640u);
     }},
    {"LinkLeadsToTheFileReplaced",
     [](const TempDir& d) {
       MakeInputs(d);
       fs::create_directory(d / "real");
       WriteAll(d / "real" / "target.lst", kOld);
       // A relative link is resolved from the folder holding the link, so this one leads to
       // real/target.lst whatever the working directory is.
       fs::create_symlink("real/target.lst", d / "out.lst");
     },
     "out.lst", false, ListingOpen::Opened, true,
     [](const TempDir& d) {
       // The link itself must survive: a rename onto the name out.lst would have put a regular
       // file in its place and left target.lst with the old text.
       EXPECT_TRUE(fs::is_symlink(d / "out.lst"));
       EXPECT_EQ(ReadAll(d / "real" / "target.lst"), kNew);
       EXPECT_EQ(fs::directory_iterator(d / "real")->path().filename(), "target.lst");
     }},
    {"DanglingLinkCreatesItsTarget",
     [](const TempDir& d) {
       MakeInputs(d);
       // made.lst does not exist yet, so the open has to follow the link to a missing file and
       // create it there.
       fs::create_symlink("made.lst", d / "out.lst");
     },
     "out.lst", false, ListingOpen::Opened, true,
     [](const TempDir& d) {
       EXPECT_TRUE(fs::is_symlink(d / "out.lst"));
       EXPECT_EQ(ReadAll(d / "made.lst"), kNew);
     }},
    {"InputRefused",
     MakeInputs, "o.txt", false, ListingOpen::IsInput, false, InputsAsMade},
    {"LinkToInputRefused",
     [](const TempDir& d) {
       MakeInputs(d);
       fs::create_symlink("n.txt", d / "out.lst");
     },
     "out.lst", false, ListingOpen::IsInput, false,
     [](const TempDir& d) {
       InputsAsMade(d);
       EXPECT_TRUE(fs::is_symlink(d / "out.lst"));
     }},
    {"HardLinkToInputRefused",
     [](const TempDir& d) {
       MakeInputs(d);
       // A hard link has no path to follow, so comparing resolved names would not catch it; both
       // names share one device and inode.
       fs::create_hard_link(d / "o.txt", d / "out.lst");
     },
     "out.lst", false, ListingOpen::IsInput, false, InputsAsMade},
    {"AppendToInputRefused",
     [](const TempDir& d) {
       MakeInputs(d);
       // The same refusal in append mode, where the listing would otherwise be added to the end of
       // the old file.
       fs::create_symlink("o.txt", d / "out.lst");
     },
     "out.lst", true, ListingOpen::IsInput, false, InputsAsMade},
    {"SecondNameWrittenInPlace",
     [](const TempDir& d) {
       MakeInputs(d);
       WriteAll(d / "out.lst", kOld);
       // With two names on one file, a rename would move only out.lst to the new text and leave
       // other.lst with the old. Both must show kNew, so the file is written in place and
       // Replacing() is false.
       fs::create_hard_link(d / "out.lst", d / "other.lst");
     },
     "out.lst", false, ListingOpen::Opened, false,
     [](const TempDir& d) {
       EXPECT_EQ(ReadAll(d / "out.lst"), kNew);
       EXPECT_EQ(ReadAll(d / "other.lst"), kNew);
     }},
    {"DeviceWrittenDirectly", MakeInputs, "/dev/null", false, ListingOpen::Opened, false, nullptr},
    {"AppendWrittenInPlace",
     [](const TempDir& d) {
       MakeInputs(d);
       WriteAll(d / "out.lst", kOld);
     },
     "out.lst", true, ListingOpen::Opened, false,
     [](const TempDir& d) { EXPECT_EQ(ReadAll(d / "out.lst"), kOld + kNew); }},
    {"AppendToMissingFails", MakeInputs, "out.lst", true, ListingOpen::Failed, false,
     [](const TempDir& d) { EXPECT_FALSE(fs::exists(d / "out.lst")); }},
    {"MissingFolderFails", MakeInputs, "nodir/out.lst", false, ListingOpen::Failed, false,
     [](const TempDir& d) { EXPECT_FALSE(fs::exists(d / "nodir")); }},
    {"FolderFails",
     [](const TempDir& d) {
       MakeInputs(d);
       fs::create_directory(d / "sub");
     },
     "sub", false, ListingOpen::Failed, false, nullptr},
};

class ListingOpenTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ListingOpenTest, OpensAsTheTargetAllows) {
  const OpenCase& c = GetParam();
  TempDir d;
  c.make(d);
  std::vector<FileId> inputs;
  // Taken after make has run, because an identity can only be read from a file that exists.
  for (const char* n : kInputs) inputs.push_back(IdOf(d / n));
  // A name starting with a slash, such as /dev/null, is used as it stands; the others are placed
  // in the test's folder.
  const std::string name = c.listing[0] == '/' ? c.listing : (d / c.listing).string();
  ListingTarget t;
  ASSERT_EQ(t.Open(name, c.append, inputs), c.result) << t.Step() << ": " << std::strerror(t.ErrNo());
  EXPECT_EQ(t.Replacing(), c.replacing);
  // The listing is finished before check runs, since a replaced target gets its new text only
  // then. The other results must leave nothing open.
  if (c.result == ListingOpen::Opened) {
    Put(t.Fd(), kNew);
    EXPECT_TRUE(t.Finish());
  } else {
    EXPECT_FALSE(t.IsOpen());
  }
  // Rows with nullptr hold an empty std::function, and calling that would throw.
  if (c.check) c.check(d);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListingOpenTest, ::testing::ValuesIn(kOpenCases),
                         kvextest::ByCaseName());

// A new listing gets the mode any newly created file gets.
TEST(ListingOpenMode, NewTargetGetsTheCreationMode) {
  TempDir d;
  // The mask belongs to the whole process, so the old one is kept and put back. With 022 a file
  // created with 0666 ends up as 0666 & ~022 = 0644.
  const mode_t mask = umask(022);
  ListingTarget t;
  ASSERT_EQ(t.Open(d / "out.lst", false, {}), ListingOpen::Opened);
  EXPECT_TRUE(t.Finish());
  umask(mask);
  EXPECT_EQ(ModeOf(d / "out.lst"), 0644u);
}

// An appending run holds the listing locked until it ends.
TEST(ListingAppendLock, HeldUntilTheRunEnds) {
  TempDir d;
  WriteAll(d / "out.lst", kOld);
  // A flock lock belongs to the open file description, not to the process, so this separate open
  // competes with the listing's own even within one program.
  const int other = open((d / "out.lst").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  {
    ListingTarget t;
    ASSERT_EQ(t.Open(d / "out.lst", true, {}), ListingOpen::Opened);
    // LOCK_NB makes the call fail at once with EWOULDBLOCK; without it the test would wait for a
    // lock that is released only further down.
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_TRUE(t.Finish());
  }
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);
}

// ---- An input's size and modification time -----------------------------------------

struct ChangeCase {
  const char* name;
  std::function<void(const fs::path&)> change;
  bool changed;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

// Sets access and modification time alike, in whole seconds.
void SetMTime(const fs::path& p, time_t t) {
  utimbuf times{t, t};
  utime(p.c_str(), &times);
}

// A fixed stamp that the cases can put back after writing, so that size and time can be tested
// apart from each other.
constexpr time_t kOpenedAt = 1000000000;  // the time stamp the input has when opened

class InputChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(InputChange, SeenFromTheOpenFile) {
  const ChangeCase& c = GetParam();
  TempDir d;
  const fs::path p = d / "in.txt";
  WriteAll(p, "alpha\nbeta\n");
  SetMTime(p, kOpenedAt);
  kvex::InFile f;
  ASSERT_TRUE(f.Open(p));
  c.change(p);
  // Both calls must agree: the first returns true for an unchanged file, the second true for a
  // changed one.
  EXPECT_EQ(f.CheckUnchanged(), !c.changed);
  EXPECT_EQ(f.ChangedWhileRead(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputChange,
    ::testing::Values(
        ChangeCase{"Untouched", [](const fs::path&) {}, false},
        ChangeCase{"ReadOnly", [](const fs::path& p) { (void)ReadAll(p); }, false},
        ChangeCase{"Appended",
                   [](const fs::path& p) {
                     // The size grows from 11 to 17 bytes and the stamp is put back, so only the
                     // size gives the change away.
                     WriteAll(p, "alpha\nbeta\ngamma\n");
                     SetMTime(p, kOpenedAt);
                   },
                   true},
        ChangeCase{"Truncated",
                   [](const fs::path& p) {
                     // The opposite direction, 11 bytes down to 6, again with the stamp restored.
                     WriteAll(p, "alpha\n");
                     SetMTime(p, kOpenedAt);
                   },
                   true},
        ChangeCase{"RewrittenSameSize",
                   [](const fs::path& p) {
                     // Still 11 bytes, so the stamp, one second later, is the only difference to
                     // be seen.
                     WriteAll(p, "alphA\nbeta\n");
                     SetMTime(p, kOpenedAt + 1);
                   },
                   true},
        ChangeCase{"RenamedOver",
                   [](const fs::path& p) {
                     // The name gets another file; the one being read is the same.
                     WriteAll(p.string() + ".x", "other\n");
                     // The open descriptor still refers to the first file with its 11 bytes and
                     // old stamp. A check by name would find the 6 bytes of the other file and
                     // report a change.
                     fs::rename(p.string() + ".x", p);
                   },
                   false}),
    kvextest::ByCaseName());

}  // namespace
