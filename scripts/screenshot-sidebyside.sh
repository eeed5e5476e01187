#!/usr/bin/env bash
# Takes the side-by-side view's screenshots (light and dark palette) from
# the real program under Xvfb: the front end compares samples/new.c with
# samples/old.c and opens the viewer on the side-by-side view.
#   scripts/screenshot-sidebyside.sh   (after scripts/build.sh; needs xvfb,
#   xdotool, xwd and netpbm)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Waits for a window whose name holds $1 and prints its id.
window() {
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  echo "no window $1" >&2
  return 1
}

# shoot NAME: the settings of a run with the light (default) or dark palette.
shoot() {
  local cfg=$work/$1
  mkdir -p "$cfg/WyKvex16" "$cfg/qt6ct"
  printf '[WyKvex16]\r\nListType=Long\r\nOptsUsed=fmvl\r\nSideBySide=1\r\n' > "$cfg/WyKvex16/WyKvex16.ini"
  if [ "$1" = dark ]; then
    printf '[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\ncustom_palette=true\nstyle=Fusion\n' \
      > "$cfg/qt6ct/qt6ct.conf"
  else
    printf '[Appearance]\ncustom_palette=false\nstyle=Fusion\n' > "$cfg/qt6ct/qt6ct.conf"
  fi
  XDG_CONFIG_HOME=$cfg QT_QPA_PLATFORMTHEME=qt6ct TMPDIR=$work \
    "$root/build/bin/wykvex16" "$root/samples/new.c" "$root/samples/old.c" &
  local pid=$!
  local main
  main=$(window "16 Bit Version")
  xdotool windowfocus --sync "$main"
  xdotool key --window "$main" alt+s
  local viewer
  viewer=$(window "Display of Comparison Results")
  xdotool windowmove --sync "$viewer" 0 0
  xdotool windowsize --sync "$viewer" 1180 660
  xdotool windowfocus --sync "$viewer"
  sleep 0.5
  xdotool key --window "$viewer" alt+Down alt+Down alt+Down alt+Down alt+Down
  sleep 0.5
  xwd -id "$viewer" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/sidebyside-$1.png"
  if [ "$1" = light ]; then
    xdotool key --window "$viewer" alt+l
    local legend
    legend=$(window "Change Flagging Legend")
    sleep 0.5
    xwd -id "$legend" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/sidebyside-legend.png"
  fi
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
shoot light
shoot dark
echo "written: $out/sidebyside-light.png $out/sidebyside-dark.png $out/sidebyside-legend.png"
