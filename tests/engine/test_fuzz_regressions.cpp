// The whole-run fuzz path's own promises: a repeated file reaches two
// sections and no more, whatever its line ends, and the committed seeds that
// ask for repetition still get it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../../fuzz/FuzzPaths.h"

namespace fs = std::filesystem;

namespace {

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

std::string Slurp(const fs::path& p) {
  std::string s;
  FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return s;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// A seed whose repeat byte asks for a repeated file must pass the gate, or
// the committed corpus would silently stop starting two-section runs.
TEST(FuzzRunSeeds, RepeatingSeedsPassTheGate) {
  const fs::path dir = fs::path(KVEX_SAMPLES) / ".." / "fuzz" / "corpus" / "run";
  int repeating = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string bytes = Slurp(e.path());
    if (bytes.size() < 6) continue;
    const int repeat = static_cast<unsigned char>(bytes[5]) & 0xbf;
    if (repeat < 1 || repeat > 3) continue;
    ++repeating;
    EXPECT_TRUE(kvexfuzz::RepeatGate(bytes)) << e.path();
  }
  EXPECT_GT(repeating, 0) << "no seed in " << dir << " repeats a file";
}

}  // namespace
