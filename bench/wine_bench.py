#!/usr/bin/env python3
"""The Windows build under Wine against a Win32 baseline (bench/wine/win32_baseline.c), in one
run: start-up until the first button is drawn, and the spawn of clones.

    python3 bench/wine_bench.py ZORPLIN.EXE WIN32_BASELINE.EXE XDRAWN PREFIX OUT.json [--repeats N]

Each repetition starts the program and the baseline on fresh displays (Xvfb 1024x768 and
openbox), one after the other, alternating which goes first, in one Wine prefix whose
wineserver is kept running (a warm start, as a user's second start would be). The finish line
is read from the X server by xdrawn: the window of the face's size mapped, then drawn into
(DAMAGE). Spawn: BATCH key-downs of Space sent through XTEST to the window that has the
keyboard (the parent at first, then the newest window, in both subjects), until the BATCH-th
new window is drawn.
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

BATCH = 100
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


def run(display, prefix, xdrawn, argv, main_name, size):
    env = wine_smoke.wine_env(prefix)
    folder = display.program_folder(argv[0])
    finish = Finish(display, xdrawn, 1, size)
    t0 = time.monotonic()
    program = display.launch(["wine", os.path.join(folder, os.path.basename(argv[0])), *argv[1:]], folder, env)
    mapped, drawn = finish.wait()
    result = {"startup_mapped_s": mapped - t0, "startup_drawn_s": drawn - t0}
    display.wait_for_windows(main_name, 1, timeout=30)
    time.sleep(1.0)  # let the start finish its work
    finish = Finish(display, xdrawn, BATCH, size)
    t0 = time.monotonic()
    display.run(["xdotool", "key", "--repeat", str(BATCH), "--delay", "0", "space"], timeout=TIMEOUT)
    mapped, drawn = finish.wait()
    result["spawn_mapped_s"] = (mapped - t0) / BATCH
    result["spawn_drawn_s"] = (drawn - t0) / BATCH
    harness._kill_group(program.process)
    return result


def main(argv):
    args = argv[1:]
    repeats = 5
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
    subjects = {"program": ([exe], "Zorplin Main"),
                "baseline": ([baseline, str(size[0]), str(size[1])], "Baseline Main")}
    results = {name: [] for name in subjects}
    try:
        for repeat in range(repeats):
            order = list(subjects) if repeat % 2 == 0 else list(reversed(list(subjects)))
            for name in order:
                with harness.Display(width=1024, height=768) as display:
                    argv_, main_name = subjects[name]
                    results[name].append(run(display, prefix, xdrawn, argv_, main_name, size))
                print("wine_bench: %s %d/%d: %r" % (name, repeat + 1, repeats, results[name][-1]), file=sys.stderr)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
        server.wait(30)
    wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    with open(out, "w") as f:
        json.dump({"size": size, "batch": BATCH, "repeats": repeats, "wine": wine, "results": results}, f, indent=1)
    print(report(results, size, repeats, wine))
    return 0


def report(results, size, repeats, wine):
    rows = [("start-up until the first button is drawn (ms)", "startup_drawn_s", 1e3),
            ("start-up until the first button is mapped (ms)", "startup_mapped_s", 1e3),
            ("spawn, per clone, until drawn (ms)", "spawn_drawn_s", 1e3),
            ("spawn, per clone, until mapped (ms)", "spawn_mapped_s", 1e3)]

    def cell(values):
        return "%.3g (%.3g–%.3g)" % (statistics.median(values), min(values), max(values))

    lines = ["| Measure | program | Win32 baseline | program ÷ baseline |", "|---|---|---|---|"]
    for title, key, scale in rows:
        p = [r[key] * scale for r in results["program"]]
        b = [r[key] * scale for r in results["baseline"]]
        lines.append("| %s | %s | %s | %.2f |" % (title, cell(p), cell(b), statistics.median(p) / statistics.median(b)))
    head = ("%s, Xvfb 1024×768×24 + openbox, warm wineserver. Median (min–max) over %d runs of each, program "
            "and baseline alternating on fresh displays; windows of %d×%d; spawn over %d Space key-downs."
            % (wine, repeats, size[0], size[1], BATCH))
    tail = ("A ratio above 1 is the program slower than the baseline. The baseline gives its windows no icon "
            "(the program sends each two, WM_SETICON), draws in the system font and keeps no family; the cost of "
            "each of these was not measured apart.")
    return head + "\n\n" + "\n".join(lines) + "\n\n" + tail


if __name__ == "__main__":
    sys.exit(main(sys.argv))
