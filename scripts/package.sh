#!/usr/bin/env bash
# Makes the Debian package from a release build in build/package and checks it with
# lintian (no errors allowed); prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORPLIN_TESTS=OFF >/dev/null
cmake --build build/package
rm -f build/package/zorplin_*.deb
(cd build/package && cpack -G DEB >/dev/null)
deb=$(ls build/package/zorplin_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "package.sh: $deb"
