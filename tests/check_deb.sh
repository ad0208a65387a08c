#!/usr/bin/env bash
# Checks a Debian package of Zorplin beyond lintian: its dependencies resolve on this
# system, it installs into an empty dpkg root, the installed program answers and knows it
# is installed, and removing it leaves nothing behind.
#     bash tests/check_deb.sh build/package/zorplin_VERSION_amd64.deb
set -euo pipefail
deb=$(realpath "$1")

fail() { echo "check_deb.sh: $*" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for needed in "libqt6gui6" "fonts-ipafont-gothic | fonts-noto-cjk"; do
    [[ "$depends" == *"$needed"* ]] || fail "Depends lacks '$needed': $depends"
done
# dpkg-shlibdeps adds what the program links to what the package names itself: each once.
twice=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/[[:space:]]//g' | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $(echo $twice) more than once: $depends"
# What this system has installed satisfies every dependency (nothing is changed).
apt-get install --simulate --no-install-recommends -o Debug::NoLocking=1 "$deb" >/dev/null \
    || fail "the dependencies do not resolve: $depends"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The root holds none of the libraries: their packages are this system's.
dpkg --root="$root" --force-depends --force-not-root -i "$deb" >/dev/null 2>&1 || fail "dpkg -i failed"
# The control, the files in it and the installed program name the one release.
python3 "$(dirname "$0")/release_check.py" --deb "$deb" --program "$root/usr/bin/zorplin" >/dev/null \
    || fail "the package names another release: $(python3 "$(dirname "$0")/release_check.py" --deb "$deb" \
        --program "$root/usr/bin/zorplin")"
[ -f "$root/usr/share/zorplin/installed" ] || fail "no install marker"
[ -f "$root/usr/share/zorplin/zorplin.html" ] || fail "no help document"
for context in 0 1 6; do
    grep -q "url=zorplin.html#context-$context\"" "$root/usr/share/zorplin/zorplin-context-$context.html" \
        || fail "no page forwarding to help context $context"
done
dpkg-deb -I "$deb" | grep -qw "postinst\|postrm" && fail "maintainer scripts in a package that needs none"
dpkg --root="$root" --force-not-root -P zorplin >/dev/null 2>&1 || fail "dpkg -P failed"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg*')
[ -z "$left" ] || fail "removing the package left: $left"
echo "check_deb.sh: $(basename "$deb") installs, answers and uninstalls cleanly"
