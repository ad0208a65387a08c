#!/usr/bin/env bash
# Installs what is missing and builds the release program, build/release/zorplin, with
# everything its install needs (icons, manual page), so `cmake --install build/release`
# works after it: the first step of run.sh and of the screenshot scripts.
#
# Compiler warnings are errors, as in every build that makes what users get. On a compiler
# newer than Debian 12's, whose new warnings the code has not met yet, ZORPLIN_WERROR=OFF
# builds anyway: ZORPLIN_WERROR=OFF bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORPLIN_TESTS=OFF \
    -DZORPLIN_WERROR="${ZORPLIN_WERROR:-ON}" >/dev/null
cmake --build build/release
