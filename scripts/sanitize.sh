#!/usr/bin/env bash
# Builds the engine and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there.
# Any sanitizer report fails the test that caused it. KVEX_WERROR=ON makes
# compiler warnings errors, as in scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-$(nproc)}"
# -O1 keeps the build short and the stacks readable; the sanitizers do not
# need more.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DKVEX_SANITIZE=ON -DKVEX_BUILD_FRONTEND=OFF -DKVEX_BUILD_BENCH=OFF \
  -DKVEX_WERROR="${KVEX_WERROR:-OFF}" >/dev/null
cmake --build build-asan -j"$JOBS"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1:check_initialization_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$JOBS"
