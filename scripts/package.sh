#!/usr/bin/env bash
# Makes the Debian package from a release build in build/package and checks it with
# lintian (no errors allowed); prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# Debian's hardening flags, as a package build of the archive would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORPLIN_TESTS=OFF -DZORPLIN_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build/package
rm -f build/package/zorplin_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/zorplin_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package.sh: $deb"
