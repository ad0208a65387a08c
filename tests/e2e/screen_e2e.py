"""The desktop's metrics read from the X server without Qt (ScreenMetrics) beside those the Qt
backend gives, on the same display and in the same environment, printed by screen_probe (built
beside the program)."""

import json
import math
import os
import selectors
import subprocess
import sys
import time
import unittest

import harness

WIDTH, HEIGHT = 2560, 1600

# Monitor layouts: (name, x, y, width, height, width in mm, height in mm, primary). None is the
# server's own single monitor, the whole root.
WHOLE = None
RIGHT_PRIMARY = (("L", 0, 0, 1280, 1600, 338, 423, False), ("R", 1280, 0, 1280, 1600, 338, 423, True))
LOW_PRIMARY = (("L", 0, 0, 1280, 1600, 338, 423, False), ("R", 1280, 400, 1024, 768, 271, 203, True))
NONE_FLAGGED = (("A", 0, 0, 1280, 1600, 338, 423, False), ("B", 1280, 200, 1280, 1400, 338, 370, False))
# 144 pixels per inch by the millimetres
DENSE = (("L", 0, 0, 1280, 1600, 338, 423, False), ("R", 1280, 0, 1280, 1600, 226, 282, True))
# The other monitor dense: its factor makes scaling active for the primary too.
OTHER_DENSE = (("L", 0, 0, 1280, 1600, 226, 282, False), ("R", 1280, 0, 1280, 1600, 338, 423, True))

# (layout, Xft.dpi resource text or None, environment, _NET_WORKAREA's first desktop or None)
CASES = [
    (WHOLE, None, {}, None),
    (WHOLE, "96", {}, None),
    (WHOLE, "120", {}, None),
    (WHOLE, "144", {}, None),
    (WHOLE, "192", {}, None),
    (WHOLE, "72", {}, None),
    (WHOLE, "120.5", {}, None),
    (WHOLE, "1e2", {}, None),
    (WHOLE, "0x78", {}, None),
    (WHOLE, "120\nXft.dpi:\t144", {}, None),
    (WHOLE, "144", {"QT_SCALE_FACTOR": "1"}, None),
    (WHOLE, None, {"QT_SCALE_FACTOR": "1.5"}, None),
    (WHOLE, "96", {"QT_SCALE_FACTOR": "2"}, None),
    (WHOLE, "144", {"QT_SCALE_FACTOR": "2"}, None),
    (WHOLE, "192", {"QT_SCALE_FACTOR": "2"}, None),
    (WHOLE, "144", {"QT_ENABLE_HIGHDPI_SCALING": "0"}, None),
    (WHOLE, "144", {"QT_ENABLE_HIGHDPI_SCALING": "0", "QT_SCALE_FACTOR": "2"}, None),
    (WHOLE, "144", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Round"}, None),
    (WHOLE, "144", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "RoundPreferFloor"}, None),
    (WHOLE, "120", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Floor"}, None),
    (WHOLE, "120", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "Ceil", "QT_SCALE_FACTOR": "1.5"}, None),
    (WHOLE, "144", {"QT_SCALE_FACTOR_ROUNDING_POLICY": "nonsense"}, None),
    (WHOLE, "144", {"QT_SCREEN_SCALE_FACTORS": "2"}, None),
    (WHOLE, "96", {"QT_SCREEN_SCALE_FACTORS": "x;0;2"}, None),
    (WHOLE, "96", {"QT_SCREEN_SCALE_FACTORS": "1.5;screen=2"}, None),
    (WHOLE, "96", {"QT_ENABLE_HIGHDPI_SCALING": "0", "QT_SCREEN_SCALE_FACTORS": "2"}, None),
    (WHOLE, "96", {"QT_FONT_DPI": "150"}, None),
    (WHOLE, "120", {"QT_FONT_DPI": "abc"}, None),
    (WHOLE, "192", {"QT_USE_PHYSICAL_DPI": "1"}, None),
    (WHOLE, None, {}, (0, 30, 2560, 1570)),
    (RIGHT_PRIMARY, None, {}, None),
    (RIGHT_PRIMARY, "192", {}, (0, 30, 2560, 1570)),
    (RIGHT_PRIMARY, "96", {"QT_SCALE_FACTOR": "2"}, (1400, 0, 800, 1600)),
    (RIGHT_PRIMARY, "96", {"QT_SCREEN_SCALE_FACTORS": "R=2"}, None),
    (RIGHT_PRIMARY, "96", {"QT_SCREEN_SCALE_FACTORS": "L=2;1.25"}, None),
    (RIGHT_PRIMARY, None, {}, (0, 0, 1000, 1600)),
    (RIGHT_PRIMARY, None, {}, (1280, 0, 1280, 0)),
    (LOW_PRIMARY, "144", {}, (0, 24, 2560, 1576)),
    (NONE_FLAGGED, None, {}, (0, 300, 2560, 1000)),
    (DENSE, None, {"QT_USE_PHYSICAL_DPI": "1"}, None),
    (DENSE, "120", {"QT_USE_PHYSICAL_DPI": "1", "QT_SCALE_FACTOR_ROUNDING_POLICY": "Round"}, None),
    (DENSE, "120", {}, None),
    (OTHER_DENSE, "192", {"QT_USE_PHYSICAL_DPI": "1"}, None),
    (OTHER_DENSE, "192", {}, None),
]


