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
# build compiles (platform/qt, qt_look, posix, headless, cp932), and build/win32's for those only
# the Windows build compiles (platform/win32, app/main_win32.cpp); either is configured here when
# it is missing. It runs ZORPLIN_LINT_JOBS at a time (the cores, at most 4, by default).
#
# Exits 1 when a file is not formatted or clang-tidy warns, 2 when a tool is missing or a
# source of those folders is in neither compile database, 0 otherwise.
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
    # clang parses the Windows sources against mingw-w64's own headers.
    mingw=$(command -v i686-w64-mingw32-g++-posix || true)
    if [ -z "$mingw" ]; then
        echo "lint.sh: i686-w64-mingw32-g++-posix is missing, so the Windows sources cannot be checked (bash scripts/setup.sh installs it)" >&2
        exit 2
    fi
    if [ ! -f "$windows/compile_commands.json" ]; then
        bash scripts/configure_win32.sh >/dev/null ||
            { echo "lint.sh: configuring $windows for clang-tidy failed (bash scripts/setup.sh installs what it needs)" >&2; exit 2; }
    fi
    tidy_bin=$(command -v clang-tidy-14 || true)
    if [ -z "$tidy_bin" ]; then
        echo "lint.sh: clang-tidy-14 is missing (bash scripts/setup.sh installs it)" >&2
        exit 2
    fi
    # The library's, the program's and the platforms' sources among the files: those the Linux
    # build compiles, and, with build/win32's database, those only the Windows build does.
    # A line is "DATABASE FILE", or "- FILE" for a source neither build compiles, which would
    # otherwise go unchecked.
    mapfile -t jobs_list < <(python3 - "$database" "$windows" "${files[@]}" <<'PY'
import json, os, re, sys
def known(folder):
    return {os.path.realpath(e["file"]) for e in json.load(open(os.path.join(folder, "compile_commands.json")))}
linux, windows = known(sys.argv[1]), known(sys.argv[2])
for f in sys.argv[3:]:
    if not re.match(r"src/(ui|app|family|settings|info|resources|platform)/.*\.cpp$", f):
        continue
    real = os.path.realpath(f)
    print(sys.argv[1] if real in linux else sys.argv[2] if real in windows else "-", f)
PY
    )
    unbuilt=$(printf '%s\n' "${jobs_list[@]}" | sed -n 's/^- //p')
    if [ -n "$unbuilt" ]; then
        printf 'lint.sh: in neither build/test'"'"'s nor build/win32'"'"'s compile database, so clang-tidy cannot check:\n%s\n' "$unbuilt" >&2
        exit 2
    fi
    if [ ${#jobs_list[@]} -gt 0 ]; then
        jobs=${ZORPLIN_LINT_JOBS:-$(nproc)}
        [ -z "${ZORPLIN_LINT_JOBS:-}" ] && [ "$jobs" -gt 4 ] && jobs=4
        mingw_args="--extra-arg=--target=i686-w64-mingw32 --extra-arg=-nostdinc --extra-arg=-nostdinc++"
        for dir in $(echo | "$mingw" -E -x c++ - -v 2>&1 |
                sed -n '/#include <...> search starts here:/,/End of search list/s/^ //p'); do
            mingw_args="$mingw_args --extra-arg=-isystem$(realpath "$dir")"
        done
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
