#!/usr/bin/env python3
"""A runaway press on the real build, on Xvfb with openbox: how the desktop comes back.

    python3 bench/runaway_bench.py ZORPLIN [--caps 1000,2000,...] [--repeats N]

The settings file asks for 2,000,000,000 clones per press; one press makes clones until the
window cap stops it with the message box. For each cap (ZORPLIN_WINDOW_CAP; without --caps
the program's own), the time from the press until the box is mapped, until the program, the
X server and the window manager have all stopped using CPU (the desktop is usable again), and
the X server's and window manager's growth in memory per window are reported.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
from x11_bench import cpu_seconds, rss_kib  # noqa: E402

QUIET = 0.5  # seconds without CPU use that count as settled
INI = {"zorplin.ini": b"[Options]\r\nIncrement=2000000000\r\n"}
TIMEOUT = 600.0


def settle(pids, since):
    """Waits until none of pids used CPU for QUIET seconds; returns when the last one stopped.
    Coarse (the kernel counts CPU time in ticks), but the end of a runaway has no count of
    windows to wait for."""
    def total():
        t = 0.0
        for pid in pids:
            try:
                t += cpu_seconds(pid)
            except (FileNotFoundError, ProcessLookupError):
                pass
        return t

    last_value, last_change = total(), since
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        time.sleep(0.01)
        now = time.monotonic()
        value = total()
        if value != last_value:
            last_value, last_change = value, now
        elif now - last_change >= QUIET:
            return last_change
    raise TimeoutError("the display did not settle")


def run(binary, cap):
    with harness.Display() as display:
        env = {"ZORPLIN_WINDOW_CAP": str(cap)} if cap else None
        program = display.start_program(binary, env=env, files=INI)
        [main] = display.wait_for_windows("Zorplin Main", 1, 60)
        server, wm = display.server_pids()
        pids = [program.pid, server, wm]
        settle(pids, time.monotonic())
        server0, wm0 = rss_kib(server), rss_kib(wm)
        x, y = display.geometry(main).centre
        t0 = time.monotonic()
        display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        def box_shown():
            # A desktop busy with thousands of new windows may not answer a query in time.
            try:
                return display.windows("Zorplin")
            except subprocess.TimeoutExpired:
                return None
        harness.wait_until(box_shown, TIMEOUT, interval=0.05, what="the box")
        boxed = time.monotonic() - t0
        settled = settle(pids, time.monotonic()) - t0
        clones = len(display.search("--onlyvisible", "--name", "^Zorplin Clone$", timeout=TIMEOUT))
        return {"clones": clones, "box_s": boxed, "settled_s": max(boxed, settled),
                "server_kib_per_window": (rss_kib(server) - server0) / max(1, clones),
                "wm_kib_per_window": (rss_kib(wm) - wm0) / max(1, clones),
                "server_mib": rss_kib(server) / 1024}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--caps", default="")
    parser.add_argument("--repeats", type=int, default=1)
    options = parser.parse_args()
    caps = [int(c) for c in options.caps.split(",") if c] or [0]
    for cap in caps:
        runs = [run(options.binary, cap) for _ in range(options.repeats)]
        median = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
        print("cap %s: %d clones, box after %.1f s, desktop settled after %.1f s, X server %.0f MiB "
              "(%.0f KiB per window), window manager %.0f KiB per window"
              % (cap or "(program's)", median["clones"], median["box_s"], median["settled_s"],
                 median["server_mib"], median["server_kib_per_window"], median["wm_kib_per_window"]),
              flush=True)


if __name__ == "__main__":
    main()
