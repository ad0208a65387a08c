#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 (static, release, stripped) and makes
# its two release forms in build/windows: the portable zip zorplin-VERSION-win32.zip
# (zorplin.exe, its help document with its pages per context, a short readme and the
# licences) and the NSIS installer zorplin-VERSION-setup.exe (packaging/windows/zorplin.nsi)
# with the same files, and their checksums in build/windows/SHA256SUMS.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL=-s -DZORPLIN_TESTS=OFF >/dev/null
cmake --build build/windows --target zorplin zorplin_help zorplin_licenses zorplin_installer

version=$(sed -n 's/^project(Zorplin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build/windows/zorplin-$version-win32.zip
rm -f "$zip"
python3 - "$zip" build/windows/zorplin.exe build/windows/zorplin.html build/windows/windows-stage \
    build/windows/zorplin-context-*.html <<'PY'
import os
import sys
import zipfile

readme = """Zorplin for Windows (32-bit), portable

Unpack the folder anywhere and start zorplin.exe. It needs no installation and no other
files; the settings file zorplin.ini is written beside it, zorplin.html is its help
(the zorplin-context-N.html pages open it at a topic).
(The installer, zorplin-VERSION-setup.exe, keeps the settings in %APPDATA%\\Zorplin instead.)
LICENSE.txt is Zorplin's licence; licenses\\ holds those of the libraries built into the exe.
"""
out, exe, help_document, stage, *help_pages = sys.argv[1:]
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for f in (exe, help_document, *help_pages, os.path.join(stage, "LICENSE.txt")):
        z.write(f, "zorplin/" + os.path.basename(f))
    for name in sorted(os.listdir(os.path.join(stage, "licenses"))):
        z.write(os.path.join(stage, "licenses", name), "zorplin/licenses/" + name)
    z.writestr("zorplin/README.txt", readme.replace("\n", "\r\n"))
PY
(cd build/windows && sha256sum "zorplin-$version-win32.zip" "zorplin-$version-setup.exe" >SHA256SUMS)
echo "windows_build.sh: $zip ($(stat -c %s build/windows/zorplin.exe) bytes of zorplin.exe)"
echo "windows_build.sh: build/windows/zorplin-$version-setup.exe ($(stat -c %s "build/windows/zorplin-$version-setup.exe") bytes)"
echo "windows_build.sh: build/windows/SHA256SUMS"
