#!/usr/bin/env python3
"""End-to-end tests of the real Zorplin build on a virtual X display.

    python3 tests/e2e/run_e2e.py build/test/zorplin [--module NAME] [TEST...]

With --module, only the tests of tests/e2e/NAME.py (run_e2e for this file's own), as each
ctest e2e_AREA runs them; TEST... keeps the tests whose id contains one of them.

Each test gets its own display, window manager and program instance. Waiting for the X
server is polled with timeouts; no test asserts how long something took.
"""

import os
import re
import signal
import sys
import unittest
import unittest.mock

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MAIN = "Zorplin Main"
CLONE = "Zorplin Clone"
# A sanitizer build starts slowly on a busy machine; these bound hangs, not speed.
START_TIMEOUT = 30.0
STEP_TIMEOUT = 10.0

BINARY = None


class ZorplinTest(unittest.TestCase):
    TRAY = None  # a notification area for the display: "xembed" (trayer) or "sni"
    DOCK = None  # with "xembed": the height of the panel, which then reserves its strip
    FILES = None  # files put beside the program before it starts, {name: bytes}
    ENV = None  # variables added to the program's environment
    ARGS = ()  # the program's command line after its name
    MAIN_AT_START = True  # setUp waits for the parent window
    ACCESSIBILITY = False  # with "sni": the accessibility bus running before the program starts
    X_ERRORS = False  # the test brings about X errors of the program's requests itself

    def setUp(self):
        self.display = self.enterContext(harness.Display(tray=self.TRAY, dock=self.DOCK,
                                                         accessibility=self.ACCESSIBILITY))
        self.app = self.display.start_program(BINARY, args=self.ARGS, env=self.ENV,
                                              files=self.FILES)
        self.addCleanup(self.check_sanitizers, self.app)
        if self.MAIN_AT_START:
            self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]

    def check_sanitizers(self, program):
        """Fails on a sanitizer's report, and on an X error of a request of the program's (which
        the backend writes as a line "X error: ...") unless the test expects one."""
        log = program.log()
        for marker in ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"):
            if marker in log:
                self.fail("the program reported a sanitizer error:\n" + log)
        if not self.X_ERRORS and "X error: " in log:
            self.fail("the X server refused a request of the program's:\n" + log)

    def wait_windows(self, name, count, timeout=STEP_TIMEOUT):
        return self.until(lambda: self.display.wait_for_windows(name, count, timeout))

    def wait_for(self, predicate, what, timeout=STEP_TIMEOUT):
        return self.until(lambda: harness.wait_until(predicate, timeout, what=what))

    def until(self, waiting):
        """Runs a wait; a timeout fails the test with what the program printed."""
        try:
            return waiting()
        except TimeoutError as error:
            self.fail("%s\nprogram %s; its output:\n%s" % (
                error, "running" if self.app.running() else "exited", self.app.log()))

    def make_clones(self, count):
        """Presses the parent count times, one clone per press, and returns the clones."""
        for made in range(1, count + 1):
            # A clone may cover the parent's centre; a press on a clone makes a clone too.
            self.display.click(self.main)
            clones = self.wait_windows(CLONE, made)
        return clones

    def new_window(self, before, what):
        """Waits for a window of the program's that is not in before and returns its id."""
        return self.wait_for(lambda: self.display.new_window(self.app, before), what)

    def open_menu(self, window, key="Escape"):
        """Focuses window, presses key (Esc) and returns the id of the menu that opened."""
        before = set(self.display.program_windows(self.app))
        self.focus(window)
        self.display.key(key, window=window)
        return self.new_window(before, "a context menu after %s" % key)

    def choose(self, menu, mnemonic, timeout=STEP_TIMEOUT):
        """Chooses a menu item by its mnemonic letter, again until the menu has closed.

        A key sent before the menu holds the keyboard goes to the button window, where a
        letter does nothing, so repeating it is safe."""
        def closed():
            if menu not in self.display.program_windows(self.app):
                return True
            self.display.key(mnemonic.lower())
            return False
        self.wait_for(closed, "the menu to take %r and close" % mnemonic, timeout)

    def focus(self, window):
        self.until(lambda: self.display.focus(window))

    def family(self):
        return self.display.windows(MAIN) + self.display.windows(CLONE)