def qround(value):
    return math.floor(value + 0.5)


def primary_of(layout):
    """The monitor expected as the primary in root coordinates: flagged, else the first."""
    if layout is None:
        return (0, 0, WIDTH, HEIGHT)
    flagged = [m for m in layout if m[7]] or list(layout)
    _, x, y, width, height = flagged[0][:5]
    return (x, y, width, height)


def expected_work(monitor, area):
    """The work area within the monitor in its own coordinates (left, top, right, bottom)."""
    x, y, width, height = monitor
    whole = [0, 0, width, height]
    if area is None:
        return whole
    ax, ay, aw, ah = area
    left, top = max(ax, x), max(ay, y)
    right, bottom = min(ax + aw, x + width), min(ay + ah, y + height)
    if left >= right or top >= bottom:
        return whole
    return [left - x, top - y, right - x, bottom - y]


class ScreenMetricsTest(unittest.TestCase):
    def probe(self):
        from run_e2e import BINARY
        return os.path.join(os.path.dirname(BINARY), "screen_probe")

    def open_display(self, layout):
        # No window manager: no one rewrites the root's properties the cases set.
        display = harness.Display(width=WIDTH, height=HEIGHT, window_manager=False)
        display.__enter__()
        try:
            for name, x, y, width, height, wmm, hmm, primary in layout or ():
                display.run(["xrandr", "--setmonitor", ("*" if primary else "") + name,
                             "%d/%dx%d/%d+%d+%d" % (width, wmm, height, hmm, x, y),
                             "screen" if name == layout[0][0] else "none"])
        except BaseException:
            display.close()
            raise
        return display

    def set_properties(self, display, xft, area):
        if xft is None:
            display.run(["xprop", "-root", "-remove", "RESOURCE_MANAGER"])
        else:
            display.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                         "Xft.dpi:\t%s\n" % xft])
        if area is None:
            display.run(["xprop", "-root", "-remove", "_NET_WORKAREA"])
        else:
            display.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                         ", ".join(str(v) for v in area)])

    def run_probe(self, display, env, *args):
        result = subprocess.run([self.probe(), *args], env=dict(display.env, **env), capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            self.assertNotIn(marker, result.stderr)
        return {line["source"]: line for line in map(json.loads, result.stdout.splitlines())}

    def test_metrics_agree_with_the_qt_backend(self):
        display, layout_open = None, object()
        rows = []
        try:
            for layout, xft, env, area in CASES:
                if layout is not layout_open:
                    if display is not None:
                        display.close()
                    display, layout_open = self.open_display(layout), layout
                self.set_properties(display, xft, area)
                with self.subTest(layout=layout and [m[0] for m in layout], xft=xft, env=env, area=area):
                    out = self.run_probe(display, env)
                    qt, ours = out["qt"], out["ours"]
                    rows.append((layout, xft, env, area, qt, ours))
                    monitor = primary_of(layout)
                    self.assertEqual(ours["ppi"], qt["ppi"])
                    self.assertEqual(ours["origin"], qt["origin"])
                    self.assertEqual(ours["origin"], list(monitor[:2]))
                    self.assertEqual(ours["size"], list(monitor[2:]))
                    self.assertEqual(ours["work"], expected_work(monitor, area))
                    # Qt keeps a screen's size in whole logical pixels: at a ratio that does not
                    # divide it, its device size is off by the rounding; ours is the monitor's.
                    ratio = qt["ratio"]
                    self.assertEqual(qt["logical_size"], [qround(v / ratio) for v in ours["size"]])
                    self.assertEqual(qt["size"], [qround(v * ratio) for v in qt["logical_size"]])
                    if qt["size"] == ours["size"]:
                        self.assertEqual(ours["work"], qt["work"])
        finally:
            if display is not None:
                display.close()
            for layout, xft, env, area, qt, ours in rows:
                print("  %-13s Xft.dpi %-14r %-60s area %-22s Qt origin %s size %s work %s ppi %d"
                      " (ratio %g) | ours origin %s size %s work %s ppi %d"
                      % (layout and "+".join(m[0] + ("*" if m[7] else "") for m in layout) or "whole",
                         xft, " ".join("%s=%s" % kv for kv in env.items()), area, qt["origin"], qt["size"],
                         qt["work"], qt["ppi"], qt["ratio"], ours["origin"], ours["size"], ours["work"],
                         ours["ppi"]), file=sys.stderr)

    def test_changes_are_read_after_their_events_and_only_then(self):
        display = self.open_display(RIGHT_PRIMARY)
        self.addCleanup(display.close)
        self.set_properties(display, "96", (0, 30, 2560, 1570))
        out = self.run_probe(display, {}, "--follow", "1280", "100", "1000", "1400", "192")
        self.assertEqual(out["ours"]["work"], [0, 30, 1280, 1600])
        self.assertEqual(out["ours"]["ppi"], 96)
        # Set on the server, not yet heard of: the cached values, no new question.
        self.assertEqual(out["cached"], dict(out["ours"], source="cached"))
        self.assertEqual(out["changed"]["work"], [0, 100, 1000, 1500])
        self.assertEqual(out["changed"]["ppi"], 192)
        self.assertEqual(out["changed"]["origin"], [1280, 0])

    def test_a_new_primary_monitor_is_read_after_its_event(self):
        display = self.open_display(RIGHT_PRIMARY)
        self.addCleanup(display.close)
        self.set_properties(display, None, (0, 30, 2560, 1570))
        probe = subprocess.Popen([self.probe(), "--follow", "0", "30", "2560", "1570", "96", "--watch"],
                                 env=display.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(probe.wait)
        self.addCleanup(probe.kill)
        lines = self.lines(probe)
        self.assertEqual(next(line for line in lines if line["source"] == "changed")["origin"], [1280, 0])
        display.run(["xrandr", "--setmonitor", "*M", "1000/264x800/211+200+300", "none"])
        # The events may come one by one; the last state is the new monitor.
        moved = next(line for line in lines if line["source"] == "moved" and line["origin"] == [200, 300])
        self.assertEqual(moved["size"], [1000, 800])
        self.assertEqual(moved["work"], [0, 0, 1000, 800])

    def lines(self, probe, timeout=30):
        """The probe's lines as they come; a pause longer than timeout ends the test."""
        selector = selectors.DefaultSelector()
        selector.register(probe.stdout, selectors.EVENT_READ)
        while True:
            if not selector.select(timeout):
                self.fail("the probe printed nothing for %d s" % timeout)
            line = probe.stdout.readline()
            if not line:
                self.fail("the probe ended: %s" % probe.poll())
            yield json.loads(line)


if __name__ == "__main__":
    unittest.main()
