#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks that the installed
# programs work from there: the engine compares the sample pair, and the front
# end, started offscreen with two file arguments, finds the engine beside it
# and its bundled help. Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/kvexeng bin/wykvex16 share/man/man1/kvexeng.1 share/man/man1/wykvex16.1 \
         share/applications/wykvex16.desktop share/icons/hicolor/scalable/apps/wykvex16.svg; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

cd "$work"
out=$("$work/prefix/bin/kvexeng" "$src/samples/new.c" "$src/samples/old.c" "ot=$work/sample.lst")
[ "$out" = "The processed files have differences            ." ] || { echo "engine said: $out"; exit 1; }
grep -q "INFORM01: The processed files have differences" "$work/sample.lst"

"$work/prefix/bin/kvexeng" --version | grep -q '^kvexeng '

export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen WYKVEX16_SELFCHECK=1
report=$(timeout 120 "$work/prefix/bin/wykvex16" "$src/samples/new.c" "$src/samples/old.c" 2>/dev/null)
echo "$report"
grep -q '^status: The processed files have differences' <<<"$report"
grep -q '^help: found' <<<"$report"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$work/prefix/share/applications/wykvex16.desktop"
fi
echo "installation works"
