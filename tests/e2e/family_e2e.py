"""End-to-end tests of the family commands and the pointer on the real build."""

import os
import queue
import subprocess
import threading
import unittest

import harness
import run_e2e
from run_e2e import CLONE, MAIN, STEP_TIMEOUT, ZorplinTest


class PointerTest(ZorplinTest):
    def context_menu(self, window, shift):
        """Right-clicks the window's centre, Shift held or not; returns the menu's id."""
        before = set(self.display.program_windows(self.app))
        x, y = self.display.geometry(window).centre
        keys = (["keydown", "shift"] if shift else [])
        self.display.run(["xdotool", "mousemove", str(x), str(y), *keys, "click", "3",
                          *(["keyup", "shift"] if shift else [])])
        return self.new_window(before, "a context menu after the right click")

    def test_shift_drag_moves_the_window_by_the_pointers_travel(self):
        clone = self.make_clones(1)[0]
        start = self.display.geometry(clone)
        x, y = start.centre
        # The clone sits at a random place: drag towards the side with room, so the
        # server never stops the pointer at the screen's edge.
        width, height = self.display.screen_size()
        dx = 120 if x + 120 < width - 1 else -120
        dy = 60 if y + 60 < height - 1 else -60
        self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift",
                          "mousedown", "1", "mousemove", str(x + dx), str(y + dy),
                          "mouseup", "1", "keyup", "shift"])
        # The window's top-left goes to the pointer less the press point in client
        # coordinates, which the one-pixel frame line offsets by one.
        self.wait_for(lambda: abs(self.display.geometry(clone).x - (start.x + dx)) <= 2
                      and abs(self.display.geometry(clone).y - (start.y + dy)) <= 2,
                      "the clone to follow the drag")
        # A drag with Shift makes no clone.
        self.assertEqual(len(self.display.windows(CLONE)), 1)

    def test_shift_at_the_right_press_adds_the_find_item_to_a_clones_menu(self):
        clone = self.make_clones(1)[0]
        heights = {}
        for shift in (False, True, False):
            menu = self.context_menu(clone, shift)
            heights.setdefault(shift, set()).add(self.display.geometry(menu).height)
            self.display.key("Escape")
            self.wait_for(lambda: menu not in self.display.program_windows(self.app),
                          "the menu to close")
        # "親ﾎﾞﾀﾝを探す(&D)" is one more item, shown exactly when Shift was held.
        self.assertEqual(len(heights[False]), 1, heights)
        self.assertGreater(min(heights[True]), max(heights[False]), heights)

    def find_the_parent(self, clone):
        """Shift+Esc on a clone opens its menu with "親ﾎﾞﾀﾝを探す(&D)"; chooses it."""
        self.choose(self.open_menu(clone, "shift+Escape"), "D")

    def test_find_the_parent_puts_the_pointer_on_its_centre(self):
        clone = self.make_clones(1)[0]
        self.find_the_parent(clone)
        parent = self.display.geometry(self.main)
        centre = (parent.x + parent.width // 2, parent.y + parent.height // 2)
        self.wait_for(lambda: self.display.pointer() == centre,
                      "the pointer at the parent's centre")

    def test_plain_right_click_on_a_clone_has_shuffle_first(self):
        clones = self.make_clones(3)
        windows = self.family()
        before = {w: self.display.geometry(w) for w in windows}
        self.context_menu(clones[0], shift=False)
        # The first item, by its place: with Shift it would be "親ﾎﾞﾀﾝを探す(&D)".
        self.display.key("Down", "Return")
        self.wait_for(lambda: any(self.display.geometry(w) != before[w] for w in windows),
                      "the family to move after the shuffle")
        self.assertNotEqual(self.display.pointer(), self.display.geometry(self.main).centre)


class HeldPressTest(ZorplinTest):
    # No clones per press, so that no clone can cover the parent's face.
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=0\r\n"}

    def test_a_press_the_menu_takes_the_pointer_from_ends_with_the_face_raised(self):
        # Esc opens the menu while the button is held; the menu closes and the button is let
        # go away from the window, which never sees the release.
        raised = self.display.pixel(self.main, 1, 1)
        self.assertIsNotNone(raised, "the parent's pixels cannot be read")
        before = set(self.display.program_windows(self.app))
        x, y = self.display.geometry(self.main).centre
        self.display.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        try:
            self.wait_for(lambda: self.display.pixel(self.main, 1, 1) != raised, "the face to be lowered")
            self.focus(self.main)
            self.display.key("Escape", window=self.main)
            menu = self.new_window(before, "the menu after Esc")
            box = self.display.geometry(self.main)
            width, _ = self.display.screen_size()
            away = box.x - 200 if box.x > width // 2 else box.x + box.width + 200
            self.display.run(["xdotool", "mousemove", str(away), str(box.y)])
            self.wait_for(lambda: self.display.pointer() == (away, box.y), "the pointer away")
            self.display.key("Escape")
            self.wait_for(lambda: menu not in self.display.program_windows(self.app), "the menu to close")
        finally:
            self.display.run(["xdotool", "mouseup", "1"])
        self.wait_for(lambda: self.display.pixel(self.main, 1, 1) == raised, "the face to be raised")


class FamilyCommandTest(ZorplinTest):
    def test_hide_all_unmaps_every_button_and_keeps_running(self):
        self.make_clones(2)
        self.choose(self.open_menu(self.main), "M")  # "全てのﾎﾞﾀﾝを隠す(&M)"
        self.wait_windows(CLONE, 0)
        self.wait_windows(MAIN, 0)
        self.assertTrue(self.app.running())

    def test_hide_all_withdraws_a_button_the_window_manager_had_iconified(self):
        # An iconified window is unmapped already: only the synthetic unmap tells the window
        # manager it is gone, or its window list would still offer it, and bring a hidden
        # button back on the screen.
        clone = self.make_clones(1)[0]
        self.display.run(["xdotool", "windowminimize", str(clone)])
        self.wait_for(lambda: self.display.wm_state(clone) == "Iconic", "the clone iconified")
        self.choose(self.open_menu(self.main), "M")  # "全てのﾎﾞﾀﾝを隠す(&M)"
        self.wait_windows(MAIN, 0)
        self.wait_for(lambda: self.display.wm_state(clone) in (None, "Withdrawn"), "the iconified clone withdrawn")

    def test_auto_shuffle_moves_the_family_on_its_timer(self):
        self.make_clones(2)
        windows = self.family()
        before = {w: self.display.geometry(w) for w in windows}
        # "自動ｼｬｯﾌﾙ(&T)"; the timer ticks every 10 s.
        self.choose(self.open_menu(self.main), "T")
        self.until(lambda: harness.wait_until(
            lambda: any(self.display.geometry(w) != before[w] for w in windows), 25,
            what="the family to move on the auto-shuffle timer"))

    def test_find_the_parent_blinks_it_and_restores_its_colours(self):
        clone = self.make_clones(1)[0]
        # The face's pixel read after every repaint the server reports, so no tick is missed.
        with harness.DamageWatch(self.display.name, self.main, 5, 5) as watch:
            face = watch.colours[0]
            PointerTest.find_the_parent(self, clone)
            self.until(lambda: watch.wait(lambda seen: any(c not in (face, None) for c in seen), STEP_TIMEOUT,
                                          "the parent's face drawn in another colour"))
            # Ten colour ticks of 150 ms, then the saved colours come back.
            self.until(lambda: watch.wait(lambda seen: seen[-1] == face, STEP_TIMEOUT,
                                          "the face colour to return"))

    def test_closing_the_focused_clone_gives_the_focus_to_the_parent(self):
        clone = self.make_clones(1)[0]
        self.choose(self.open_menu(clone), "C")  # "このﾎﾞﾀﾝを閉じる(&C)"
        self.wait_windows(CLONE, 0)
        self.wait_for(lambda: self.display.focused() == self.main, "the focus on the parent")
        # The keyboard works at once: Space on the focused parent makes a clone.
        self.display.key("space")
        self.wait_windows(CLONE, 1)

    def face_colour(self, window):
        """The colour of a pixel on the face, inside the bevel and beside the text."""
        return self.display.pixel(window, 5, 5)


class ClosedCloneHandOffTest(ZorplinTest):
    """Closing the clone that holds the keyboard hands it to the parent, from either menu."""

    def assert_keyboard_on_the_parent(self):
        self.wait_windows(CLONE, 0)
        self.wait_for(lambda: self.display.focused() == self.main, "the keyboard on the parent")
        self.wait_for(lambda: self.display.active_window() == self.main, "the parent as the active window")
        # The keyboard works at once: Space, to whatever holds the keyboard, makes a clone.
        self.display.key("space")
        self.wait_windows(CLONE, 1)

    def test_shift_click_esc_and_c_close_the_clone(self):
        clone = self.make_clones(1)[0]
        place = self.display.geometry(clone)
        # A Shift+press makes no clone; like any press it gives the clone the keyboard.
        x, y = place.centre
        self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "click", "1",
                          "keyup", "shift"])
        self.wait_for(lambda: self.display.focused() == clone, "the keyboard on the Shift+clicked clone")
        before = set(self.display.program_windows(self.app))
        self.display.key("Escape")
        menu = self.new_window(before, "the clone's menu after Esc")
        # The clone's own menu opens at its top-left (unless the screen's edge moves it).
        menu_place = self.display.geometry(menu)
        width, height = self.display.screen_size()
        if place.x + menu_place.width <= width and place.y + menu_place.height <= height:
            self.assertLessEqual(abs(menu_place.x - place.x) + abs(menu_place.y - place.y), 4, (menu_place, place))
        self.choose(menu, "C")  # "このﾎﾞﾀﾝを閉じる(&C)"
        self.assert_keyboard_on_the_parent()

    def test_right_click_and_c_close_the_clone(self):
        clone = self.make_clones(1)[0]
        self.choose(PointerTest.context_menu(self, clone, shift=False), "C")  # "このﾎﾞﾀﾝを閉じる(&C)"
        self.assert_keyboard_on_the_parent()


