// Matching of 8000-line sections: typical source edits, heavy repetition and
// fully different files. Each iteration matches a freshly built section.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "../tests/engine/findmch_section.h"

namespace {

using Lines = std::vector<std::string>;
constexpr int SECTION = 8000;

// Source-like text: mostly distinct statements, with braces and blank
// lines repeated throughout.
Lines SourceLike(std::mt19937& rng) {
  Lines v;
  for (int i = 0; i < SECTION; ++i) {
    const unsigned r = rng() % 100;
    if (r < 10) v.push_back("    }");
    else if (r < 18) v.push_back("");
    else if (r < 21) v.push_back("    return 0;");
    else v.push_back("    value" + std::to_string(rng() % 100000) + " = compute(" +
                     std::to_string(i) + ");");
  }
  return v;
}

// About one edit every 40 lines: changed, inserted or deleted lines and the
// occasional moved block.
Lines Edited(const Lines& src, std::mt19937& rng) {
  Lines v;
  for (std::size_t i = 0; i < src.size(); ++i) {
    const unsigned r = rng() % 160;
    if (r == 0) v.push_back("    changed" + std::to_string(i) + "();");
    else if (r == 1) { v.push_back(src[i]); v.push_back("    added" + std::to_string(i) + "();"); }
    else if (r == 2) continue;
    else if (r == 3 && i + 10 < src.size()) {
      // Move the next five lines 200 lines on (or to the end).
      v.insert(v.end(), src.begin() + i + 5, src.begin() + i + 10);
      v.insert(v.end(), src.begin() + i, src.begin() + i + 5);
      i += 9;
    } else v.push_back(src[i]);
  }
  v.resize(std::min<std::size_t>(v.size(), SECTION));
  return v;
}

void Run(benchmark::State& state, const Lines& nw, const Lines& old, bool final, bool fmvl) {
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<kvextest::Section>(nw, old, final, fmvl);
    state.ResumeTiming();
    s->Run();
    benchmark::DoNotOptimize(s->NFB.WkPP.data());
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(nw.size() + old.size()));
}

void BM_SourceEdits(benchmark::State& state) {
  std::mt19937 rng(7);
  const Lines nw = SourceLike(rng);
  const Lines old = Edited(nw, rng);
  Run(state, nw, old, state.range(0) != 0, state.range(1) != 0);
}
BENCHMARK(BM_SourceEdits)->ArgNames({"final", "fmvl"})->Args({1, 0})->Args({0, 0})->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_AllSameLine(benchmark::State& state) {
  const Lines nw(SECTION, "x = 0;");
  Lines old = nw;
  old[SECTION / 2] = "y = 1;";
  Run(state, nw, old, true, false);
}
BENCHMARK(BM_AllSameLine)->Unit(benchmark::kMillisecond);

void BM_TwoAlternating(benchmark::State& state) {
  Lines nw;
  for (int i = 0; i < SECTION; ++i) nw.push_back(i % 2 ? "}" : "{");
  Lines old = nw;
  old.erase(old.begin() + SECTION / 3);
  old.push_back("{");
  Run(state, nw, old, true, false);
}
BENCHMARK(BM_TwoAlternating)->Unit(benchmark::kMillisecond);

void BM_FullyDifferent(benchmark::State& state) {
  Lines nw, old;
  for (int i = 0; i < SECTION; ++i) {
    nw.push_back("new line " + std::to_string(i));
    old.push_back("old text " + std::to_string(i));
  }
  Run(state, nw, old, true, state.range(0) != 0);
}
BENCHMARK(BM_FullyDifferent)->ArgName("fmvl")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Adversarial repetition: the same line against two alternating lines, so
// that each window sets a single pair; and ten texts in two different
// orders with the moved-line search, where nearly every line is moved.
void BM_OneAgainstAlternating(benchmark::State& state) {
  Lines nw(SECTION, "a"), old;
  for (int i = 0; i < SECTION; ++i) old.push_back(i % 2 ? "a" : "b");
  Run(state, nw, old, true, false);
}
BENCHMARK(BM_OneAgainstAlternating)->Unit(benchmark::kMillisecond);

void BM_TenTextsShuffledMoved(benchmark::State& state) {
  Lines nw, old;
  for (int i = 0; i < SECTION; ++i) {
    nw.push_back(std::to_string(i % 10));
    old.push_back(std::to_string((i * 7) % 10));
  }
  Run(state, nw, old, true, true);
}
BENCHMARK(BM_TenTextsShuffledMoved)->Unit(benchmark::kMillisecond);

// Scaling check for ordinary files: edited source of growing size.
void BM_SourceEditsScaling(benchmark::State& state) {
  std::mt19937 rng(11);
  Lines nw = SourceLike(rng);
  nw.resize(static_cast<std::size_t>(state.range(0)));
  const Lines old = Edited(nw, rng);
  Run(state, nw, old, true, false);
}
BENCHMARK(BM_SourceEditsScaling)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
