"""End-to-end tests under i3, the tiling window manager, started on Xvfb as a session starts
it (`exec i3` with a config of its own). i3 tiles every window it manages and makes a
floating one at least 75 x 50, so the buttons are windows it does not manage: they stand
where the program puts them, at their own size, and take the keyboard themselves."""

import json
import os
import re
import subprocess

import harness
import run_e2e
from run_e2e import CLONE, MAIN, START_TIMEOUT, ZorplinTest

# What a user's own file would hold at the least: i3 then runs no bar and no helpers.
CONFIG = "# A session of i3 alone.\nfont pango:DejaVu Sans 8\n"


class I3Display(harness.Display):
    def _start_window_manager(self, wm=None):
        harness.check_tools(("i3", "i3-msg"))
        config = os.path.join(self._folder, "i3.config")
        with open(config, "w") as file:
            file.write(CONFIG)
        log = open(os.path.join(self._folder, "i3.log"), "wb")
        with log:
            self._wm = harness._spawn(["i3", "-c", config], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                      stderr=log)
        self._window_managers.append(self._wm)
        # i3 owns the screen once its check window names it and its socket answers.
        try:
            harness.wait_until(lambda: self._ok(["wmctrl", "-m"]) and self._ok(["i3-msg", "-t", "get_version"]),
                               10, what="i3 on " + self.name)
        except TimeoutError as error:
            raise harness.HarnessError("%s: %s" % (error, self._read("i3.log"))) from None

    def managed(self):
        """Ids of the X windows in i3's tree."""
        tree = json.loads(self.run(["i3-msg", "-t", "get_tree"]).stdout)
        found = []

        def walk(node):
            if node.get("window"):
                found.append(node["window"])
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(tree)
        return found

    def parent(self, window):
        tree = self.run(["xwininfo", "-tree", "-id", str(window)]).stdout
        return int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)

    def root(self):
        return int(re.search(r"Window id: (0x[0-9a-f]+)", self.run(["xwininfo", "-root"]).stdout).group(1), 16)

    def requested(self, window):
        """The place the program mapped the window at (WM_NORMAL_HINTS, user position)."""
        out = self.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]).stdout
        found = re.search(r"user specified location: (-?\d+), (-?\d+)", out)
        return (int(found.group(1)), int(found.group(2))) if found else None


class I3Test(ZorplinTest):
    def setUp(self):
        self.display = self.enterContext(I3Display())
        self.app = self.display.start_program(run_e2e.BINARY)
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]

    def right_click(self, window):
        """Right-clicks the window's centre; returns the id of the menu that opened there."""
        before = set(self.display.program_windows(self.app))
        x, y = self.display.geometry(window).centre
        self.display.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        menu = self.new_window(before, "a context menu after the right click")
        at = self.display.geometry(menu)
        # A corner at the pointer (Qt turns the menu up or left, or pushes it against the
        # screen's edge, where it would leave the screen).
        width, height = self.display.screen_size()
        self.assertTrue(x in (at.x, at.x + at.width) or at.x == 0 or at.x + at.width == width, (at, (x, y)))
        self.assertTrue(y in (at.y, at.y + at.height) or at.y == 0 or at.y + at.height == height, (at, (x, y)))
        return menu

    def uncovered(self, windows):
        """The first of the windows whose centre no other window covers, the pointer left there."""
        for window in windows:
            x, y = self.display.geometry(window).centre
            self.display.run(["xdotool", "mousemove", str(x), str(y)])
            out = self.display.run(["xdotool", "getmouselocation", "--shell"]).stdout
            if int(dict(line.split("=", 1) for line in out.split())["WINDOW"]) == window:
                return window
        self.fail("every window's centre is covered")

    def away(self):
        """Moves the pointer to a spot no button covers: the keyboard must not follow it."""
        family = [self.display.geometry(w) for w in self.family()]
        for x, y in ((1, 1), (1278, 1), (1, 1022), (1278, 1022), (640, 1)):
            if not any(g.x <= x < g.x + g.width and g.y <= y < g.y + g.height for g in family):
                self.display.run(["xdotool", "mousemove", str(x), str(y)])
                return
        self.fail("every corner is covered")

    def test_the_buttons_stand_where_the_program_puts_them_at_their_size_without_a_frame(self):
        clones = self.make_clones(3)
        family = [self.main] + clones
        root = self.display.root()
        for window in family:
            g = self.display.geometry(window)
            self.assertEqual((g.x, g.y), self.display.requested(window), window)
            # "OK" at 96 dpi fits in the smallest face.
            self.assertEqual((g.width, g.height), (50, 25), window)
            # No frame of i3's around it, and no place in its tree.
            self.assertEqual(self.display.parent(window), root, window)
        self.assertEqual(set(self.display.managed()) & set(family), set())
        # "ｼｬｯﾌﾙ(&S)" from the parent's right-click menu moves every window.
        before = {w: self.display.geometry(w) for w in family}
        self.choose(self.right_click(self.main), "S")
        self.wait_for(lambda: all(self.display.geometry(w) != before[w] for w in family), "every window to move")
        for window in family:
            self.assertEqual(self.display.geometry(window).width, 50, window)
        # A clone's menu opens at it too, and a Shift-drag moves it by the pointer's travel
        # (the frame line offsets the press point by one).
        clone = self.uncovered(clones)
        menu = self.right_click(clone)
        self.display.key("Escape")
        self.wait_for(lambda: menu not in self.display.program_windows(self.app), "the menu to close")
        start = self.display.geometry(clone)
        x, y = start.centre
        dx, dy = (120 if x < 640 else -120), (80 if y < 512 else -80)
        self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "mousedown", "1",
                          "mousemove", str(x + dx), str(y + dy), "mouseup", "1", "keyup", "shift"])
        self.wait_for(lambda: abs(self.display.geometry(clone).x - start.x - dx) <= 2
                      and abs(self.display.geometry(clone).y - start.y - dy) <= 2, "the drag")
        self.assertEqual(len(self.display.windows(CLONE)), 3)

    def test_a_pressed_button_holds_the_keyboard_and_a_closed_clone_hands_it_to_the_parent(self):
        self.make_clones(1)
        self.wait_for(lambda: self.display.focused() == self.main, "the focus on the pressed parent")
        self.away()
        self.display.key("space")
        clones = self.wait_windows(CLONE, 2)
        for path in ("right click", "Esc"):
            with self.subTest(path=path):
                # A Shift-press gives a clone the keyboard and makes no clone.
                clone = self.uncovered(self.display.windows(CLONE))
                x, y = self.display.geometry(clone).centre
                count = len(self.display.windows(CLONE))
                self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "click", "1",
                                  "keyup", "shift"])
                self.wait_for(lambda: self.display.focused() == clone, "the focus on the pressed clone")
                if path == "Esc":
                    self.away()
                    before = set(self.display.program_windows(self.app))
                    self.display.key("Escape")
                    menu = self.new_window(before, "the clone's menu after Esc")
                else:
                    menu = self.right_click(clone)
                self.choose(menu, "C")  # "このﾎﾞﾀﾝを閉じる(&C)"
                self.wait_windows(CLONE, count - 1)
                self.wait_for(lambda: self.display.focused() == self.main, "the focus back on the parent")
                self.away()
                self.display.key("space")
                self.wait_windows(CLONE, count)
        self.assertTrue(self.app.running(), self.app.log())
