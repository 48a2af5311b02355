#!/usr/bin/env bash
# Set-up for everything (the demo's packages and the rest the tests need: Xvfb and xdotool, Wine,
# mingw-w64 and the zh_TW locale for the interop test, lintian and the man-page tools for the
# package test), then the whole test suite: unit tests and the real-browser end-to-end runs.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
# Qt WebEngine refuses its sandbox as root; the test runs turn it off for themselves only.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure --timeout 600 -j2
