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
    ("start-up until the parent is mapped", ("startup_s",), 1e3, "ms"),
    ("spawn, per clone, 0 alive", ("spawn_0", "per_clone_s"), 1e3, "ms"),
    ("spawn, per clone, 1,000 alive", ("spawn_1000", "per_clone_s"), 1e3, "ms"),
    ("spawn, per clone, {big} alive", ("spawn_{big}", "per_clone_s"), 1e3, "ms"),
    ("spawn until mapped (no paint wait), per clone, {big} alive", ("spawn_{big}", "per_clone_mapped_s"), 1e3, "ms"),
    ("shuffle, per window, 1,000 alive", ("shuffle_1000", "per_window_s"), 1e3, "ms"),
    ("shuffle, per window, {big} alive", ("shuffle_{big}", "per_window_s"), 1e3, "ms"),
    ("close all, ~{big} alive, until the process exited", ("close_all", "until_exit_s"), 1, "s"),
    ("close all, until the X server and WM were idle too", ("close_all", "until_settled_s"), 1, "s"),
    ("client memory per live clone, 1,000", ("rss_1000", "per_clone_kib"), 1, "KiB"),
    ("client memory per live clone, {big}", ("rss_{big}", "per_clone_kib"), 1, "KiB"),
    ("X server memory per live clone, {big}", ("rss_{big}", "server_per_clone_kib"), 1, "KiB"),
    ("idle 10 s with 1,000 clones: CPU", ("idle_1000", "cpu_s"), 1e3, "ms"),
    ("idle 10 s with 1,000 clones: wake-ups (context switches, all threads)", ("idle_1000", "wakeups"), 1, ""),
]


def pick(run, path, big):
    value = run
    for key in path:
        key = key.format(big=big)
        if not isinstance(value, dict) or key not in value:
            return None
        value = value[key]
    return value


def x11_section(path):
    with open(path) as f:
        data = json.load(f)
    big = data["big"]
    runs = data["runs"]
    n = len(runs["program"])
    lines = ["| Measure | program | baseline (plain xcb) | program ÷ baseline |", "|---|---|---|---|"]
    for label, keys, scale, unit in ROWS:
        prog = [pick(r, keys, big) for r in runs["program"]]
        base = [pick(r, keys, big) for r in runs["baseline"]]
        pm, bm = median(prog), median(base)
        ratio = "%.2f" % (pm / bm) if pm is not None and bm else "–"
        lines.append("| %s%s | %s | %s | %s |" % (
            label.format(big=format(big, ",")), " (%s)" % unit if unit else "",
            spread(prog, scale), spread(base, scale), ratio))
    xeyes = runs.get("xeyes_startup_s", [])
    prog = [r["startup_s"] for r in runs["program"]]
    if xeyes:
        lines.append("| start-up until mapped, xeyes (x11-apps) as the peer (ms) | %s | xeyes: %s | %.2f |" % (
            spread(prog, 1e3), spread(xeyes, 1e3), median(prog) / median(xeyes)))
    floor = runs.get("qt_floor_startup_s", [])
    if floor:
        lines.append("| start-up until mapped, a minimal Qt 6 program (bench/baseline/qt_floor.cpp) (ms) | %s | "
                     "Qt floor: %s | %.2f |" % (spread(prog, 1e3), spread(floor, 1e3), median(prog) / median(floor)))
    return "\n".join(lines), data, n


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
        "set title 'Time per clone, press to mapped and painted (Xvfb + openbox)'",
        "set xlabel 'clones alive when the batch of presses began'",
        "set ylabel 'ms per clone'",
        "set key top left",
        "set grid",
        "plot " + ", ".join("'%s' using 1:2 with linespoints title '%s'" % (p, n) for n, p in files),
    ])
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return True


def main(argv):
    folder, out, png = argv
    family = family_section(os.path.join(folder, "family.json"))
    x11, data, repeats = x11_section(os.path.join(folder, "x11.json"))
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
        "  python3 bench/x11_bench.py build/bench/zorplin build/bench/bench/xcb_baseline "
        "build/bench/bench/xwatch … --repeats N --big %d" % data["big"],
        "```",
        "",
        "## The family's own work (headless desktop, Google Benchmark)",
        "",
        "Wall time per operation: median (min–max) over the repetitions; the last column is the",
        "complexity Google Benchmark fits to the five sizes and its relative RMS error.",
        "",
        family,
        "",
        "## The real build against the plain-xcb baseline (Xvfb 1280×1024×24 + openbox)",
        "",
        "Median (min–max) over %d runs of each, program and baseline alternating on fresh displays."
        " The baseline's windows have the program's face size, %d×%d." % (repeats, *data["size"]),
        "",
        x11,
        "",
    ]
    if plotted:
        text += ["![time per clone against family size](%s)" % os.path.basename(png), ""]
    text.append(analysis)
    with open(out, "w") as f:
        f.write("\n".join(text))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
