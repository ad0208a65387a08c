#!/usr/bin/env python3
"""The real build against the plain-xcb baseline on Xvfb with openbox, in one run.

    python3 bench/x11_bench.py TOOLS_FOLDER ZORPLIN OUT_FOLDER [--repeats N] [--big N]
        [--startups N] [--press N,N...] [--qt-floor QT_FLOOR]

TOOLS_FOLDER holds xcb_baseline, xwatch and xwire (build/bench/bench).

First the program's wire is read from the X server (bench/tools/xwire): the properties of
its parent and of a clone, and the pixels of its faces (raised, pressed, clone). The
baseline sets those same properties and shows those same pixels as a shared background
pixmap (bench/baseline/xcb_baseline.cpp).

Each repetition is a pair: the program on a fresh display, then the baseline on another
one. After each of the program's batches and shuffles the places of its windows are read
from the X server; the baseline replays them, so both build the same piles. The pointer is
parked in the screen's corner, where no window can stand, for both. The end of an action
is read from the X server by bench/tools/xwatch: the Nth frame mapped (and, through
DAMAGE, drawn), moved or destroyed, then a round trip.

Start-up is measured on its own fresh displays, the program, the baseline, xeyes and a
minimal Qt window taking turns: from exec until the first window is drawn (its pixels read
back hold more than its background) and until the window manager lists it. The program also
starts on the settings file a run that changed nothing leaves, and on that file grown to
1 MiB by a section it does not know, standing before its own (--settings-only: these alone).
"""

import difflib
import json
import os
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

PAGE_KIB = os.sysconf("SC_PAGE_SIZE") // 1024
BATCH = 200      # clones per measured spawn
TIMEOUT = 900.0
MENU_WAIT = 0.5  # the parent's menu opens; not measured
# Properties the window manager puts on a managed window; the client sets the rest.
WM_PROPERTIES = ("WM_STATE", "_NET_WM_DESKTOP", "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS",
                 "_KDE_NET_WM_FRAME_STRUT", "_NET_WM_VISIBLE_NAME", "_NET_WM_VISIBLE_ICON_NAME")


def rss_kib(pid):
    with open("/proc/%d/statm" % pid) as f:
        return int(f.read().split()[1]) * PAGE_KIB


def settle(pid, quiet=0.3, timeout=30.0):
    """Waits until the process has used no CPU for quiet seconds."""
    deadline = time.monotonic() + timeout
    last, since = cpu_seconds(pid), time.monotonic()
    while time.monotonic() - since < quiet and time.monotonic() < deadline:
        time.sleep(0.05)
        now = cpu_seconds(pid)
        if now != last:
            last, since = now, time.monotonic()


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_cpu_seconds(pid):
    """CPU time of all the process's threads, to the nanosecond (the clock ticks of cpu_seconds
    are 10 ms, the whole client work of a small press)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total / 1e9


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


class Tools:
    def __init__(self, folder):
        self.baseline = os.path.join(folder, "xcb_baseline")
        self.xwatch = os.path.join(folder, "xwatch")
        self.xwire = os.path.join(folder, "xwire")

    def watch(self, display, *args, bare=False):
        """Starts xwatch; returns once it listens. bare: on a server without a window manager."""
        env = dict(display.env, XWATCH_BARE="1") if bare else display.env
        p = subprocess.Popen([self.xwatch, *map(str, args)], env=env,
                             stdout=subprocess.PIPE, text=True)
        line = p.stdout.readline()
        if not line.startswith("ready"):
            raise harness.HarnessError("xwatch %s did not start" % (args,))
        return p

    @staticmethod
    def finish(watch):
        """The times xwatch printed."""
        line = watch.stdout.readline().split()
        watch.wait()
        if not line or line[0] == "timeout":
            raise TimeoutError("xwatch saw no end: %r" % line)
        return [float(v) for v in line[:-1]]

    def places(self, display):
        """[(id, x, y)] of every window the window manager lists, in its order."""
        out = display.run([self.xwire, "places"], timeout=TIMEOUT).stdout.split("\n")
        return [tuple(int(v) for v in line.split()[:3]) for line in out if line.strip()]


def park(display):
    """The pointer to the screen's bottom-right pixel, which no button can cover."""
    width, height = display.screen_size()
    display.run(["xdotool", "mousemove", str(width - 1), str(height - 1)])
    return width - 1, height - 1