class StartTest(ZorplinTest):
    def test_parent_is_alone_inside_the_work_area_and_sized_to_its_text(self):
        self.assertEqual(self.display.windows(CLONE), [])
        self.assertEqual(len(self.display.windows(MAIN)), 1)
        place = self.display.geometry(self.main)
        work_area = self.display.work_area()
        self.assertTrue(place.inside(work_area), "%s is not inside %s" % (place, work_area))
        # "OK" in the 9-point face font fits in the minimum size, far below the design size.
        self.assertGreaterEqual(place.width, 50)
        self.assertGreaterEqual(place.height, 25)
        self.assertLess(place.width, 100)
        self.assertLess(place.height, 60)

    def test_second_start_exits_with_1_and_leaves_the_first_running(self):
        second = self.display.start_program(BINARY)
        code = second.wait_exit(STEP_TIMEOUT)
        self.assertEqual(code, 1, "second instance output:\n" + second.log())
        self.assertTrue(self.app.running())
        self.assertEqual(self.display.windows(MAIN), [self.main])
        # Still answering: a press on the first instance makes a clone.
        self.make_clones(1)


class AloneTest(unittest.TestCase):
    def test_the_executable_alone_in_an_empty_folder_starts_and_shows_its_parent(self):
        with harness.Display() as display:
            folder = display.program_folder(BINARY)
            self.assertEqual(os.listdir(folder), [os.path.basename(BINARY)])
            program = display.launch([os.path.join(folder, os.path.basename(BINARY))], folder)
            harness.wait_until(lambda: display.windows(MAIN), START_TIMEOUT, what="the parent")
            self.assertTrue(program.running(), program.log())


class RefusedDisplayTest(unittest.TestCase):
    def test_a_display_the_buttons_cannot_be_drawn_on_ends_the_program_with_2(self):
        for args, depth, says in ((("-platform", "offscreen"), 24, "need an X display"),
                                  (("-display", ":199"), 24, "no X display to show the buttons on (\":199\" does not answer)"),
                                  ((), 16, "neither 24-bit nor 30-bit TrueColor")):
            with self.subTest(args=args, depth=depth), harness.Display(depth=depth) as display:
                program = display.start_program(BINARY, args=args)
                code = program.wait_exit(START_TIMEOUT)
                self.assertEqual(code, 2, program.log())
                self.assertIn(says, program.log())
                self.assertEqual(display.windows(MAIN), [])


class SecondScreenTest(unittest.TestCase):
    def test_the_buttons_stand_on_the_screen_the_display_names(self):
        with harness.Display(window_manager=False, screens=2) as display:
            second = display.name + ".1"
            program = display.start_program(BINARY, env={"DISPLAY": second})

            def on(screen, name):
                tree = display.run(["xwininfo", "-display", screen, "-root", "-tree"]).stdout
                return [int(line.split()[0], 16) for line in tree.splitlines() if '"%s"' % name in line]

            harness.wait_until(lambda: on(second, MAIN), START_TIMEOUT, what="the parent on screen 1")
            self.assertEqual(on(display.name + ".0", MAIN), [])
            # It answers there: a press makes a clone on the same screen.
            main = on(second, MAIN)[0]
            place = display.run(["xwininfo", "-display", second, "-id", str(main)]).stdout
            x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", place).group(1))
            y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", place).group(1))
            display.run(["xdotool", "mousemove", "--screen", "1", str(x + 5), str(y + 5), "click", "1"])
            harness.wait_until(lambda: len(on(second, CLONE)) == 1, STEP_TIMEOUT, what="a clone on screen 1")
            self.assertEqual(on(display.name + ".0", CLONE), [])
            self.assertTrue(program.running(), program.log())


