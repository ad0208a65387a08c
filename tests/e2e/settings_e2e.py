"""End-to-end test of the settings file on the real build: a file made by a Windows
program beside the executable is read at start and written back at the end."""

import os
import re
import subprocess
import threading
import time
import unittest

import harness

from run_e2e import CLONE, MAIN, START_TIMEOUT, STEP_TIMEOUT, ZorplinTest


def cp932(text):
    return text.replace("\n", "\r\n").encode("cp932")


# Code page 932 with CR LF, as Windows programs write it, with lines of its own: a
# comment, a blank line and a section with bytes that are no characters.
PREPARED = (cp932("[Fonts]\nText=テスト\n[Options]\nSizeOption=1\nLeave=0x10\n[Window]\nWidth=30\n"
                  "\n; made by hand\n[Mine]\n") + b"X=\x80\xff\x85\x40\r\n")

SAVED = (cp932("[Fonts]\nText=テスト\nName=ＭＳ Ｐゴシック\nColor=-2147483640\nCharset=128\nPitch=0\n"
               "Size=9\nBold=0\nItalic=0\nUnderline=0\nStrikeOut=0\n"
               "[Options]\nSizeOption=1\nLeave=1\nIncrement=1\nShuffleTimer=0\nShuffleInterval=10000\n"
               "[Window]\nWidth=50\n\n; made by hand\nHeight=25\nColor=-2147483633\n[Mine]\n")
         + b"X=\x80\xff\x85\x40\r\n"
         + cp932("[Zorplin]\nVersion=%s\nUpdates=%s\nProduct=Morvak\n" % (harness.VERSION, harness.UPDATES)))
# How every file the program saved begins.
SAVED_HEAD = b"[Zorplin]\r\nVersion=%s\r\n" % harness.VERSION.encode()


class SettingsFileTest(ZorplinTest):
    # The program's name is zorplin, so its settings file is zorplin.ini.
    FILES = {"zorplin.ini": PREPARED}

    def test_a_windows_file_is_read_at_start_and_written_back_at_the_end(self):
        ini = os.path.join(self.app.folder, "zorplin.ini")
        # Fixed size 30 wide is raised to the minimum of 50.
        place = self.display.geometry(self.main)
        self.assertEqual((place.width, place.height), (50, 25))
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), PREPARED, "loading changed the file")

        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + self.app.log())
        with open(ini, "rb") as file:
            saved = file.read()
        self.assertEqual(saved, SAVED)
        # No temporary file was left beside it.
        self.assertEqual(sorted(os.listdir(self.app.folder)), ["output.log", "zorplin", "zorplin.ini"])


class SettingsExtremesTest(ZorplinTest):
    # Values no window system can hold: the backend clamps what it shows, the program
    # keeps what it read and writes it back.
    FILES = {"zorplin.ini": cp932("[Fonts]\nText=OK\nSize=-2147483648\n[Window]\nWidth=2000000000\n"
                                  "[Options]\nSizeOption=1\nShuffleTimer=1\nShuffleInterval=-1\n")
             + bytes(range(256)) * 64}

    def test_values_out_of_reach_start_the_program_and_come_back(self):
        place = self.display.geometry(self.main)
        self.assertEqual(place.width, 32767)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + self.app.log())
        with open(os.path.join(self.app.folder, "zorplin.ini"), "rb") as file:
            lines = file.read().split(b"\r\n")
        for line in (b"Width=2000000000", b"Size=-2147483648", b"ShuffleInterval=-1", b"ShuffleTimer=1"):
            self.assertIn(line, lines)


class SessionEndTest(ZorplinTest):
    # What a session manager sends at log-out, a terminal's hang-up and Ctrl-C.
    def test_each_termination_signal_ends_the_program_as_close_all_does(self):
        import signal

        from run_e2e import BINARY, CLONE, START_TIMEOUT

        program = self.app
        for number, sig in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT)):
            with self.subTest(signal=sig.name):
                if number > 0:
                    program = self.display.start_program(BINARY)
                    self.app = program
                    self.main = self.wait_windows("Zorplin Main", 1, START_TIMEOUT)[0]
                ini = os.path.join(program.folder, "zorplin.ini")
                self.make_clones(2)
                if sig == signal.SIGTERM:
                    # A dialog's own loop is running when the request comes.
                    self.choose(self.open_menu(self.main), "A")  # "ﾊﾞｰｼﾞｮﾝ情報(&A)..."
                    self.wait_windows("About Zorplin", 1)
                self.assertFalse(os.path.exists(ini))
                os.kill(program.pid, sig)
                self.assertEqual(program.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + program.log())
                with open(ini, "rb") as file:
                    saved = file.read()
                self.assertTrue(saved.startswith(SAVED_HEAD), saved)
                self.assertIn(b"[Options]\r\nSizeOption=0\r\nIncrement=1\r\n", saved)
                self.assertEqual(self.display.windows(CLONE), [])


