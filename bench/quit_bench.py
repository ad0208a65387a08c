#!/usr/bin/env python3
"""Quit time with a large settings file: the real build on Xvfb with openbox.

    python3 bench/quit_bench.py ZORPLIN [ZORPLIN_BEFORE] [--megabytes N] [--repeats N]

The settings file holds the program's keys and N MB of lines of its own (a section the
program never reads). The program is asked to close its parent window (WM_DELETE_WINDOW),
which saves the settings and ends the loop; the time is from that request to the process's
exit. With a second build, both run on the same file, alternating which goes first, and the
ratio of their medians is printed.
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

MAIN = "Zorplin Main"


def settings_file(megabytes):
    head = "[Options]\r\nIncrement=2\r\n[Filler]\r\n".encode("cp932")
    line = b"Key%08d=" + b"x" * 50 + b"\r\n"
    lines = []
    size = len(head)
    n = 0
    while size < megabytes * 1024 * 1024:
        entry = line % n
        lines.append(entry)
        size += len(entry)
        n += 1
    return head + b"".join(lines)


def quit_seconds(binary, data):
    with harness.Display() as display:
        program = display.start_program(binary, files={"zorplin.ini": data})
        main = display.wait_for_windows(MAIN, 1, 300)[0]
        start = time.monotonic()
        display.request_close(main)
        code = program.wait_exit(600)
        took = time.monotonic() - start
        if code != 0:
            raise RuntimeError("%s exited with %s:\n%s" % (binary, code, program.log()))
        saved = os.path.getsize(os.path.join(program.folder, "zorplin.ini"))
        if saved < len(data):
            raise RuntimeError("the saved file is shorter than the one read")
        return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--megabytes", type=int, default=100)
    parser.add_argument("--repeats", type=int, default=3)
    options = parser.parse_args()
    data = settings_file(options.megabytes)
    times = {b: [] for b in options.binaries}
    for r in range(options.repeats):
        order = options.binaries if r % 2 == 0 else list(reversed(options.binaries))
        for binary in order:
            times[binary].append(quit_seconds(binary, data))
    medians = {b: statistics.median(t) for b, t in times.items()}
    for binary in options.binaries:
        print("%s: quit %.2f s (median of %s)" % (binary, medians[binary],
                                                 ", ".join("%.2f" % t for t in times[binary])))
    if len(options.binaries) == 2:
        first, second = options.binaries
        print("ratio %s / %s: %.2f" % (first, second, medians[first] / medians[second]))


if __name__ == "__main__":
    main()
