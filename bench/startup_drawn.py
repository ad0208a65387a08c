#!/usr/bin/env python3
"""Start-up to the first drawn window: the program against xeyes (and any
other command), alternating, each run on a fresh Xvfb, with and without
openbox.

    bench/startup_drawn.py PROGRAM [--runs N] [--peer NAME=COMMAND ...]

The time is taken by bench/tools/first_drawn (built here with c++ into
build/probe unless --probe names it): from the exec to the X server's first
image of a new top-level window that shows three colours or more, seen
through DAMAGE. Every run gets its own HOME and XDG_RUNTIME_DIR and no
session bus (DBUS_SESSION_BUS_ADDRESS unset), as on a desktop without one.
Each command runs from where it lies, so a program that keeps its settings
beside itself reads the file its previous run wrote, as a user's next start
does.
The first round of each setup is a warm-up and is left out. A run in which
nothing was drawn within the timeout is started again on a new display, up
to twice, and counted in the "missed" column. Prints, per
setup, each command's median with its min-max and quartiles, and the ratio
of the medians (program / peer) and the median of the per-round ratios.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def build_probe(path):
    src = os.path.join(HERE, "tools", "first_drawn.cpp")
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(src):
        return path
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["c++", "-O2", "-std=c++20", "-o", path, src, "-lxcb"], check=True)
    return path


class Display:
    """A fresh Xvfb, with openbox on it when asked."""

    def __init__(self, wm):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()
        self.wm = None
        if wm:
            env = dict(os.environ, DISPLAY=self.name)
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                     capture_output=True, text=True).stdout
                if "window id" in out:
                    break
                time.sleep(0.05)
            else:
                raise RuntimeError("openbox did not start")
            time.sleep(0.2)  # let it finish its own start-up work

    def close(self):
        for p in (self.wm, self.xvfb):
            if p is not None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


def run_once(probe, command, wm, timeout):
    display = Display(wm)
    home = tempfile.mkdtemp(prefix="zorplin-startup-")
    try:
        runtime = os.path.join(home, "run")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in os.environ.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env.update(DISPLAY=display.name, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_CONFIG_HOME=os.path.join(home, ".config"))
        out = subprocess.run([probe, str(timeout)] + command, env=env, capture_output=True, text=True,
                             timeout=timeout + 10).stdout
        for line in out.splitlines():
            if line.startswith("drawn "):
                return float(line.split()[1])
        sys.stderr.write("%s: nothing drawn within %s s (%s)\n" % (command[0], timeout, out.strip()))
        return None
    finally:
        display.close()
        shutil.rmtree(home, ignore_errors=True)


def quartiles(xs):
    if len(xs) < 4:
        return min(xs), max(xs)
    q = statistics.quantiles(xs, n=4)
    return q[0], q[2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=15)
    ap.add_argument("--peer", action="append", default=[], help="NAME=COMMAND (split on spaces)")
    ap.add_argument("--setup", choices=["bare", "openbox", "both"], default="both")
    ap.add_argument("--probe", default=os.path.join(ROOT, "build", "probe", "first_drawn"))
    ap.add_argument("--timeout", type=float, default=10)
    args = ap.parse_args()
    probe = build_probe(args.probe)
    peers = [("xeyes", ["xeyes"])]
    for p in args.peer:
        name, _, cmd = p.partition("=")
        peers.append((name, cmd.split()))
    commands = [("program", [os.path.abspath(args.program)])] + peers
    setups = {"bare": [False], "openbox": [True], "both": [False, True]}[args.setup]
    for wm in setups:
        times = {name: [] for name, _ in commands}
        missed = {name: 0 for name, _ in commands}
        for round_no in range(args.runs + 1):
            # Alternate the order too, so neither always follows the other.
            order = commands if round_no % 2 == 0 else commands[::-1]
            got = {}
            for name, cmd in order:
                for _ in range(3):
                    got[name] = run_once(probe, cmd, wm, args.timeout)
                    if got[name] is not None:
                        break
                    missed[name] += 1
                if got[name] is None:
                    raise RuntimeError("%s drew nothing in three starts" % name)
            if round_no > 0:
                for name, t in got.items():
                    times[name].append(t)
        print("## %s (%d alternating runs each, ms from exec to first drawn window)" %
              ("Xvfb + openbox" if wm else "Xvfb, no window manager", args.runs))
        for name, _ in commands:
            xs = times[name]
            q1, q3 = quartiles(xs)
            print("  %-10s median %7.2f  min %7.2f  max %7.2f  quartiles %.2f-%.2f  missed %d" %
                  (name, statistics.median(xs), min(xs), max(xs), q1, q3, missed[name]))
        prog = times["program"]
        for name, _ in peers:
            per_round = [a / b for a, b in zip(prog, times[name])]
            print("  program / %-8s ratio of medians %.3f   median of per-run ratios %.3f (%.3f-%.3f)" %
                  (name, statistics.median(prog) / statistics.median(times[name]), statistics.median(per_round),
                   min(per_round), max(per_round)))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
