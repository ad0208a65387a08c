#!/usr/bin/env bash
# Installs a Debian package of Zorplin with apt into a minimal Debian 12 root made from
# Debian's packages alone (mmdebstrap's "apt" variant: the essential packages and apt), with
# nothing but what the package depends on, and runs the program there on a virtual display
# whose socket is bound into the root (tests/clean_root.py): the parent is drawn, a press
# makes a clone, and closing all ends it and writes the settings file.
#
#     bash tests/clean_root.sh build/package/zorplin_VERSION_amd64.deb
#
# As root: mmdebstrap runs in its root mode, and the program in a chroot with /proc and the
# display's socket bound in. The root's tarball (made again after a week) and the packages
# and lists apt fetches are kept in build/clean-root, so a second run only unpacks, installs
# and runs. Only the Debian mirrors of this machine's apt sources are contacted.
set -euo pipefail
[ $# -eq 1 ] || { sed -n '2,13p' "$0"; exit 2; }
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
cache=$here/build/clean-root
root=$cache/root
base=$cache/bookworm-apt.tar

fail() { echo "clean_root.sh: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap's root mode, chroot and bind mounts)"
command -v mmdebstrap >/dev/null || fail "mmdebstrap is missing (bash scripts/setup.sh installs it)"

# The mirrors that this machine's apt takes Debian 12 and its security updates from.
mirrors=$(python3 - <<'PY'
import glob
import re

found = {}
for path in glob.glob("/etc/apt/sources.list") + sorted(glob.glob("/etc/apt/sources.list.d/*")):
    text = open(path, encoding="utf-8", errors="replace").read()
    if path.endswith(".sources"):
        stanzas = [dict(re.findall(r"^(\w[\w-]*):\s*(.*)$", s, re.M)) for s in re.split(r"\n\s*\n", text)]
        entries = [(u, s) for st in stanzas if "deb" in st.get("Types", "").split()
                   for u in st.get("URIs", "").split() for s in st.get("Suites", "").split()]
    else:
        entries = [(m.group(1), m.group(2)) for m in re.finditer(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+(\S+)", text, re.M)]
    for uri, suite in entries:
        found.setdefault(suite, uri.rstrip("/"))
print(found.get("bookworm", "http://deb.debian.org/debian"),
      found.get("bookworm-security", "http://deb.debian.org/debian-security"))
PY
)
read -r mirror security <<<"$mirrors"
sources=("deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main")

# Nothing may stay mounted in the root when it is removed; a run that was killed may have
# left its mounts.
unmount_all() {
    local point
    for point in $(awk -v r="$root/" 'index($2, r) == 1 { print $2 }' /proc/mounts | sort -r); do
        umount -l "$point"
    done
}
cleanup() {
    unmount_all
    if ! awk -v r="$root/" 'index($2, r) == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        rm -rf --one-file-system "$root"
    fi
}
trap cleanup EXIT

mkdir -p "$cache/archives/partial" "$cache/lists/partial"
if [ -z "$(find "$base" -mtime -7 2>/dev/null)" ]; then
    echo "clean_root.sh: making the Debian 12 root (mmdebstrap --mode=root --variant=apt) from $mirror"
    mmdebstrap --quiet --mode=root --variant=apt --format=tar bookworm "$base.part" "${sources[@]}"
    mv "$base.part" "$base"
else
    echo "clean_root.sh: the Debian 12 root from the cache ($(date -r "$base" +%F))"
fi

unmount_all
rm -rf --one-file-system "$root"
mkdir -p "$root"
tar -xf "$base" -C "$root"
cp /etc/resolv.conf "$root/etc/resolv.conf"
mount -t proc proc "$root/proc"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
mount --bind "$cache/archives" "$root/var/cache/apt/archives"
mount --bind "$cache/lists" "$root/var/lib/apt/lists"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

# The root knows nothing of the program's libraries before the install.
for absent in libqt6gui6 libqt6widgets6 fonts-ipafont-gothic fonts-noto-cjk libxcb1; do
    if in_root dpkg-query -W -f '${Status}' "$absent" 2>/dev/null | grep -q "ok installed"; then
        fail "the fresh root already has $absent"
    fi
done
before=$(in_root dpkg-query -W -f '${Package}\n' | wc -l)
cp "$deb" "$root/tmp/"
in_root apt-get -q=2 update
in_root apt-get -q=2 install -y --no-install-recommends "/tmp/$(basename "$deb")" >"$cache/install.log" 2>&1 \
    || { cat "$cache/install.log"; fail "apt could not install $(basename "$deb")"; }
after=$(in_root dpkg-query -W -f '${Package}\n' | wc -l)
in_root dpkg-query -W -f '${Status}' zorplin | grep -q "ok installed" || fail "zorplin is not installed"
echo "clean_root.sh: apt installed $(basename "$deb") and $((after - before - 1)) packages of its Depends" \
    "(no Recommends) into $before of the root"
umount "$root/var/cache/apt/archives" "$root/var/lib/apt/lists"

python3 "$here/tests/clean_root.py" "$root"