class WindowManagerMoveTest(ZorplinTest):
    def test_positions_follow_a_window_the_window_manager_moved(self):
        clone = self.make_clones(1)[0]
        # The window manager moves the parent (as with Alt and a drag, or a pager), not the
        # program: the program's idea of its place follows.
        before = self.display.geometry(self.main)
        to = (before.x + 150 if before.x < 600 else before.x - 150, before.y + 90 if before.y < 500 else before.y - 90)
        self.display.run(["wmctrl", "-i", "-r", hex(self.main), "-e", "0,%d,%d,-1,-1" % to])
        self.wait_for(lambda: (self.display.geometry(self.main).x, self.display.geometry(self.main).y) == to,
                      "the window manager to move the parent")
        PointerTest.find_the_parent(self, clone)
        self.wait_for(lambda: self.display.pointer() == self.display.geometry(self.main).centre,
                      "the pointer at the parent's centre")
        # The size stays the program's.
        after = self.display.geometry(self.main)
        self.assertEqual((after.width, after.height), (before.width, before.height))


    def test_a_right_click_anywhere_on_a_window_the_window_manager_enlarged_opens_the_menu(self):
        # As a tiling window manager does: the window gets a size of the window manager's.
        before = self.display.geometry(self.main)
        self.display.run(["xdotool", "windowsize", str(self.main), "200", "150"])
        self.wait_for(lambda: (self.display.geometry(self.main).width, self.display.geometry(self.main).height)
                      == (200, 150), "the window manager to make the parent 200 x 150")
        self.assertNotEqual((200, 150), (before.width, before.height))
        place = self.display.geometry(self.main)
        x, y = (place.x + 250, place.y) if place.x + 260 < self.display.screen_size()[0] else (place.x - 60, place.y)
        # Released off the window, a right press opens no menu; then released far outside the
        # program's 50 x 25 but inside the window, one opens there.
        menus = set(self.display.program_windows(self.app))
        self.display.run(["xdotool", "mousemove", str(place.x + 180), str(place.y + 130), "mousedown", "3",
                          "mousemove", str(x), str(y), "mouseup", "3", "mousemove", str(place.x + 180),
                          str(place.y + 130), "click", "3"])
        menu = self.new_window(menus, "the parent's menu")
        self.assertEqual(len(set(self.display.program_windows(self.app)) - menus), 1)
        # A corner at the pointer, or the menu pushed against the screen's edge.
        at = self.display.geometry(menu)
        self.assertTrue(place.x + 180 in (at.x, at.x + at.width) or at.x == 0
                        or at.x + at.width == self.display.screen_size()[0], (at, place))


