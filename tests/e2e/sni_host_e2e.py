"""End-to-end tests of the task menu on a real StatusNotifier host that shows the item's exported
menu itself (Debian's gtk-sni-tray-standalone with its own watcher, on a private session bus):
a right press on the icon in the host's panel, the DBusMenu calls the host makes (watched with
dbus-monitor), the popup it shows (read over AT-SPI) and a click on one of its items."""

import re

from run_e2e import CLONE, MAIN, STEP_TIMEOUT, ZorplinTest
from tray_e2e import ABOUT, ALWAYS, CLOSE_ALL, DETECT, HIDE, SEPARATOR, SHUFFLE

HEADER = re.compile(r"^(method call|method return|signal|error) .*$", re.M)
# A label as the host shows it: DBusMenu's mnemonic is underlined, not written.
SHOWN = {label: label.replace("_", "") for label in ALWAYS + [DETECT, HIDE, CLOSE_ALL]}
SHOWN[SEPARATOR] = None
ABOUT_DIALOG = "About Zorplin"
# The host's popup is read over AT-SPI, one interpreter per look: slow on a busy machine.
HOST_TIMEOUT = 30.0


def messages(text):
    """dbus-monitor's text as (header line, body) pairs, in order."""
    heads = list(HEADER.finditer(text))
    return [(head.group(0), text[head.end():heads[i + 1].start() if i + 1 < len(heads) else len(text)])
            for i, head in enumerate(heads)]


def layout_read_after_opening(text):
    """The top level of the exported menu as the host read it first after it last sent
    AboutToShow or AboutToShowGroup: labels in order, SEPARATOR for a separator; None until
    the host has asked for the layout after opening and had its answer."""
    seen = messages(text)
    opened = [i for i, (head, _) in enumerate(seen)
              if "path=/MenuBar;" in head and re.search(r"member=AboutToShow(Group)?$", head)]
    if not opened:
        return None
    for head, _ in seen[opened[-1] + 1:]:
        if "path=/MenuBar;" in head and head.endswith("member=GetLayout"):
            # Serials count per connection: the answer is the one to the host's call.
            caller, serial = re.search(r" sender=(\S+) .* serial=(\d+) ", head).groups()
            break
    else:
        return None
    for head, body in seen:
        if (head.startswith("method return") and " destination=%s " % caller in head
                and head.endswith(" reply_serial=" + serial)):
            return [SEPARATOR if kind == "type" else label
                    for kind, label in re.findall(r'string "(label|type)"\s+variant\s+string "([^"]*)"', body)]
    return None


class HostMenu(ZorplinTest):
    TRAY = "sni-host"

    def setUp(self):
        super().setUp()
        self.wait_for(self.display.watcher_items, "the item registered with the host's watcher")
        self.icon = self.wait_for(self.icon_centre, "the icon in the host's panel", HOST_TIMEOUT)

    def icon_centre(self):
        for node in self.display.accessible_objects("gtk-sni-tray-standalone"):
            if node["role"] == "icon" and "showing" in node["states"]:
                x, y, width, height = node["extents"]
                return x + width // 2, y + height // 2
        return None

    def open_menu(self, want, shift=False):
        """Right-presses the icon, Shift held or not until the host has opened its menu, and
        checks what the host read of it after opening it and what its popup shows: the labels
        in want. Returns the shown items' centres by label."""
        x, y = self.icon
        with self.display.bus_monitor() as monitor:
            self.display.run(["xdotool", "mousemove", str(x), str(y),
                              *(["keydown", "shift"] if shift else []), "click", "3"])
            try:
                read = self.wait_for(lambda: layout_read_after_opening(monitor.text()),
                                     "the host to read the menu's layout after opening it", HOST_TIMEOUT)
            finally:
                if shift:
                    self.display.run(["xdotool", "keyup", "shift"])
        self.assertEqual(read, want)
        want_shown = [SHOWN[label] for label in want]
        shown = []

        # The host fills its popup as it reads the layout: the same items at the same places
        # twice running.
        def settled():
            before = list(shown)
            shown[:] = self.display.host_menu()
            return [label for label, _ in shown] == want_shown and shown == before
        try:
            self.wait_for(settled, "the host's popup to show the menu", HOST_TIMEOUT)
        except AssertionError:
            self.fail("the host shows %r, not %r" % ([label for label, _ in shown], want_shown))
        return {label: centre for label, centre in shown if label is not None}

    def reopen_menu(self, want, shift=False):
        """Opens the menu twice, for a click: the host sizes its popup by the layout it read
        before it opens the menu, so an opening with more items than the last one scrolls,
        and the next has room for all of them."""
        self.open_menu(want, shift)
        self.display.key("Escape")
        self.wait_for(lambda: not self.display.host_menu(), "the host's popup closed", HOST_TIMEOUT)
        return self.open_menu(want, shift)

    def click(self, items, label):
        x, y = items[SHOWN[label]]
        self.display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])


class HostMenuTest(HostMenu):
    def test_the_popup_has_the_items_of_each_state_and_a_click_on_one_runs_it(self):
        self.make_clones(1)
        # The family shown, no Shift: shuffle moves the parent.
        items = self.open_menu(ALWAYS + [SEPARATOR, HIDE])
        before = self.display.geometry(self.main)
        self.click(items, SHUFFLE)
        self.wait_for(lambda: self.display.geometry(self.main) != before, "the parent shuffled")
        # Shift held: the pointer goes to the parent.
        items = self.reopen_menu([DETECT] + ALWAYS + [SEPARATOR, HIDE], shift=True)
        self.click(items, DETECT)
        centre = self.display.geometry(self.main).centre
        self.wait_for(lambda: self.display.pointer() == centre, "the pointer at the parent's centre")
        # Hidden: no hide item and no separator; the About dialog still opens.
        self.click(self.open_menu(ALWAYS + [SEPARATOR, HIDE]), HIDE)
        self.wait_windows(MAIN, 0)
        self.wait_windows(CLONE, 0)
        self.click(self.open_menu(ALWAYS), ABOUT)
        self.wait_windows(ABOUT_DIALOG, 1)


class HostMenuFleeingTest(HostMenu):
    FILES = {"zorplin.ini": b"[Options]\r\nLeave=1\r\n"}

    def test_with_shift_and_fleeing_the_popup_ends_with_close_all_which_ends_the_program(self):
        want = [DETECT] + ALWAYS + [SEPARATOR, HIDE, CLOSE_ALL]
        self.click(self.reopen_menu(want, shift=True), CLOSE_ALL)
        code = self.app.wait_exit(STEP_TIMEOUT)
        self.assertEqual(code, 0, "program output:\n" + self.app.log())
