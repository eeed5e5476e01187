#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job on the bundled
# sample pair: the front end when a display is available, else the engine.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
NEW=samples/new.c
OLD=samples/old.c
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x build/bin/wykvex16 ]; then
  exec build/bin/wykvex16 "$NEW" "$OLD"
fi
OUT=build/sample.lst
set +e
build/bin/kvexeng "$NEW" "$OLD" long "ot=$OUT"
rc=$?
set -e
echo "Listing written to $OUT (return code $rc)"
exit $rc
