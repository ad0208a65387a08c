"""End-to-end tests of the button windows as a screen reader sees them, over AT-SPI."""

from run_e2e import CLONE, ZorplinTest

OPTIONS = "Option"


class AccessibleCase(ZorplinTest):
    """A program with an assistive tool active: the session bus starts the accessibility bus,
    and Qt's bridge is on as it is while a screen reader runs."""

    TRAY = "sni"
    ACCESSIBILITY = True
    ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}

    def window_places(self):
        return {self.place(window) for window in self.family()}

    def place(self, window):
        g = self.display.geometry(window)
        return (g.x, g.y, g.width, g.height)

    def button_windows(self):
        """The program's accessible push buttons; with no dialog open, its button windows."""
        return [node for node in self.display.accessible_objects("zorplin") if node["role"] == "push button"]


class PlacesMixin:
    def test_each_window_is_a_push_button_named_by_its_face_where_the_window_is(self):
        # Listed from the start, before any input reaches the program.
        self.wait_for(lambda: len(self.button_windows()) == 1, "the parent over AT-SPI")
        self.make_clones(2)
        nodes = self.wait_for(lambda: len(self.button_windows()) == 3 and self.button_windows(),
                              "three button windows over AT-SPI")
        self.assertEqual(sorted(tuple(node["extents"]) for node in nodes), sorted(self.window_places()))
        for node in nodes:
            with self.subTest(extents=node["extents"]):
                self.assertEqual((node["name"], node["role"], node["description"]), ("OK", "push button", ""))
                self.assertIn("focusable", node["states"])
                self.assertIn("Press", node["actions"])


class AccessibleButtonsTest(PlacesMixin, AccessibleCase):
    def test_the_press_action_makes_a_clone_and_the_focus_is_reported_and_taken(self):
        [clone] = self.make_clones(1)
        self.wait_for(lambda: self.display.accessible_action("zorplin", "OK", "push button", "Press"),
                      "a button's press action over AT-SPI")
        self.wait_windows(CLONE, 2)
        with self.display.accessible_events("focus:") as listener:
            # The window manager gives it, or a tool asks for it.
            for window, by_tool in ((clone, False), (self.main, True)):
                if by_tool:
                    self.assertTrue(self.display.accessible_action("zorplin", "OK", "push button", "SetFocus",
                                                                   self.place(window)))
                else:
                    self.focus(window)
                self.wait_for(lambda: self.display.focused() == window, "the focus on window %d" % window)
                self.wait_for(lambda: len(listener.events()) >= (1 if window == clone else 2),
                              "a focus event for window %d" % window)
                self.assertEqual(listener.events()[-1][2:], ("OK", "push button"))
                focused = [node for node in self.button_windows() if "focused" in node["states"]]
                self.assertEqual([tuple(node["extents"]) for node in focused], [self.place(window)])

    def test_a_new_face_text_renames_every_button(self):
        self.make_clones(1)
        # Every window's object exists once a tool has read the tree.
        self.wait_for(lambda: len(self.button_windows()) == 2, "two button windows over AT-SPI")
        with self.display.accessible_events("object:property-change:accessible-name") as listener:
            self.choose(self.open_menu(self.main), "o")
            self.wait_windows(OPTIONS, 1)
            self.display.key("H", "i", "Return")  # the face text is selected: typing replaces it
            self.wait_for(lambda: not self.display.windows(OPTIONS), "the Options dialog to close")
            renamed = lambda: [e for e in listener.events() if e[2:] == ("Hi", "push button")]  # noqa: E731
            self.wait_for(lambda: len(renamed()) == 2, "a name change for each button window")
        self.assertEqual(sorted(node["name"] for node in self.button_windows()), ["Hi", "Hi"])


class ScaledAccessibleButtonsTest(PlacesMixin, AccessibleCase):
    """At a device pixel ratio of 2 the places are still the X server's device pixels."""

    ENV = dict(AccessibleCase.ENV, QT_SCALE_FACTOR="2")

