#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Zorplin need.
# Only packages that are missing are installed, so a second run costs one dpkg query.
set -euo pipefail

# The one list of what the project needs from Debian.
PACKAGES=(
    # Build
    build-essential cmake ninja-build pkg-config git
    # Qt 6 and X11 (the xcb platform plugin comes with libqt6gui6)
    qt6-base-dev qt6-qpa-plugins libxcb1-dev libfontconfig-dev
    # Tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev python3
    # bench/tools/xwatch: drawing seen through the DAMAGE extension
    libxcb-damage0-dev
    # The end-to-end tests' repaints, read through Xlib's DAMAGE client (tests/e2e/harness.py)
    libx11-6 libxdamage1
    # bench/run: the plot of RESULTS.md
    gnuplot-nox
    # Reading the dialogs' texts over the accessibility bus in the end-to-end tests
    at-spi2-core python3-pyatspi
    # The settings file against the Win32 profile functions: Wine (64-bit only) and the
    # cross-compiler for its small Windows helper
    wine wine64 gcc-mingw-w64-x86-64
    # The 32-bit Windows build: the i686 cross-compiler (its posix threads variant, for
    # std::thread and std::mutex), and 32-bit Wine to run it and its tests
    g++-mingw-w64-i686-posix wine32:i386
    # The Windows installer (packaging/windows/zorplin.nsi)
    nsis
    # The fuzz target over the settings file (libFuzzer)
    clang-14 libclang-rt-14-dev
    # The install's checks: the menu entry, the AppStream file, the Debian package, and the
    # scalable icon drawn by a real SVG renderer
    desktop-file-utils appstream lintian librsvg2-bin
    # The package installed with apt into a clean Debian root (tests/clean_root.sh)
    mmdebstrap
    # A loaded machine for the Wine end-to-end test's runs under load
    stress-ng
    # Lint
    clang-format-14 clang-tidy-14
    # Virtual display, window manager and X tools for the end-to-end tests and screenshots
    xvfb xauth openbox xdotool x11-utils x11-apps x11-xserver-utils wmctrl imagemagick
    # The face texts in other scripts reach the Options dialog through the clipboard
    xclip
    # A Wayland compositor with XWayland for the placement test under weston
    weston xwayland
    # The window managers and compositors of the desktop matrix (tests/e2e/desktops_e2e.py),
    # besides openbox and weston; i3 and sway also for tests/e2e/i3_e2e.py and wayland_e2e.py
    mutter xfwm4 metacity icewm fluxbox i3-wm sway
    # Notification areas for the tray icon's end-to-end tests: an XEmbed system tray, and a
    # private session bus with a StatusNotifierWatcher (tests/e2e/sni_watcher.py) driven by gdbus
    trayer dbus-daemon libglib2.0-bin python3-dbus python3-gi
    # The desktop's opener, which the help end-to-end tests run for real (tests/e2e/help_e2e.py)
    xdg-utils
    # A real StatusNotifier host that shows the items' menus over DBusMenu (gtk-sni-tray-standalone,
    # with its own watcher), and dbus-monitor to see what it asks (tests/e2e/sni_host_e2e.py)
    haskell-gtk-sni-tray-utils dbus-bin
    # The toolkit's own texts (the common dialogs') in Japanese
    qt6-translations-l10n
    # Japanese fonts for the user-interface texts
    fonts-ipafont-gothic fonts-ipafont-mincho
    # A proportional gothic with the widths the dialogs were laid out in, which the Wine
    # tests' prefix draws "ＭＳ Ｐゴシック" with
    fonts-horai-umefont
    # The closest installed face to the About dialog's "Comic Sans MS"
    fonts-comic-neue
    # Faces in other scripts for the end-to-end test of the button faces' shaping:
    # Devanagari, Thai and colour emoji (Arabic and Hebrew come with DejaVu)
    fonts-lohit-deva fonts-tlwg-loma fonts-noto-color-emoji
)

# The 32-bit Wine comes from Debian's i386 packages.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    need_i386=1
else
    need_i386=0
fi

# One query for the whole list. A package dpkg has never heard of gets no line (only an
# error, dropped here, and a non-zero exit), so it counts as missing, as does one that is
# known but not fully installed.
declare -A installed=()
while read -r name arch status; do
    if [ "$status" = "install ok installed" ]; then installed[$name]=1; installed[$name:$arch]=1; fi
done < <(dpkg-query -W -f='${Package} ${Architecture} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for package in "${PACKAGES[@]}"; do
    [ -n "${installed[$package]:-}" ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ] && [ "$need_i386" -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
    as_root=(env DEBIAN_FRONTEND=noninteractive)
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo env DEBIAN_FRONTEND=noninteractive)
else
    echo "setup.sh: missing packages (${missing[*]}) and no sudo to install them; run this script as root." >&2
    exit 1
fi

if [ "$need_i386" -eq 1 ]; then
    echo "setup.sh: adding the i386 architecture for 32-bit Wine"
    "${as_root[@]}" dpkg --add-architecture i386
fi
echo "setup.sh: installing ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