class WorkAreaChangeTest(ZorplinTest):
    # A parent 900 pixels tall: it fits the screen's 1024, not the 824 left below a panel of
    # 200 along the top, so a shuffle there puts it at the work area's top edge, and with
    # the work area of the start anywhere from 0 to 123.
    FILES = {"zorplin.ini": b"[Window]\r\nWidth=100\r\nHeight=900\r\n[Options]\r\nSizeOption=1\r\n"}

    def test_a_panel_that_appears_later_moves_the_work_area_the_family_shuffles_in(self):
        before = self.display.work_area()
        self.assertEqual((before.y, before.height), (0, 1024))
        # The panel starts after the program: the window manager shrinks the work area, and
        # the screen stays as it was.
        log = open(os.path.join(self.display._folder, "panel.log"), "wb")
        with log:
            panel = harness._spawn(["trayer", "--edge", "top", "--height", "200", "--widthtype", "percent",
                                    "--width", "100", "--SetDockType", "true", "--SetPartialStrut", "true",
                                    "--transparent", "false"],
                                   env=self.display.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.addCleanup(harness._kill_group, panel)
        self.wait_for(lambda: self.display.work_area().y == 200, "the work area to start below the panel")
        self.choose(self.open_menu(self.main), "S")  # "ｼｬｯﾌﾙ(&S)"
        self.wait_for(lambda: self.display.geometry(self.main).y == 200, "the parent at the work area's top")


class ScreenChangeTest(ZorplinTest):
    TRAY = "xembed"
    # A dock over a third of the 800 by 600 screen: a work area that still reached the top
    # of the screen would put about a third of the clones under it.
    DOCK = 200

    def test_clones_made_after_screen_changes_stay_off_the_dock(self):
        # A framebuffer-only resize (Xvfb does it, though its RandR reports an error for the
        # output), back, then the output's mode: a screen of 800 by 600 with the dock on top.
        self.display.run(["xrandr", "--newmode", "800x600", "40", "800", "840", "968", "1056",
                          "600", "601", "605", "628"])
        self.display.run(["xrandr", "--addmode", "screen", "800x600"])
        for args, size in ((["--fb", "800x600"], (800, 600)), (["--fb", "1280x1024"], (1280, 1024)),
                           (["--output", "screen", "--mode", "800x600"], (800, 600))):
            self.display.run(["xrandr", *args], check=False)
            self.wait_for(lambda: self.display.work_area() == harness.Geometry(0, self.DOCK, size[0],
                                                                               size[1] - self.DOCK),
                          "the work area of the %d by %d screen" % size)
        # Each press places a new clone at random in the work area.
        for made in range(1, 13):
            self.display.click(self.main)
            clone = self.wait_windows(CLONE, made)[-1]
            # Never under the dock. (The place is drawn below the work area's bottom less the
            # window's height, then offset by its top, so the bottom edge may pass the work
            # area's by up to the dock's height; that is the placement rule's, not this test's.)
            place = self.display.geometry(clone)
            self.assertGreaterEqual(place.y, self.DOCK, "clone %d placed at %s" % (made, place))


class FleeTest(ZorplinTest):
    # Fleeing is switched on through the settings file beside the program.
    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}

    def test_every_move_over_a_face_makes_the_window_jump(self):
        places = [self.display.geometry(self.main)]
        for step in range(3):
            x, y = places[-1].centre
            # Arrive a few pixels away, then move onto the face: each motion over it is a jump.
            self.display.run(["xdotool", "mousemove", str(x - 3), str(y - 2),
                              "mousemove", str(x), str(y)])
            self.wait_for(lambda: self.display.geometry(self.main) != places[-1],
                          "the parent to jump away from the pointer (move %d)" % (step + 1))
            places.append(self.display.geometry(self.main))
        # Fleeing moves the window, never resizes it, and makes no clone.
        self.assertEqual({(p.width, p.height) for p in places}, {(places[0].width, places[0].height)})
        self.assertEqual(self.display.windows(CLONE), [])


