#!/usr/bin/env bash
# Installs the Debian packages a job needs (only those missing), configures build/ when it has not
# been configured yet, and builds what the job runs. Safe to run again: what is there is skipped.
#
#   tools/setup.sh            everything: the whole test suite, the demos, `cpack -G DEB`, benchmarks
#   tools/setup.sh --demo     the tool and the replica server only (tools/run-demo.sh)
#   tools/setup.sh --demo --keys
#                             and the X server and xdotool the demos of the attended lookups drive
#                             their dialog with
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
keys=0
for arg in "$@"; do
  case "$arg" in
    --demo) demo=1 ;;
    --keys) keys=1 ;;
    *) echo "setup: unknown option '$arg' (--demo, --keys)" >&2; exit 2 ;;
  esac
done

# The build of the tool and the replica server, and what the tool loads at run time: the browser's
# helper process, the CJK faces and the Kai face of the dialogs' title.
packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-declarative-dev libqt6webenginecore6-bin libgl-dev libxcb1-dev
  libcpp-httplib-dev nlohmann-json3-dev
  fonts-noto-cjk fonts-arphic-ukai
)
# Driving a dialog by its keys, on a display of the demo's own where there is none.
x_tools=(xvfb xauth xdotool openbox imagemagick)
# The rest of the test suite and the benchmarks.
test_packages=(
  dpkg-dev file # cpack -G DEB: dpkg-shlibdeps, and file to find the binaries it scans
  lintian groff-base man-db # the package test: lintian, and the manual pages rendered without warnings
  time # the benchmarks' peak memory
  # The interop test: a Windows caller of the exchange file, built with mingw-w64, run under Wine
  # in a Traditional Chinese locale (code page 950).
  wine wine64 gcc-mingw-w64-x86-64 locales
)
if [ "$demo" -eq 0 ]; then
  packages+=("${x_tools[@]}" "${test_packages[@]}")
elif [ "$keys" -eq 1 ]; then
  packages+=("${x_tools[@]}")
fi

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

if [ "$demo" -eq 0 ] && ! locale -a 2>/dev/null | grep -ix 'zh_TW\.utf-\?8' >/dev/null; then
  echo "Generating the locale zh_TW.UTF-8"
  $sudo sed -i 's/^# *\(zh_TW\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_TW\.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_TW.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi

# Configured once; a changed CMakeLists.txt is picked up by the build itself.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if [ "$demo" -eq 1 ]; then
  cmake --build build -j"$(nproc)" --target tovrin-lookup tovrin-replica
else
  cmake --build build -j"$(nproc)"
fi
