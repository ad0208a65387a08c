"""The installed program: `cmake --install` into a prefix that nobody may write, the files
the desktop reads checked by their validators, and the program run from there by a user who
cannot write the prefix: its settings go to the user's folder and come back."""

import fcntl
import os
import pwd
import shutil
import stat
import subprocess
import tempfile
import unittest
import urllib.parse

import harness
import run_e2e
from dialogs_e2e import OPENER
from run_e2e import MAIN, START_TIMEOUT, ZorplinTest

# The desktop's own launcher runs a menu entry's action: GLib's, with its reading of the
# Exec line's quotes and field codes.
LAUNCH_ACTION = """
import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
Gio.DesktopAppInfo.new_from_filename(sys.argv[1]).launch_action(sys.argv[2], None)
"""


def build_folder():
    return os.path.dirname(run_e2e.BINARY)


def install(prefix):
    subprocess.run(["cmake", "--install", build_folder(), "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)


def set_writable(top, writable):
    """Takes write permission away from everything under top (or gives the owner's back)."""
    for folder, _, names in os.walk(top):
        for path in [folder] + [os.path.join(folder, name) for name in names]:
            mode = os.lstat(path).st_mode
            if stat.S_ISLNK(mode):
                continue
            os.chmod(path, (mode | stat.S_IWUSR) if writable else (mode & ~0o222))


def listing(top):
    """Every path under top with its size and mode."""
    found = {}
    for folder, _, names in os.walk(top):
        for path in [folder] + [os.path.join(folder, name) for name in names]:
            info = os.lstat(path)
            found[os.path.relpath(path, top)] = (info.st_size, info.st_mode)
    return found


def raw_pixels(path, size=None):
    """RGBA bytes of an image, an SVG drawn by librsvg at size pixels."""
    if path.endswith(".svg"):
        png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), path],
                             check=True, capture_output=True).stdout
        source = ["png:-"]
    else:
        png, source = None, [path]
    return subprocess.run(["convert", *source, "-depth", "8", "rgba:-"], input=png, check=True,
                          capture_output=True).stdout


