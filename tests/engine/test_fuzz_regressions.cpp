// Inputs the whole-run fuzzer found a fault with, fed through its path again,
// and the path's own promises: the listing goes where the path names it, a
// repeated file reaches two sections and no more, whatever its line ends, and
// the committed seeds that ask for repetition still get it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../../fuzz/FuzzPaths.h"
#include "listing_support.h"

namespace fs = std::filesystem;

namespace {

// ---- Kept inputs ------------------------------------------------------------------

struct KeptRun {
  const char* name;  // what went wrong
  std::string bytes;
};

void PrintTo(const KeptRun& k, std::ostream* os) { *os << k.name; }

// Header of a run input: chng, no flags, no don't-process option, no tab
// expansion, no substitution, no repetition, the new file's share.
std::string Plain(const std::string& words, const std::string& files, unsigned share) {
  return std::string("\x00\x00\x00\xff\x00\x00", 6) + static_cast<char>(share & 0xff) +
         static_cast<char>(share >> 8) + words + '\n' + files;
}

// Where a run lists when no listing name was taken.
constexpr const char* kDefaultListing = "Korvex.Del";

class KeptRunInput : public ::testing::TestWithParam<KeptRun> {};

// The path's promises hold, and the run wrote nothing into the current
// directory under the default listing name.
TEST_P(KeptRunInput, KeepsThePromisesAndListsWhereAsked) {
  const std::string dir = lsttest::MakeTempDir(lsttest::TempPattern("kvex_fuzzkept_XXXXXX"));
  ASSERT_FALSE(dir.empty());
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const std::string broken = kvexfuzz::RunPath(dir, GetParam().bytes);
  const bool stray = fs::exists(fs::path(dir) / kDefaultListing);
  fs::current_path(here);
  fs::remove_all(dir);
  EXPECT_EQ(broken, "");
  EXPECT_FALSE(stray) << "a listing under the default name";
}

const KeptRun kKeptRuns[] = {
    // Free option text ending in "subc " once took the "o" of the path's own
    // "ot=" as the substitution character: the listing went to the default
    // name in the current directory.
    {"free_text_ending_in_subc_and_blank",
     std::string("\x03" "c lorl\nPrivate Subc \n\n\n\ni]);\n    }\n  \n\n\n\n\n\n\n\n\n\n\n\n\n\n\n"
                 "lorlAPriva a\nb\na\nb0Sd :ub\n")},
    {"free_text_ending_in_subc", Plain("icas subc", "a\nb\na\nc\n", 4)},
    {"free_text_ending_in_subc_eq", Plain("SUBC=", "a\nb\n", 2)},
};

INSTANTIATE_TEST_SUITE_P(Found, KeptRunInput, ::testing::ValuesIn(kKeptRuns),
                         [](const ::testing::TestParamInfo<KeptRun>& i) { return std::string(i.param.name); });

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

INSTANTIATE_TEST_SUITE_P(Bases, RepeatedFile, ::testing::ValuesIn(kRepeatCases),
                         [](const ::testing::TestParamInfo<RepeatCase>& i) { return std::string(i.param.name); });

// ---- The committed seeds --------------------------------------------------------------

// A seed whose repeat byte asks for a repeated file must pass the gate, or
// the committed corpus would silently stop starting two-section runs.
TEST(FuzzRunSeeds, RepeatingSeedsPassTheGate) {
  const fs::path dir = fs::path(KVEX_SAMPLES) / ".." / "fuzz" / "corpus" / "run";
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
