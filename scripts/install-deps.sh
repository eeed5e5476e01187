#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the front end need,
# only when some are missing. Uses sudo when not run as root.
set -euo pipefail
PKGS=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      qt6-base-dev qt6-base-dev-tools libgl-dev fonts-liberation poppler-utils
      xvfb xauth diffutils clang libclang-rt-14-dev desktop-file-utils man-db
      gnuplot-nox libutf8proc-dev nlohmann-json3-dev libcli11-dev libdtl-dev chromium patch git)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