def read_profile(tools, zorplin, folder):
    """The program's wire: the properties and faces of its parent and of a clone, as the X
    server holds them. Also keeps xprop's view of both windows in folder."""
    ini = {"zorplin.ini": b"[Options]\r\nIncrement=1\r\n"}
    with harness.Display() as display:
        park(display)
        display.start_program(zorplin, files=ini)
        [main] = display.wait_for_windows("Zorplin Main", 1, timeout=30)
        x, y = display.geometry(main).centre
        listed = tools.watch(display, "listed", 2, 30)
        display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        tools.finish(listed)
        park(display)
        clone = tools.places(display)[1][0]

        def profile(window):
            return display.run([tools.xwire, "profile", str(window)]).stdout.splitlines()

        lines = []
        raised = None
        for who, window in (("parent", main), ("clone", clone)):
            for line in profile(window):
                if line.startswith("prop "):
                    name = line.split()[1]
                    if name not in WM_PROPERTIES and not name.startswith("_OB_"):
                        lines.append("%s %s" % (who, line))
                elif line.startswith("image "):
                    lines.append("face %s %s" % ("raised" if who == "parent" else "clone", line[6:]))
                    if who == "parent":
                        raised = line
            with open(os.path.join(folder, "xprop_program_%s.txt" % who), "w") as f:
                f.write(display.run(["xprop", "-id", str(window)]).stdout)
        # The pressed face: held down, read back once it changed.
        display.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        pressed = []
        harness.wait_until(lambda: pressed.append([line for line in profile(main) if line.startswith("image ")][0])
                           or pressed[-1] != raised, 10, interval=0.05, what="the pressed face")
        display.run(["xdotool", "mouseup", "1"])
        lines.append("face lowered %s" % pressed[-1][6:])
    return "\n".join(lines) + "\n"


