#!/usr/bin/env bash
# Builds everything and runs every test: this is what CI runs. The groups run one after the
# other, each whatever became of the ones before it:
#
#   lint       formatting of every C++ file, clang-tidy on the library, program and platforms
#   unit       the sanitizer build's unit tests and checks (build/test, ctest without e2e_)
#   e2e        the end-to-end tests of the real Linux build on virtual displays (ctest e2e_*)
#   packaging  the release build's install, the .deb with lintian, in an empty dpkg root and
#              in a clean Debian root; the release files of HEAD alike from two fresh clones
#   fuzz       the settings fuzzer in a clang build of its own (build/fuzz)
#   wine       the 32-bit Windows build (build/win32): unit tests, program and installer under Wine
#
# At the end, one line per failed group names what failed in it; the exit status is 1 when
# any group failed. A group that cannot run (a missing tool, no root) fails and says why.
# Each group's output is also kept in build/test-logs/GROUP.log.
#
#   bash scripts/test.sh [GROUP...]     only the given groups (all by default)
set -uo pipefail
cd "$(dirname "$0")/.."

all_groups=(lint unit e2e packaging fuzz wine)
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=("${all_groups[@]}")
for group in "${groups[@]}"; do
    [[ " ${all_groups[*]} " == *" $group "* ]] || { echo "test.sh: no group $group (${all_groups[*]})" >&2; exit 2; }
done

