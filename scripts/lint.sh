#!/usr/bin/env bash
# The one lint for developers, the pre-commit hook and scripts/test.sh.
#
#   bash scripts/lint.sh              check the formatting of the C++ files changed since HEAD
#   bash scripts/lint.sh --all        ... of every C++ file in the tree, and clang-tidy on every
#                                     source of the class library, the program and the platforms
#   bash scripts/lint.sh --fix        reformat those files in place instead of failing
#   bash scripts/lint.sh --tidy       also run clang-tidy on the changed sources
#   bash scripts/lint.sh FILE...      check the given files only
#
# clang-tidy (.clang-tidy) reads build/test's compile database for the sources of src/ui,
# src/app, src/family, src/settings, src/info, src/resources and src/platform that the Linux
# build compiles (platform/qt, qt_look, posix, headless, cp932), and build/win32's, where it is
# configured, for those only the Windows build compiles (platform/win32, app/main_win32.cpp); it
# runs ZORPLIN_LINT_JOBS at a time (the cores, at most 4, by default).
#
# Exits 1 when a file is not formatted or clang-tidy warns, 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

all=0 fix=0 tidy=0 files=()
for arg in "$@"; do
    case "$arg" in
        --all) all=1 tidy=1 ;;
        --fix) fix=1 ;;
        --tidy) tidy=1 ;;
        -*) echo "lint.sh: unknown option $arg" >&2; exit 2 ;;
        *) files+=("$arg") ;;
    esac
done

# clang-format's output differs between major versions, so everyone uses the same one.
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
    echo "lint.sh: clang-format-14 is missing (bash scripts/setup.sh installs it)" >&2
    exit 2
fi

is_cxx() { case "$1" in *.h | *.hpp | *.cpp | *.cc) return 0 ;; esac; return 1; }

if [ ${#files[@]} -eq 0 ]; then
    if [ $all -eq 1 ] || ! git rev-parse -q --verify HEAD >/dev/null; then
        listed=$(git ls-files --cached --others --exclude-standard)
    else
        listed=$(git diff --name-only --diff-filter=d HEAD; git ls-files --others --exclude-standard)
    fi
    while IFS= read -r file; do
        [ -n "$file" ] && [ -f "$file" ] && is_cxx "$file" && files+=("$file")
    done <<<"$listed"
fi

if [ ${#files[@]} -eq 0 ]; then
    echo "lint.sh: no C++ files to check"
    exit 0
fi

status=0
if [ $fix -eq 1 ]; then
    "$format" -i "${files[@]}"
else
    unformatted=()
    for file in "${files[@]}"; do
        "$format" --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
    done
    if [ ${#unformatted[@]} -gt 0 ]; then
        printf 'lint.sh: not formatted (bash scripts/lint.sh --fix %s):\n' "${unformatted[*]}"
        printf '  %s\n' "${unformatted[@]}"
        status=1
    fi
fi

if [ $tidy -eq 1 ]; then
    database=build/test windows=build/win32
    # The compile database is written when the test build is configured; nothing needs
    # to be built for it.
    if [ ! -f "$database/compile_commands.json" ]; then
        bash scripts/configure_test.sh >/dev/null ||
            { echo "lint.sh: configuring $database for clang-tidy failed (bash scripts/setup.sh installs what it needs)" >&2; exit 2; }
    fi
    tidy_bin=$(command -v clang-tidy-14 || true)
    if [ -z "$tidy_bin" ]; then
        echo "lint.sh: clang-tidy-14 is missing (bash scripts/setup.sh installs it)" >&2
        exit 2
    fi
    # The library's, the program's and the platforms' sources among the files: those the Linux
    # build compiles, and, with build/win32's database, those only the Windows build does.
    # A line is "DATABASE FILE".
    mapfile -t jobs_list < <(python3 - "$database" "$windows" "${files[@]}" <<'PY'
import json, os, re, sys
def known(folder):
    path = os.path.join(folder, "compile_commands.json")
    return {os.path.realpath(e["file"]) for e in json.load(open(path))} if os.path.exists(path) else set()
linux, windows = known(sys.argv[1]), known(sys.argv[2])
for f in sys.argv[3:]:
    if not re.match(r"src/(ui|app|family|settings|info|resources|platform)/.*\.cpp$", f):
        continue
    real = os.path.realpath(f)
    if real in linux:
        print(sys.argv[1], f)
    elif real in windows:
        print(sys.argv[2], f)
PY
    )
    if [ ${#jobs_list[@]} -gt 0 ]; then
        jobs=${ZORPLIN_LINT_JOBS:-$(nproc)}
        [ -z "${ZORPLIN_LINT_JOBS:-}" ] && [ "$jobs" -gt 4 ] && jobs=4
        # clang parses the Windows sources against mingw-w64's own headers.
        mingw_args=""
        if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1; then
            mingw_args="--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc --extra-arg=-nostdinc++"
            for dir in $(echo | i686-w64-mingw32-g++-posix -E -x c++ - -v 2>&1 |
                    sed -n '/#include <...> search starts here:/,/End of search list/s/^ //p'); do
                mingw_args="$mingw_args --extra-arg=-isystem$(realpath "$dir")"
            done
        fi
        # Each file's report is printed whole, and only when it fails.
        if ! printf '%s\n' "${jobs_list[@]}" | xargs -L 1 -P "$jobs" sh -c '
            extra=""; [ "$3" = "$1" ] && extra="$2"
            out=$("$0" -p "$3" --quiet $extra "$4" 2>&1) ||
                { printf "%s\n" "$out" | grep -v " generated\.$"; exit 1; }' \
            "$tidy_bin" "$windows" "$mingw_args"; then
            echo "lint.sh: clang-tidy found problems (.clang-tidy says which checks run)"
            status=1
        fi
    fi
fi

[ $status -eq 0 ] && echo "lint.sh: ${#files[@]} file(s) clean"
exit $status