class Subject:
    def __init__(self, name, argv, tools, files=None, env=None):
        self.name = name
        self.argv = argv
        self.tools = tools
        self.files = files or {}
        self.env = env

    def run(self, display, mid, big, idle, record=None, expect=None):
        """One run on display. record: a list that receives the program's places as lines the
        baseline replays ("main", "spawn", "shuffle"); expect: those lines, which the
        subject's places must match (both read their places after each action, alike)."""
        expected = iter(expect or [])

        def note(line):
            if record is not None:
                record.append(line)
            if expect is not None:
                want = next(expected, None)
                if line != want:
                    raise harness.HarnessError("%s stands elsewhere than the program did: %.80s… against %.80s…"
                                               % (self.name, line, want))
        tools = self.tools
        folder = display.program_folder(self.argv[0], self.files)
        exe = os.path.join(folder, os.path.basename(self.argv[0]))
        server, wm = display.server_pids()
        corner = park(display)
        result = {}

        listed = tools.watch(display, "listed", 1, TIMEOUT)
        t0 = time.monotonic()
        process = display.launch([exe, *self.argv[1:]], folder, env=self.env).process
        result["startup_listed_s"] = tools.finish(listed)[0] - t0
        places = tools.places(display)
        main = places[0][0]
        note("main %d %d" % places[0][1:])
        self.count = 0
        # The work the program does once its first button is drawn (the tray, the
        # accessibility bridge) ends before its resident set at start is taken, or it
        # would be counted as the clones'.
        settle(process.pid)
        # The first menu loads the toolkit's menu machinery once, whatever the family's size:
        # it is opened and closed before the resident set at start is taken and reported on
        # its own, so the per-clone figures hold what each clone costs.
        before_menu = rss_kib(process.pid)
        display.focus(main)
        for _ in range(2):
            display.key("Escape", window=None)
            time.sleep(MENU_WAIT)
        settle(process.pid)
        rss0 = rss_kib(process.pid)
        server0 = rss_kib(server)
        result["rss_start_kib"] = rss0
        result["first_menu_kib"] = rss0 - before_menu

        def spawn(n):
            x, y = display.geometry(main).centre  # a shuffle moves the parent too
            mapped = tools.watch(display, "mapped", n, TIMEOUT)
            listed = tools.watch(display, "listed", self.count + 1 + n, TIMEOUT)
            t0 = time.monotonic()
            # One press makes n clones in one handler; the pointer goes back to its corner at once.
            display.run(["xdotool", "mousemove", str(x), str(y), "click", "1",
                         "mousemove", str(corner[0]), str(corner[1])])
            mapped_at, drawn_at = tools.finish(mapped)
            listed_at = tools.finish(listed)[0]
            new = tools.places(display)[self.count + 1:]
            note("spawn " + " ".join("%d %d" % p[1:] for p in new))
            result.setdefault("curve", []).append([self.count, n, (drawn_at - t0) / n])
            self.count += n
            return t0, mapped_at, drawn_at, listed_at

        def cpu():
            """CPU seconds of the client, the X server and the window manager: where the time
            went (counted in ticks, so only over a whole batch)."""
            return [cpu_seconds(pid) for pid in (process.pid, server, wm)]

        def cpu_per(before, n):
            return {who: (after - was) / n for who, was, after in zip(("client", "server", "wm"), before, cpu())}

        def measured_spawn(alive):
            before = cpu()
            t0, mapped, drawn, listed = spawn(BATCH)
            result["spawn_%d" % alive] = {"per_clone_drawn_s": (drawn - t0) / BATCH,
                                          "per_clone_mapped_s": (mapped - t0) / BATCH,
                                          "per_clone_listed_s": (listed - t0) / BATCH,
                                          "cpu_per_clone_s": cpu_per(before, BATCH)}

        def build_to(n):
            while self.count < n:
                spawn(BATCH)

        def memory(alive):
            result["rss_%d" % alive] = {
                "alive": self.count,
                "per_clone_kib": (rss_kib(process.pid) - rss0) / self.count,
                "server_per_clone_kib": (rss_kib(server) - server0) / self.count}

        def menu(key):
            display.focus(main)
            display.key("Escape", window=None)
            time.sleep(MENU_WAIT)
            t0 = time.monotonic()
            display.run(["xdotool", "key", key, "Return"])
            return t0

        def shuffle(alive):
            windows = self.count + 1
            moved = tools.watch(display, "moved", windows, TIMEOUT)
            before = cpu()
            t0 = menu("Down")
            done = tools.finish(moved)[0]
            used = cpu_per(before, windows)
            note("shuffle " + " ".join("%d %d" % p[1:] for p in tools.places(display)))
            result["shuffle_%d" % alive] = {"windows": windows, "per_window_s": (done - t0) / windows,
                                            "cpu_per_window_s": used}

        measured_spawn(0)
        build_to(mid)
        memory(mid)
        # Idle: nothing armed, nothing to do.
        busy, woke = cpu_seconds(process.pid), wakeups(process.pid)
        time.sleep(idle)
        result["idle_%d" % mid] = {"seconds": idle, "cpu_s": cpu_seconds(process.pid) - busy,
                                   "wakeups": wakeups(process.pid) - woke}
        shuffle(mid)
        measured_spawn(mid)
        build_to(big)
        memory(big)
        shuffle(big)
        measured_spawn(big)
        alive = self.count + 1
        # Close all: from the menu key until every frame is gone, and until the process exited.
        destroyed = tools.watch(display, "destroyed", alive, TIMEOUT)
        exited = []

        def wait_exit():
            process.wait(TIMEOUT)
            exited.append(time.monotonic())

        waiter = threading.Thread(target=wait_exit)
        waiter.start()
        t0 = menu("Up")
        gone = tools.finish(destroyed)[0]
        waiter.join()
        result["close_all"] = {"windows": alive, "until_destroyed_s": gone - t0,
                               "until_exit_s": exited[0] - t0}
        return result


