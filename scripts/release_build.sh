#!/usr/bin/env bash
# Installs what is missing and builds the release program, build/release/zorplin, with
# everything its install needs (icons, manual page), so `cmake --install build/release`
# works after it: the first step of run.sh and of the screenshot scripts.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORPLIN_TESTS=OFF >/dev/null
cmake --build build/release