class SimultaneousStartTest(ZorplinTest):
    def test_two_starts_at_the_same_instant_leave_exactly_one_running(self):
        # The instance started by setUp is closed first; then two copies start at once.
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                env = dict(self.display.env, LSAN_OPTIONS=self.display._leak_options())
                binary = os.path.join(self.app.folder, os.path.basename(run_e2e.BINARY))
                runs = [subprocess.Popen([binary], env=env, cwd=self.app.folder,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL) for _ in range(2)]
                try:
                    harness.wait_until(lambda: any(r.poll() is not None for r in runs),
                                       STEP_TIMEOUT * 3, what="one of the two starts to end")
                    loser = next(r for r in runs if r.poll() is not None)
                    winner = next(r for r in runs if r is not loser)
                    self.assertEqual(loser.returncode, 1)
                    self.wait_windows(MAIN, 1)
                    self.assertIsNone(winner.poll(), "the instance that won ended too")
                finally:
                    for r in runs:
                        if r.poll() is None:
                            r.terminate()
                            r.wait(STEP_TIMEOUT)
                self.wait_windows(MAIN, 0)


class WindowHintsTest(ZorplinTest):
    def test_button_windows_ask_for_no_title_bar_taskbar_or_pager_entry(self):
        for window in [self.main, *self.make_clones(2)]:
            props = self.display.run(["xprop", "-id", str(window), "_NET_WM_STATE",
                                      "_MOTIF_WM_HINTS"]).stdout
            with self.subTest(window=window):
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", props)
                self.assertIn("_NET_WM_STATE_SKIP_PAGER", props)
                # Decorations flag set, no decoration asked for.
                self.assertRegex(props, r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x\w+, 0x0,")


class RunawayTest(ZorplinTest):
    """A press that asks for 2,000,000,000 clones stops at the X11 window cap, which the
    desktop holds: the message box is mapped and the program goes on."""

    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=2000000000\r\n"}
    CAP = 1000  # the most windows the X11 backend lets the program hold

    def visible(self, name):
        # A server busy with a thousand new windows may not answer a query in time.
        try:
            return self.display.windows(name)
        except subprocess.TimeoutExpired:
            return None

    def test_a_runaway_press_stops_at_the_cap_with_the_box_shown(self):
        self.display.click(self.main)
        box = self.until(lambda: harness.wait_until(lambda: self.visible("Zorplin"), 300,
                                                    what="the message box"))[0]
        self.assertEqual(len(self.display.windows(CLONE)), self.CAP - 1)
        self.focus(box)
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows("Zorplin"), "the box to close")
        self.assertTrue(self.app.running())


