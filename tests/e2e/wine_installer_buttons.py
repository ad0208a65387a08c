#!/usr/bin/env python3
"""The installer's and the uninstaller's push buttons hold their whole texts with Japanese
settings at 96 to 192 DPI: for each resolution (the prefix's LogPixels) the installer is
walked through its pages (users, folder, finish) and the uninstaller to its confirmation,
and on each page every visible push button's text, as drawn on the screen, keeps clear of the
button's sides.

    python3 tests/e2e/wine_installer_buttons.py SETUP.EXE WINEPREFIX BUTTON_FIT.EXE [DPI...]

(BUTTON_FIT.EXE: tests/wine/button_fit.c built for Windows.) The prefix is removed and made
anew, with Wine's own choice of Japanese fonts (no substitutions, as a user's prefix and the
install test's have): the clipped text showed there at every resolution. Prints one closing line, "N passed, N failed".
"""

import collections
import os
import pwd
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import wine_smoke  # noqa: E402

TIMEOUT = 120  # the first command in the fresh prefix makes it
TEXT_CONTRAST = 48  # grey levels from the face
JAPANESE = {"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}
DPIS = (96, 120, 144, 168, 192)
# The page each step waits for, by a button only it shows, and the key that leaves it.
INSTALLER_PAGES = (("次へ(&N) >", "Return"), ("インストール(&I)", "Return"), ("完了(&F)", None))
UNINSTALLER_PAGES = (("ｱﾝｲﾝｽﾄｰﾙ(&U)", None),)


def env(display, prefix):
    return dict(display.env, **dict(wine_smoke.wine_env(prefix), WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"),
                **JAPANESE)


def wine(display, prefix, *args):
    # No pipes: a wineserver the command starts would hold them open.
    subprocess.run(["wine", *args], env=env(display, prefix), timeout=TIMEOUT, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def end_all(display, prefix):
    subprocess.run(["wineserver", "-k"], env=env(display, prefix), timeout=TIMEOUT, check=False)
    subprocess.run(["wineserver", "-w"], env=env(display, prefix), timeout=TIMEOUT, check=False)


def set_dpi(display, prefix, dpi):
    for key in ("HKCU\\Control Panel\\Desktop",
                "HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts"):
        wine(display, prefix, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
    end_all(display, prefix)


def buttons(display, prefix, tool):
    """(text, (left, top, right, bottom), dpi) of each visible push button of the session."""
    out = os.path.join(display.program_folder(), "buttons")
    subprocess.run(["wine", tool, "Z:" + out.replace("/", "\\")], env=env(display, prefix), timeout=TIMEOUT,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    found = []
    with open(out, encoding="ascii") as lines:
        for line in lines:
            text, rect, dpi = line.split()
            found.append((bytes.fromhex(text).decode("utf-8") if text != "-" else "",
                          tuple(int(n) for n in rect.split(",")), int(dpi)))
    return found


def grey(display, rect):
    left, top, right, bottom = rect
    width, height = right - left, bottom - top
    out = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, left, top),
                          "-depth", "8", "gray:-"], env=display.env, stdin=subprocess.DEVNULL, capture_output=True,
                         timeout=30, check=True).stdout
    assert len(out) == width * height, "a %d x %d capture of %d bytes" % (width, height, len(out))
    return [out[y * width:(y + 1) * width] for y in range(height)]


def text_columns(rows):
    """How far the text's pixels (those far from the face's grey, which is the commonest; a
    disabled button's text is grey too) keep from the left and the right side. The frame's
    lines (a default button has two) are rows or columns far from the face nearly all along,
    and are left out."""
    face = collections.Counter(v for row in rows for v in row).most_common(1)[0][0]
    # The outermost two pixels are the frame's and its rounded corners'.
    far = [[abs(v - face) > TEXT_CONTRAST for v in row[2:-2]] for row in rows[2:-2]]
    height, width = len(far), len(far[0])
    # Lines across: the frame's, or the focus rectangle's dotted ones, whose sides are the
    # columns that reach from its top line to its bottom one; no text does.
    lines = [y for y in range(height) if sum(far[y]) > 0.4 * width]
    body = [far[y] for y in range(height) if y not in lines]

    def side(x):
        ys = [y for y in range(height) if far[y][x]]
        return bool(lines) and len(ys) > 2 and ys[0] <= min(lines) + 1 and ys[-1] >= max(lines) - 1

    dark = [x for x in range(width) if any(row[x] for row in body) and not side(x)]
    return (dark[0] + 2, width + 1 - dark[-1]) if dark else None


def check_page(display, prefix, tool, dpi, marker):
    shown = harness.wait_until(lambda: (lambda b: b if any(t == marker for t, *_ in b) else None)(
        buttons(display, prefix, tool)), 60, what="the page with %r" % marker)
    problems = []
    for text, rect, seen_dpi in shown:
        assert seen_dpi == dpi, "the prefix is at %d DPI, not %d" % (seen_dpi, dpi)
        # Drawn, and drawn the same twice over; a button of the page before (the progress
        # page's details button as the last page comes) may go meanwhile.
        captures = []

        def drawn():
            captures.append(grey(display, rect))
            if len(captures) > 1 and captures[-1] == captures[-2] and text_columns(captures[-1]):
                return "drawn"
            return None if (text, rect, seen_dpi) in buttons(display, prefix, tool) else "gone"

        if harness.wait_until(drawn, 30, what="%r drawn" % text) == "gone":
            assert text != marker, "the page's %r went" % marker
            continue
        left, right = text_columns(captures[-1])
        # A clipped text runs into the frame's inner edge; a whole one keeps clear of it.
        margin = 4 * dpi // 96
        if min(left, right) < margin:
            problems.append("%r: %d and %d pixels clear of the %d-pixel-wide button's sides, not %d"
                            % (text, left, right, rect[2] - rect[0], margin))
    return problems


def walk(display, prefix, tool, dpi, argv, pages):
    program = display.launch(argv, display.program_folder(), env(display, prefix))
    problems = []
    try:
        for marker, key in pages:
            problems += ["%d DPI, %s: %s" % (dpi, marker, p) for p in check_page(display, prefix, tool, dpi, marker)]
            if key:
                [window] = harness.wait_until(lambda: (lambda w: w if len(w) == 1 else None)(
                    display.program_windows(program)), 30, what="the installer's one window")
                display.focus(window)
                display.key(key)
                harness.wait_until(lambda: not any(t == marker for t, *_ in buttons(display, prefix, tool)), 60,
                                   what="the page after %r" % marker)
    finally:
        end_all(display, prefix)
        program.wait_exit(30)
    return problems


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    setup, prefix, tool = (os.path.abspath(a) for a in argv[1:4])
    dpis = [int(d) for d in argv[4:]] or DPIS
    cases = harness.Cases("wine_installer_buttons")
    with harness.Display(width=1600, height=1200) as display:
        if os.path.exists(prefix):
            end_all(display, prefix)
            shutil.rmtree(prefix)
        uninstaller = os.path.join(prefix, "drive_c", "users", pwd.getpwuid(os.getuid()).pw_name, "AppData", "Local",
                                   "Programs", "Zorplin", "uninstall.exe")

        def at_dpi(dpi):
            set_dpi(display, prefix, dpi)
            problems = walk(display, prefix, tool, dpi, ["wine", setup, "/CurrentUser"], INSTALLER_PAGES[1:])
            problems += walk(display, prefix, tool, dpi, ["wine", setup], INSTALLER_PAGES[:1])
            assert os.path.exists(uninstaller), "no uninstaller at " + uninstaller
            problems += walk(display, prefix, tool, dpi, ["wine", uninstaller], UNINSTALLER_PAGES)
            assert not problems, "clipped:\n  " + "\n  ".join(problems)

        for dpi in dpis:
            cases.run("%d DPI" % dpi, at_dpi, dpi)
        end_all(display, prefix)
    return cases.end()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
