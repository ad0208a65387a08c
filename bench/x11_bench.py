#!/usr/bin/env python3
"""The real build against the plain-xcb baseline on Xvfb with openbox, in one run.

    python3 bench/x11_bench.py ZORPLIN XCB_BASELINE XWATCH OUT.json [--repeats N] [--big N]

Each repetition runs the program and the baseline on fresh displays, one after the other,
alternating which goes first. A subject is driven the way a user drives it: Space on the
parent (one clone per key-down), Escape and the menu keys for shuffle and close-all. The end
of an action is the moment the last of the three processes (client, X server, window
manager) stopped using CPU, after the window manager listed every new window: by then every
window is mapped and painted.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")
PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
QUIET = 0.5      # seconds without CPU use that count as settled
POLL = 0.01
BATCH = 200      # clones per measured spawn
TIMEOUT = 900.0


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def rss_kib(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE_KIB


def wakeups(pid):
    """Context switches of all the process's threads: every time one of them slept and woke."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                        total += int(line.split()[1])
        except FileNotFoundError:
            pass
    return total


def settle(pids, since):
    """Waits until none of pids used CPU for QUIET seconds; returns when the last one stopped."""
    def total():
        t = 0.0
        for pid in pids:
            try:
                t += cpu_seconds(pid)
            except (FileNotFoundError, ProcessLookupError):
                pass
        return t

    last_value = total()
    last_change = since
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        time.sleep(POLL)
        now = time.monotonic()
        value = total()
        if value != last_value:
            last_value = value
            last_change = now
        elif now - last_change >= QUIET:
            return last_change
    raise TimeoutError("the display did not settle")


class Subject:
    def __init__(self, name, argv, main_name, xwatch, files=None, increment=1, env=None):
        self.name = name
        self.env = env
        self.argv = argv
        self.main_name = main_name
        self.xwatch = xwatch
        self.files = files or {}
        # Clones per press; 1 means Space key-downs, one clone each.
        self.increment = increment

    def run(self, display, big):
        folder = display.program_folder(self.argv[0], self.files)
        exe = os.path.join(folder, os.path.basename(self.argv[0]))
        server, wm = display.server_pids()
        result = {}

        # Start-up: exec until the window manager lists the parent.
        watch = self.watch(display, 1)
        t0 = time.monotonic()
        process = display.launch([exe, *self.argv[1:]], folder, env=self.env).process
        result["startup_s"] = self.finish(watch) - t0
        pids = [process.pid, server, wm]
        settle(pids, time.monotonic())
        [self.main] = display.wait_for_windows(self.main_name, 1, timeout=30)
        self.count = 0
        rss0 = rss_kib(process.pid)
        server0 = rss_kib(server)
        result["rss_start_kib"] = rss0

        def spawn(n):
            watch = self.watch(display, self.count + 1 + n)
            if self.increment > 1:
                # One press makes increment clones, all in one handler.
                assert n == self.increment
                x, y = display.geometry(self.main).centre
                t0 = time.monotonic()
                display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
            else:
                t0 = time.monotonic()
                # Space on the parent makes one clone. Key events sent to the window itself
                # cannot be lost to a window manager's button grabs or a focus change.
                display.run(["xdotool", "key", "--window", str(self.main), "--repeat", str(n),
                             "--delay", "0", "space"], timeout=TIMEOUT)
            mapped = self.finish(watch)
            done = settle(pids, mapped)
            result.setdefault("curve", []).append([self.count, n, (done - t0) / n])
            self.count += n
            return t0, mapped, done

        def measured_spawn(alive):
            t0, mapped, done = spawn(BATCH)
            result["spawn_%d" % alive] = {"per_clone_s": (done - t0) / BATCH,
                                          "per_clone_mapped_s": (mapped - t0) / BATCH}

        def build_to(n):
            while self.count < n:
                spawn(self.increment if self.increment > 1 else min(500, n - self.count))

        def memory(alive):
            result["rss_%d" % alive] = {
                "alive": self.count,
                "per_clone_kib": (rss_kib(process.pid) - rss0) / self.count,
                "server_per_clone_kib": (rss_kib(server) - server0) / self.count}

        def shuffle(alive):
            display.focus(self.main)
            display.key("Escape", window=None)
            time.sleep(0.3)  # the menu opens
            settle(pids, time.monotonic())
            t0 = time.monotonic()
            display.run(["xdotool", "key", "Down", "Return"])
            done = settle(pids, t0)
            result["shuffle_%d" % alive] = {"windows": self.count + 1,
                                            "per_window_s": (done - t0) / (self.count + 1)}

        measured_spawn(0)
        build_to(1000)
        memory(1000)
        # Idle: nothing armed, nothing to do.
        cpu, woke = cpu_seconds(process.pid), wakeups(process.pid)
        time.sleep(10)
        result["idle_1000"] = {"cpu_s": cpu_seconds(process.pid) - cpu,
                               "wakeups": wakeups(process.pid) - woke}
        shuffle(1000)
        measured_spawn(1000)
        build_to(big)
        memory(big)
        shuffle(big)
        measured_spawn(big)
        alive = self.count
        # Close all: from the menu key until the process has exited.
        display.focus(self.main)
        display.key("Escape", window=None)
        time.sleep(0.3)
        settle(pids, time.monotonic())
        t0 = time.monotonic()
        display.run(["xdotool", "key", "Up", "Return"])
        process.wait(TIMEOUT)
        exited = time.monotonic()
        done = settle([server, wm], exited)
        result["close_all"] = {"alive": alive, "until_exit_s": exited - t0,
                               "until_settled_s": done - t0}
        return result

    def watch(self, display, n):
        """Starts xwatch, which reports when the window manager lists n windows or more."""
        p = subprocess.Popen([self.xwatch, str(n), str(TIMEOUT)], env=display.env,
                             stdout=subprocess.PIPE, text=True)
        line = p.stdout.readline()
        if not line.startswith("ready"):
            raise harness.HarnessError("xwatch did not start")
        return p

    @staticmethod
    def finish(watch):
        line = watch.stdout.readline().split()
        watch.wait()
        if not line or line[0] == "timeout":
            raise TimeoutError("the window manager never listed the windows: %r" % line)
        return float(line[0])


