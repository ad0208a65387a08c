#!/usr/bin/env python3
"""Writes the screenshots of the Windows build under Wine: the program with three clones and
its menu open (wine_screenshot.png), and its Options and About dialogs side by side
(wine_dialogs.png), in the Wine prefix the tests use, with its font substitutions.

    python3 scripts/wine_screenshots.py build/win32/zorplin.exe build/win32/wineprefix docs
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import wine_smoke  # noqa: E402


def dialog(display, main, index, title, key, out):
    """Opens the index-th item of the parent's menu, shoots the dialog titled title, and
    closes it with key."""
    wine_smoke.menu_item(display, main, index)
    [window] = display.wait_for_windows(title, 1, timeout=30)
    time.sleep(0.5)  # let the dialog finish drawing
    display.run(["import", "-window", str(window), "-frame", out], timeout=30)
    display.key(key)
    display.wait_for_windows(title, 0)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    exe, prefix, folder = os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3]
    os.makedirs(folder, exist_ok=True)
    # With a tray to dock the icon in, as on a desktop (else Wine shows a window of its own for it).
    with harness.Display(width=1024, height=768, tray="xembed", tray_width=60) as display:
        wine_smoke.prepare_prefix(display, prefix)
        program, main = wine_smoke.start(display, exe, prefix)
        harness.wait_until(lambda: wine_smoke.docked_icon(display), 20, what="the icon in the tray")
        for n in range(1, 4):
            display.click(main)
            display.wait_for_windows("Zorplin Clone", n)
        options, about = (os.path.join(display.program_folder(), name) for name in ("options.png", "about.png"))
        dialog(display, main, 2, "Option", "Escape", options)
        dialog(display, main, 3, "About Zorplin", "Return", about)
        display.run(["convert", options, "-size", "10x1", "xc:white", about, "-background", "white", "+append",
                     os.path.join(folder, "wine_dialogs.png")], timeout=30)
        os.environ["ZORPLIN_WINE_SCREENSHOT"] = os.path.join(folder, "wine_screenshot.png")
        wine_smoke.close_all(display, program, main)
    for name in ("wine_screenshot.png", "wine_dialogs.png"):
        print("Screenshot written to %s" % os.path.realpath(os.path.join(folder, name)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
