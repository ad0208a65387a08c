#!/usr/bin/env bash
# Configures the 32-bit Windows cross-build of the tests in build/win32: mingw-w64, warnings as
# errors. Its compile database is the one clang-tidy reads for the Windows-only sources
# (scripts/lint.sh); scripts/test.sh builds and runs it under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Debug \
    -DZORPLIN_WERROR=ON "$@"