class Installed(unittest.TestCase):
    """One read-only install for the tests of a class."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="zorplin-install-")
        os.chmod(cls.root, 0o755)
        cls.prefix = os.path.join(cls.root, "prefix")
        try:
            install(cls.prefix)
            set_writable(cls.prefix, False)
        except BaseException:
            cls.tearDownClass()
            raise
        cls.program = os.path.join(cls.prefix, "bin", "zorplin")

    @classmethod
    def tearDownClass(cls):
        set_writable(cls.root, True)
        shutil.rmtree(cls.root, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.prefix, *parts)


class InstalledFilesTest(Installed):
    def test_the_install_holds_the_program_and_everything_it_and_the_desktop_read(self):
        for name in ("bin/zorplin", "share/zorplin/zorplin.html", "share/zorplin/zorplin-context-0.html",
                     "share/zorplin/zorplin-context-1.html", "share/zorplin/zorplin-context-6.html",
                     "share/zorplin/installed",
                     "share/applications/org.zorplin.Zorplin.desktop",
                     "share/metainfo/org.zorplin.Zorplin.metainfo.xml",
                     "share/man/man6/zorplin.6.gz", "share/doc/zorplin/copyright",
                     "share/doc/zorplin/changelog.Debian.gz"):
            self.assertTrue(os.path.isfile(self.path(name)), name)
        self.assertTrue(os.access(self.program, os.X_OK))

    def test_menu_entry_appstream_file_and_manual_page_pass_their_checks(self):
        for args in (["desktop-file-validate", self.path("share/applications/org.zorplin.Zorplin.desktop")],
                     ["appstreamcli", "validate", "--no-net",
                      self.path("share/metainfo/org.zorplin.Zorplin.metainfo.xml")]):
            with self.subTest(args[0]):
                result = subprocess.run(args, capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with self.subTest("man"):
            result = subprocess.run(["man", "--warnings", "-l", self.path("share/man/man6/zorplin.6.gz")],
                                    capture_output=True, text=True, env=dict(os.environ, MANWIDTH="80"))
            self.assertEqual((result.returncode, result.stderr), (0, ""))
            self.assertIn("zorplin.ini", result.stdout)

    def test_icons_at_every_size_and_the_scalable_one_draw_the_same_pixels(self):
        icons = self.path("share/icons/hicolor")
        pictures = {}
        for size in (16, 32, 48, 256):
            path = os.path.join(icons, "%dx%d" % (size, size), "apps", "zorplin.png")
            identify = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                                      capture_output=True, text=True).stdout
            self.assertEqual(identify, "%d %d" % (size, size))
            pictures[size] = raw_pixels(path)
        # Not all one colour, and some pixels transparent around the button.
        self.assertGreater(len(set(pictures[32][i:i + 4] for i in range(0, len(pictures[32]), 4))), 3)
        self.assertIn(b"\0\0\0\0", pictures[32])
        svg = os.path.join(icons, "scalable", "apps", "zorplin.svg")
        for size in (32, 256):
            with self.subTest(size=size):
                self.assertEqual(raw_pixels(svg, size), pictures[size])

    def test_help_and_version_need_no_display_and_not_the_lock(self):
        with tempfile.TemporaryDirectory() as runtime:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
            for variable in ("DISPLAY", "WAYLAND_DISPLAY"):
                env.pop(variable, None)
            # A running copy holds the instance lock.
            with open(os.path.join(runtime, harness.INSTANCE_NAME + ".lock"), "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                version = subprocess.run([self.program, "--version"], env=env, capture_output=True,
                                         text=True, timeout=30)
                usage = subprocess.run([self.program, "/?", "--help"], env=env, capture_output=True,
                                       text=True, timeout=30)
                plain = subprocess.run([self.program], env=env, capture_output=True, text=True,
                                       timeout=30)
        self.assertEqual((version.returncode, version.stdout, version.stderr), (0, "Zorplin %s\n" % harness.VERSION, ""))
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("--version", usage.stdout)
        self.assertIn("~/.config/zorplin/zorplin.ini", usage.stdout)
        # Without those it still needs a display, and it says what it tried and what an
        # installed user can do, not a script of the source tree.
        self.assertEqual(plain.returncode, 2, plain.stderr)
        self.assertIn("no X display to show the buttons on (DISPLAY is not set)", plain.stderr)
        self.assertIn("desktop session", plain.stderr)
        self.assertNotIn("scripts/", plain.stderr)


class ReadOnlyInstallTest(Installed, ZorplinTest):
    def setUp(self):
        self.display = self.enterContext(harness.Display())
        if os.geteuid() == 0:
            # Root may write anywhere: borrow an unprivileged user.
            try:
                user = pwd.getpwnam("nobody")
            except KeyError:
                self.skipTest("no user 'nobody' to run the installed program as")
            self.user = (user.pw_uid, user.pw_gid)
        else:
            self.user = None
        self.home = self.private_folder("home")
        self.runtime = self.private_folder("run")
        # The desktop's opener records what the program asks it to open.
        self.stubs = self.private_folder("stubs")
        opener = os.path.join(self.stubs, "xdg-open")
        with open(opener, "w") as file:
            file.write(OPENER.format(status=0))
        os.chmod(opener, 0o755)
        self.opened = os.path.join(self.stubs, "opened.txt")

    def private_folder(self, name):
        path = tempfile.mkdtemp(prefix=name + "-", dir=self.root)
        os.chmod(path, 0o700)
        if self.user is not None:
            os.chown(path, *self.user)
        self.addCleanup(shutil.rmtree, path, True)
        return path

    def start_installed(self):
        log_folder = tempfile.mkdtemp(prefix="run-", dir=self.root)
        os.chmod(log_folder, 0o755)
        self.addCleanup(shutil.rmtree, log_folder, True)
        # Empty is unset for XDG_CONFIG_HOME: the default ~/.config applies.
        env = {"HOME": self.home, "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": "",
               "DBUS_SESSION_BUS_ADDRESS": "", "ZORPLIN_OPENED": self.opened,
               "PATH": self.stubs + os.pathsep + os.environ.get("PATH", "")}
        self.app = self.display.launch([self.program], log_folder, env=env, user=self.user)
        self.addCleanup(self.check_sanitizers, self.app)
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]

    def close_all(self):
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        # A settings file that cannot be written shows a box, and the program waits on it.
        code = self.app.wait_exit(START_TIMEOUT)
        self.assertEqual(code, 0, "program output:\n" + self.app.log())

    def opened_lines(self):
        return harness.recorded_lines(self.opened)

    def settings(self):
        with open(os.path.join(self.home, ".config", "zorplin", "zorplin.ini"), "rb") as file:
            return file.read()

    def test_a_setting_changed_by_a_user_who_cannot_write_the_prefix_comes_back(self):
        before = listing(self.prefix)
        self.start_installed()
        # Its help document is the one in the install's data folder, through its topic's page.
        self.choose(self.open_menu(self.main), "H")  # "ﾍﾙﾌﾟ(&H)"
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        page = "file://" + os.path.realpath(self.path("share", "zorplin", "zorplin-context-0.html"))
        self.assertEqual(self.opened_lines(), [page])
        self.choose(self.open_menu(self.main), "T")  # "自動ｼｬｯﾌﾙ(&T)" on
        self.close_all()
        saved = self.settings()
        self.assertIn(b"\r\nShuffleTimer=1\r\n", saved)
        self.assertIn(b"[Zorplin]\r\nVersion=%s\r\n" % harness.VERSION.encode(), saved)
        folder = os.stat(os.path.join(self.home, ".config", "zorplin"))
        self.assertEqual(stat.S_IMODE(folder.st_mode), 0o700)
        if self.user is not None:
            self.assertEqual(folder.st_uid, self.user[0])

        # The second run reads it: a run that had not would write the timer off again.
        self.start_installed()
        self.close_all()
        self.assertEqual(self.settings(), saved)
        self.assertEqual(listing(self.prefix), before)

    def test_the_menu_entrys_help_action_opens_the_command_line_topic_while_the_program_runs(self):
        # A second install whose prefix holds what an Exec line and a URL must quote.
        odd = os.path.join(tempfile.mkdtemp(prefix="odd-", dir=self.root), "a b%20#é;$x\"q'")
        install(odd)
        self.start_installed()
        for prefix in (self.prefix, odd):
            with self.subTest(prefix=prefix):
                # GLib knows an entry only when its program is on the PATH.
                env = dict(os.environ, ZORPLIN_OPENED=self.opened, PATH=os.pathsep.join(
                    [self.stubs, os.path.join(prefix, "bin"), os.environ.get("PATH", "")]))
                entry = os.path.join(prefix, "share", "applications", "org.zorplin.Zorplin.desktop")
                check = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                before = len(self.opened_lines())
                subprocess.run([harness.SNI_PYTHON, "-c", LAUNCH_ACTION, entry, "Help"], env=env, check=True,
                               timeout=30)
                self.wait_for(lambda: len(self.opened_lines()) > before, "the action to call the opener")
                url = urllib.parse.urlsplit(self.opened_lines()[-1])
                page = os.path.join(prefix, "share", "zorplin", "zorplin-context-1.html")
                self.assertEqual((url.scheme, url.netloc, urllib.parse.unquote(url.path), url.fragment),
                                 ("file", "", page, ""))
                self.assertTrue(os.path.isfile(page))
        # The running copy neither answered nor ended.
        self.assertTrue(self.app.running())
        self.assertEqual(len(self.opened_lines()), 2)
        self.close_all()
