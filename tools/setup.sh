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
  # The interop test: a Windows caller of the exchange file, built with mingw-w64, run under Wine
  # in a Traditional Chinese locale (code page 950).
  wine wine64 gcc-mingw-w64-x86-64 locales
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -ix 'zh_TW\.utf-\?8' >/dev/null; then
  echo "Generating the locale zh_TW.UTF-8"
  $sudo sed -i 's/^# *\(zh_TW\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_TW\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_TW.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
