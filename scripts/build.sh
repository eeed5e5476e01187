#!/usr/bin/env bash
# Configures and builds everything into build/.
# KVEX_WERROR=ON makes every compiler warning an error (CI sets it; a
# developer's build only shows them, so a newer compiler's new warnings do not
# stop the tests from running).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVEX_WERROR="${KVEX_WERROR:-OFF}" >/dev/null
cmake --build build -j"$(nproc)"
