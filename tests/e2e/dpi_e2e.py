"""End-to-end tests of the coordinate model: device pixels throughout, whatever the desktop's
resolution (Xft.dpi) and Qt's scale factor, with the primary monitor's top-left corner as the
origin. Results are read from the X server, which speaks device pixels."""

import subprocess
import sys

import harness
from run_e2e import MAIN, START_TIMEOUT, ZorplinTest

WIDTH, HEIGHT = 2560, 1600


class DeviceSpaceTest(ZorplinTest):
    MAIN_AT_START = False
    # (Xft.dpi, QT_SCALE_FACTOR, primary monitor as x, width, or None for the whole screen)
    CASES = [(96, 1, None), (192, 1, None), (96, 2, None), (192, 2, None), (96, 1, (1280, 1280)),
             (192, 1, (1280, 1280))]

    def setUp(self):
        pass

    def start(self, dpi, scale, primary):
        from run_e2e import BINARY as binary
        self.display = self.enterContext(harness.Display(width=WIDTH, height=HEIGHT))
        subprocess.run(["xrdb", "-nocpp", "-merge", "-"], input=b"Xft.dpi: %d\n" % dpi, env=self.display.env,
                       check=True, timeout=10)
        if primary is not None:
            x, width = primary
            self.display.run(["xrandr", "--setmonitor", "L", "%d/338x%d/423+0+0" % (x, HEIGHT), "screen"])
            self.display.run(["xrandr", "--setmonitor", "*R", "%d/338x%d/423+%d+0" % (width, HEIGHT, x),
                              "none"])
        self.app = self.display.start_program(binary, env={"QT_SCALE_FACTOR": str(scale)})
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]

    def test_sizes_places_pointer_menus_and_dialogs_agree_with_the_x_server(self):
        for dpi, scale, primary in self.CASES:
            with self.subTest(dpi=dpi, scale=scale, primary=primary):
                self.case = "Xft.dpi %d, QT_SCALE_FACTOR %d" % (dpi, scale)
                self.start(dpi, scale, primary)
                try:
                    self.check(dpi * scale, primary or (0, WIDTH))
                finally:
                    self.check_sanitizers(self.app)
                    self.display.close()

    def check(self, ppi, primary):
        left, width = primary
        monitor = harness.Geometry(left, 0, width, HEIGHT)
        # A 9-point face is drawn at 9 * ppi / 72 pixels; the button holds its text.
        place = self.display.geometry(self.main)
        self.assertGreaterEqual(place.height, max(25, 9 * ppi // 72 + 1), place)
        self.assertTrue(place.inside(monitor), "%s is not on the primary monitor %s" % (place, monitor))
        # The pointer and the menu: a menu opened on the parent's centre by the right button
        # has a corner at the pointer (Qt turns it up or left, or pushes it against the edge,
        # where it would leave the screen).
        self.display.run(["xdotool", "mousemove", str(place.centre[0]), str(place.centre[1])])
        before = set(self.display.program_windows(self.app))
        self.display.run(["xdotool", "click", "3"])
        menu = self.new_window(before, "the context menu")
        at = self.display.geometry(menu)
        x, y = place.centre
        # Qt places a menu in logical pixels: the device pixels within one of them are lost.
        slack = max(1, ppi // 96 - 1)
        fitted_x = at.x + at.width == WIDTH or at.x == 0
        fitted_y = at.y + at.height == HEIGHT or at.y == 0
        self.assertTrue(fitted_x or min(abs(at.x - x), abs(at.x + at.width - x)) <= slack, (at, place.centre))
        self.assertTrue(fitted_y or min(abs(at.y - y), abs(at.y + at.height - y)) <= slack, (at, place.centre))
        self.display.key("Escape")
        self.wait_for(lambda: menu not in self.display.program_windows(self.app), "the menu to close")
        # Placement covers the whole primary monitor and no other.
        clones = self.make_clones(20)
        places = [self.display.geometry(w) for w in clones]
        for p in places:
            self.assertTrue(p.inside(monitor), "%s is not on the primary monitor %s" % (p, monitor))
        xs = [p.x for p in places]
        ys = [p.y for p in places]
        family = places + [self.display.geometry(self.main)]
        print("\n  %s (ppi %d), primary monitor %s: parent %s; after 20 presses the 21 windows at"
              " x %d..%d, y %d..%d (right edges to %d, bottom edges to %d), sizes %s"
              % (self.case, ppi, monitor, place, min(p.x for p in family), max(p.x for p in family),
                 min(p.y for p in family), max(p.y for p in family), max(p.x + p.width for p in family),
                 max(p.y + p.height for p in family), sorted({(p.width, p.height) for p in family})),
              file=sys.stderr)
        # Places computed in logical pixels would all stand in the top-left quarter. Past the
        # halfway line rather than three quarters: 20 random places all miss the last quarter
        # of an axis once in 300 runs, but all miss its second half once in a million.
        self.assertGreater(max(xs), left + width // 2)
        self.assertGreater(max(ys), HEIGHT // 2)
        # "親ﾎﾞﾀﾝを探す(&D)" puts the pointer on the parent's centre, to the pixel.
        self.choose(self.open_menu(clones[0], "shift+Escape"), "D")
        self.wait_for(lambda: self.display.pointer() == place.centre, "the pointer at the parent's centre")
        # The About dialog is centred on the primary monitor.
        self.choose(self.open_menu(self.main), "A")  # "ﾊﾞｰｼﾞｮﾝ情報(&A)..."
        about = self.display.geometry(self.wait_windows("About Zorplin", 1)[0])
        print("  About %s" % (about,), file=sys.stderr)
        self.assertLessEqual(abs(about.centre[0] - monitor.centre[0]), 40, (about, monitor))
        self.assertLessEqual(abs(about.centre[1] - monitor.centre[1]), 60, (about, monitor))