class DisplayGoneTest(ZorplinTest):
    # The X server ends under the running program (a crash, a killed session): the
    # settings are written from the program's state before it exits.
    FILES = {"zorplin.ini": cp932("[Options]\nSizeOption=1\n")}

    def test_the_settings_are_written_when_the_x_connection_breaks(self):
        import signal

        ini = os.path.join(self.app.folder, "zorplin.ini")
        self.make_clones(2)
        # A dialog's own loop is running when the connection goes.
        self.choose(self.open_menu(self.main), "A")  # "ﾊﾞｰｼﾞｮﾝ情報(&A)..."
        self.wait_windows("About Zorplin", 1)
        server, _ = self.display.server_pids()
        os.kill(server, signal.SIGKILL)
        rc = self.app.wait_exit(STEP_TIMEOUT)
        log = self.app.log()
        self.assertEqual(rc, 1, "program output:\n" + log)
        with open(ini, "rb") as file:
            saved = file.read()
        self.assertTrue(saved.startswith(b"[Options]\r\nSizeOption=1\r\nIncrement=1\r\n"), saved)
        self.assertIn(SAVED_HEAD, saved)
        self.assertIn("the X connection broke", log)


class HugeWindowPlaceTest(unittest.TestCase):
    def test_a_window_larger_than_the_work_area_starts_at_its_corner(self):
        # On a bare server, where no window manager moves it: the program's own place.
        from run_e2e import BINARY
        with harness.Display(window_manager=False) as display:
            program = display.start_program(BINARY, files=HugeWindowTest.FILES)
            main = harness.wait_until(lambda: display.windows(MAIN), START_TIMEOUT, what="the parent")[0]
            place = display.geometry(main)
            self.assertEqual((place.x, place.y, place.width, place.height), (0, 0, 32767, 32767), program.log())


