// Preparing full 8000-line sections of both files: compression and hash
// alone, with case folding, and under the C++ and Visual Basic filters.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "Filters.h"
#include "kvexeng.h"

namespace {

constexpr int kLines = 8000;

// Source-like lines: indented code, trailing and whole-line comments, blank
// lines and an occasional block comment over three lines.
std::vector<std::string> MakeLines() {
  std::vector<std::string> v;
  v.reserve(kLines);
  // Each pass pushes one line, so the eight cases repeat in order and 8000 lines hold 1000 of
  // each. Cases 3 to 5 must stay adjacent: together they open, continue and close one block
  // comment.
  for (int i = 0; v.size() < kLines; ++i) {
    switch (i % 8) {
      case 0: v.push_back("    int Value" + std::to_string(i) + " = Compute(a, b);  // note " + std::to_string(i)); break;
      case 1: v.push_back("    if (x > y) { Call(\"a string // not a comment\"); }"); break;
      case 2: v.push_back(" "); break;
      case 3: v.push_back("    /* block comment start"); break;
      case 4: v.push_back("       still inside the comment"); break;
      case 5: v.push_back("    */ return Total" + std::to_string(i) + ";"); break;
      case 6: v.push_back("    ' Visual Basic remark: REM style " + std::to_string(i)); break;
      default: v.push_back("        Dim S As String: REM declare"); break;
    }
  }
  return v;
}

// Replaces what F held with a doubly linked list of one node per line plus a closing node without
// text; empty input still gives that one node.
void Build(kvex::FileBk& F, const std::vector<std::string>& lines) {
  F.Arena.Release();
  kvex::WkS* prev = nullptr;
  F.TopWkS = nullptr;
  for (std::size_t k = 0; k <= lines.size(); ++k) {
    kvex::WkS* W = F.Arena.NewWkS();
    if (k < lines.size()) {
      W->RecNum = static_cast<std::int32_t>(k + 1);
      W->UCLnLen = static_cast<std::int16_t>(lines[k].size());
      // Rounds up to an even size with at least two bytes to spare: 1 character gets 4 bytes, 4
      // characters get 6.
      W->LchP = F.Arena.NewText(2 * ((lines[k].size() + 3) / 2));
      std::memcpy(W->LchP, lines[k].data(), lines[k].size());
    } else {
      W->WkSEnd = W->WkSBar = true;
    }
    W->BckLnk = prev;
    if (prev) prev->FwdLnk = W;
    else F.TopWkS = W;
    prev = W;
  }
  // WkSNum counts the closing node and High does not: 8000 lines give 8001 and 7999, both within
  // 16 bits.
  F.WkSNum = static_cast<std::int16_t>(lines.size() + 1);
  F.High = static_cast<std::int16_t>(lines.size() - 1);
}

// opt selects the one filter flag to switch on; null leaves the filters alone. R outlives the
// loop, so options are set once.
void Prepare(benchmark::State& state, bool icas, bool kvex::MS::*opt) {
  const std::vector<std::string> lines = MakeLines();
  kvex::Run R;
  R.M.BlkLn.assign(kvex::MAXLINE, kvex::BLKCHAR);
  R.M.DpLnSv.assign(kvex::MAXLINE, '\0');
  R.M.IgCase = icas;
  if (opt) {
    R.M.DpOpts = true;
    R.M.*opt = true;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Both sections are rebuilt with the clock stopped, so ProcLines gets fresh text each time and
    // list building stays out of the result.
    Build(R.NFB, lines);
    Build(R.OFB, lines);
    state.ResumeTiming();
    kvex::ProcLines(R);
    benchmark::DoNotOptimize(R.NFB.TopWkS->HashVal);
  }
  // An iteration prepares the same lines for both files, hence 16000 items.
  state.SetItemsProcessed(state.iterations() * 2 * kLines);
}

void BM_Plain(benchmark::State& s) { Prepare(s, false, nullptr); }
void BM_Icas(benchmark::State& s) { Prepare(s, true, nullptr); }
void BM_Cpp(benchmark::State& s) { Prepare(s, false, &kvex::MS::DpCppC); }
void BM_VbComments(benchmark::State& s) { Prepare(s, false, &kvex::MS::DpVbC); }

BENCHMARK(BM_Plain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Icas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Cpp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VbComments)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
