"""The behaviours that differ between window managers, under each one users run.

One test class per X11 window manager of harness.WINDOW_MANAGERS and per Wayland compositor
of COMPOSITORS (OnOpenbox, OnMutter, OnSway, …), each on one display of its own that its tests
share, a fresh program per test, ended (as a session's end ends it) and checked for sanitizer
reports after it; ctest runs each class as e2e_desktop_<name>. Places are checked against the ones the program chose, which
it writes into WM_NORMAL_HINTS (user position) before each map.

A behaviour a window manager is known to break is listed in KNOWN_FAULTS: its test still
runs and its failure is printed in the summary as a known fault; once it passes, the run
fails until the entry is removed.
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

import harness
import run_e2e
from run_e2e import CLONE, MAIN, START_TIMEOUT, STEP_TIMEOUT, ZorplinTest
from sni_host_e2e import HostMenu
from tray_e2e import ALWAYS, HIDE, SEPARATOR, SHUFFLE
from wayland_placement import Compositor

OPTIONS = "Option"
ABOUT = "About Zorplin"
BOX = "Zorplin"
FLEEING = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}
# A session bus with nothing on it: the tray icon falls back to an XEmbed tray.
NO_BUS = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}

# Wayland compositors with XWayland, each its own X window manager: name -> the kind
# wayland_placement.Compositor starts, nested in an Xvfb.
COMPOSITORS = {"sway": "sway", "weston": "weston", "mutter_wayland": "mutter"}

# (window manager, test) -> what the user sees. The unmanaged buttons of sway and weston never
# hold the keyboard: both compositors undo a program's own focus requests for windows they do
# not manage (a limit the README states), so keys reach a button only under the pointer.
_NO_KEYBOARD = "no button ever holds the keyboard focus (the buttons are unmanaged there)"
KNOWN_FAULTS = {}
for _compositor in ("sway", "weston"):
    KNOWN_FAULTS.update({
        (_compositor, "test_space_and_enter_on_the_focused_button_make_clones"): _compositor + ": " + _NO_KEYBOARD,
        (_compositor, "test_closing_a_clone_from_its_right_click_menu_gives_the_keyboard_to_the_parent"):
            _compositor + ": " + _NO_KEYBOARD,
        (_compositor, "test_the_escape_and_right_click_menus_open_at_the_button"):
            _compositor + ": " + _NO_KEYBOARD + ", so Esc reaches none",
    })

_DIALOGS = "test_the_dialogs_open_framed_centred_and_answer_the_keyboard"
KNOWN_FAULTS.update({
    ("weston", _DIALOGS): "weston: the dialogs stand 6 pixels right of and 27 below the centre: weston puts the "
                          "corner of its border where the client asks to be, publishes no frame extents and ignores "
                          "later moves",
})

# Where Debian's StatusNotifier host does not start: it finds no monitor to set its panel's
# strut against ("Pattern match failure … GIGtkStrut.hs").
NO_SNI_HOST = {"weston", "mutter_wayland"}
# sway draws its title bars on the Wayland side, out of the X server's sight.
TITLE_BARS_UNSEEN = {"sway"}


class Desktop:
    """The tests, mixed into one ZorplinTest class per window manager."""

    WM = None

    @classmethod
    def setUpClass(cls):
        if cls.WM in COMPOSITORS:
            cls.shared = cls.enterClassContext(Compositor(COMPOSITORS[cls.WM]))
        else:
            cls.shared = cls.enterClassContext(harness.Display(window_manager=cls.WM, tray="sni"))
        # 96 dots per inch, whatever the desktop's default.
        subprocess.run(["xrdb", "-nocpp", "-merge", "-"], input=b"Xft.dpi: 96\n", env=cls.shared.env, check=True,
                       timeout=10)

    # test -> (files beside the program, its environment) for the tests that need their own
    PROGRAMS = {}

    def setUp(self):
        self.display = self.shared
        files, env = self.PROGRAMS.get(self._testMethodName, (None, None))
        if self._testMethodName == "test_the_dialogs_open_framed_centred_and_answer_the_keyboard":
            files, env = self.help_beside_and_a_recording_opener()
        self.app = self.display.start_program(run_e2e.BINARY, files=files, env=env)
        self.addCleanup(self.check_sanitizers, self.app)
        self.addCleanup(self.display.stop, self.app)
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]

    def help_beside_and_a_recording_opener(self):
        """The help pages beside the program, and an xdg-open first on its PATH that records
        what it is asked to open, in self.opened."""
        folder = tempfile.mkdtemp(prefix="opener-", dir=self.shared._folder)
        with open(os.path.join(folder, "xdg-open"), "w") as file:
            file.write('#!/bin/sh\nprintf \'%s\\n\' "$*" >> "$ZORPLIN_OPENED"\n')
        os.chmod(os.path.join(folder, "xdg-open"), 0o755)
        self.opened = os.path.join(folder, "opened.txt")
        files = {}
        for name in ("zorplin.html", "zorplin-context-0.html"):
            with open(os.path.join(os.path.dirname(run_e2e.BINARY), name), "rb") as html:
                files[name] = html.read()
        return files, {"PATH": folder + os.pathsep + os.environ.get("PATH", ""), "ZORPLIN_OPENED": self.opened}

    # What the window manager did with a button window

    def top_level(self, window):
        """The window's ancestor that is a child of the root (itself when not reparented)."""
        while True:
            tree = self.display.run(["xwininfo", "-tree", "-id", str(window)]).stdout
            parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
            if "(the root window)" in tree.split("Parent window id:")[1].splitlines()[0]:
                return window
            window = int(parent, 16)

    def check_buttons(self, windows):
        """Each where the program put it, 50 by 25, with no frame, out of the taskbar and pager."""
        def placed(window):
            g = self.display.geometry(window)
            return (g.x, g.y) == self.display.requested(window)
        # One wait for all: a window manager that places the windows itself costs one timeout.
        try:
            harness.wait_until(lambda: all(map(placed, windows)), STEP_TIMEOUT, what="the places")
        except TimeoutError:
            pass
        for window in windows:
            place = self.display.geometry(window)
            with self.subTest("place", window=window):
                self.assertEqual((place.x, place.y), self.display.requested(window), "where the program mapped it")
            with self.subTest("size", window=window):
                # "OK" at 96 dots per inch fits in the smallest button.
                self.assertEqual((place.width, place.height), (50, 25))
            with self.subTest("no frame", window=window):
                # Reparented or not, nothing of the window manager's shows around it.
                self.assertEqual(self.display.geometry(self.top_level(window)), place)
                extents = self.display.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"]).stdout
                if "=" in extents:
                    self.assertEqual(extents.split("=")[1].split(), ["0,", "0,", "0,", "0"])
            with self.subTest("out of taskbar and pager", window=window):
                state = self.display.run(["xprop", "-id", str(window), "_NET_WM_STATE"]).stdout
                self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", state)
                self.assertIn("_NET_WM_STATE_SKIP_PAGER", state)

    # The family's commands are chosen from the right-click menu, which needs no keyboard focus
    # (the Esc menu has a test of its own).
    def right_click_menu(self, window):
        """Right-clicks the window where no other button covers it (a clone may stand over
        its centre, and would open its own menu), keeping the point in clicked_at; the Esc
        menu when every point is covered."""
        box = self.display.geometry(window)
        others = [self.display.geometry(w) for w in self.family() if w != window]
        points = [box.centre] + [(x, y) for y in range(box.y + 2, box.y + box.height - 2, 4)
                                 for x in range(box.x + 2, box.x + box.width - 2, 4)]
        free = [(x, y) for x, y in points
                if not any(o.x <= x < o.x + o.width and o.y <= y < o.y + o.height for o in others)]
        if not free:
            self.clicked_at = None
            return self.open_menu(window)
        before = set(self.display.program_windows(self.app))
        x, y = self.clicked_at = free[0]
        self.display.run(["xdotool", "mousemove", str(x), str(y), "click", "3"])
        return self.new_window(before, "a menu after a right click on %d" % window)

    def placement_area(self):
        return self.display.work_area() or harness.Geometry(0, 0, *self.display.screen_size())

    # The behaviours

    def test_first_button_and_clones_stand_where_the_program_put_them(self):
        self.check_buttons([self.main])
        self.check_buttons(self.make_clones(3))

    def test_space_and_enter_on_the_focused_button_make_clones(self):
        # As a user does: a press (one clone), then the keys go to whichever button the
        # window manager left the keyboard on.
        self.make_clones(1)
        self.wait_for(lambda: self.display.focused() in self.family(), "a button holding the keyboard")
        self.display.key("space")
        self.wait_windows(CLONE, 2)
        self.wait_for(lambda: self.display.focused() in self.family(), "a button holding the keyboard")
        self.display.key("Return")
        self.wait_windows(CLONE, 3)

    def test_closing_a_clone_from_its_right_click_menu_gives_the_keyboard_to_the_parent(self):
        clone = self.make_clones(1)[0]
        self.choose(self.right_click_menu(clone), "C")  # "このﾎﾞﾀﾝを閉じる(&C)"
        self.wait_windows(CLONE, 0)
        self.wait_for(lambda: self.display.focused() == self.main,
                      "the keyboard on the parent (it is on %s)" % self.display.focused())
        self.display.key("space")
        self.wait_windows(CLONE, 1)

    def test_the_escape_and_right_click_menus_open_at_the_button(self):
        clone = self.make_clones(1)[0]
        parent = self.display.geometry(self.main)
        menu = self.open_menu(self.main)
        at = self.display.geometry(menu)
        width, height = self.display.screen_size()
        # Near the screen's right or bottom edge Qt moves the menu to stay on the screen.
        if parent.x + at.width <= width and parent.y + at.height <= height:
            self.assertLessEqual(abs(at.x - parent.x) + abs(at.y - parent.y), 2, (at, parent))
        self.display.key("Escape")
        self.wait_for(lambda: menu not in self.display.program_windows(self.app), "the menu to close")
        at = self.display.geometry(self.right_click_menu(clone))
        x, y = self.clicked_at
        # A corner at the pointer: Qt turns the menu up or left, or pushes it against the
        # screen's edge, where it would leave the screen.
        fitted_x = at.x == 0 or at.x + at.width == width
        fitted_y = at.y == 0 or at.y + at.height == height
        self.assertTrue(fitted_x or min(abs(at.x - x), abs(at.x + at.width - x)) <= 1, (at, (x, y)))
        self.assertTrue(fitted_y or min(abs(at.y - y), abs(at.y + at.height - y)) <= 1, (at, (x, y)))

    def shift_drag(self, window, to):
        """Drags the window's centre to the point to with Shift held; returns where it started."""
        start = self.display.geometry(window)
        x, y = start.centre
        self.display.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "mousedown", "1",
                          "mousemove", str((x + to[0]) // 2), str((y + to[1]) // 2), "mousemove", str(to[0]),
                          str(to[1]), "mouseup", "1", "keyup", "shift"])
        return start

    def wait_dragged(self, window, start, to):
        # The press point in client coordinates is offset by the one-pixel frame line.
        dx, dy = to[0] - start.centre[0], to[1] - start.centre[1]
        self.wait_for(lambda: abs(self.display.geometry(window).x - start.x - dx) <= 2
                      and abs(self.display.geometry(window).y - start.y - dy) <= 2,
                      "the clone to follow the drag from %s by %+d%+d (it is at %s)"
                      % (start, dx, dy, self.display.geometry(window)))

    def test_shift_drag_moves_a_clone_by_the_pointers_travel(self):
        clone = self.make_clones(1)[0]
        x, y = self.display.geometry(clone).centre
        # Towards the side with room, inside the work area, which a window manager may keep
        # its windows to.
        area = self.placement_area()
        to = (x + 120 if x + 120 + 25 < area.x + area.width else x - 120,
              y + 60 if y + 60 + 13 < area.y + area.height else y - 60)
        self.wait_dragged(clone, self.shift_drag(clone, to), to)
        self.assertEqual(len(self.display.windows(CLONE)), 1)

    def test_a_clone_held_at_the_work_areas_edge_still_follows_the_next_drag(self):
        area = self.placement_area()
        width, height = self.display.screen_size()
        over = (height - area.y - area.height) // 2
        if over < 2:
            self.skipTest("the work area reaches the screen's bottom: no panel to drag onto")
        clone = self.make_clones(1)[0]
        # Onto the bottom edge of the work area, then on over the panel, where a window
        # manager may hold the button at the edge, then back to the middle.
        x = area.x + area.width // 2
        edge = (x, area.y + area.height - 13)
        self.wait_dragged(clone, self.shift_drag(clone, edge), edge)
        self.shift_drag(clone, (x, edge[1] + over))
        self.wait_for(lambda: self.display.geometry(clone).y >= edge[1] - 12, "the clone at or past the edge")
        middle = area.centre
        self.wait_dragged(clone, self.shift_drag(clone, middle), middle)

    def test_shuffle_moves_every_button_inside_the_work_area(self):
        self.make_clones(3)
        family = self.family()
        before = {w: self.display.geometry(w) for w in family}
        self.choose(self.right_click_menu(self.main), "S")  # "ｼｬｯﾌﾙ(&S)"
        self.wait_for(lambda: all(self.display.geometry(w) != before[w] for w in family),
                      "every button to move")
        area = self.placement_area()
        for window in family:
            place = self.display.geometry(window)
            self.assertTrue(place.inside(area), "%s is not inside %s" % (place, area))

    def test_hide_all_and_the_tray_icon_show_the_family_again(self):
        clones = self.make_clones(2)
        parent = self.display.geometry(self.main)
        self.choose(self.right_click_menu(self.main), "M")  # "全てのﾎﾞﾀﾝを隠す(&M)"
        self.wait_windows(MAIN, 0)
        self.wait_windows(CLONE, 0)
        # The watcher keeps the items of the programs before this one.
        [item] = self.wait_for(lambda: [i for i in self.display.watcher_items()
                                        if self.display.bus_pid(i) == self.app.pid],
                               "the tray icon of process %d" % self.app.pid)
        self.display.sni_call(item, "Activate", 0, 0)
        self.assertEqual(self.wait_windows(CLONE, 2), clones)
        self.wait_windows(MAIN, 1)
        # The parent comes back where it was, each clone where the program maps it anew.
        self.wait_for(lambda: self.display.geometry(self.main) == parent, "the parent back at %s" % (parent,))
        self.check_buttons(clones)

    def test_a_fleeing_button_jumps_from_the_pointer_and_stays_on_the_screen(self):
        width, height = self.display.screen_size()
        places = [self.display.geometry(self.main)]
        for step in range(3):
            x, y = places[-1].centre
            # Arrive a few pixels away, then onto the face.
            self.display.run(["xdotool", "mousemove", str(x - 3), str(y - 2), "mousemove", str(x), str(y)])
            self.wait_for(lambda: self.display.geometry(self.main) != places[-1],
                          "the parent to jump away from the pointer (move %d)" % (step + 1))
            places.append(self.display.geometry(self.main))
            # The jump may take a window past the screen's edge by up to half its size, never more.
            box = places[-1]
            on_screen = (-box.width // 2 <= box.x and box.x + box.width // 2 <= width
                         and -box.height // 2 <= box.y and box.y + box.height // 2 <= height)
            self.assertTrue(on_screen, "%s left the screen of %dx%d" % (box, width, height))
        self.assertEqual({(p.width, p.height) for p in places}, {(50, 25)})
        self.assertEqual(self.display.windows(CLONE), [])

    def open_dialog(self, mnemonic, title):
        self.choose(self.right_click_menu(self.main), mnemonic)
        dialog = self.wait_windows(title, 1)[0]
        self.wait_for(lambda: self.display.focused() == dialog,
                      "the keyboard on the %s dialog (it is on %s)" % (title, self.display.focused()))
        return dialog

    def check_dialog(self, dialog):
        """A title bar of the window manager's, and the dialog in the middle of the screen."""
        inner = self.display.geometry(dialog)
        outer = self.display.geometry(self.top_level(dialog))
        extents = self.display.run(["xprop", "-id", str(dialog), "_NET_FRAME_EXTENTS"]).stdout
        top = int(extents.split("=")[1].split(",")[2]) if "=" in extents else 0
        if self.WM not in TITLE_BARS_UNSEEN:
            self.assertTrue(outer.y < inner.y or top > 0,
                            "no title bar: %s in %s, %s" % (inner, outer, extents.strip()))
        # Centred as the frame or as the client, whichever the window manager centres.
        width, height = self.display.screen_size()
        off = min(abs(box.centre[0] - width // 2) + abs(box.centre[1] - height // 2) for box in (inner, outer))
        with self.subTest("centred"):  # the keys are tried on a dialog placed wrong, too
            self.assertLessEqual(off, 4, "%s (frame %s) is not centred on %dx%d" % (inner, outer, width, height))

    def test_the_dialogs_open_framed_centred_and_answer_the_keyboard(self):
        for mnemonic, title in (("O", OPTIONS), ("A", ABOUT)):  # "ｵﾌﾟｼｮﾝ(&O)...", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."
            with self.subTest(dialog=title):
                self.check_dialog(self.open_dialog(mnemonic, title))
                self.display.key("Escape")
                self.wait_for(lambda: not self.display.windows(title) or title == ABOUT,
                              "Esc to close the %s dialog" % title)
                if title == ABOUT:
                    # No cancel button there: Esc leaves it open, and Tab moves on to a Help button.
                    self.display.key("Tab", "Return")
                    self.wait_for(lambda: self.opened_lines(), "the Help button to open help")
                    self.assertTrue(self.opened_lines()[0].endswith("/zorplin-context-0.html"), self.opened_lines())
                    self.wait_for(lambda: not self.display.windows(title), "the Help button to close About")
                self.open_dialog(mnemonic, title)
                self.display.key("Return")  # OK
                self.wait_for(lambda: not self.display.windows(title), "Enter to close the %s dialog" % title)
        # A face text typed in: Enter in it applies it; after Tab back to Cancel, Enter drops it.
        self.open_dialog("O", OPTIONS)
        self.display.key("K", "e", "e", "p", "Return")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "OK to close the Options dialog")
        self.open_dialog("O", OPTIONS)
        self.display.key("D", "r", "o", "p", "shift+Tab", "shift+Tab", "Return")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "Cancel to close the Options dialog")
        self.choose(self.right_click_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, self.app.log())
        with open(os.path.join(self.app.folder, "zorplin.ini"), "rb") as file:
            lines = file.read().split(b"\r\n")
        self.assertIn(b"Text=Keep", lines)
        self.assertEqual(len(self.opened_lines()), 1)

    def test_a_message_box_takes_the_keyboard_from_the_button_pressed(self):
        # With the cap at one window, a press on the parent ends in the standard box.
        self.display.click(self.main)
        box = self.wait_windows(BOX, 1)[0]
        self.wait_for(lambda: self.display.focused() == box,
                      "the keyboard on the box (it is on %s)" % self.display.focused())
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows(BOX), "Enter to close the box")
        self.assertTrue(self.app.running())

    def opened_lines(self):
        return harness.recorded_lines(self.opened)

    def test_a_left_press_on_the_icon_in_an_xembed_tray_makes_a_clone(self):
        tray = harness._spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                               "--height", "24", "--SetDockType", "true", "--transparent", "false"],
                              env=self.display.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self.addCleanup(harness._kill_group, tray)
        # The icon docks once the tray owns its selection, whichever of the two comes first; where
        # the window manager has an XEmbed tray of its own (fluxbox, icewm), trayer finds the
        # selection taken and the icon docks in the window manager's.
        def icons():
            return [w for w in self.display.program_windows(self.app) if w != self.main
                    and self.top_level(w) != w]
        [icon] = self.wait_for(icons, "the icon in an XEmbed tray")

        def socket():
            tree = self.display.run(["xwininfo", "-tree", "-id", str(icon)]).stdout
            return self.display.geometry(int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16))

        def shown():
            # Docked, then mapped and laid out by the tray, which a loaded one does later: the
            # icon's centre inside the window the tray docked it in, once the tray sized that.
            info = self.display.run(["xwininfo", "-id", str(icon)], check=False).stdout
            box, holder = self.display.geometry(icon), socket()
            x, y = box.centre
            inside = holder.x <= x < holder.x + holder.width and holder.y <= y < holder.y + holder.height
            return "IsViewable" in info and box.width > 1 and box.height > 1 and inside and box
        try:
            box = harness.wait_until(shown, START_TIMEOUT, what="the icon shown in its tray")
        except TimeoutError:
            # trayer under sway's XWayland at times never sizes the socket it docked the icon
            # in: its own window, left 1 by 1, hides the icon whole. Said, and not passed.
            if (socket().width, socket().height) == (1, 1):
                self.skipTest("the tray left the socket it docked the icon in at 1x1, hiding it")
            raise
        x, y = box.centre
        self.display.run(["xdotool", "mousemove", str(x), str(y)])
        self.wait_for(lambda: self.display.pointer() == (x, y), "the pointer on the icon")
        self.assertEqual(self.display.geometry(icon), box, "the tray moved the icon from under the pointer")
        self.display.run(["xdotool", "click", "1"])
        self.wait_windows(CLONE, 1)

    def test_a_command_chosen_from_the_menu_a_statusnotifier_host_shows_runs(self):
        if self.WM in NO_SNI_HOST:
            self.skipTest("gtk-sni-tray-standalone does not start under " + self.WM)
        # A display of its own: the host's panel would change the work area of the others.
        if self.WM in COMPOSITORS:
            self.display = self.enterContext(Compositor(COMPOSITORS[self.WM], tray="sni-host"))
        else:
            self.display = self.enterContext(harness.Display(window_manager=self.WM, tray="sni-host"))
        self.app = self.display.start_program(run_e2e.BINARY)
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]
        self.wait_for(self.display.watcher_items, "the item registered with the host's watcher")
        self.icon = self.wait_for(lambda: HostMenu.icon_centre(self), "the icon in the host's panel", 30.0)
        items = HostMenu.open_menu(self, ALWAYS + [SEPARATOR, HIDE])
        before = self.display.geometry(self.main)
        HostMenu.click(self, items, SHUFFLE)
        self.wait_for(lambda: self.display.geometry(self.main) != before, "the parent shuffled")

    def test_close_all_ends_the_program_and_writes_the_settings(self):
        self.make_clones(2)
        ini = os.path.join(self.app.folder, "zorplin.ini")
        self.assertFalse(os.path.exists(ini))
        self.choose(self.right_click_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, self.app.log())
        with open(ini, "rb") as file:
            lines = file.read().split(b"\r\n")
        self.assertEqual(lines[:2], [b"[Zorplin]", b"Version=" + harness.VERSION.encode()])
        self.assertIn(b"Width=50", lines)
        self.assertIn(b"Height=25", lines)


Desktop.PROGRAMS = {
    "test_a_fleeing_button_jumps_from_the_pointer_and_stays_on_the_screen": (FLEEING, None),
    "test_a_left_press_on_the_icon_in_an_xembed_tray_makes_a_clone": (None, NO_BUS),
    "test_a_message_box_takes_the_keyboard_from_the_button_pressed": (None, {"ZORPLIN_WINDOW_CAP": "1"}),
}


def _desktop_class(wm):
    name = "On" + "".join(part[0].upper() + part[1:] for part in wm.split("_"))
    methods = {"WM": wm}
    for test in (m for m in dir(Desktop) if m.startswith("test_")):
        fault = KNOWN_FAULTS.get((wm, test))
        if fault:
            original = getattr(Desktop, test)
            methods[test] = unittest.expectedFailure(lambda self, run=original: run(self))
            methods[test].__doc__ = fault
    return name, type(name, (Desktop, ZorplinTest), methods)


for _name, _class in map(_desktop_class, [*harness.WINDOW_MANAGERS, *COMPOSITORS]):
    setattr(sys.modules[__name__], _name, _class)
del _name, _class  # the loader would take the last class twice
