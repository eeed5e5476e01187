#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a
# bounded time, starting from the committed seed corpus.
#   scripts/fuzz.sh [SECONDS [TARGET...]]     (default: 30 seconds, every target)
# FUZZ_RUNS=N runs each target for N executions instead of a time; FUZZ_SEED=N
# picks the random seed (default 1, so that a CI run repeats itself).
# FUZZ_JOBS=N runs N fuzzing processes of each target side by side, each with
# the limit above, sharing the growing corpus; their seeds are random, so such
# a run does not repeat itself. The executions of all of them are summed.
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
  common=(-timeout=120 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1)
  if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
    # libFuzzer writes one log per job into the current folder.
    root=$PWD
    jobdir="build-fuzz/jobs-$name"
    rm -rf "$jobdir"
    mkdir -p "$jobdir"
    if ! (cd "$jobdir" && "$root/build-fuzz/bin/$t" "${limit[@]}" -jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS" \
        "${common[@]}" -artifact_prefix="$root/build-fuzz/artifacts/$name-" \
        "$root/$work" "$root/fuzz/corpus/$name") >"build-fuzz/$name.log" 2>&1; then
      status=1
      grep -h -B5 -A40 -E 'ERROR|broken promise|Live Heap' "$jobdir"/fuzz-*.log | head -n 80 || true
      echo "$t: finding kept in build-fuzz/artifacts/" >&2
    else
      cat "$jobdir"/fuzz-*.log | awk -v jobs="$FUZZ_JOBS" '
        /^stat::number_of_executed_units/ { runs += $2 }
        /^stat::peak_rss_mb/ { if ($2 > rss) rss = $2 }
        END { printf "stat::number_of_executed_units: %d (%d jobs)\nstat::peak_rss_mb: %d\n", runs, jobs, rss }'
    fi
  elif ! "build-fuzz/bin/$t" "${limit[@]}" -seed="${FUZZ_SEED:-1}" "${common[@]}" \
      -artifact_prefix="build-fuzz/artifacts/$name-" \
      "$work" "fuzz/corpus/$name" 2>"build-fuzz/$name.log"; then
    status=1
    tail -n 60 "build-fuzz/$name.log"
    echo "$t: finding kept in build-fuzz/artifacts/" >&2
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build-fuzz/$name.log" || true
  fi
done
exit $status
