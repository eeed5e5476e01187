#!/usr/bin/env bash
# Takes docs/screenshots/viewer-dark.png: the real front end under Xvfb with
# a dark desktop colour scheme (qt6ct's "darker"), the sample pair compared
# and the viewer open. Needs xvfb, qt6ct, xdotool, x11-apps and netpbm
# (apt-get install qt6ct xdotool x11-apps netpbm), and a build in build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/cfg/qt6ct" "$work/tmp"
cat > "$work/cfg/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
color_scheme_path=/usr/share/qt6ct/colors/darker.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="DejaVu Sans Mono,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
general="DejaVu Sans,9,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
cat > "$work/shoot.sh" <<SHOOT
#!/usr/bin/env bash
set -euo pipefail
cd "$root/samples"
export QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$work/cfg" TMPDIR="$work/tmp"
"$root/build/bin/wykvex16" new.c old.c & pid=\$!
# Waits for a window by its caption.
window() {
  for _ in \$(seq 100); do
    w=\$(xdotool search --name "\$1" 2>/dev/null | head -1 || true)
    if [ -n "\$w" ]; then echo "\$w"; return; fi
    sleep 0.2
  done
  return 1
}
main=\$(window 'WyKorvex \(16')
sleep 1
xdotool windowfocus --sync "\$main"
xdotool key --window "\$main" alt+s
viewer=\$(window 'Display of Comparison')
sleep 2
xdotool windowfocus "\$viewer"
xdotool key --window "\$viewer" Down Down Down Down Down Down Down
sleep 1
xwd -id "\$viewer" -silent | xwdtopnm 2>/dev/null | pnmtopng > "$root/docs/screenshots/viewer-dark.png"
kill -TERM "\$pid"
wait "\$pid" || true
SHOOT
chmod +x "$work/shoot.sh"
xvfb-run -a -s "-screen 0 1280x900x24" "$work/shoot.sh"
echo "wrote docs/screenshots/viewer-dark.png"
