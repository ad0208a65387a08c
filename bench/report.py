#!/usr/bin/env python3
"""Writes RESULTS.md and its plot from what bench/run measured.

    python3 bench/report.py RESULTS_FOLDER RESULTS.md PLOT.png

RESULTS_FOLDER holds family.json (Google Benchmark) and x11.json (x11_bench.py). The
closing section, bench/analysis.md, is written by hand and copied in as it is.
"""

import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
from collections import defaultdict

HERE = os.path.dirname(os.path.abspath(__file__))


def first_line(args):
    try:
        out = subprocess.run(args, capture_output=True, text=True, timeout=10)
        return (out.stdout or out.stderr).strip().splitlines()[0]
    except (OSError, IndexError, subprocess.TimeoutExpired):
        return "?"


def dpkg_version(package):
    return first_line(["dpkg-query", "-W", "-f=${Version}", package])


def machine():
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kib = int(f.readline().split()[1])
    debian = "?"
    if os.path.exists("/etc/debian_version"):
        with open("/etc/debian_version") as f:
            debian = f.read().strip()
    return [
        ("CPU", "%s, %d logical CPUs" % (cpu, os.cpu_count())),
        ("Memory", "%.1f GiB" % (mem_kib / 1048576)),
        ("Kernel", platform.release()),
        ("Debian", debian),
        ("Compiler", first_line(["c++", "--version"])),
        ("Qt", dpkg_version("qt6-base-dev")),
        ("Xvfb", dpkg_version("xvfb")),
        ("openbox", dpkg_version("openbox")),
        ("Google Benchmark", dpkg_version("libbenchmark-dev")),
    ]


def spread(values, scale=1.0, fmt="%.3g"):
    values = [v * scale for v in values if v is not None]
    if not values:
        return "–"
    med = statistics.median(values)
    if len(values) == 1:
        return fmt % med
    return (fmt + " (%s–%s)") % (med, fmt % min(values), fmt % max(values))


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def family_section(path):
    with open(path) as f:
        data = json.load(f)
    times = defaultdict(lambda: defaultdict(list))
    fits = {}
    unit = {}
    for b in data["benchmarks"]:
        parts = b["run_name"].split("/")
        op = parts[0].removeprefix("BM_")
        if b["run_type"] == "iteration":
            size = int(parts[1])
            times[op][size].append(b["real_time"])
            unit[op] = b["time_unit"]
        elif b.get("aggregate_name") == "BigO":
            fits.setdefault(op, {})["big_o"] = b["big_o"]
            fits[op]["coefficient"] = b["real_coefficient"]
            fits[op]["unit"] = b["time_unit"]
        elif b.get("aggregate_name") == "RMS":
            fits.setdefault(op, {})["rms"] = b["rms"]
    sizes = sorted({s for op in times for s in times[op]})
    lines = ["| Operation | " + " | ".join("%s clones" % format(s, ",") for s in sizes)
             + " | fitted complexity (RMS) |",
             "|---|" + "---|" * len(sizes) + "---|"]
    for op in times:
        cells = [spread(times[op].get(s, [])) for s in sizes]
        fit = fits.get(op, {})
        big_o = fit.get("big_o", "?")
        shown = {"N": "O(N)", "(1)": "O(1)", "1": "O(1)"}.get(big_o, big_o)
        lines.append("| %s (%s) | %s | %s, %.3g %s per unit (%.0f %%) |" % (
            op, unit.get(op, "?"), " | ".join(cells), shown, fit.get("coefficient") or 0,
            fit.get("unit", ""), 100 * (fit.get("rms") or 0)))
    return "\n".join(lines)


