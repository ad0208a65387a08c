"""End-to-end tests of the notification-area icon and its task menu on the real build: with
trayer as the XEmbed tray host, and with a StatusNotifierWatcher that calls the item's methods
as a panel does."""

import os
import re
import shutil
import stat
import tempfile

from run_e2e import CLONE, MAIN, STEP_TIMEOUT, ZorplinTest

# The task menu's captions, as DBusMenu spells a mnemonic.
DETECT, SHUFFLE, AUTO_SHUFFLE, OPTIONS, ABOUT, HELP, HIDE, CLOSE_ALL = (
    caption.replace("&", "_") for caption in (
        "親ﾎﾞﾀﾝを探す(&D)", "ｼｬｯﾌﾙ(&S)", "自動ｼｬｯﾌﾙ(&T)", "ｵﾌﾟｼｮﾝ(&O)...", "ﾊﾞｰｼﾞｮﾝ情報(&A)...",
        "ﾍﾙﾌﾟ(&H)", "全てのﾎﾞﾀﾝを隠す(&M)", "すべて閉じる(&C)"))
SEPARATOR = "-"
ALWAYS = [SHUFFLE, AUTO_SHUFFLE, OPTIONS, ABOUT, HELP]


def menu_layout(answer):
    """The top level of a DBusMenu GetLayout answer as gdbus prints it: (id, label) of each
    visible child in order, SEPARATOR for a separator's label."""
    children = []
    for number, properties in re.findall(r"<\((\d+), \{([^}]*)\}, @av \[\]\)>", answer):
        if "'visible': <false>" in properties:
            continue
        label = re.search(r"'label': <'([^']*)'>", properties)
        separator = "'type': <'separator'>" in properties
        children.append((int(number), SEPARATOR if separator else label.group(1) if label else ""))
    return children


class XEmbedTray(ZorplinTest):
    """The program with trayer on its display; setUp finds the icon."""
    TRAY = "xembed"

    def setUp(self):
        super().setUp()
        icons = self.wait_for(lambda: self.display.tray_icons(self.app), "the icon in the tray")
        self.assertEqual(len(icons), 1, icons)
        self.icon = icons[0]

    def press_icon(self, button, shift=False):
        """Clicks the icon's centre with button, Shift held or not."""
        x, y = self.display.geometry(self.icon).centre
        self.display.run(["xdotool", "mousemove", str(x), str(y),
                          *(["keydown", "shift"] if shift else []), "click", str(button),
                          *(["keyup", "shift"] if shift else [])])
        return x, y

    def task_menu(self, shift):
        """Right-presses the icon and returns the menu that opened and where the pointer was."""
        before = set(self.display.program_windows(self.app))
        at = self.press_icon(3, shift)
        return self.new_window(before, "the task menu after the right press"), at


class TrayTest(XEmbedTray):
    def test_click_on_the_icon_makes_one_clone(self):
        self.press_icon(1)
        self.wait_windows(CLONE, 1)
        # Exactly one: a press on the parent makes the second.
        self.display.click(self.main)
        self.wait_windows(CLONE, 2)

    def test_windows_carry_the_program_icon(self):
        clone = self.make_clones(1)[0]
        for window in (self.main, clone):
            raw = self.display.run(["xprop", "-id", str(window), "-notype", "-f", "_NET_WM_ICON",
                                    "32c", "_NET_WM_ICON"]).stdout
            _, _, values = raw.partition("=")
            numbers = [int(value) for value in values.replace(",", " ").split()]
            sizes, purple = [], 0
            while len(numbers) >= 2:
                width, height = numbers[:2]
                pixels = numbers[2:2 + width * height]
                numbers = numbers[2 + width * height:]
                sizes.append((width, height))
                purple += pixels.count(0xFF800080)
            self.assertEqual(sorted(sizes), [(16, 16), (32, 32)], raw[:200])
            self.assertGreater(purple, 0, "no purple text in the icon")

    def test_shift_right_press_opens_the_task_menu_at_the_pointer_and_finds_the_parent(self):
        self.make_clones(2)
        menu, (_, y) = self.task_menu(shift=True)
        # Near the screen's right edge the menu is moved left to stay on the screen.
        self.assertLessEqual(abs(self.display.geometry(menu).y - y), 2)
        # With Shift the first item is "親ﾎﾞﾀﾝを探す(&D)".
        self.display.key("Down", "Return")
        centre = self.display.geometry(self.main).centre
        self.wait_for(lambda: self.display.pointer() == centre,
                      "the pointer at the parent's centre")

    def test_hide_from_the_task_menu_then_a_click_on_the_icon_shows_the_family(self):
        self.make_clones(2)
        self.task_menu(shift=False)
        # Without Shift and fleeing the last item is "全てのﾎﾞﾀﾝを隠す(&M)".
        self.display.key("Up", "Return")
        self.wait_windows(MAIN, 0)
        self.wait_windows(CLONE, 0)
        self.press_icon(1)
        self.wait_windows(MAIN, 1)
        # Shown again, and no clone made: a press on the parent makes the third.
        self.wait_windows(CLONE, 2)
        self.display.click(self.main)
        self.wait_windows(CLONE, 3)


