#!/usr/bin/env bash
# Installs what is missing and builds the release program, build/release/zorplin: the
# first step of run.sh and of the screenshot scripts.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target zorplin
