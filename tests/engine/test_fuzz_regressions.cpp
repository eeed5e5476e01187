// The fuzzers' paths in the ordinary test program: every input a fuzzer
// found a fault with is kept here and fed through the same path again, the
// committed seed corpus goes through its path as well, so the promises the
// fuzzers check hold in every build (and under the sanitizers); and the run
// path's own promises: the listing goes where the path names it, a repeated
// file reaches two sections and no more, whatever its line ends, and the
// committed seeds that ask for repetition still get it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "../../fuzz/FuzzPaths.h"
#include "../support/case_name.h"
#include "listing_support.h"

namespace fs = std::filesystem;

namespace {

enum class Path { CmdLine, Reader, Run };

// Where a run lists when no listing name was taken.
constexpr const char* kDefaultListing = "Korvex.Del";

// What feeding an input left behind.
struct Fed {
  std::string broken;  // the broken promise, "" when every one held
  bool stray = false;  // a listing under the default name in the current directory
};

// Feeds bytes through the path in a private directory that is the current
// directory meanwhile, so a listing that misses the path's own name shows up
// there instead of wherever the test program was started.
Fed Feed(Path p, const std::string& bytes) {
  const std::string dir = lsttest::MakeTempDir(lsttest::TempPattern("kvex_fuzzcase_XXXXXX"));
  if (dir.empty()) return {"cannot make a directory"};
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  Fed fed;
  switch (p) {
    case Path::CmdLine: fed.broken = kvexfuzz::CmdLinePath(bytes); break;
    case Path::Reader: fed.broken = kvexfuzz::ReaderPath(dir + "/in.bin", bytes); break;
    case Path::Run: fed.broken = kvexfuzz::RunPath(dir, bytes); break;
  }
  fed.stray = fs::exists(fs::path(dir) / kDefaultListing);
  fs::current_path(here);
  fs::remove_all(dir);
  return fed;
}

// ---- Inputs that once broke a promise or crashed ------------------------------------

struct Kept {
  const char* name;  // what went wrong
  Path path;
  std::string bytes;
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.name; }

// Header of a run input: chng, no flags, no don't-process option, no tab
// expansion, no substitution, no repetition, the new file's share.
std::string Plain(const std::string& words, const std::string& files, unsigned share) {
  return std::string("\x00\x00\x00\xff\x00\x00", 6) + static_cast<char>(share & 0xff) +
         static_cast<char>(share >> 8) + words + '\n' + files;
}

const Kept kKept[] = {
    // A line feed asked for as the substitution character splits the listing's
    // lines (written as asked); the promises of the path must still hold.
    {"substitution by a line feed", Path::Run,
     std::string(
         "\x05\x00rl\x0aPrivate Sub A()\x0a' note\x0a  x = 0 ' c\x0a" "Evate Sub A()\x0a  x = 2\x0a"
         "En  x = 2\x0a" "End m\x06\x00\x00\x00\x00\x00\x00  iend  \x00\x00\x00" "d\x0a_________"
         "__________________________________\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd"
         "\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd"
         "\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd\xdd___________2___________________into a;\x0aint  b;\x0a"
         "\x0aint d;\x0a" "e(d\x0a",
         243)},
    // Free option text ending in "subc " once took the "o" of the path's own
    // "ot=" as the substitution character: the listing went to the default
    // name in the current directory.
    {"free_text_ending_in_subc_and_blank", Path::Run,
     std::string("\x03" "c lorl\nPrivate Subc \n\n\n\ni]);\n    }\n  \n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                 "lorlAPriva a\nb\na\nb0Sd :ub\n")},
    {"free_text_ending_in_subc", Path::Run, Plain("icas subc", "a\nb\na\nc\n", 4)},
    {"free_text_ending_in_subc_eq", Path::Run, Plain("SUBC=", "a\nb\n", 2)},
};

class FuzzRegression : public ::testing::TestWithParam<Kept> {};

// The path's promises hold, and nothing was written into the current
// directory under the default listing name.
TEST_P(FuzzRegression, KeepsItsPromisesAndListsWhereAsked) {
  const Kept& k = GetParam();
  const Fed fed = Feed(k.path, k.bytes);
  EXPECT_EQ(fed.broken, "");
  EXPECT_FALSE(fed.stray) << "a listing under the default name";
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(kKept), kvextest::ByCaseName());

// ---- Repeated files -----------------------------------------------------------------

struct RepeatCase {
  const char* name;
  std::string base;
  bool tagged;
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatedFile : public ::testing::TestWithParam<RepeatCase> {};

// Lines as the reader counts them: more than one section's 8000, and not
// much more than the repetition aims at (a copy of lone CRs once counted as
// one line per LF made files of six sections that took seconds to compare).
TEST_P(RepeatedFile, ReachesTwoSectionsAndNoMore) {
  const RepeatCase& c = GetParam();
  const std::string text = kvexfuzz::Repeated(c.base, c.tagged);
  bool early = false;
  const std::size_t lines = kvexfuzz::ModelLines(text, false, 0, early).size();
  EXPECT_FALSE(early);
  EXPECT_GE(lines, static_cast<std::size_t>(kvex::MAXRDLNS));
  EXPECT_LE(lines, kvexfuzz::kRepeatLines + 64);
}

const RepeatCase kRepeatCases[] = {
    {"lf", "a\nb\n", false},
    {"crlf", "a\r\nb\r\n", true},
    {"lone_cr", "a\rb\r", false},
    {"lone_cr_tagged", "a\rb\r", true},
    {"many_crs_one_lf", "in a;\n\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r", true},
    {"many_crs_one_lf_untagged", "x\n\r\r\r\r\r\r\r\r\r\r\r\r", false},
    // The last CR of one copy and the first LF of the next are one line end.
    {"cr_joins_next_lf", "\nx\r", false},
    {"no_line_end", "abc", false},
    {"empty", "", true},
};

INSTANTIATE_TEST_SUITE_P(Bases, RepeatedFile, ::testing::ValuesIn(kRepeatCases), kvextest::ByCaseName());

// ---- The committed seeds --------------------------------------------------------------

const fs::path kCorpus = fs::path(KVEX_SAMPLES) / ".." / "fuzz" / "corpus";

TEST(FuzzSeeds, EverySeedKeepsThePromisesOfItsPath) {
  const std::pair<const char*, Path> dirs[] = {
      {"cmdline", Path::CmdLine}, {"reader", Path::Reader}, {"run", Path::Run}};
  for (const auto& [name, path] : dirs) {
    int seen = 0;
    for (const auto& e : fs::directory_iterator(kCorpus / name)) {
      ++seen;
      const Fed fed = Feed(path, lsttest::ReadAll(e.path().string()));
      EXPECT_EQ(fed.broken, "") << e.path();
      EXPECT_FALSE(fed.stray) << e.path() << ": a listing under the default name";
    }
    EXPECT_GT(seen, 0) << "no seeds in " << (kCorpus / name);
  }
}

// A seed whose repeat byte asks for a repeated file must pass the gate, or
// the committed corpus would silently stop starting two-section runs.
TEST(FuzzSeeds, RepeatingRunSeedsPassTheGate) {
  const fs::path dir = kCorpus / "run";
  int repeating = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string bytes = lsttest::ReadAll(e.path().string());
    if (bytes.size() < 6) continue;
    const int repeat = static_cast<unsigned char>(bytes[5]) & 0xbf;
    if (repeat < 1 || repeat > 3) continue;
    ++repeating;
    EXPECT_TRUE(kvexfuzz::RepeatGate(bytes)) << e.path();
  }
  EXPECT_GT(repeating, 0) << "no seed in " << dir << " repeats a file";
}

}  // namespace
