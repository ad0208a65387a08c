#!/usr/bin/env python3
"""The Windows build under Wine against a Win32 baseline (bench/wine/win32_baseline.c), in one
run: start-up until the first button is drawn, one press that makes 300 and one that makes
1,000 clones, and the memory each of those windows takes.

    python3 bench/wine_bench.py ZORPLIN.EXE WIN32_BASELINE.EXE XDRAWN PREFIX OUT.json [--repeats N]

Each repetition starts the program and the baseline on fresh displays (Xvfb 1024x768 and
openbox), one after the other, alternating which goes first, once for each press size, in one
Wine prefix whose wineserver is kept running (a warm start, as a user's second start would
be); each start also starts Wine's desktop process for its display, none of an earlier
display being left. The finish line is read from the X server by xdrawn: the window of the face's size
mapped, then drawn into (DAMAGE). A press: one click of the left button on the parent's face,
through XTEST, which makes COUNT clones (the program's clones per press from its settings file, the
baseline's COUNT argument: a raw CreateWindowEx loop of the same class style, window style and
size), until the COUNT-th new window is drawn; the baseline, like the program, paints each
window as it shows it, and has an icon in the notification area as the program has. Memory per
window: the growth of the Windows process's whole resident set (VmRSS) over the press, divided
by COUNT, each end read once the set has settled (unchanged for a second); its anonymous part
(RssAnon) alone is given beside it.
"""

import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402
import wine_smoke  # noqa: E402

PRESSES = (300, 1000)
TIMEOUT = 300.0


