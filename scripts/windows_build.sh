#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 (static, release) and packs the release
# zip: zorplin.exe, its help document and a short readme, in build/windows/zorplin-VERSION-win32.zip.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DZORPLIN_TESTS=OFF >/dev/null
cmake --build build/windows --target zorplin zorplin_help
i686-w64-mingw32-strip build/windows/zorplin.exe

version=$(sed -n 's/^project(Zorplin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build/windows/zorplin-$version-win32.zip
python3 - "$zip" build/windows/zorplin.exe build/windows/zorplin.html <<'PY'
import os
import sys
import zipfile

readme = """Zorplin for Windows (32-bit)

Unpack the folder anywhere and start zorplin.exe. It needs no installation and no other
files; the settings file zorplin.ini is written beside it, zorplin.html is its help.
"""
out, files = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for f in files:
        z.write(f, "zorplin/" + os.path.basename(f))
    z.writestr("zorplin/README.txt", readme.replace("\n", "\r\n"))
PY
echo "windows_build.sh: $zip ($(stat -c %s build/windows/zorplin.exe) bytes of zorplin.exe)"
