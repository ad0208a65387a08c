#!/usr/bin/env bash
# Makes the Debian package from a release build in build/package and checks it with
# lintian (no errors allowed); writes its checksum to build/package/SHA256SUMS and prints
# the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
# The package's folders and files have the modes every package has, whatever the caller's
# umask (cpack makes its staging folders with it).
umask 022

bash scripts/setup.sh
# Debian's hardening flags, as a package build of the archive would use them.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORPLIN_TESTS=OFF -DZORPLIN_WERROR=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build/package
rm -f build/package/zorplin_*.deb build/package/SHA256SUMS
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/zorplin_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
# What a download is checked against: sha256sum -c SHA256SUMS beside the package.
(cd build/package && sha256sum "$(basename "$deb")" >SHA256SUMS)
echo "package.sh: $deb, build/package/SHA256SUMS"