def xprop_lines(text):
    """xprop's view of a window, less what differs by nature: the process id and the place."""
    return [line for line in text.splitlines()
            if not line.startswith("_NET_WM_PID") and "specified location" not in line]


def check_wire(tools, profile, folder):
    """The baseline's parent and clone carry what the program's carry, as xprop shows them
    (kept in folder beside the program's)."""
    with harness.Display() as display:
        park(display)
        where = display.program_folder(tools.baseline)
        listed = tools.watch(display, "listed", 1, 30)
        display.launch([os.path.join(where, "xcb_baseline"), profile, os.devnull, "1"], where)
        tools.finish(listed)
        main = tools.places(display)[0][0]
        x, y = display.geometry(main).centre
        listed = tools.watch(display, "listed", 2, 30)
        display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        tools.finish(listed)
        for who, (window, *_) in zip(("parent", "clone"), tools.places(display)):
            text = display.run(["xprop", "-id", str(window)]).stdout
            with open(os.path.join(folder, "xprop_baseline_%s.txt" % who), "w") as f:
                f.write(text)
            with open(os.path.join(folder, "xprop_program_%s.txt" % who)) as f:
                theirs = f.read()
            if xprop_lines(text) != xprop_lines(theirs):
                raise harness.HarnessError("the baseline's %s differs from the program's:\n%s" % (who, "\n".join(
                    difflib.unified_diff(xprop_lines(theirs), xprop_lines(text), "program", "baseline",
                                         lineterm=""))))


