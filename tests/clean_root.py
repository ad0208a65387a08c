#!/usr/bin/env python3
"""Runs the zorplin installed in a Debian root (tests/clean_root.sh) on a virtual display of
this machine, the display's socket bound into the root: the parent is drawn, a press makes
a clone, and "すべて閉じる(&C)" ends it with 0 after writing the settings file.

    python3 tests/clean_root.py ROOT            as root; exit 1 with what failed
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
import harness  # noqa: E402

MAIN, CLONE = "Zorplin Main", "Zorplin Clone"
# Bounds on hangs: a first start in a fresh root builds the font cache.
START_TIMEOUT = 60.0
STEP_TIMEOUT = 15.0


def grey_range(display, window):
    """The darkest and the brightest grey level (0 to 255) of a window's pixels."""
    out = display.run(["import", "-window", str(window), "-colorspace", "Gray", "-format",
                       "%[fx:255*minima] %[fx:255*maxima]", "info:"], check=False).stdout.split()
    return tuple(float(v) for v in out) if len(out) == 2 else None


def run(root, display):
    socket = "/tmp/.X11-unix/X" + display.name.lstrip(":")
    inside = os.path.join(root, socket.lstrip("/"))
    os.makedirs(os.path.dirname(inside), exist_ok=True)
    os.chmod(os.path.dirname(inside), 0o1777)
    open(inside, "w").close()
    subprocess.run(["mount", "--bind", socket, inside], check=True)
    try:
        runtime = os.path.join(root, "run", "zorplin")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        # Only what a desktop session would give it: the root's own programs and libraries.
        argv = ["chroot", root, "/usr/bin/env", "-i", "PATH=/usr/bin:/bin", "HOME=/root", "LANG=C.UTF-8",
                "DISPLAY=" + display.name, "XDG_RUNTIME_DIR=/run/zorplin", "/usr/bin/zorplin"]
        program = display.launch(argv, display.program_folder())
        try:
            return check(root, display, program)
        except TimeoutError as error:
            return "%s\nprogram %s; its output:\n%s" % (error, "running" if program.running() else "exited",
                                                       program.log())
    finally:
        display.close()
        subprocess.run(["umount", "-l", inside], check=False)


def check(root, display, program):
    [main] = display.wait_for_windows(MAIN, 1, START_TIMEOUT)
    # Drawn: the light face with the dark caption and bevel, not an empty window.
    harness.wait_until(lambda: (lambda r: r and r[0] < 80 and r[1] > 150)(grey_range(display, main)),
                       STEP_TIMEOUT, what="the parent drawn (a light face and its dark caption)")
    print("clean_root.py: the parent is drawn, grey levels %g to %g" % grey_range(display, main))

    display.click(main)
    display.wait_for_windows(CLONE, 1, STEP_TIMEOUT)
    print("clean_root.py: a press made a clone")

    before = set(display.program_windows(program))
    display.focus(main)
    display.key("Escape", window=main)
    menu = harness.wait_until(lambda: display.new_window(program, before), STEP_TIMEOUT, what="the menu after Esc")

    def closed():
        if menu not in display.program_windows(program):
            return True
        display.key("c")  # "すべて閉じる(&C)"
        return False
    harness.wait_until(closed, STEP_TIMEOUT, what="the menu to take C and close")
    code = program.wait_exit(STEP_TIMEOUT)
    if code != 0:
        return "close all ended the program with %s:\n%s" % (code, program.log())
    settings = os.path.join(root, "root", ".config", "zorplin", "zorplin.ini")
    if not os.path.exists(settings):
        return "no settings file at /root/.config/zorplin/zorplin.ini:\n" + program.log()
    with open(settings, "rb") as file:
        saved = file.read()
    head = b"[Zorplin]\r\nVersion=%s\r\n" % harness.VERSION.encode()
    if not saved.startswith(head) or b"[Window]\r\nWidth=" not in saved:
        return "the settings file is not what the program writes: %r" % saved[:200]
    print("clean_root.py: close all ended the program with 0 and wrote /root/.config/zorplin/zorplin.ini"
          " (%d bytes)" % len(saved))
    return None


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with harness.Display() as display:
        fault = run(os.path.abspath(argv[1]), display)
    if fault:
        print("clean_root.py: " + fault, file=sys.stderr)
        return 1
    print("clean_root.py: the installed program runs in the clean root")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