def peak_mib(pid):
    """The most memory the process has held at once (VmHWM), in MiB."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise AssertionError("no VmHWM for process %d" % pid)


class HugeWindowTest(ZorplinTest):
    # A size no screen holds: the program keeps it, but what it asks of the X server
    # stays bounded by the screen.
    SIZE = 2147483647
    FILES = {"zorplin.ini": ("[Window]\r\nWidth=%d\r\nHeight=%d\r\n[Options]\r\nSizeOption=1\r\n"
                             % (SIZE, SIZE)).encode()}

    def test_a_window_larger_than_the_screen_costs_no_more_than_the_screen(self):
        place = self.display.geometry(self.main)
        self.assertEqual((place.width, place.height), (min(self.SIZE, 32767),) * 2)
        # The face is drawn where the window is on the screen, all of it in the face's colour
        # away from the frame line and bevel (the root is black).
        def colour(x, y):
            out = self.display.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y),
                                    "-depth", "8", "txt:-"]).stdout
            return re.search(r"#[0-9A-Fa-f]{6}", out).group(0).upper()
        left, top = max(place.x, 0), max(place.y, 0)
        face = colour(left + 10, top + 10)
        self.assertNotEqual(face, "#000000")
        width, height = self.display.screen_size()
        self.assertEqual(colour(width - 10, height - 10), face)
        server, _ = self.display.server_pids()
        for who, pid in (("program", self.app.pid), ("X server", server)):
            self.assertLess(peak_mib(pid), 300, who)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + self.app.log())
        with open(os.path.join(self.app.folder, "zorplin.ini"), "rb") as file:
            lines = file.read().split(b"\r\n")
        self.assertIn(b"Width=%d" % self.SIZE, lines)
        self.assertIn(b"Height=%d" % self.SIZE, lines)


class RestartAfterCloseAllTest(ZorplinTest):
    # A large family, and a file whose save takes a while: the lock of the first
    # instance must stay until its save is done, and a start right after that runs.
    CLONES = 1500
    FILLER = b"".join(b"Key%06d=%s\r\n" % (n, b"x" * 60) for n in range(30000))
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=%d\r\n[Filler]\r\n" % CLONES + FILLER}
    ENV = {"ZORPLIN_WINDOW_CAP": str(CLONES + 10)}

    def count(self, name):
        # A server busy with a thousand windows may not answer a query in time.
        try:
            return len(self.display.windows(name))
        except subprocess.TimeoutExpired:
            return None

    def new_menu(self, before):
        try:
            return self.display.new_window(self.app, before)
        except subprocess.TimeoutExpired:
            return None

    def test_the_lock_is_free_only_once_the_settings_are_written_and_a_new_start_runs(self):
        import fcntl

        from run_e2e import BINARY, START_TIMEOUT

        self.display.click(self.main)
        self.until(lambda: harness.wait_until(lambda: self.count(CLONE) == self.CLONES, 300,
                                              what="the clones"))
        ini = os.path.join(self.app.folder, "zorplin.ini")
        lock = os.open(os.path.join(self.display.env["XDG_RUNTIME_DIR"], harness.INSTANCE_NAME + ".lock"), os.O_RDONLY)
        self.addCleanup(os.close, lock)

        def lock_free():
            try:
                fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            except BlockingIOError:
                return False
            with open(ini, "rb") as file:
                seen.append(file.read())
            fcntl.flock(lock, fcntl.LOCK_UN)
            return True

        # Watched from before the menu key: choosing from the menu may take longer than
        # the whole close.
        seen = []
        stop = threading.Event()

        def watch():
            while not stop.is_set() and not lock_free():
                time.sleep(0.002)

        self.assertFalse(lock_free())
        watcher = threading.Thread(target=watch)
        watcher.start()
        self.addCleanup(watcher.join)
        self.addCleanup(stop.set)
        # The server may still be busy with the family: the menu gets time to open.
        before = set(self.display.program_windows(self.app))
        self.focus(self.main)
        self.display.key("Escape", window=self.main)
        menu = self.until(lambda: harness.wait_until(lambda: self.new_menu(before), 120, what="the menu"))
        self.choose(menu, "C", 120)  # "すべて閉じる(&C)"; the server may still be busy
        harness.wait_until(lambda: seen or not watcher.is_alive(), 120, what="the instance lock to be free")
        self.assertEqual(len(seen), 1, "the instance lock stayed taken")
        self.assertTrue(SAVED_HEAD in seen[0], "the lock was free before the save")
        self.assertTrue(self.FILLER in seen[0], "the save lost the file's own lines")
        second = self.display.start_program(BINARY)
        self.assertEqual(self.app.wait_exit(60), 0, "program output:\n" + self.app.log())
        self.app = second
        self.until(lambda: harness.wait_until(lambda: self.count(MAIN) == 1 and self.count(CLONE) == 0, 120,
                                              what="the second start's parent alone"))
        self.assertTrue(second.running(), "second start output:\n" + second.log())


class FailedSaveAtCloseAllTest(ZorplinTest):
    # The save at the end fails: its box is the last thing shown, and no clone of the
    # family stands behind it.
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=3\r\n"}

    def test_the_box_of_a_failed_save_shows_with_the_clones_gone(self):
        ini = os.path.join(self.app.folder, "zorplin.ini")
        self.display.click(self.main)
        self.wait_windows(CLONE, 3)
        os.chmod(ini, 0o444)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        box = self.wait_windows("Zorplin", 1)[0]
        self.assertEqual(self.display.windows(CLONE), [])
        self.assertTrue(self.app.running())
        self.focus(box)
        self.display.key("Return")
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + self.app.log())
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), self.FILES["zorplin.ini"])

    def test_the_loss_of_the_display_under_that_box_ends_the_program(self):
        import signal

        ini = os.path.join(self.app.folder, "zorplin.ini")
        os.chmod(ini, 0o444)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.wait_windows("Zorplin", 1)
        server, _ = self.display.server_pids()
        os.kill(server, signal.SIGKILL)
        # It ends as a program without a box does when its display goes.
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 1, "program output:\n" + self.app.log())
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), self.FILES["zorplin.ini"])


class TooLargeFileTest(ZorplinTest):
    # A settings file past the bound of 32 MiB: a box names it at the start, the program
    # runs on its defaults, and the file is as it was after the end.
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=3\r\n" + (b";" * 1022 + b"\r\n") * (32 << 10)}
    MAIN_AT_START = False

    def test_the_file_is_named_in_a_box_and_left_as_it_is(self):
        from run_e2e import START_TIMEOUT

        box = self.wait_windows("Zorplin", 1, START_TIMEOUT)[0]
        self.focus(box)
        self.display.key("Return")
        self.main = self.wait_windows(MAIN, 1, START_TIMEOUT)[0]
        # The defaults: one clone per press, not the file's three.
        self.display.click(self.main)
        self.wait_windows(CLONE, 1)
        self.choose(self.open_menu(self.main), "C")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(STEP_TIMEOUT), 0, "program output:\n" + self.app.log())
        with open(os.path.join(self.app.folder, "zorplin.ini"), "rb") as file:
            self.assertTrue(file.read() == self.FILES["zorplin.ini"], "the file changed")
        self.assertEqual(sorted(os.listdir(self.app.folder)), ["output.log", "zorplin", "zorplin.ini"])
