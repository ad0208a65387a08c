#!/usr/bin/env bash
# Writes docs/options.png and docs/about.png (or into the given folder): the Options and
# About dialogs of a release build on a virtual display, with three clones made first.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs}

bash scripts/release_build.sh

python3 scripts/dialog_screenshots.py build/release/zorplin "$out"
