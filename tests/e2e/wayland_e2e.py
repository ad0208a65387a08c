"""End-to-end tests under Wayland compositors with XWayland: weston 10 and sway 1.7, whose X
window managers place or tile the windows they manage themselves and ignore their moves, and
undo any focus change they did not make. Under weston every place is read from the X server
and from weston's own scene graph."""

import tempfile

import run_e2e
from run_e2e import CLONE, MAIN, START_TIMEOUT, ZorplinTest
from wayland_placement import Compositor


class CompositorCase(ZorplinTest):
    KIND = None

    def setUp(self):
        self.display = self.enterContext(Compositor(self.KIND))
        # sway's runtime folder belongs to the user it runs as; the program's lock goes in a
        # folder of its own user, not in one shared with other tests.
        runtime = tempfile.mkdtemp(prefix="runtime-", dir=self.display.program_folder())
        self.app = self.display.start_program(run_e2e.BINARY, env={"XDG_RUNTIME_DIR": runtime})
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]


class KeysUnderThePointer:
    def test_keys_reach_the_button_under_the_pointer(self):
        # XWayland's focus follows the pointer while no window manager sets it; a focus the
        # program set itself the compositor would move to no window at all.
        for made in (1, 2):
            self.display.click(self.main)
            self.wait_windows(CLONE, 2 * made - 1)
            self.display.key("space")
            self.wait_windows(CLONE, 2 * made)


class SwayTest(KeysUnderThePointer, CompositorCase):
    KIND = "sway"


class WestonPlacementTest(KeysUnderThePointer, CompositorCase):
    KIND = "weston"

    def place(self, window):
        """The window's place once the X server and weston agree on it."""
        def agreed():
            g = self.display.geometry(window)
            shown = self.display.compositor_places([window])[window]
            return (g.x, g.y) if shown == (g.x, g.y) else None
        return self.wait_for(agreed, "weston's view to agree with the X server's on %d" % window)

    def test_the_start_clones_shuffle_and_shift_drag_stand_where_the_program_puts_them(self):
        # Mapped: where the program wrote it into WM_NORMAL_HINTS just before the map.
        clones = self.make_clones(3)
        family = [self.main] + clones
        for window in family:
            self.assertEqual(self.place(window), self.display.requested(window), window)
        # "ｼｬｯﾌﾙ(&S)" from the menu a right click opens: every window moves.
        before = {window: self.place(window) for window in family}
        menus = set(self.display.program_windows(self.app))
        self.display.click(self.main, 3)
        self.choose(self.new_window(menus, "the parent's menu"), "S")
        self.wait_for(lambda: all(self.display.geometry(w).x != before[w][0] or self.display.geometry(w).y
                                  != before[w][1] for w in family), "every window to move")
        for window in family:
            self.place(window)
        # A Shift-drag moves a clone by the pointer's travel (the frame line offsets the press
        # point by one).
        start = self.display.geometry(clones[0])
        x, y = start.centre
        dx, dy = (120 if x < 640 else -120), (80 if y < 512 else -80)
        self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "mousedown", "1",
                          "mousemove", str(x + dx), str(y + dy), "mouseup", "1", "keyup", "shift"])
        self.wait_for(lambda: abs(self.display.geometry(clones[0]).x - start.x - dx) <= 2
                      and abs(self.display.geometry(clones[0]).y - start.y - dy) <= 2, "the drag")
        at = self.place(clones[0])
        self.assertLessEqual(abs(at[0] - start.x - dx) + abs(at[1] - start.y - dy), 4, at)
        self.assertEqual(len(self.display.windows(CLONE)), 3)
