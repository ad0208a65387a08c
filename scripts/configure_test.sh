#!/usr/bin/env bash
# Configures the test build in build/test: AddressSanitizer and UBSan, warnings as errors.
# Its compile database is the one clang-tidy reads (scripts/lint.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORPLIN_SANITIZE=ON -DZORPLIN_WERROR=ON "$@"
