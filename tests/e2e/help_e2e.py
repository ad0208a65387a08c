"""Help through the desktop's real opener, Debian's xdg-open, on a desktop it does not know
(the bare window manager of these tests) and on one it knows (GNOME, where it hands the
address to gio). The user's browser is a logging stand-in, their default for text/html; each
way into help must hand it a page that leads, as a browser follows it, to the help document
at the asked-for topic."""

import glob
import os
import shutil
import subprocess
import tempfile

import harness
import run_e2e
from install_e2e import LAUNCH_ACTION, Installed
from run_e2e import MAIN, START_TIMEOUT, ZorplinTest
import forwarding

XDG_OPEN = "/usr/bin/xdg-open"
ENTRY = "zorplin-test-browser.desktop"
OPTIONS = "Option"
ABOUT = "About Zorplin"


def help_files():
    """The help document and its pages as the build leaves them beside the program."""
    folder = os.path.dirname(run_e2e.BINARY)
    files = {}
    for path in [os.path.join(folder, "zorplin.html")] + glob.glob(os.path.join(folder, "zorplin-context-*.html")):
        with open(path, "rb") as file:
            files[os.path.basename(path)] = file.read()
    return files


def user_desktop(folder, desktop, log):
    """The environment of a user whose default for text/html is a browser that logs what it
    is handed (a line "entry ADDRESS"), on the desktop named desktop ("" for none). Any other
    way xdg-open may take to a browser ($BROWSER) logs "fallback ADDRESS"."""
    data, config = os.path.join(folder, "data"), os.path.join(folder, "config")
    os.makedirs(os.path.join(data, "applications"))
    os.makedirs(config)
    scripts = {}
    for name in ("entry", "fallback"):
        scripts[name] = os.path.join(folder, name + "-browser")
        with open(scripts[name], "w") as file:
            file.write("#!/bin/sh\nprintf '%%s %%s\\n' %s \"$1\" >> '%s'\n" % (name, log))
        os.chmod(scripts[name], 0o755)
    with open(os.path.join(data, "applications", ENTRY), "w") as file:
        file.write("[Desktop Entry]\nType=Application\nName=Logging browser\nExec=%s %%u\n"
                   "MimeType=text/html;\nNoDisplay=true\n" % scripts["entry"])
    env = {"HOME": folder, "XDG_DATA_HOME": data, "XDG_CONFIG_HOME": config, "XDG_CURRENT_DESKTOP": desktop,
           "DESKTOP_SESSION": "", "GNOME_DESKTOP_SESSION_ID": "", "KDE_FULL_SESSION": "",
           "KDE_SESSION_VERSION": "", "BROWSER": scripts["fallback"]}
    subprocess.run(["xdg-mime", "default", ENTRY, "text/html"], env=dict(os.environ, **env), check=True, timeout=30)
    return env


class BrowserCase:
    """A program beside its help files, for a user whose browser logs what it is handed."""

    DESKTOP = ""

    def setUp(self):
        self.assertTrue(os.access(XDG_OPEN, os.X_OK), "Debian's xdg-utils is not installed (scripts/setup.sh)")
        folder = tempfile.mkdtemp(prefix="zorplin-help-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.browsed = os.path.join(folder, "browsed.txt")
        self.user = user_desktop(folder, self.DESKTOP, self.browsed)
        self.ENV = dict(self.ENV or {}, **self.user)
        self.FILES = help_files()
        super().setUp()

    def browsed_lines(self):
        if not os.path.exists(self.browsed):
            return []
        with open(self.browsed) as file:
            return file.read().splitlines()

    def assert_browsed_topic(self, count, context, document):
        """Waits for the browser's count-th request and checks it leads to document at the
        topic of context."""
        self.wait_for(lambda: len(self.browsed_lines()) >= count, "the browser to be handed page %d" % count)
        self.assertEqual(len(self.browsed_lines()), count, self.browsed_lines())
        way, opened = self.browsed_lines()[-1].split(" ", 1)
        self.assertEqual(way, "entry", "xdg-open took another way to a browser: %s" % opened)
        self.assertEqual(forwarding.reaches_topic(opened, context), document)

    def document(self):
        return os.path.join(os.path.realpath(self.app.folder), "zorplin.html")


class RunningProgramWays(BrowserCase):
    def open_dialog(self, accelerator, title):
        self.choose(self.open_menu(self.main), accelerator)
        dialog = self.wait_windows(title, 1)[0]
        self.until(lambda: harness.wait_until(lambda: self.display.focused() == dialog, 10,
                                              what="focus on the dialog"))
        return dialog

    def options_help_button(self):
        dialog = self.open_dialog("o", OPTIONS)
        # The Help push-button at its place (186, 292, 75 x 25 at 120 pixels per inch).
        box = self.display.geometry(dialog)
        scale = box.width / 287
        self.display.run(["xdotool", "mousemove", str(box.x + round((186 + 75 / 2) * scale)),
                          str(box.y + round((292 + 25 / 2) * scale)), "click", "1"])

    def f1_in_the_menu(self):
        self.menu = self.open_menu(self.main)
        self.display.key("F1")

    def close_the_menu(self):
        # The menu stays open after F1.
        self.wait_for(lambda: self.menu in self.display.program_windows(self.app), "the menu to stay open")
        self.display.key("Escape")
        self.wait_for(lambda: self.menu not in self.display.program_windows(self.app), "Esc to close the menu")

    def close_options(self):
        self.assertTrue(self.display.windows(OPTIONS), "help closed the dialog")
        self.display.key("Escape")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "Esc to close the Options dialog")

    def about_help_button(self):
        self.open_dialog("a", ABOUT)
        # Shift+Tab from OK1Button reaches Help1Button.
        self.display.key("shift+Tab", "Return")

    def test_the_menu_item_f1_and_the_dialogs_help_buttons_reach_their_topics(self):
        def nothing():
            pass
        # The way in, its topic, and what closes what it left open.
        ways = (("the Help item", lambda: self.choose(self.open_menu(self.main), "h"), 0, nothing),
                ("F1 in the menu", self.f1_in_the_menu, 0, self.close_the_menu),
                # The dialog stays open after its Help button: F1 inside it, then it is closed.
                ("the Options dialog's Help button", self.options_help_button, 6, nothing),
                ("F1 in the Options dialog", lambda: self.display.key("F1"), 6, self.close_options),
                ("a Help button of About", self.about_help_button, 0, nothing))
        for count, (way, action, context, after) in enumerate(ways, 1):
            with self.subTest(way):
                action()
                self.assert_browsed_topic(count, context, self.document())
                after()
        self.assertTrue(self.app.running())