ROWS = [
    # label, key path, scale, unit
    ("start-up until the window manager lists the parent", ("startup_listed_s",), 1e3, "ms"),
    ("spawn, per clone, until drawn, 0 alive", ("spawn_0", "per_clone_drawn_s"), 1e3, "ms"),
    ("spawn, per clone, until drawn, {mid} alive", ("spawn_{mid}", "per_clone_drawn_s"), 1e3, "ms"),
    ("spawn, per clone, until drawn, {big} alive", ("spawn_{big}", "per_clone_drawn_s"), 1e3, "ms"),
    ("spawn, per clone, until mapped, {big} alive", ("spawn_{big}", "per_clone_mapped_s"), 1e3, "ms"),
    ("spawn, per clone, until listed, {big} alive", ("spawn_{big}", "per_clone_listed_s"), 1e3, "ms"),
    ("CPU per clone, {big} alive: the client", ("spawn_{big}", "cpu_per_clone_s", "client"), 1e3, "ms"),
    ("CPU per clone, {big} alive: the X server", ("spawn_{big}", "cpu_per_clone_s", "server"), 1e3, "ms"),
    ("CPU per clone, {big} alive: openbox", ("spawn_{big}", "cpu_per_clone_s", "wm"), 1e3, "ms"),
    ("shuffle, per window, {mid} alive", ("shuffle_{mid}", "per_window_s"), 1e3, "ms"),
    ("shuffle, per window, {big} alive", ("shuffle_{big}", "per_window_s"), 1e3, "ms"),
    ("shuffle CPU per window, {big} alive: the client", ("shuffle_{big}", "cpu_per_window_s", "client"), 1e3, "ms"),
    ("shuffle CPU per window, {big} alive: the X server", ("shuffle_{big}", "cpu_per_window_s", "server"), 1e3,
     "ms"),
    ("close all, ~{big} alive, until every frame is destroyed", ("close_all", "until_destroyed_s"), 1, "s"),
    ("close all, ~{big} alive, until the process exited", ("close_all", "until_exit_s"), 1, "s"),
    # Here the one-press rows, two for each press size (press_rows).
    ("client memory of the first menu, once", ("first_menu_kib",), 1, "KiB"),
    ("client memory per live clone, {mid}", ("rss_{mid}", "per_clone_kib"), 1, "KiB"),
    ("client memory per live clone, {big}", ("rss_{big}", "per_clone_kib"), 1, "KiB"),
    ("X server memory per live clone, {big}", ("rss_{big}", "server_per_clone_kib"), 1, "KiB"),
    ("idle with {mid} clones: CPU", ("idle_{mid}", "cpu_s"), 1e3, "ms"),
    ("idle with {mid} clones: wake-ups (context switches, all threads)", ("idle_{mid}", "wakeups"), 1, ""),
]


def press_rows(presses):
    rows = []
    for n in presses:
        rows += [("one press of %s clones, no window manager, per clone until drawn" % format(n, ","),
                  ("press_%d" % n, "per_clone_drawn_s"), 1e3, "ms"),
                 ("one press of %s clones, no window manager, client CPU per clone" % format(n, ","),
                  ("press_%d" % n, "cpu_per_clone_s"), 1e6, "µs")]
    return rows


def press_growth(runs, presses):
    """Each subject's client CPU per clone in its largest press over that in its smallest, pair by
    pair: the program's own growth, and the baseline's doing the same work."""
    if len(presses) < 2:
        return None
    small, large = min(presses), max(presses)
    keys = [("press_%d" % n, "cpu_per_clone_s") for n in (small, large)]
    growth = {}
    for subject in ("program", "baseline"):
        values = []
        for run in runs[subject]:
            a, b = pick(run, keys[0], {}), pick(run, keys[1], {})
            values.append(b / a if a and b is not None else None)
        growth[subject] = values
    label = "one press, client CPU per clone, %s ÷ %s clones" % (format(large, ","), format(small, ","))
    return label, growth["program"], growth["baseline"]


def pick(run, path, sizes):
    value = run
    for key in path:
        key = key.format(**sizes)
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


def ratios(prog, base):
    """Each pair's program ÷ baseline, and the ratio of the medians."""
    pairs = [p / b for p, b in zip(prog, base) if p is not None and b]
    pm, bm = median(prog), median(base)
    whole = "%.2f" % (pm / bm) if pm is not None and bm else "–"
    if len(pairs) > 1:
        whole += " (%.2f–%.2f)" % (min(pairs), max(pairs))
    return whole


