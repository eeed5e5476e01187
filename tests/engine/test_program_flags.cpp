// The program's own flags: --help and --version answer on standard output,
// and a file named --help is still compared when given as a path.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Outcome {
  int rc;
  std::string out;
};

// Runs cmd through the shell and collects its standard output; rc stays -1 if the pipe can't be
// opened or the shell is ended by a signal.
Outcome RunShell(const std::string& cmd) {
  Outcome o{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return o;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) o.out.append(buf, n);
  // Only after reading to the end, since closing earlier could cut off a command still writing.
  int st = pclose(p);
  o.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return o;
}

struct FlagCase {
  const char* args;
  int rc;
  const char* outStart;
};

class ProgramFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(ProgramFlags, Answer) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("kvexflags-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Same bytes as old.txt, so a real comparison reports equivalence and returns 0.
  std::ofstream(dir / "--help") << "a\r\nb\r\n";
  std::ofstream(dir / "old.txt") << "a\r\nb\r\n";
  const FlagCase& c = GetParam();
  // The cd lets a bare --help name the file just written.
  Outcome o = RunShell("cd '" + dir.string() + "' && '" KVEX_ENGINE_EXE "' " + c.args + " 2>/dev/null");
  fs::remove_all(dir);
  EXPECT_EQ(o.rc, c.rc);
  EXPECT_EQ(o.out.substr(0, std::string(c.outStart).size()), c.outStart) << o.out;
}

// With --help first, only the arguments after it separate the usage case from the comparison.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFlags,
    ::testing::Values(FlagCase{"--help", 0, "Usage: kvexeng NEW OLD"},
                      FlagCase{"--version", 0, "kvexeng 1.2\n"},
                      FlagCase{"./--help old.txt nolst", 0, "The processed files compare as equivalent"},
                      FlagCase{"--help old.txt nolst", 0, "The processed files compare as equivalent"}));

}  // namespace
