#!/usr/bin/env bash
# A long random run of the settings fuzzer, no part of the test command: a random seed, for
# SECONDS seconds (default 600), on a corpus kept in build/fuzz/long-corpus from run to run.
# An input it finds is left in build/fuzz/long; keep it in tests/fuzz/seeds and as a case of
# tests/settings_test.cpp, so that the test command replays it from then on.
#
#   bash scripts/fuzz_long.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
bash scripts/fuzz_build.sh
mkdir -p build/fuzz/long-corpus build/fuzz/long
cd build/fuzz
./settings_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=20 -artifact_prefix=long/ \
    long-corpus ../../tests/fuzz/seeds