def x11_section(path):
    with open(path) as f:
        data = json.load(f)
    sizes = {"big": data["big"], "mid": data.get("mid", 1000)}
    presses = data.get("presses", [])
    shown = {k: format(v, ",") for k, v in sizes.items()}
    runs = data["runs"]
    n = len(runs["program"])
    lines = ["| Measure | program | baseline (plain xcb, same wire) | program ÷ baseline (pairs' min–max) |",
             "|---|---|---|---|"]

    def row(label, prog, base, scale=1.0, fmt="%.3g"):
        lines.append("| %s | %s | %s | %s |" % (label, spread(prog, scale, fmt), spread(base, scale, fmt),
                                                 ratios(prog, base)))

    after = [r[1] for r in ROWS].index(("close_all", "until_exit_s")) + 1
    for label, keys, scale, unit in ROWS[:after] + press_rows(presses) + ROWS[after:]:
        row(label.format(**shown) + (" (%s)" % unit if unit else ""),
            [pick(r, keys, sizes) for r in runs["program"]], [pick(r, keys, sizes) for r in runs["baseline"]], scale)
        if presses and keys == press_rows(presses)[-1][1]:
            growth = press_growth(runs, presses)
            if growth:
                row(*growth, fmt="%.2f")
    return "\n".join(lines), data, n


STARTERS = [("program", "the program"), ("baseline", "the baseline (plain xcb, same wire)"),
            ("xeyes", "xeyes (x11-apps)"), ("qt_floor", "a minimal Qt 6 window (bench/baseline/qt_floor.cpp)")]


def startup_section(data):
    starts = data.get("startup", {})
    prog = starts.get("program", [])
    if not prog:
        return "", 0
    lines = ["| Start-up of | until drawn (ms) | until mapped (ms) | until listed (ms) |"
             " program ÷ it, drawn | program ÷ it, listed |",
             "|---|---|---|---|---|---|"]
    pd = median([s["drawn_s"] for s in prog])
    pl = median([s["listed_s"] for s in prog])
    for key, label in STARTERS:
        runs = starts.get(key, [])
        if not runs:
            continue
        drawn = [s["drawn_s"] for s in runs]
        listed = [s["listed_s"] for s in runs]
        lines.append("| %s | %s | %s | %s | %s | %s |" % (
            label, spread(drawn, 1e3), spread([s["mapped_s"] for s in runs], 1e3), spread(listed, 1e3),
            "%.2f" % (pd / median(drawn)) if key != "program" else "–",
            "%.2f" % (pl / median(listed)) if key != "program" else "–"))
    return "\n".join(lines), len(prog)


def settings_startup_section(data):
    """The program's start-up on the settings file a run that changed nothing leaves, and on
    that file grown to 1 MiB."""
    starts = data.get("startup", {})
    fresh, big = starts.get("settings_fresh", []), starts.get("settings_1mib", [])
    if not fresh or not big:
        return ""
    lines = ["| Settings file | until drawn (ms) | until listed (ms) | ÷ the fresh file, drawn | ÷ the fresh file, listed |",
             "|---|---|---|---|---|"]
    fd, fl = median([s["drawn_s"] for s in fresh]), median([s["listed_s"] for s in fresh])
    for label, runs in (("as a run that changed nothing leaves it (330 bytes)", fresh),
                        ("the same behind 1 MiB of a section the program does not know", big)):
        drawn = [s["drawn_s"] for s in runs]
        listed = [s["listed_s"] for s in runs]
        lines.append("| %s | %s | %s | %.2f | %.2f |" % (label, spread(drawn, 1e3), spread(listed, 1e3),
                                                         median(drawn) / fd, median(listed) / fl))
    return "\n".join(lines)