class TrayHoldTest(XEmbedTray):
    # No clones per press, so that no clone can cover the parent's face.
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=0\r\n"}

    def bevel(self):
        """The colour of the pixel inside the parent's frame line: the bevel's top-left."""
        colour = self.display.pixel(self.main, 1, 1)
        self.assertIsNotNone(colour, "the parent's pixels cannot be read")
        return colour

    def test_the_face_stays_lowered_while_the_left_button_is_held_on_the_icon(self):
        raised = self.bevel()
        x, y = self.display.geometry(self.icon).centre
        self.display.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
        try:
            self.wait_for(lambda: self.bevel() != raised, "the face to be lowered")
        finally:
            self.display.run(["xdotool", "mouseup", "1"])
        self.wait_for(lambda: self.bevel() == raised, "the face to be raised at the release")
        self.assertEqual(self.display.windows(CLONE), [])


class TrayFleeingTest(XEmbedTray):
    # Fleeing can only be switched on through the settings file.
    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}

    def test_shift_right_press_offers_close_all_which_ends_the_program(self):
        self.press_icon(1)
        self.wait_windows(CLONE, 1)
        self.task_menu(shift=True)
        # With Shift and fleeing the last item is "すべて閉じる(&C)".
        self.display.key("Up", "Return")
        code = self.app.wait_exit(STEP_TIMEOUT)
        self.assertEqual(code, 0, "program output:\n" + self.app.log())

    def test_without_shift_the_last_item_hides_the_family(self):
        self.task_menu(shift=False)
        self.display.key("Up", "Return")
        self.wait_windows(MAIN, 0)
        self.assertTrue(self.app.running())


# A stand-in for the launcher libdbus runs to start a session bus of its own
# ("autolaunch"): it records that it ran and fails, as on a desktop without it.
BUS_LAUNCHER = """#!/bin/sh
printf '%s\\n' "$*" >> "$ZORPLIN_BUS_LAUNCHES"
exit 1
"""


