#!/usr/bin/env bash
# Writes docs/screenshot.png (or the given file): Zorplin on a virtual 1280x1024 display,
# its parent button pressed a few times so that clones appear.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshot.png}

bash scripts/release_build.sh

mkdir -p "$(dirname "$out")"
python3 tests/e2e/harness.py screenshot build/release/zorplin "$out"
echo "Screenshot written to $(realpath "$out")"
