// The fuzzers' paths in the ordinary test program: every input a fuzzer
// found a fault with is kept here and fed through the same path again, and
// the committed seed corpus goes through its path as well, so the promises
// the fuzzers check hold in every build (and under the sanitizers).
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../fuzz/FuzzPaths.h"
#include "listing_support.h"

namespace fs = std::filesystem;

namespace {

enum class Path { CmdLine, Reader, Run };

// Feeds bytes through the path in a private directory; returns the broken
// promise or "".
std::string Feed(Path p, const std::string& bytes) {
  const std::string dir = lsttest::MakeTempDir(lsttest::TempPattern("kvex_fuzzcase_XXXXXX"));
  if (dir.empty()) return "cannot make a directory";
  std::string broken;
  switch (p) {
    case Path::CmdLine: broken = kvexfuzz::CmdLinePath(bytes); break;
    case Path::Reader: broken = kvexfuzz::ReaderPath(dir + "/in.bin", bytes); break;
    case Path::Run: broken = kvexfuzz::RunPath(dir, bytes); break;
  }
  fs::remove_all(dir);
  return broken;
}

// ---- Inputs that once broke a promise or crashed ------------------------------------

struct Kept {
  const char* name;  // what went wrong
  Path path;
  std::string bytes;
};

void PrintTo(const Kept& k, std::ostream* os) { *os << k.name; }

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
};

class FuzzRegression : public ::testing::TestWithParam<Kept> {};

TEST_P(FuzzRegression, KeepsItsPromises) {
  const Kept& k = GetParam();
  EXPECT_EQ(Feed(k.path, k.bytes), "");
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzRegression, ::testing::ValuesIn(kKept),
                         [](const ::testing::TestParamInfo<Kept>& i) {
                           std::string n;
                           for (const char* p = i.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// ---- The committed seeds --------------------------------------------------------------

TEST(FuzzSeeds, EverySeedKeepsThePromisesOfItsPath) {
  const fs::path corpus = fs::path(KVEX_SAMPLES) / ".." / "fuzz" / "corpus";
  const std::pair<const char*, Path> dirs[] = {
      {"cmdline", Path::CmdLine}, {"reader", Path::Reader}, {"run", Path::Run}};
  for (const auto& [name, path] : dirs) {
    int seen = 0;
    for (const auto& e : fs::directory_iterator(corpus / name)) {
      ++seen;
      EXPECT_EQ(Feed(path, lsttest::ReadAll(e.path().string())), "") << e.path();
    }
    EXPECT_GT(seen, 0) << "no seeds in " << (corpus / name);
  }
}

}  // namespace