def startup_peer(argv, xwatch):
    """A peer program from exec until the window manager lists its window."""
    with harness.Display() as display:
        subject = Subject(argv[0], argv, None, xwatch)
        folder = display.program_folder()
        watch = subject.watch(display, 1)
        t0 = time.monotonic()
        display.launch(argv, folder)
        return subject.finish(watch) - t0


def face_size(binary):
    """The program's parent window size, which the baseline copies."""
    with harness.Display() as display:
        display.start_program(binary)
        [main] = display.wait_for_windows("Zorplin Main", 1, timeout=30)
        g = display.geometry(main)
        return g.width, g.height


def main(argv):
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("zorplin")
    parser.add_argument("baseline")
    parser.add_argument("xwatch")
    parser.add_argument("out")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--big", type=int, default=5000)
    settings = os.path.isdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "settings"))
    parser.add_argument("--mode", choices=("press", "keys"), default="press" if settings else "keys",
                        help="press: Increment clones per press through the settings file;"
                             " keys: one Space key-down per clone")
    parser.add_argument("--qt-floor", help="a minimal Qt program, the start-up floor of any Qt client")
    parser.add_argument("--accessibility", choices=("off", "bus", "tool"), default="off",
                        help="the program alone, with the accessibility bus running (bus), and with"
                             " Qt's bridge on as when a screen reader runs (tool)")
    args = parser.parse_args(argv)

    width, height = face_size(args.zorplin)
    # With the settings file, Increment makes a whole batch in one press; without, each
    # clone is one Space key-down.
    increment = BATCH if args.mode == "press" else 1
    ini = {os.path.basename(args.zorplin) + ".ini": b"[Options]\r\nIncrement=%d\r\n" % increment}
    # The families run past the X11 window cap, so the program is allowed its own limit.
    subjects = [Subject("program", [args.zorplin], "Zorplin Main", args.xwatch,
                        files=ini if increment > 1 else None, increment=increment,
                        env={"ZORPLIN_WINDOW_CAP": "10000",
                             **({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"} if args.accessibility == "tool" else {})}),
                Subject("baseline", [args.baseline, str(width), str(height), str(increment)],
                        "Baseline Main", args.xwatch, increment=increment)]
    if args.accessibility != "off":
        subjects = subjects[:1]
    runs = {"program": [], "baseline": [], "xeyes_startup_s": [], "qt_floor_startup_s": []}

    def save():
        # Written after every run, so that an interrupted run keeps what it measured.
        with open(args.out, "w") as out:
            json.dump({"size": [width, height], "big": args.big, "mode": args.mode,
                       "accessibility": args.accessibility, "runs": runs},
                      out, indent=1)

    for r in range(args.repeats):
        order = subjects if r % 2 == 0 else subjects[::-1]
        for subject in order:
            print("run %d: %s" % (r + 1, subject.name), file=sys.stderr, flush=True)
            with harness.Display(tray="sni" if args.accessibility != "off" else None,
                                 accessibility=args.accessibility != "off") as display:
                runs[subject.name].append(subject.run(display, args.big))
            save()
        for _ in range(3 if args.accessibility == "off" else 0):
            runs["xeyes_startup_s"].append(startup_peer(["xeyes"], args.xwatch))
            if args.qt_floor:
                runs["qt_floor_startup_s"].append(startup_peer([args.qt_floor], args.xwatch))
    save()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
