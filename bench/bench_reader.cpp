// Reading speed: lines per second through the reader, and the cost of a
// section read (which positions both files from their start).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Driver.h"
#include "Reader.h"
#include "kvexeng.h"

namespace {

// A file of n lines of mixed lengths with CR LF ends and some tabs.
std::string MakeFile(int n) {
  // mkstemp writes the chosen name into tmpl, so the array must be writable and holds the real
  // path on return.
  char tmpl[] = "/tmp/kvex_bench_XXXXXX";
  int fd = mkstemp(tmpl);
  std::string s;
  for (int i = 0; i < n; ++i) {
    // The run of x goes from 0 to 59 characters and starts over.
    s += "\tint value_" + std::to_string(i) + " = compute(" + std::string(i % 60, 'x') + ");\r\n";
  }
  if (write(fd, s.data(), s.size()) != static_cast<ssize_t>(s.size())) std::perror("write");
  close(fd);
  return tmpl;
}

// Opening is timed along with reading, since each iteration starts with a new Run. Both handles
// get the same path, but the loop reads only NFB.
void BM_MRead(benchmark::State& state) {
  const std::string path = MakeFile(static_cast<int>(state.range(0)));
  const bool xtab = state.range(1) != 0;
  for (auto _ : state) {
    auto R = std::make_unique<kvex::Run>();
    R->M.XTabChar = xtab;
    R->M.XTabVal = 4;
    R->NFB.FHdl.Open(path);
    R->OFB.FHdl.Open(path);
    kvex::MOpen(*R, &R->NFB, &R->OFB);
    long lines = 0;
    while (true) {
      kvex::MRead(R->M, &R->NFB);
      // Tested before counting, so the read that meets the end adds no line.
      if (R->NFB.EndF) break;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_MRead)->Args({100000, 0})->Args({100000, 1});

void BM_ReadPass(benchmark::State& state) {
  const std::string path = MakeFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto R = std::make_unique<kvex::Run>();
    kvex::CmdLnBkDown(*R, path + " " + path + " nolst");
    kvex::Inita(*R);
    // Cleared by hand so that the loop is entered; it then runs until a call inside sets the flag.
    R->M.SeqCompF = false;
    while (!R->M.SeqCompF) {
      R->NFB.FStNum = R->NFB.LStNum;
      R->OFB.FStNum = R->OFB.LStNum;
      kvex::ReadPass(*R);
      // A WkSNum of 8001 moves LStNum on by 8000, and the next pass copies that to FStNum before
      // reading.
      R->NFB.LStNum += R->NFB.WkSNum - 1;
      R->OFB.LStNum += R->OFB.WkSNum - 1;
      kvex::FreeIoAreas(*R);
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_ReadPass)->Arg(8000)->Arg(40000);

}  // namespace

BENCHMARK_MAIN();
