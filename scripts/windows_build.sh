#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 (static, release, stripped) and makes
# its two release forms in build/windows: the portable zip zorplin-VERSION-win32.zip
# (zorplin.exe, its help document with its pages per context, a short readme and the
# licences) and the NSIS installer zorplin-VERSION-setup.exe (packaging/windows/zorplin.nsi)
# with the same files, and their checksums in build/windows/SHA256SUMS. Two runs on one
# commit give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# The same bytes from every clone: no path of this one in the objects.
cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_EXE_LINKER_FLAGS_MINSIZEREL=-s -DZORPLIN_TESTS=OFF -DZORPLIN_WERROR=ON \
    -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD=." >/dev/null
cmake --build build/windows --target zorplin zorplin_help zorplin_licenses zorplin_installer zorplin_zip

version=$(sed -n 's/^project(Zorplin VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip=build/windows/zorplin-$version-win32.zip
(cd build/windows && sha256sum "zorplin-$version-win32.zip" "zorplin-$version-setup.exe" >SHA256SUMS)
echo "windows_build.sh: $zip ($(stat -c %s build/windows/zorplin.exe) bytes of zorplin.exe)"
echo "windows_build.sh: build/windows/zorplin-$version-setup.exe ($(stat -c %s "build/windows/zorplin-$version-setup.exe") bytes)"
echo "windows_build.sh: build/windows/SHA256SUMS"
