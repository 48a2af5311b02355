#!/usr/bin/env bash
# Set-up plus the main job against the bundled replica pages: an unattended clearance-status
# lookup by default, or the air waybill flow with --gb319. Without a display it runs offscreen
# (or under Xvfb where a screenshot is taken).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
case "${1:-}" in
  --gb319) shift; exec ./tools/demo-gb319.sh "$@" ;;
  --manifest) shift; exec ./tools/demo-manifest.sh "$@" ;;
  *) exec ./tools/demo-status.sh "$@" ;;
esac