class CommandLineWay(BrowserCase):
    ARGS = ("/?",)
    MAIN_AT_START = False  # the About dialog comes first

    def test_the_switch_reaches_the_command_line_topic(self):
        about = self.wait_windows(ABOUT, 1, START_TIMEOUT)[0]
        self.focus(about)
        self.display.key("Return")
        self.assert_browsed_topic(1, 1, self.document())
        self.wait_windows(MAIN, 1)


class DesktopEntryWay:
    """The installed menu entry's Help action, run by GLib's launcher."""

    DESKTOP = ""

    def test_the_menu_entrys_help_action_reaches_the_command_line_topic(self):
        self.assertTrue(os.access(XDG_OPEN, os.X_OK), "Debian's xdg-utils is not installed (scripts/setup.sh)")
        folder = tempfile.mkdtemp(prefix="zorplin-help-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        log = os.path.join(folder, "browsed.txt")
        user = user_desktop(folder, self.DESKTOP, log)
        display = self.enterContext(harness.Display())
        # GLib knows an entry only when its program is on the PATH.
        env = dict(display.env, **user, PATH=os.path.join(self.prefix, "bin") + os.pathsep + os.environ["PATH"])
        entry = self.path("share", "applications", "org.zorplin.Zorplin.desktop")
        subprocess.run([harness.SNI_PYTHON, "-c", LAUNCH_ACTION, entry, "Help"], env=env, check=True, timeout=30)

        def browsed():
            return harness.recorded_lines(log)
        harness.wait_until(browsed, 30, what="the browser to be handed the action's page")
        [line] = browsed()
        way, opened = line.split(" ", 1)
        self.assertEqual(way, "entry", "xdg-open took another way to a browser: %s" % opened)
        self.assertEqual(forwarding.reaches_topic(opened, 1), self.path("share", "zorplin", "zorplin.html"))


class UnknownDesktopTest(RunningProgramWays, ZorplinTest):
    pass


class UnknownDesktopCommandLineTest(CommandLineWay, ZorplinTest):
    pass


class UnknownDesktopEntryTest(DesktopEntryWay, Installed):
    pass


class GnomeTest(RunningProgramWays, ZorplinTest):
    DESKTOP = "GNOME"


class GnomeCommandLineTest(CommandLineWay, ZorplinTest):
    DESKTOP = "GNOME"


class GnomeEntryTest(DesktopEntryWay, Installed):
    DESKTOP = "GNOME"


class NoOpenerTest(ZorplinTest):
    """Where nothing opens web pages (no xdg-open on the PATH), the box says so."""

    TRAY = "sni"  # the session bus, for the accessibility bus
    ACCESSIBILITY = True

    def setUp(self):
        empty = tempfile.mkdtemp(prefix="zorplin-path-")
        self.addCleanup(shutil.rmtree, empty, ignore_errors=True)
        self.ENV = {"PATH": empty, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}
        self.FILES = help_files()
        super().setUp()

    def test_help_says_that_no_program_shows_web_pages(self):
        document = os.path.join(os.path.realpath(self.app.folder), "zorplin.html")
        text = "ヘルプ ファイル %s を開けません。Web ページを表示するプログラムが見つかりません。" % document
        self.choose(self.open_menu(self.main), "h")
        box = self.wait_windows("Zorplin", 1)[0]
        self.wait_for(lambda: text in [node["name"] for node in self.display.accessible_objects("zorplin")],
                      "the box's text over AT-SPI")
        self.focus(box)
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows("Zorplin"), "the box to close")
        self.assertTrue(self.app.running())
