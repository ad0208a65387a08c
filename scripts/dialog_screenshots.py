#!/usr/bin/env python3
"""Writes screenshots of the Options and About dialogs of a Zorplin build.

    python3 scripts/dialog_screenshots.py build/release/zorplin docs
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402


def shoot(display, program, main, accelerator, title, out):
    before = set(display.program_windows(program))
    display.focus(main)
    display.key("Escape", window=main)
    # The menu grabs the keyboard: its accelerator goes to whatever holds it.
    harness.wait_until(lambda: display.new_window(program, before), 10, what="the menu")
    display.key(accelerator)
    [dialog] = display.wait_for_windows(title, 1)
    time.sleep(0.5)  # let the dialog finish drawing
    display.run(["import", "-window", str(dialog), "-frame", out], timeout=30)
    # Esc cancels the Options; the About dialog has no cancel button, Enter presses its
    # focused OK.
    display.key("Escape" if title == "Option" else "Return")
    harness.wait_until(lambda: not display.windows(title), 10, what="the dialog to close")


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    binary, folder = argv[1], argv[2]
    os.makedirs(folder, exist_ok=True)
    with harness.Display() as display:
        display.run(["xsetroot", "-solid", "#3a6ea5"], check=False)
        program = display.start_program(binary)
        [main] = display.wait_for_windows("Zorplin Main", 1, timeout=30)
        display.press_for_clones(main, 3)
        shoot(display, program, main, "o", "Option", os.path.join(folder, "options.png"))
        shoot(display, program, main, "a", "About Zorplin", os.path.join(folder, "about.png"))
    for name in ("options.png", "about.png"):
        print("Screenshot written to %s" % os.path.realpath(os.path.join(folder, name)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