class PressBurstTest(unittest.TestCase):
    def press_bursts(self, display, bursts, gap_ms):
        """Bursts of 20 left presses on the parent's centre, gap_ms apart: each makes one clone."""
        program = display.start_program(run_e2e.BINARY)
        main = harness.wait_until(lambda: display.windows(MAIN), run_e2e.START_TIMEOUT, what="the parent")[0]
        x, y = display.geometry(main).centre
        for burst in range(1, bursts + 1):
            display.run(["xdotool", "mousemove", str(x), str(y), "click", "--repeat", "20", "--delay", str(gap_ms), "1"])
            harness.wait_until(lambda b=burst: len(display.windows(CLONE)) >= 20 * b, STEP_TIMEOUT,
                               what="%d clones after burst %d" % (20 * burst, burst))
            self.assertEqual(len(display.windows(CLONE)), 20 * burst)
        self.assertTrue(program.running(), program.log())

    # Presses as fast as the server takes them, on a server whose window manager takes no
    # press from the windows (openbox's click-to-focus grab drops some while it is busy
    # managing the new clones: the program never sees those).
    def test_every_press_of_a_quick_burst_makes_its_clone(self):
        with harness.Display(window_manager=False) as display:
            self.press_bursts(display, 10, gap_ms=1)

    def test_every_press_counts_under_a_click_to_focus_window_manager_at_twenty_a_second(self):
        # Faster than anyone clicks, and each press lands while openbox focuses the clone
        # the last one made (it loses presses only when they come a millisecond apart).
        with harness.Display() as display:
            self.press_bursts(display, 3, gap_ms=50)

    def test_a_press_of_many_clones_maps_each_before_making_the_next(self):
        with harness.Display(window_manager=False) as display:
            program = display.start_program(run_e2e.BINARY, files={"zorplin.ini": b"[Options]\r\nIncrement=5\r\n"})
            main = harness.wait_until(lambda: display.windows(MAIN), run_e2e.START_TIMEOUT, what="the parent")[0]
            with harness.RootEvents(display, program.folder) as events:
                display.click(main)
                harness.wait_until(lambda: len(display.windows(CLONE)) == 5, STEP_TIMEOUT, what="5 clones")
                order = events.order(display.windows(CLONE))
            self.assertEqual(order, "CM" * 5, "creations (C) and maps (M) of the five clones")
            self.assertTrue(program.running(), program.log())


