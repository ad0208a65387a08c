#!/usr/bin/env bash
# Builds the release program and starts it on the current X display. Without a usable
# display it runs Zorplin on a virtual one instead and saves a screenshot of it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/release_build.sh

# The program speaks X11 only; under Wayland it runs through XWayland.
if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=xcb
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec build/release/zorplin "$@"
fi

echo "No usable X display (DISPLAY=${DISPLAY:-not set}): starting Zorplin on a virtual"
echo "display, pressing its button a few times and taking a screenshot instead."
out=build/release/zorplin-screenshot.png
python3 tests/e2e/harness.py screenshot build/release/zorplin "$out"
echo "Screenshot written to $(realpath "$out")"
