#!/usr/bin/env bash
# Set-up plus the main job against the bundled replica pages: an unattended clearance-status
# lookup by default, the air waybill flow with --gb319, the vessel registration with --vessel, or
# the company lookup with --company. Without a display it runs offscreen (or under Xvfb where a
# screenshot is taken).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
case "${1:-}" in
  --gb319) shift; exec ./tools/demo-gb319.sh "$@" ;;
  --manifest) shift; exec ./tools/demo-manifest.sh "$@" ;;
  --vessel) shift; exec ./tools/demo-vessel.sh "$@" ;;
  --company) shift; exec ./tools/demo-company.sh "$@" ;;
  *) exec ./tools/demo-status.sh "$@" ;;
esac