class DisplayRangeTest(unittest.TestCase):
    def test_displays_keep_to_the_range_and_a_taken_number_is_passed_over(self):
        # Two free numbers side by side, far above the ones Xvfb picks for itself.
        first = next(n for n in range(700, 900)
                     if not any(os.path.exists(path % m) for m in (n, n + 1)
                                for path in ("/tmp/.X%d-lock", "/tmp/.X11-unix/X%d")))
        with unittest.mock.patch.dict(os.environ, {harness.DISPLAYS_VARIABLE: "%d-%d" % (first, first + 1)}):
            with harness.Display(window_manager=False) as one, harness.Display(window_manager=False) as two:
                self.assertEqual(sorted([one.name, two.name]), [":%d" % first, ":%d" % (first + 1)])
                with self.assertRaisesRegex(harness.HarnessError, "on any display of"):
                    with harness.Display(window_manager=False):
                        pass
        for value in ("12", "9-3", "a-b"):
            with self.subTest(value=value), unittest.mock.patch.dict(os.environ, {harness.DISPLAYS_VARIABLE: value}):
                with self.assertRaisesRegex(harness.HarnessError, "give FIRST-LAST"):
                    harness.display_range()


class OtherPlatformTest(ZorplinTest):
    # A Wayland session's setting, or any other platform list: the program runs on X11.
    ENV = {"QT_QPA_PLATFORM": "wayland;offscreen"}

    def test_another_platform_in_the_environment_runs_on_x11_and_says_so(self):
        self.assertEqual(len(self.display.windows(MAIN)), 1)
        self.make_clones(1)
        self.assertEqual(self.app.log().count("QT_QPA_PLATFORM=wayland;offscreen is not used"), 1, self.app.log())


class JapaneseFontTest(ZorplinTest):
    # A fontconfig that knows only DejaVu: nothing covers the program's Japanese texts.
    MAIN_AT_START = False
    WARNING = "no installed font covers Japanese text"

    def test_a_missing_japanese_font_is_reported_once_at_start(self):
        config = os.path.join(self.app.folder, "..", "fonts.conf")
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]
        self.assertNotIn(self.WARNING, self.app.log())
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, self.app.log())
        with open(config, "w") as file:
            file.write("<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                       "<cachedir>%s</cachedir></fontconfig>" % os.path.join(self.app.folder, "..", "fc-cache"))
        program = self.display.start_program(BINARY, env={"FONTCONFIG_FILE": os.path.abspath(config)})
        self.app = program
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]
        self.make_clones(1)
        self.assertEqual(program.log().count(self.WARNING), 1, program.log())


class CloneTest(ZorplinTest):
    def test_each_press_makes_one_clone_of_the_parents_size(self):
        clones = self.make_clones(3)
        self.assertEqual(len(clones), 3)
        self.assertEqual(self.display.windows(MAIN), [self.main])
        parent = self.display.geometry(self.main)
        work_area = self.display.work_area()
        for clone in clones:
            place = self.display.geometry(clone)
            self.assertEqual((place.width, place.height), (parent.width, parent.height))
            self.assertTrue(place.inside(work_area), "%s is not inside %s" % (place, work_area))

    def test_space_and_enter_make_one_clone_each(self):
        # The keypad's Enter is Enter too.
        for count, key in enumerate(("space", "Return", "KP_Enter"), 1):
            self.focus(self.main)
            self.display.key(key, window=self.main)
            self.wait_windows(CLONE, count)

    def test_close_request_closes_only_that_clone(self):
        clones = self.make_clones(3)
        self.display.request_close(clones[1])
        left = self.wait_windows(CLONE, 2)
        self.assertEqual(left, [clones[0], clones[2]])
        self.assertEqual(self.display.windows(MAIN), [self.main])
        self.assertTrue(self.app.running())