class OutsideMoveTest(ZorplinTest):
    """The parent moved by someone else, to a new place, back to one it held and to the
    screen's corner: fleeing, Options OK and the accessible bounds start from where the
    server has it. One subclass per window manager, and one per mover."""

    TRAY = "sni"
    ACCESSIBILITY = True
    ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}
    WM = "openbox"
    MOVER = "xdotool"

    def setUp(self):
        self.display = self.enterContext(harness.Display(window_manager=self.WM, tray=self.TRAY,
                                                         accessibility=self.ACCESSIBILITY))
        self.app = self.display.start_program(run_e2e.BINARY, env=self.ENV, files=self.FILES)
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, run_e2e.START_TIMEOUT)[0]

    def place(self):
        g = self.display.geometry(self.main)
        return g.x, g.y

    def move(self, to):
        # Off the face first: a pointer over it makes it flee.
        self.display.run(["xdotool", "mousemove", "1270", "1010"])
        if self.MOVER == "wmctrl":
            self.display.run(["wmctrl", "-i", "-r", hex(self.main), "-e", "0,%d,%d,-1,-1" % to])
        else:
            self.display.run(["xdotool", "windowmove", str(self.main), str(to[0]), str(to[1])])
        self.wait_for(lambda: self.place() == to, "the parent moved to %s (it is at %s)" % (to, self.place()))

    def flee_from(self, to):
        # Client (10, 10) of a 50 x 25 face left of and above its middle: 15 right, 2 down.
        self.move(to)
        self.display.run(["xdotool", "mousemove", str(to[0] + 11), str(to[1] + 11)])
        expected = (to[0] + 15, to[1] + 2)
        self.wait_for(lambda: self.place() == expected,
                      "the parent to flee from %s to %s (it is at %s)" % (to, expected, self.place()))

    def options_ok(self):
        self.choose(self.open_menu(self.main), "o")  # "ｵﾌﾟｼｮﾝ(&O)..."
        dialog = self.wait_windows("Option", 1)[0]
        self.wait_for(lambda: self.display.focused() == dialog, "the focus on the Options dialog")
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows("Option"), "the Options dialog to close")

    def accessible_bounds(self):
        nodes = [node for node in self.display.accessible_objects("zorplin") if node["role"] == "push button"]
        return [tuple(node["extents"]) for node in nodes]

    def test_fleeing_options_and_bounds_follow_moves_from_outside(self):
        g = self.display.geometry(self.main)
        self.assertEqual((g.width, g.height), (50, 25))
        with self.subTest("a new place"):
            self.flee_from((400, 400))
        with self.subTest("a place held before"):
            self.flee_from((400, 400))
        with self.subTest("back after a detour"):
            self.move((700, 700))
            self.move((400, 400))
            self.wait_for(lambda: self.accessible_bounds() == [(400, 400, 50, 25)],
                          "the accessible bounds at the window's (%s)" % self.accessible_bounds())
            # The same face refitted about its middle keeps the place.
            self.options_ok()
            self.wait_for(lambda: self.place() == (400, 400), "the parent kept at (400, 400) (%s)" % (self.place(),))
        with self.subTest("back to the first of two flees"):
            self.flee_from((300, 300))
            first = self.place()
            self.display.run(["xdotool", "mousemove", str(first[0] + 11), str(first[1] + 11)])
            self.wait_for(lambda: self.place() == (first[0] + 15, first[1] + 2),
                          "the parent to flee from %s again (it is at %s)" % (first, self.place()))
            self.flee_from(first)
        with self.subTest("the corner"):
            self.flee_from((0, 0))
            self.move((0, 0))
            # Options OK puts a window at or past the corner one pixel in.
            self.options_ok()
            self.wait_for(lambda: self.place() == (1, 1), "the parent at (1, 1) (%s)" % (self.place(),))


class OutsideMoveByTheWindowManagerTest(OutsideMoveTest):
    MOVER = "wmctrl"


class OutsideMoveUnderMetacityTest(OutsideMoveTest):
    WM = "metacity"  # does not reparent


class OutsideMoveByMetacityTest(OutsideMoveTest):
    WM = "metacity"
    MOVER = "wmctrl"


class OutsideMoveWithoutWindowManagerTest(OutsideMoveTest):
    WM = False