logs=build/test-logs
mkdir -p "$logs"
rm -f "$logs"/*.failed "$logs/test-build.state"

# Within a group: the failures it names go to its .failed file, one per line.
failed() { printf '%s\n' "$*" >>"$logs/$current.failed"; }
# Runs a step and names it as failed when it fails; its status is the step's.
step() {
    local what=$1
    shift
    "$@" || { local rc=$?; failed "$what (exit $rc)"; return $rc; }
}
# The failed tests of the last ctest run in a build folder, comma-separated.
ctest_failures() {
    local list=$1/Testing/Temporary/LastTestsFailed.log
    [ -s "$list" ] && cut -d: -f2- "$list" | paste -sd, - | sed 's/,/, /g'
}
# ctest in a build folder with its arguments; a failure names the failed tests.
run_ctest() {
    local folder=$1
    shift
    local output=$PWD/$logs/$current.ctest.log
    rm -f "$folder/Testing/Temporary/LastTestsFailed.log" "$output"
    (cd "$folder" && ctest --output-on-failure -O "$output" "$@") && return 0
    local names cases
    names=$(ctest_failures "$folder")
    # A ctest that runs a whole GoogleTest suite (the Windows build's, under Wine) fails as
    # one test: the cases that failed inside it are named too.
    cases=$(grep -o '^\[  FAILED  \] [A-Za-z0-9_/.]*\.[A-Za-z0-9_/.]*' "$output" 2>/dev/null |
        cut -c14- | sort -u | grep -vxF -f <(cut -d: -f2- "$folder/Testing/Temporary/LastTestsFailed.log" 2>/dev/null) |
        paste -sd, - | sed 's/,/, /g')
    failed "${names:-ctest in $folder failed before running a test}${cases:+ (failed cases: $cases)}"
    return 1
}
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || { failed "cannot run: $tool is missing (bash scripts/setup.sh installs it)"; return 1; }
    done
}

# The sanitizer build that the unit and end-to-end groups run; built once, by the first.
build_test() {
    local state=$logs/test-build.state
    if [ ! -f "$state" ]; then
        if bash scripts/configure_test.sh >/dev/null && cmake --build build/test; then
            echo ok >"$state"
        else
            echo failed >"$state"
        fi
    fi
    [ "$(cat "$state")" = ok ] || { failed "the sanitizer build in build/test failed"; return 1; }
}

# Every C++ file of the tree is formatted as .clang-format says (bash scripts/lint.sh --fix),
# and clang-tidy finds nothing in the class library, the program and the platforms (.clang-tidy),
# the Windows-only sources read through the cross-build's compile database.
group_lint() {
    step "scripts/lint.sh --all" bash scripts/lint.sh --all
}

group_unit() {
    build_test || return 1
    run_ctest build/test -E '^e2e_' -j "$(nproc)"
}

group_e2e() {
    build_test || return 1
    # The starts that race a window manager's own start run the release build, as users do:
    # the sanitizer build maps its first window too late to meet the race.
    step "scripts/release_build.sh" bash scripts/release_build.sh || return 1
    ZORPLIN_RELEASE_BINARY=$PWD/build/release/zorplin run_ctest build/test -R '^e2e_' -j "$(nproc)"
}

group_packaging() {
    local prefix ok=0
    # The release build that scripts/run.sh leaves installs as the README says, into a
    # scratch prefix here.
    if step "scripts/release_build.sh" bash scripts/release_build.sh; then
        prefix=$(mktemp -d)
        if cmake --install build/release --prefix "$prefix" >/dev/null &&
            [ -x "$prefix/bin/zorplin" ] && [ -f "$prefix/share/zorplin/installed" ]; then :; else
            failed "the install from build/release is incomplete"
            ok=1
        fi
        rm -rf "$prefix"
    else
        ok=1
    fi
    # The Debian package from a release build of its own (build/package), with lintian, then
    # installed into an empty dpkg root and removed again; then installed with apt into a clean
    # Debian 12 root and run there (about 15 s once its root is cached in build/clean-root),
    # which needs root for mmdebstrap, chroot and mounts.
    step "scripts/package.sh" bash scripts/package.sh || return 1
    local deb
    deb=$(ls build/package/zorplin_*.deb)
    step "tests/check_deb.sh" bash tests/check_deb.sh "$deb" || ok=1
    # The .deb, the zip and the installer of HEAD, built in two fresh clones: the same bytes.
    step "tests/rebuild_check.sh" bash tests/rebuild_check.sh || ok=1
    if [ "$(id -u)" -eq 0 ]; then
        step "tests/clean_root.sh" bash tests/clean_root.sh "$deb" || ok=1
    elif sudo -n true 2>/dev/null; then
        step "tests/clean_root.sh" sudo bash tests/clean_root.sh "$deb" || ok=1
    else
        failed "cannot run tests/clean_root.sh: it needs root (or sudo without a password)"
        ok=1
    fi
    return $ok
}

# The settings fuzzer, in a clang build of its own (scripts/fuzz_build.sh), the same on every run
# of the same code: every input kept in tests/fuzz/seeds is replayed, then the fuzzer runs from
# a fixed seed for a fixed number of runs (ZORPLIN_FUZZ_RUNS, 0 to leave that part out) on a
# corpus made anew. An input it finds is left in build/fuzz; keep it in tests/fuzz/seeds and as a
# case of tests/settings_test.cpp. Longer random runs: scripts/fuzz_long.sh.
group_fuzz() {
    local runs=${ZORPLIN_FUZZ_RUNS:-20000}
    need clang++-14 || return 1
    step "scripts/fuzz_build.sh" bash scripts/fuzz_build.sh || return 1
    if ! (cd build/fuzz && ./settings_fuzz ../../tests/fuzz/seeds/* >replay.log 2>&1); then
        tail -n 60 build/fuzz/replay.log
        failed "a kept settings input fails (log in build/fuzz/replay.log)"
        return 1
    fi
    if [ "$runs" -eq 0 ]; then
        echo "test.sh: settings fuzzer: $(ls tests/fuzz/seeds | wc -l) kept inputs replayed; ZORPLIN_FUZZ_RUNS=0 leaves the fuzzing out"
        return 0
    fi
    rm -rf build/fuzz/corpus
    mkdir -p build/fuzz/corpus
    # The same inputs in the same order on every run: no time limit of any kind (a slow machine
    # gives the same verdict), and nothing that depends on where memory lies, which the address
    # space's randomisation and the comparison traces (-use_cmp, -use_memmem) would bring in.
    if ! (cd build/fuzz && setarch "$(uname -m)" -R ./settings_fuzz -seed=1 -runs="$runs" \
        -max_len=4096 -timeout=0 -max_total_time=0 -use_cmp=0 -use_memmem=0 \
        corpus ../../tests/fuzz/seeds >fuzz.log 2>&1); then
        tail -n 60 build/fuzz/fuzz.log
        failed "the settings fuzzer found an input that fails (in build/fuzz, log in build/fuzz/fuzz.log)"
        return 1
    fi
    echo "test.sh: settings fuzzer: $(ls tests/fuzz/seeds | wc -l) kept inputs replayed;" \
        "$(grep -o 'Done [0-9]* runs' build/fuzz/fuzz.log) from seed 1, nothing found" \
        "($(grep -o 'DONE *cov: [0-9]* ft: [0-9]*' build/fuzz/fuzz.log | tr -s ' '))"
}

# The unit tests as a 32-bit Windows program (mingw-w64, static) on the Windows System, the
# program and its installer, run under Wine in prefixes of the build folder's own.
group_wine() {
    need i686-w64-mingw32-g++-posix wine makensis || return 1
    step "configuring build/win32" bash scripts/configure_win32.sh >/dev/null || return 1
    step "the Windows build in build/win32" cmake --build build/win32 || return 1
    run_ctest build/win32
}

start=$SECONDS
status=0
for group in "${groups[@]}"; do
    current=$group
    echo "test.sh: === $group ==="
    group_start=$SECONDS
    bash scripts/setup.sh >/dev/null || failed "cannot run: bash scripts/setup.sh failed to install what the tests need"
    if [ ! -s "$logs/$group.failed" ]; then
        "group_$group" 2>&1 | tee "$logs/$group.log"
        rc=${PIPESTATUS[0]}
        # A group whose last step failed without naming itself still counts.
        [ $rc -eq 0 ] || [ -s "$logs/$group.failed" ] || failed "exit $rc"
    fi
    echo "test.sh: === $group: $([ -s "$logs/$group.failed" ] && echo failed || echo passed)" \
        "in $((SECONDS - group_start)) s ==="
done

echo "test.sh: ---- summary ($((SECONDS - start)) s) ----"
for group in "${groups[@]}"; do
    if [ -s "$logs/$group.failed" ]; then
        echo "test.sh: FAILED $group: $(paste -sd';' "$logs/$group.failed" | sed 's/;/; /g')"
        status=1
    else
        echo "test.sh: passed $group"
    fi
done
exit $status