class MenuTest(ZorplinTest):
    def test_escape_opens_the_menu_at_the_top_left_and_shuffle_moves_the_family(self):
        self.make_clones(4)
        windows = self.family()
        before = {window: self.display.geometry(window) for window in windows}
        menu = self.open_menu(self.main)

        parent = before[self.main]
        menu_place = self.display.geometry(menu)
        screen_width, screen_height = self.display.screen_size()
        # Near the screen's right or bottom edge the menu is moved to stay on the screen.
        if (parent.x + menu_place.width <= screen_width
                and parent.y + menu_place.height <= screen_height):
            self.assertLessEqual(abs(menu_place.x - parent.x), 2, (menu_place, parent))
            self.assertLessEqual(abs(menu_place.y - parent.y), 2, (menu_place, parent))

        self.choose(menu, "S")  # "ｼｬｯﾌﾙ(&S)"
        self.wait_for(lambda: any(self.display.geometry(w) != before[w] for w in windows),
                      "a button window to move after the shuffle")
        self.assertEqual(sorted(self.family()), sorted(windows))
        work_area = self.display.work_area()
        for window in windows:
            place = self.display.geometry(window)
            self.assertTrue(place.inside(work_area), "%s is not inside %s" % (place, work_area))

    def test_close_all_ends_the_program_with_0(self):
        self.make_clones(3)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        code = self.app.wait_exit(STEP_TIMEOUT)
        self.assertEqual(code, 0, "program output:\n" + self.app.log())


def _flatten(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from _flatten(test)
        else:
            yield test


def main(argv):
    global BINARY
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    BINARY = os.path.abspath(argv[1])
    sys.modules.setdefault("run_e2e", sys.modules[__name__])
    if not os.access(BINARY, os.X_OK):
        print("run_e2e.py: %s is not an executable program" % BINARY, file=sys.stderr)
        return 2
    try:
        harness.check_tools()
    except harness.HarnessError as error:
        print("run_e2e.py: cannot run the end-to-end tests: %s" % error, file=sys.stderr)
        return 2
    # A runner that gives up on us sends SIGTERM: unwind so that every display is torn down.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    # The tests of this file and of every *_e2e.py module beside it, or of one of them.
    here = os.path.dirname(os.path.abspath(__file__))
    names = argv[2:]
    modules = sorted(name[:-3] for name in os.listdir(here) if name.endswith("_e2e.py"))
    if names[:1] == ["--module"]:
        if len(names) < 2 or names[1] not in modules:
            print("run_e2e.py: --module takes one of %s" % ", ".join(modules), file=sys.stderr)
            return 2
        modules, names = [names[1]], names[2:]
    suite = unittest.TestSuite()
    for module in modules:
        suite.addTests(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]) if module == "run_e2e"
                       else unittest.defaultTestLoader.loadTestsFromName(module))
    if names:
        suite = unittest.TestSuite(t for t in _flatten(suite) if any(n in t.id() for n in names))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A failed subtest stands for its test.
    failed = len({id(getattr(test, "test_case", test)) for test, _ in result.failures + result.errors})
    # A known fault (a test marked as an expected failure) is named with what failed, each
    # time; one that passes fails the run, so that its mark goes.
    for test, trace in result.expectedFailures:
        error = next((line for line in trace.splitlines() if re.match(r"\w+Error: ", line)), trace.strip())
        print("e2e: known fault: %s: %s\n    failed with: %s" % (test.id(), test.shortDescription(), error[:400]))
    for test in result.unexpectedSuccesses:
        print("e2e: a known fault is gone, remove its mark: %s" % test.id())
    print("e2e: %d passed, %d failed, %d skipped, %d known faults, %d known faults passed"
          % (result.testsRun - failed - len(result.skipped) - len(result.expectedFailures)
             - len(result.unexpectedSuccesses), failed, len(result.skipped), len(result.expectedFailures),
             len(result.unexpectedSuccesses)))
    return 0 if result.wasSuccessful() and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