class LateReportTest(ZorplinTest):
    """A window manager that does not reparent and whose own reports of the moves it made
    come after the server's (tests/e2e/lagging_wm.cpp). Late reports of earlier moves leave
    the parent where the server has it; one of a place the window manager kept it at, though
    the program had moved it there before, takes it there. The Esc menu shows where the
    program has it."""

    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}

    def setUp(self):
        self.display = self.enterContext(harness.Display(window_manager=False))
        self.wm = harness._spawn([os.path.join(os.path.dirname(run_e2e.BINARY), "lagging_wm")],
                                 env=self.display.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.wm.stdin.close)
        self.addCleanup(harness._kill_group, self.wm)
        self.lines = queue.Queue()
        threading.Thread(target=self.read_lines, daemon=True).start()
        self.assertEqual(self.next_line("ready"), ["ready"])
        # Off the face: a pointer over it makes it flee.
        self.display.run(["xdotool", "mousemove", "1270", "1010"])
        self.app = self.display.start_program(run_e2e.BINARY, files=self.FILES)
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, run_e2e.START_TIMEOUT)[0]

    def read_lines(self):
        with self.wm.stdout as lines:
            for line in lines:
                self.lines.put(line.split())

    def next_line(self, *kinds):
        """The window manager's next line of one of kinds, as its words."""
        while True:
            try:
                words = self.lines.get(timeout=STEP_TIMEOUT)
            except queue.Empty:
                self.fail("no %s from the window manager in %.0f s" % ("/".join(kinds), STEP_TIMEOUT))
            if words[0] in kinds:
                return words

    def place(self):
        g = self.display.geometry(self.main)
        return g.x, g.y

    def ours(self, words):
        return int(words[1], 16) == self.main

    def flee_from(self, at, refused=False):
        """The pointer onto the parent at at; returns the place the flee, granted or refused,
        left it at."""
        if refused:
            self.wm.stdin.write("refuse\n")
            self.wm.stdin.flush()
            self.next_line("refusing")
        self.display.run(["xdotool", "mousemove", str(at[0] + 11), str(at[1] + 11)])
        while True:
            words = self.next_line("refused" if refused else "configured")
            if self.ours(words) and (refused or (int(words[2]), int(words[3])) != at):
                self.display.run(["xdotool", "mousemove", "1270", "1010"])
                return int(words[2]), int(words[3])

    def report(self):
        """Has the window manager send its oldest held report; returns it, None if none is held."""
        self.wm.stdin.write("report\n")
        self.wm.stdin.flush()
        words = self.next_line("reported", "none")
        return None if words[0] == "none" else words

    def assert_menu_at(self, place, when):
        menu = self.open_menu(self.main)
        at = self.display.geometry(menu)
        self.assertLessEqual(abs(at.x - place[0]) + abs(at.y - place[1]), 4,
                             "%s: the menu at %s, the parent at %s" % (when, (at.x, at.y), place))
        self.display.key("Escape")
        self.wait_for(lambda: menu not in self.display.program_windows(self.app), "the menu to close")

    def report_until(self, place):
        """Has the window manager send its held reports up to the parent's one of place."""
        while True:
            words = self.report()
            self.assertIsNotNone(words, "the window manager held no report of %s" % (place,))
            if self.ours(words) and (int(words[2]), int(words[3])) == place:
                return

    def test_late_reports_of_earlier_moves_leave_the_parent_where_it_is(self):
        # Away from the screen's edges, which would move the menu.
        outside = (400, 400)
        self.display.run(["xdotool", "windowmove", str(self.main), str(outside[0]), str(outside[1])])
        self.wait_for(lambda: self.place() == outside, "the parent moved to %s" % (outside,))
        first = self.flee_from(outside)
        second = self.flee_from(first)
        self.assertEqual(self.place(), second)
        # Each Esc comes after the reports before it: the program has read them.
        self.assert_menu_at(second, "before the late reports")
        self.report_until(outside)
        self.assert_menu_at(second, "after the late report of the move from outside")
        self.report_until(first)
        self.assert_menu_at(second, "after the late report of the first flee")
        while self.report() is not None:
            pass
        self.assert_menu_at(second, "after every report")

    def test_a_place_the_window_manager_kept_the_parent_at_is_followed_when_reported_late(self):
        outside = (400, 400)
        self.display.run(["xdotool", "windowmove", str(self.main), str(outside[0]), str(outside[1])])
        self.wait_for(lambda: self.place() == outside, "the parent moved to %s" % (outside,))
        first = self.flee_from(outside)
        # Twice the next flee is refused, and the parent stays where the first one left it.
        for when in ("once", "twice"):
            self.assertEqual(self.flee_from(first, refused=True), first)
            while self.report() is not None:
                pass
            self.assert_menu_at(first, "after the window manager kept the parent there " + when)
