#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a
# bounded time, starting from the committed seed corpus.
#   scripts/fuzz.sh [SECONDS [TARGET...]]     (default: 30 seconds, every target)
# FUZZ_RUNS=N runs each target for N executions instead of a time; FUZZ_SEED=N
# picks the random seed (default 1, so that a CI run repeats itself).
# A finding is written to build-fuzz/artifacts/ and fails the script.
# KVEX_WERROR=ON makes compiler warnings errors, as in scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-30}"
shift || true
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=()
  for f in fuzz/fuzz_*.cpp; do TARGETS+=("$(basename "$f" .cpp)"); done
fi
JOBS="${JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVEX_FUZZ=ON \
  -DKVEX_BUILD_TESTS=OFF -DKVEX_BUILD_FRONTEND=OFF -DKVEX_BUILD_BENCH=OFF \
  -DKVEX_WERROR="${KVEX_WERROR:-OFF}" >/dev/null
cmake --build build-fuzz -j"$JOBS" --target "${TARGETS[@]}" >/dev/null

export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/artifacts
status=0
for t in "${TARGETS[@]}"; do
  name="${t#fuzz_}"
  work="build-fuzz/corpus/$name"   # grows; the committed seeds stay as they are
  mkdir -p "$work"
  limit=(-max_total_time="$SECONDS_EACH")
  if [ -n "${FUZZ_RUNS:-}" ]; then limit=(-runs="$FUZZ_RUNS"); fi
  echo "== $t"
  if ! "build-fuzz/bin/$t" "${limit[@]}" -seed="${FUZZ_SEED:-1}" -timeout=120 -rss_limit_mb=2048 -max_len=8192 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" \
      "$work" "fuzz/corpus/$name" 2>"build-fuzz/$name.log"; then
    status=1
    tail -n 60 "build-fuzz/$name.log"
    echo "$t: finding kept in build-fuzz/artifacts/" >&2
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/$name.log" || true
  fi
done
exit $status