def plot(data, png, folder):
    """Time per clone against the family size at the start of each batch of presses."""
    series = {}
    for name in ("program", "baseline"):
        points = defaultdict(list)
        for run in data["runs"][name]:
            for alive, count, per_clone in run.get("curve", []):
                points[alive].append(per_clone * 1e3)
        series[name] = sorted((a, statistics.median(v)) for a, v in points.items())
    if shutil.which("gnuplot") is None:
        return False
    files = []
    for name, pts in series.items():
        p = os.path.join(folder, "curve_%s.dat" % name)
        with open(p, "w") as f:
            f.writelines("%d %.6f\n" % pt for pt in pts)
        files.append((name, p))
    script = "\n".join([
        "set terminal pngcairo size 900,540" if "pngcairo" in first_line(
            ["gnuplot", "-e", "set terminal pngcairo; print 'pngcairo'"]) else "set terminal png size 900,540",
        "set output '%s'" % png,
        "set title 'Time per clone, press until drawn (DAMAGE), Xvfb + openbox'",
        "set xlabel 'clones alive when the batch of presses began'",
        "set ylabel 'ms per clone'",
        "set key top left",
        "set grid",
        "plot " + ", ".join("'%s' using 1:2 with linespoints title '%s'" % (p, n) for n, p in files),
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return True


def kept_block(path):
    """The Windows figures of bench/wine/run, which this run does not measure, kept as they were."""
    begin, end = "<!-- wine_bench: begin -->", "<!-- wine_bench: end -->"
    try:
        with open(path) as f:
            old = f.read()
    except OSError:
        return ""
    if begin not in old or end not in old:
        return ""
    return old[old.index(begin) : old.index(end) + len(end)] + "\n"


def main(argv):
    folder, out, png = argv
    family = family_section(os.path.join(folder, "family.json"))
    x11, data, repeats = x11_section(os.path.join(folder, "x11.json"))
    starts, nstarts = startup_section(data)
    plotted = plot(data, png, folder)
    analysis = ""
    notes = os.path.join(HERE, "analysis.md")
    if os.path.exists(notes):
        with open(notes) as f:
            analysis = f.read()
    text = [
        "# Benchmark results",
        "",
        "Written by `bench/run` (bench/report.py); the closing section is bench/analysis.md.",
        "",
        "## Machine",
        "",
        "| | |",
        "|---|---|",
        *["| %s | %s |" % row for row in machine()],
        "",
        "## Commands",
        "",
        "```",
        "bench/run",
        "  cmake -DCMAKE_BUILD_TYPE=Release -DZORPLIN_BENCH=ON (build/bench)",
        "  build/bench/bench/zorplin_bench --benchmark_repetitions=N",
        "  python3 bench/x11_bench.py build/bench/bench build/bench/zorplin build/bench/results "
        "--repeats N --big %d --startups M --press %s --qt-floor build/bench/bench/qt_floor"
        % (data["big"], ",".join(str(n) for n in data.get("presses", []))),
        "```",
        "",
        "## The family's own work (headless desktop, Google Benchmark)",
        "",
        "Wall time per operation: median (min–max) over the repetitions; the last column is the",
        "complexity Google Benchmark fits to the five sizes and its relative RMS error.",
        "",
        family,
        "",
        "## Start-up (Xvfb 1280×1024×24 + openbox)",
        "",
        "Median (min–max) over %d start-ups of each, each on a fresh display, the subjects taking"
        " turns. Drawn: the first window's pixels, read back after each DAMAGE report, hold more"
        " than one colour. Listed: the window manager's `_NET_CLIENT_LIST` holds it." % nstarts,
        "",
        starts,
        "",
        settings_startup_section(data),
        "",
        "## The real build against the plain-xcb baseline (Xvfb 1280×1024×24 + openbox)",
        "",
        "Median (min–max) over %d pairs; each pair is the program on a fresh display, then the"
        " baseline on another, replaying the places the program's windows took. The last column"
        " is the ratio of the medians and, in brackets, the lowest and highest ratio within a pair."
        % repeats,
        "",
        x11,
        "",
    ]
    if plotted:
        text += ["![time per clone against family size](%s)" % os.path.basename(png), ""]
    text.append(analysis)
    text.append(kept_block(out))
    with open(out, "w") as f:
        f.write("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