class NoSessionBusTest(XEmbedTray):
    """No session bus configured (no address, none in the runtime folder): the icon goes to
    the XEmbed tray without an attempt to start a bus."""

    def setUp(self):
        if os.path.exists("/usr/bin/dbus-launch"):
            self.skipTest("libdbus runs its own /usr/bin/dbus-launch, never the stand-in on PATH")
        folder = tempfile.mkdtemp(prefix="zorplin-nobus-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        launcher = os.path.join(folder, "dbus-launch")
        with open(launcher, "w") as file:
            file.write(BUS_LAUNCHER)
        os.chmod(launcher, os.stat(launcher).st_mode | stat.S_IEXEC)
        self.launches = os.path.join(folder, "launches.txt")
        self.ENV = {"PATH": folder + os.pathsep + os.environ.get("PATH", ""),
                    "ZORPLIN_BUS_LAUNCHES": self.launches}
        super().setUp()

    def test_the_icon_is_registered_without_starting_a_session_bus(self):
        # setUp found the icon in the tray, so the notification area has been asked.
        self.press_icon(1)
        self.wait_windows(CLONE, 1)
        launched = open(self.launches).read() if os.path.exists(self.launches) else ""
        self.assertEqual(launched, "", "the program tried to start a session bus")


class StatusNotifierTrayTest(ZorplinTest):
    TRAY = "sni"

    def setUp(self):
        super().setUp()
        items = self.wait_for(self.display.watcher_items, "the item registered with the watcher")
        self.assertEqual(len(items), 1, items)
        self.item = items[0]

    def test_item_shows_the_tip_and_icon_and_activate_makes_one_clone(self):
        self.assertIn("'Zorplin'", self.display.sni_property(self.item, "ToolTip"))
        # The task menu is exported for hosts that show it themselves.
        self.assertIn("'/MenuBar'", self.display.sni_property(self.item, "Menu"))
        pixmaps = self.display.sni_property(self.item, "IconPixmap")
        self.assertTrue(re.search(r"\(32, 32, ", pixmaps) and re.search(r"\(16, 16, ", pixmaps),
                        pixmaps[:200])
        self.display.sni_call(self.item, "Activate", 0, 0)
        self.wait_windows(CLONE, 1)
        self.display.click(self.main)
        self.wait_windows(CLONE, 2)

    def test_context_menu_with_shift_opens_the_task_menu_at_the_pointer(self):
        self.make_clones(1)
        before = set(self.display.program_windows(self.app))
        self.display.run(["xdotool", "mousemove", "600", "400", "keydown", "shift"])
        try:
            self.display.sni_call(self.item, "ContextMenu", 0, 0)
            menu = self.new_window(before, "the task menu after ContextMenu")
        finally:
            self.display.run(["xdotool", "keyup", "shift"])
        place = self.display.geometry(menu)
        self.assertLessEqual(abs(place.x - 600) + abs(place.y - 400), 4, place)
        self.display.key("Down", "Return")
        centre = self.display.geometry(self.main).centre
        self.wait_for(lambda: self.display.pointer() == centre,
                      "the pointer at the parent's centre")


class ExportedMenu(ZorplinTest):
    """The task menu as a host that shows the item's exported menu reads it: decided at the
    host's AboutToShow as a right press decides it, and chosen with a click Event."""
    TRAY = "sni"

    def setUp(self):
        super().setUp()
        self.item = self.wait_for(self.display.watcher_items, "the item registered with the watcher")[0]

    def open(self, shift=False):
        """The host opening the menu: AboutToShow on the root, Shift held or not on the X
        server meanwhile, then the layout as read right after it."""
        if shift:
            self.display.run(["xdotool", "keydown", "shift"])
        try:
            self.display.dbusmenu_call(self.item, "AboutToShow", 0)
        finally:
            if shift:
                self.display.run(["xdotool", "keyup", "shift"])
        return menu_layout(self.display.dbusmenu_call(self.item, "GetLayout", 0, -1, "@as []"))

    def click(self, layout, label):
        [number] = [number for number, shown in layout if shown == label]
        self.display.dbusmenu_call(self.item, "Event", number, "clicked", "<0>", 0)


class StatusNotifierMenuTest(ExportedMenu):
    def test_each_opening_decides_the_items_as_a_right_press_and_a_click_runs_its_command(self):
        # Before any opening the host is given the menu as it stands at the start, whose
        # items work for a host that never says it opens the menu.
        layout = menu_layout(self.display.dbusmenu_call(self.item, "GetLayout", 0, -1, "@as []"))
        self.assertEqual([label for _, label in layout], ALWAYS + [SEPARATOR, HIDE])
        before = self.display.geometry(self.main)
        self.click(layout, SHUFFLE)
        self.wait_for(lambda: self.display.geometry(self.main) != before, "the parent shuffled")
        self.make_clones(1)
        cases = (
            # shift, the family shown, the items
            (True, True, [DETECT] + ALWAYS + [SEPARATOR, HIDE]),
            (False, True, ALWAYS + [SEPARATOR, HIDE]),
        )
        for shift, shown, want in cases:
            with self.subTest(shift=shift, shown=shown):
                self.assertEqual([label for _, label in self.open(shift)], want)
        # Hidden from the host's menu: the next opening has no hide item and no separator.
        self.click(self.open(), HIDE)
        self.wait_windows(MAIN, 0)
        self.wait_windows(CLONE, 0)
        self.assertEqual([label for _, label in self.open()], ALWAYS)
        layout = self.open(shift=True)
        self.assertEqual([label for _, label in layout], [DETECT] + ALWAYS)
        self.display.sni_call(self.item, "Activate", 0, 0)
        self.wait_windows(MAIN, 1)
        before = self.display.geometry(self.main)
        self.click(layout, SHUFFLE)
        self.wait_for(lambda: self.display.geometry(self.main) != before, "the parent shuffled")

    def test_find_the_parent_from_the_hosts_menu_moves_the_pointer_to_it(self):
        self.click(self.open(shift=True), DETECT)
        centre = self.display.geometry(self.main).centre
        self.wait_for(lambda: self.display.pointer() == centre, "the pointer at the parent's centre")


class StatusNotifierFleeingMenuTest(ExportedMenu):
    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}

    def test_with_shift_and_fleeing_the_menu_ends_with_close_all_which_ends_the_program(self):
        self.assertEqual([label for _, label in self.open()], ALWAYS + [SEPARATOR, HIDE])
        layout = self.open(shift=True)
        self.assertEqual([label for _, label in layout], [DETECT] + ALWAYS + [SEPARATOR, HIDE, CLOSE_ALL])
        self.click(layout, CLOSE_ALL)
        code = self.app.wait_exit(STEP_TIMEOUT)
        self.assertEqual(code, 0, "program output:\n" + self.app.log())
