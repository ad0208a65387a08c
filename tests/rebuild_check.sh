#!/usr/bin/env bash
# Builds the release files of one commit twice, in two fresh clones at paths of different
# lengths and under different umasks, with no SOURCE_DATE_EPOCH, and fails unless both give
# the same bytes: the .deb (scripts/package.sh), zorplin.exe, the zip and the installer
# (scripts/windows_build.sh). What it builds is the commit, not the working tree.
#     bash tests/rebuild_check.sh [COMMIT]          HEAD by default
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The checksums of one clone's release files.
build() {
    local folder=$1 mask=$2
    git clone -q --no-checkout . "$folder"
    git -C "$folder" checkout -q --detach "$commit"
    if ! (cd "$folder" && umask "$mask" && unset SOURCE_DATE_EPOCH &&
        bash scripts/package.sh && bash scripts/windows_build.sh) >"$folder.log" 2>&1; then
        tail -n 40 "$folder.log" >&2
        echo "rebuild_check.sh: the build in $folder failed" >&2
        return 1
    fi
    (cd "$folder/build" && sha256sum package/zorplin_*.deb windows/zorplin.exe windows/zorplin-*-win32.zip \
        windows/zorplin-*-setup.exe)
}

first=$(build "$work/a" 022)
second=$(build "$work/a-second-clone-further-down/b" 077)
if [ "$first" != "$second" ]; then
    echo "rebuild_check.sh: two builds of $commit differ:" >&2
    diff <(echo "$first") <(echo "$second") >&2 || true
    exit 1
fi
echo "$first"
echo "rebuild_check.sh: two clones of $commit give the same release files"
