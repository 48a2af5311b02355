#!/usr/bin/env bash
# Set-up for the demo alone (the tool and the replica server, and what the chosen demo drives the
# dialog with), then the main job against the bundled replica pages: an unattended
# clearance-status lookup by default, the air waybill flow with --gb319, the manifest with
# --manifest, the vessel registration with --vessel, or the company lookup with --company. Without
# a display the status lookup runs offscreen, the others under Xvfb, where a screenshot is taken.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  --gb319 | --manifest | --vessel | --company) ./tools/setup.sh --demo --keys ;;
  *) ./tools/setup.sh --demo ;;
esac
case "${1:-}" in
  --gb319) shift; exec ./tools/demo-gb319.sh "$@" ;;
  --manifest) shift; exec ./tools/demo-manifest.sh "$@" ;;
  --vessel) shift; exec ./tools/demo-vessel.sh "$@" ;;
  --company) shift; exec ./tools/demo-company.sh "$@" ;;
  *) exec ./tools/demo-status.sh "$@" ;;
esac
