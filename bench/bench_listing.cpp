// A whole comparison of two 100 000-line files with a few changes, listed as
// a change listing (Chng) and as a Long listing: thirteen sections, each read,
// prepared, matched, read again and listed.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Driver.h"
#include "kvexeng.h"

namespace {

constexpr int kLines = 100000;

struct Files {
  std::string dir;
  Files() {
    char tmpl[] = "/tmp/kvexbench-XXXXXX";
    dir = mkdtemp(tmpl);
    std::ofstream n(dir + "/new.txt", std::ios::binary), o(dir + "/old.txt", std::ios::binary);
    for (int i = 1; i <= kLines; ++i) {
      std::string l = "    value" + std::to_string(i) + " = Compute(a, " + std::to_string(i % 97) + ");";
      n << l << "\r\n";
      // A replaced line, a respaced line and a deleted line every 20 000 lines.
      if (i % 20000 == 5000) o << "    changed line " << i << "\r\n";
      else if (i % 20000 == 10000) o << "  " << l << "\r\n";
      else if (i % 20000 != 15000) o << l << "\r\n";
    }
  }
  ~Files() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void CompareListing(benchmark::State& state, const char* type) {
  static Files files;
  const std::string cmd = files.dir + "/new.txt " + files.dir + "/old.txt " + type + " ot=" +
                          files.dir + "/out.lst";
  for (auto _ : state) {
    kvex::Run R;
    std::uint16_t rc = kvex::WINMAIN(R, cmd);
    benchmark::DoNotOptimize(rc);
  }
}

void BM_Chng100k(benchmark::State& state) { CompareListing(state, "chng"); }
void BM_Long100k(benchmark::State& state) { CompareListing(state, "long"); }

BENCHMARK(BM_Chng100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Long100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
