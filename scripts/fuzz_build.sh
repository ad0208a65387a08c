#!/usr/bin/env bash
# Builds the settings fuzzer (build/fuzz/settings_fuzz): clang, AddressSanitizer and UBSan,
# warnings as errors, no Qt and no unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."
CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZORPLIN_SANITIZE=ON -DZORPLIN_FUZZ=ON -DZORPLIN_QT=OFF -DZORPLIN_TESTS=OFF -DZORPLIN_WERROR=ON >/dev/null
cmake --build build/fuzz --target settings_fuzz
