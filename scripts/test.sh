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

# A short fuzzing run over the settings file (ZORPLIN_FUZZ_SECONDS, 0 to leave it out), in a
# clang build of its own; a crash fails the run and leaves its input in build/fuzz.
fuzz_seconds=${ZORPLIN_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ] && command -v clang++-14 >/dev/null 2>&1; then
    CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZORPLIN_SANITIZE=ON -DZORPLIN_FUZZ=ON -DZORPLIN_QT=OFF -DZORPLIN_TESTS=OFF -DZORPLIN_WERROR=ON >/dev/null
    cmake --build build/fuzz --target settings_fuzz
    mkdir -p build/fuzz/corpus
    if ! (cd build/fuzz && ./settings_fuzz -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=20 \
            corpus ../../tests/fuzz/seeds >fuzz.log 2>&1); then
        tail -n 60 build/fuzz/fuzz.log
        echo "test.sh: the settings fuzzer found a crash (input in build/fuzz, log in build/fuzz/fuzz.log)"
        exit 1
    fi
    echo "test.sh: settings fuzzer: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' build/fuzz/fuzz.log)"
else
    echo "test.sh: settings fuzzer left out (clang++-14 missing or ZORPLIN_FUZZ_SECONDS=0)"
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
