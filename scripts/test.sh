#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test, the end-to-end
# tests on a virtual display included. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORPLIN_SANITIZE=ON
cmake --build build/test

# Formatting of uncommitted changes is reported here but fails only scripts/lint.sh itself,
# so that a test run is never lost to whitespace.
bash scripts/lint.sh || echo "test.sh: formatting findings above do not fail the tests"

cd build/test
ctest --output-on-failure -j "$(nproc)"