class Finish:
    """xdrawn, listening for count new windows of the face's size."""

    def __init__(self, display, xdrawn, count, size):
        self.process = subprocess.Popen([xdrawn, str(count), str(size[0]), str(size[1]), str(TIMEOUT)],
                                        env=display.env, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise harness.HarnessError("xdrawn did not start")

    def wait(self):
        line = self.process.stdout.readline().split()
        self.process.wait()
        if len(line) != 2:
            raise TimeoutError("xdrawn: %r" % line)
        return float(line[0]), float(line[1])


def windows_process(path):
    """The pid of the running Windows process of the executable at path. The whole path, a
    folder of this run's own: other users of the machine run programs of the same name."""
    for pid, program, state in harness.processes():
        if program == path.encode() and state not in "ZX":
            return pid
    raise harness.HarnessError("no process for %s" % path)


def desktop_processes(prefix):
    """Wine's desktop processes (explorer.exe) of the prefix still running."""
    return [pid for pid, program, _ in harness.processes(prefix) if program.lower().endswith(b"explorer.exe")]


def resident_kib(pid, field):
    """VmRSS (the whole resident set: anonymous, file and shared memory) or RssAnon, in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise harness.HarnessError("no %s for %d" % (field, pid))


def settled_kib(pid):
    """VmRSS and RssAnon once the process has done with the press: the last window drawn is not
    the end of its work (the window system's events for a thousand windows are still queued), so
    the set is read when it has not changed for a second, polled every 0.1 s, within 60 s."""
    last, same, deadline = None, 0, time.monotonic() + 60
    while time.monotonic() < deadline:
        now = {field: resident_kib(pid, field) for field in ("VmRSS", "RssAnon")}
        same = same + 1 if now == last else 0
        if same >= 10:
            return now
        last = now
        time.sleep(0.1)
    raise harness.HarnessError("the resident set of %d did not settle" % pid)


def run(display, prefix, xdrawn, argv, main_name, size, count, files=None):
    env = wine_smoke.wine_env(prefix)
    folder = display.program_folder(argv[0], files)
    # The wineserver may still be tearing down the windows of the run before (a thousand of
    # them take it about a second): a trivial Windows command returns once it has, so no start
    # waits for another's end.
    subprocess.run(["wine", "cmd.exe", "/c", "exit"], env=dict(display.env, **env), stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=False)
    # Every start also starts Wine's desktop process for its display. The one of the display
    # before dies with that display, some time after it: a start that finds it still there
    # skips half its work (about 160 ms against 330), so which starts were fast was luck.
    harness.wait_until(lambda: not desktop_processes(prefix), timeout=30, interval=0.05,
                       what="the desktop process of the display before to end")
    finish = Finish(display, xdrawn, 1, size)
    t0 = time.monotonic()
    program = display.launch(["wine", os.path.join(folder, os.path.basename(argv[0])), *argv[1:]], folder, env)
    mapped, drawn = finish.wait()
    result = {"startup_mapped_s": mapped - t0, "startup_drawn_s": drawn - t0}
    [main] = display.wait_for_windows(main_name, 1, timeout=30)
    x, y = display.geometry(main).centre
    display.run(["xdotool", "mousemove", str(x), str(y)], timeout=30)
    pid = windows_process(os.path.join(folder, os.path.basename(argv[0])))
    before = settled_kib(pid)
    finish = Finish(display, xdrawn, count, size)
    t0 = time.monotonic()
    display.run(["xdotool", "click", "1"], timeout=TIMEOUT)
    mapped, drawn = finish.wait()
    result["press_mapped_s"] = mapped - t0
    result["press_drawn_s"] = drawn - t0
    after = settled_kib(pid)
    result["kib_per_window"] = (after["VmRSS"] - before["VmRSS"]) / count
    result["anon_kib_per_window"] = (after["RssAnon"] - before["RssAnon"]) / count
    harness._kill_group(program.process)
    return result


def main(argv):
    args = argv[1:]
    repeats = 11
    if "--repeats" in args:
        i = args.index("--repeats")
        repeats = int(args[i + 1])
        del args[i:i + 2]
    if len(args) != 5:
        print(__doc__)
        return 2
    exe, baseline, xdrawn, prefix, out = (os.path.abspath(a) for a in args)
    env = None
    with harness.Display(width=1024, height=768) as display:
        wine_smoke.prepare_prefix(display, prefix)
        env = dict(os.environ, **wine_smoke.wine_env(prefix))
        # The program's face size, which the baseline copies; this first start also sets the
        # prefix up.
        program, main_window = wine_smoke.start(display, exe, prefix)
        box = display.geometry(main_window)
        size = (box.width, box.height)
        harness._kill_group(program.process)
    # One wineserver for the whole run: every start is a warm one.
    server = subprocess.Popen(["wineserver", "-f", "-p"], env=env, stdin=subprocess.DEVNULL)
    load = [os.getloadavg()]
    results = {(name, count): [] for name in ("program", "baseline") for count in PRESSES}
    try:
        for repeat in range(repeats):
            for count in PRESSES:
                subjects = {
                    "program": ([exe], "Zorplin Main", {"zorplin.ini": b"[Options]\r\nIncrement=%d\r\n" % count}),
                    "baseline": ([baseline, str(size[0]), str(size[1]), str(count)], "Baseline Main", None)}
                order = list(subjects) if repeat % 2 == 0 else list(reversed(list(subjects)))
                for name in order:
                    argv_, main_name, files = subjects[name]
                    with harness.Display(width=1024, height=768) as display:
                        results[name, count].append(run(display, prefix, xdrawn, argv_, main_name, size, count, files))
                    print("wine_bench: %s %d, %d/%d: %r" % (name, count, repeat + 1, repeats,
                                                            results[name, count][-1]), file=sys.stderr)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        server.wait(30)
    load.append(os.getloadavg())
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    with open(out, "w") as f:
        json.dump({"size": size, "repeats": repeats, "wine": wine, "load": load,
                   "results": {"%s %d" % key: runs for key, runs in results.items()}}, f, indent=1)
    print(report(results, size, repeats, wine, load))
    return 0


def report(results, size, repeats, wine, load):
    # (title, key, press size or None for both, scale, goal as the highest ratio allowed)
    rows = [("start-up until the first button is drawn (ms)", "startup_drawn_s", None, 1e3, 1.1),
            ("start-up until the first button is mapped (ms)", "startup_mapped_s", None, 1e3, None)]
    for count in PRESSES:
        rows += [("one press of %d clones, until all are drawn (s)" % count, "press_drawn_s", count, 1, 1.2),
                 ("one press of %d clones, until all are mapped (s)" % count, "press_mapped_s", count, 1, 1.2),
                 ("memory per window, press of %d: whole resident set (KiB)" % count, "kib_per_window", count, 1,
                  1.2),
                 ("memory per window, press of %d: anonymous memory alone (KiB)" % count, "anon_kib_per_window",
                  count, 1, None)]

    def values(name, key, count):
        counts = PRESSES if count is None else (count,)
        return [r[key] for c in counts for r in results[name, c]]

    def cell(v, scale):
        v = [x * scale for x in v]
        return "%.3g (%.3g–%.3g)" % (statistics.median(v), min(v), max(v))

    lines = ["| Measure | program | Win32 baseline | program ÷ baseline | goal |", "|---|---|---|---|---|"]
    for title, key, count, scale, goal in rows:
        p, b = values("program", key, count), values("baseline", key, count)
        ratio = statistics.median(p) / statistics.median(b)
        verdict = "—" if goal is None else "≤ %.1f: %s" % (goal, "met" if ratio <= goal else "missed")
        lines.append("| %s | %s | %s | %.2f | %s |" % (title, cell(p, scale), cell(b, scale), ratio, verdict))
    head = ("%s, Xvfb 1024×768×24 + openbox, warm wineserver. Median (min–max) over %d runs of each for each "
            "press size (start-up over all %d), program and baseline alternating on fresh displays; windows of "
            "%d×%d. Load average (1, 5, 15 min) %s at the start and %s at the end, on a machine shared with "
            "other builds." % (wine, repeats, repeats * len(PRESSES), size[0], size[1],
                               "/".join("%.1f" % x for x in load[0]), "/".join("%.1f" % x for x in load[-1])))
    tail = ("A ratio above 1 is the program slower or bigger than the baseline. The goals are read on the rows "
            "until drawn and until mapped; the baseline shows each window on top, activated, and paints it before it "
            "makes the next, as the program does, and has a notification-area icon as the program has. The memory "
            "goal is read on the whole resident set (VmRSS) of the Windows process, its growth over the press, both "
            "ends read once the set has not changed for a second; the anonymous part alone is the row below it. "
            "The baseline's windows have no icon either, it draws in the system font and keeps no family.")
    return head + "\n\n" + "\n".join(lines) + "\n\n" + tail


if __name__ == "__main__":
    sys.exit(main(sys.argv))
