#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and `cpack -G DEB` need (only those
# missing), then configures and builds into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config
  dpkg-dev file # cpack -G DEB: dpkg-shlibdeps, and file to find the binaries it scans
  lintian groff-base man-db # the package test: lintian, and the manual pages rendered without warnings
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-declarative-dev libqt6webenginecore6-bin libgl-dev
  libcpp-httplib-dev nlohmann-json3-dev
  fonts-noto-cjk
  xvfb xauth xdotool openbox imagemagick time
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