def check_drawn(tools, profile, folder):
    """xwatch shown tells a drawn window from one that shows only its background: the
    baseline with faces of one colour is never drawn, with the program's faces it is."""
    flat = os.path.join(folder, "profile_flat.txt")
    with open(profile) as src, open(flat, "w") as dst:
        for line in src:
            if line.startswith("face "):
                kind, width, height, pixels = line.split()[1:]
                line = "face %s %s %s %s\n" % (kind, width, height, pixels[:8] * (len(pixels) // 8))
            dst.write(line)
    for path, drawn in ((flat, False), (profile, True)):
        with harness.Display() as display:
            where = display.program_folder(tools.baseline)
            shown = tools.watch(display, "shown", 3)
            display.launch([os.path.join(where, "xcb_baseline"), path, os.devnull, "1"], where)
            try:
                tools.finish(shown)
                seen = True
            except TimeoutError:
                seen = False
            if seen != drawn:
                raise harness.HarnessError("xwatch shown %s a window of %s" % (
                    "took as drawn" if seen else "missed", os.path.basename(path)))


def press(tools, argv, n, files=None, env=None):
    """One press that makes n clones, on a server without a window manager: from the click
    until the nth new window is mapped and drawn."""
    with harness.Display(window_manager=False) as display:
        corner = park(display)
        folder = display.program_folder(argv[0], files)
        exe = os.path.join(folder, os.path.basename(argv[0]))
        shown = tools.watch(display, "shown", 60, bare=True)
        program = display.launch([exe, *argv[1:]], folder, env=env)
        tools.finish(shown)
        main = harness.wait_until(lambda: display.windows("Zorplin Main"), 30, what="the parent")[0]
        x, y = display.geometry(main).centre
        mapped = tools.watch(display, "mapped", n, TIMEOUT, bare=True)
        settle(program.pid)
        cpu0 = thread_cpu_seconds(program.pid)
        t0 = time.monotonic()
        display.run(["xdotool", "mousemove", str(x), str(y), "click", "1",
                     "mousemove", str(corner[0]), str(corner[1])])
        mapped_at, drawn_at = tools.finish(mapped)
        # The client's own work for the press, once it has gone quiet.
        settle(program.pid)
        return {"clones": n, "per_clone_mapped_s": (mapped_at - t0) / n, "per_clone_drawn_s": (drawn_at - t0) / n,
                "cpu_per_clone_s": (thread_cpu_seconds(program.pid) - cpu0) / n}


def settings_files(name):
    """The settings file a run that changed nothing leaves, and the same file grown to 1 MiB by
    lines of a section the program does not know, in front of its own, so that every key it
    reads lies behind them."""
    fresh = ("[Zorplin]\r\nVersion=3.11\r\nUpdates=1998/09/04\r\nProduct=Morvak\r\n"
             "[Fonts]\r\nText=OK\r\nName=\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af\r\nColor=-2147483640\r\n"
             "Charset=128\r\nPitch=0\r\nSize=9\r\nBold=0\r\nItalic=0\r\nUnderline=0\r\nStrikeOut=0\r\n"
             "[Window]\r\nWidth=50\r\nHeight=25\r\nColor=-2147483633\r\n"
             "[Options]\r\nSizeOption=0\r\nIncrement=1\r\nShuffleTimer=0\r\nShuffleInterval=10000\r\n"
             "Leave=0\r\n").encode("cp932")
    head = b"[Notes]\r\n"
    room = (1 << 20) - len(head) - len(fresh)
    lines = []
    while room > 0:
        # Lines of 52 bytes, the last one shorter: 1 MiB and a few bytes.
        line = b"Note%06d=" % len(lines)
        line += b"x" * max(0, min(40, room - len(line) - 2)) + b"\r\n"
        lines.append(line)
        room -= len(line)
    big = head + b"".join(lines) + fresh
    return {name: fresh}, {name: big}


def startup(tools, argv, files=None):
    """From exec until the first window is drawn, and until the window manager lists it."""
    with harness.Display() as display:
        park(display)
        folder = display.program_folder(argv[0] if os.path.isabs(argv[0]) else None, files)
        exe = os.path.join(folder, os.path.basename(argv[0])) if os.path.isabs(argv[0]) else argv[0]
        shown = tools.watch(display, "shown", 60)
        listed = tools.watch(display, "listed", 1, 60)
        t0 = time.monotonic()
        display.launch([exe, *argv[1:]], folder)
        mapped, drawn = tools.finish(shown)
        return {"mapped_s": mapped - t0, "drawn_s": drawn - t0, "listed_s": tools.finish(listed)[0] - t0}


def main(argv):
    import argparse
    parser = argparse.ArgumentParser()
    parser.add_argument("tools")
    parser.add_argument("zorplin")
    parser.add_argument("out")
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--big", type=int, default=5000)
    parser.add_argument("--mid", type=int, default=1000, help="the middle family size")
    parser.add_argument("--idle", type=float, default=10, help="seconds of the idle measure")
    parser.add_argument("--startups", type=int, default=15, help="start-ups of each subject")
    parser.add_argument("--press", default="1000,9999",
                        help="clones of each one-press measure, comma-separated"
                             " (9,999 with the parent is the program's most windows)")
    parser.add_argument("--settings-only", action="store_true",
                        help="only the program's start-ups on the two settings files")
    parser.add_argument("--check-only", action="store_true",
                        help="read the program's wire and check the instruments, measure nothing")
    parser.add_argument("--qt-floor", help="a minimal Qt program, the start-up floor of any Qt client")
    parser.add_argument("--accessibility", choices=("off", "bus", "tool"), default="off",
                        help="the program alone, with the accessibility bus running (bus), and with"
                             " Qt's bridge on as when a screen reader runs (tool)")
    args = parser.parse_args(argv)
    presses = [int(n) for n in args.press.split(",") if n.strip()]
    args.zorplin = os.path.abspath(args.zorplin)
    args.out = os.path.abspath(args.out)
    if args.qt_floor:
        args.qt_floor = os.path.abspath(args.qt_floor)
    tools = Tools(os.path.abspath(args.tools))
    os.makedirs(args.out, exist_ok=True)
    out = os.path.join(args.out, "x11.json")

    fresh, big = settings_files(os.path.basename(args.zorplin) + ".ini")
    with_settings = [("settings_fresh", [args.zorplin], fresh), ("settings_1mib", [args.zorplin], big)]
    if args.settings_only:
        starts = {name: [] for name, _, _ in with_settings}
        for i in range(args.startups):
            k = i % len(with_settings)
            for name, command, files in with_settings[k:] + with_settings[:k]:
                starts[name].append(startup(tools, command, files))
        with open(os.path.join(args.out, "settings_startup.json"), "w") as f:
            json.dump({"startup": starts}, f, indent=1)
        return 0

    profile = os.path.join(args.out, "profile.txt")
    with open(profile, "w") as f:
        f.write(read_profile(tools, args.zorplin, args.out))
    check_wire(tools, profile, args.out)
    check_drawn(tools, profile, args.out)
    if args.check_only:
        return 0
    ini = {os.path.basename(args.zorplin) + ".ini": b"[Options]\r\nIncrement=%d\r\n" % BATCH}
    # The families run past the X11 window cap, so the program is allowed its own limit.
    env = {"ZORPLIN_WINDOW_CAP": "10000"}
    if args.accessibility == "tool":
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    program = Subject("program", [args.zorplin], tools, files=ini, env=env)
    # With the accessibility bus the program runs alone: the question is its own cost.
    alone = args.accessibility != "off"
    runs = {"program": [], "baseline": []}
    starts = {"program": [], "baseline": [], "xeyes": [], "qt_floor": []}

    def save():
        # Written after every run, so that an interrupted run keeps what it measured.
        with open(out, "w") as f:
            json.dump({"big": args.big, "mid": args.mid, "batch": BATCH, "presses": presses, "accessibility": args.accessibility,
                       "runs": runs, "startup": starts}, f, indent=1)

    for r in range(args.repeats):
        record = []
        print("pair %d: program" % (r + 1), file=sys.stderr, flush=True)
        with harness.Display(tray="sni" if alone else None, accessibility=alone) as display:
            runs["program"].append(program.run(display, args.mid, args.big, args.idle, record=record))
        if alone:
            save()
            continue
        places = os.path.join(args.out, "places_%d.txt" % (r + 1))
        with open(places, "w") as f:
            f.write("\n".join(record) + "\n")
        baseline = Subject("baseline", [tools.baseline, profile, places, str(BATCH)], tools)
        print("pair %d: baseline" % (r + 1), file=sys.stderr, flush=True)
        with harness.Display() as display:
            runs["baseline"].append(baseline.run(display, args.mid, args.big, args.idle, expect=record))
        save()
        # One press of many clones, each mapped as it is made, on a bare server.
        for n in presses:
            print("pair %d: one press of %d" % (r + 1, n), file=sys.stderr, flush=True)
            many = {os.path.basename(args.zorplin) + ".ini": b"[Options]\r\nIncrement=%d\r\n" % n}
            runs["program"][-1]["press_%d" % n] = press(tools, [args.zorplin], n, files=many,
                                                        env={"ZORPLIN_WINDOW_CAP": str(n + 1)})
            runs["baseline"][-1]["press_%d" % n] = press(tools, [tools.baseline, profile, os.devnull, str(n)], n)
            save()

    if alone:
        return 0
    subjects = [("program", [args.zorplin], None), ("baseline", [tools.baseline, profile, os.devnull, "1"], None),
                ("xeyes", ["xeyes"], None)]
    if args.qt_floor:
        subjects.append(("qt_floor", [args.qt_floor], None))
    subjects += with_settings
    for name, _, _ in with_settings:
        starts[name] = []
    for i in range(args.startups):
        # Each round starts with the next subject, so none always goes first.
        k = i % len(subjects)
        for name, command, files in subjects[k:] + subjects[:k]:
            starts[name].append(startup(tools, command, files))
        save()
    save()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
