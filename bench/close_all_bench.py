#!/usr/bin/env python3
"""Close all with a large family: the real build on Xvfb with openbox.

    python3 bench/close_all_bench.py TOOLS_FOLDER ZORPLIN[,ZORPLIN_BEFORE] N REPEATS

TOOLS_FOLDER holds xwatch and xwire (build/bench/bench). One press on the parent makes N
clones (Increment=N in the settings file); then "すべて閉じる(&C)" from the menu. Times from
the menu key: the first frame and every frame destroyed (xwatch), the instance lock free
(polled with flock), the process exited. Each build runs in turn on a fresh display, the
order alternating; medians are printed. A build's folder name may differ, its file name
must stay zorplin (the settings file is named after it).
"""
import fcntl, os, sys, time, threading, statistics, subprocess
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
import harness, x11_bench

def run(binary, n):
    tools = x11_bench.Tools(TOOLS)
    with harness.Display() as d:
        x11_bench.park(d)
        listed = tools.watch(d, "listed", n + 1, 180)
        p = d.start_program(binary, env={"ZORPLIN_WINDOW_CAP": str(n + 10)},
                            files={"zorplin.ini": b"[Options]\r\nIncrement=%d\r\n" % n})
        main = d.wait_for_windows("Zorplin Main", 1, 30)[0]
        d.run(["xdotool", "mousemove", "--window", str(main), "5", "5", "click", "1"])
        try:
            tools.finish(listed)
        except TimeoutError:
            print('running', p.running(), p.log()[-2000:]); raise
        x11_bench.park(d)
        lock = os.path.join(d.env["XDG_RUNTIME_DIR"], harness.INSTANCE_NAME + ".lock")
        destroyed = tools.watch(d, "destroyed", n + 1, 600)
        first = tools.watch(d, "destroyed", 1, 600)
        out = {}
        def wait_exit():
            p.process.wait(600); out["exit"] = time.monotonic()
        def wait_lock():
            fd = os.open(lock, os.O_RDONLY)
            while True:
                try:
                    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                    out["lock"] = time.monotonic(); fcntl.flock(fd, fcntl.LOCK_UN); os.close(fd); return
                except BlockingIOError:
                    time.sleep(0.005)
        ts = [threading.Thread(target=wait_exit), threading.Thread(target=wait_lock)]
        for t in ts: t.start()
        d.focus(main); d.key("Escape", window=None); time.sleep(0.5)
        t0 = time.monotonic()
        d.run(["xdotool", "key", "Up", "Return"])
        gone = tools.finish(destroyed)[0]
        first_gone = tools.finish(first)[0]
        for t in ts: t.join()
        ini = open(os.path.join(p.folder, "zorplin.ini"), "rb").read()
        assert b"Increment=%d" % n in ini and p.process.returncode == 0, (p.process.returncode, ini)
        return {"first": first_gone - t0, "lock": out["lock"] - t0, "destroyed": gone - t0, "exit": out["exit"] - t0}

TOOLS = sys.argv[1]
binaries = sys.argv[2].split(","); n = int(sys.argv[3]); reps = int(sys.argv[4])
res = {b: [] for b in binaries}
for r in range(reps):
    for b in (binaries if r % 2 == 0 else binaries[::-1]):
        m = run(b, n); res[b].append(m); print(b, {k: round(v, 3) for k, v in m.items()}, flush=True)
for b, ms in res.items():
    print(b, "median", {k: round(statistics.median(m[k] for m in ms), 3) for k in ms[0]})
