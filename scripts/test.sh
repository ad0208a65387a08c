#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UBSan and runs every test, the end-to-end
# tests on a virtual display included, and the unit tests built for 32-bit Windows under
# Wine. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/configure_test.sh
cmake --build build/test

# The Windows cross-build's compile database, for the lint of the sources only it compiles.
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Debug -DZORPLIN_WERROR=ON >/dev/null

# Every C++ file of the tree is formatted as .clang-format says (bash scripts/lint.sh --fix),
# and clang-tidy finds nothing in the class library, the program and the platforms (.clang-tidy).
bash scripts/lint.sh --all

# The settings fuzzer, in a clang build of its own (scripts/fuzz_build.sh), the same on every run
# of the same code: every input kept in tests/fuzz/seeds is replayed, then the fuzzer runs from
# a fixed seed for a fixed number of runs (ZORPLIN_FUZZ_RUNS, 0 to leave it out) on a corpus
# made anew. An input it finds is left in build/fuzz; keep it in tests/fuzz/seeds and as a case
# of tests/settings_test.cpp. Longer random runs: scripts/fuzz_long.sh.
fuzz_runs=${ZORPLIN_FUZZ_RUNS:-20000}
if [ "$fuzz_runs" -gt 0 ] && command -v clang++-14 >/dev/null 2>&1; then
    bash scripts/fuzz_build.sh
    if ! (cd build/fuzz && ./settings_fuzz ../../tests/fuzz/seeds/* >replay.log 2>&1); then
        tail -n 60 build/fuzz/replay.log
        echo "test.sh: a kept settings input fails (log in build/fuzz/replay.log)"
        exit 1
    fi
    rm -rf build/fuzz/corpus
    mkdir -p build/fuzz/corpus
    # The same inputs in the same order on every run: no time limit of any kind (a slow machine
    # gives the same verdict), and nothing that depends on where memory lies, which the address
    # space's randomisation and the comparison traces (-use_cmp, -use_memmem) would bring in.
    if ! (cd build/fuzz && setarch "$(uname -m)" -R ./settings_fuzz -seed=1 -runs="$fuzz_runs" \
            -max_len=4096 -timeout=0 -max_total_time=0 -use_cmp=0 -use_memmem=0 \
            corpus ../../tests/fuzz/seeds >fuzz.log 2>&1); then
        tail -n 60 build/fuzz/fuzz.log
        echo "test.sh: the settings fuzzer found an input that fails (in build/fuzz, log in build/fuzz/fuzz.log)"
        exit 1
    fi
    echo "test.sh: settings fuzzer: $(ls tests/fuzz/seeds | wc -l) kept inputs replayed;" \
        "$(grep -o 'Done [0-9]* runs' build/fuzz/fuzz.log) from seed 1, nothing found" \
        "($(grep -o 'DONE *cov: [0-9]* ft: [0-9]*' build/fuzz/fuzz.log | tr -s ' '))"
else
    echo "test.sh: settings fuzzer left out (clang++-14 missing or ZORPLIN_FUZZ_RUNS=0)"
fi

# The release build that scripts/run.sh leaves installs as the README says, into a
# scratch prefix here.
bash scripts/release_build.sh
prefix=$(mktemp -d)
cmake --install build/release --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/zorplin" ] && [ -f "$prefix/share/zorplin/installed" ] ||
    { echo "test.sh: the install from build/release is incomplete"; exit 1; }
rm -rf "$prefix"

# The Debian package from a release build of its own (build/package), with lintian, then
# installed into an empty dpkg root and removed again.
bash scripts/package.sh
bash tests/check_deb.sh build/package/zorplin_*.deb
# Then installed with apt into a clean Debian 12 root and run there (about 15 s once its
# root is cached in build/clean-root); it needs root for mmdebstrap, chroot and mounts.
if [ "$(id -u)" -eq 0 ]; then
    bash tests/clean_root.sh build/package/zorplin_*.deb
else
    echo "test.sh: the clean-root install left out (tests/clean_root.sh needs root)"
fi

# The unit tests as a 32-bit Windows program (mingw-w64, static) on the Windows System,
# run under Wine in a prefix of the build folder's own.
cmake --build build/win32
(cd build/win32 && ctest --output-on-failure)

cd build/test
ctest --output-on-failure -j "$(nproc)"
