"""End-to-end tests of the program started while the window manager starts, and of a
window manager replaced under a running program."""

import concurrent.futures
import multiprocessing
import os
import time
import unittest

import harness
import run_e2e
from run_e2e import CLONE, MAIN, START_TIMEOUT, STEP_TIMEOUT

TRIES = 20
# The moments a session's start can put the program at: the window manager and the program
# started together (`zorplin & exec openbox`), the program started the moment the window
# manager's check window appears, and 0.1 s after that.
TIMINGS = ("together", "at the check window", "0.1 s after the check window")


def race_binary():
    """The program whose starts race the window manager: the release build beside the test
    build when it is at least as new (scripts/test.sh makes it before the tests run), as
    users run it; the sanitizer build takes several times as long to its first map, so
    its map seldom comes while the window manager is still starting."""
    named = os.environ.get("ZORPLIN_RELEASE_BINARY")
    if named:
        # The test command names the release build it has just made: no guessing there.
        if not os.access(named, os.X_OK):
            raise harness.HarnessError("ZORPLIN_RELEASE_BINARY=%s is no program" % named)
        return named
    release = os.path.join(harness.SOURCE, "build", "release", "zorplin")
    if os.access(release, os.X_OK) and os.path.getmtime(release) >= os.path.getmtime(run_e2e.BINARY):
        return release
    print("startup_e2e: no release build at least as new as %s; its starts seldom meet the race" % run_e2e.BINARY)
    return run_e2e.BINARY


def managed(display, window):
    """What a managed, shown button has not got yet; empty once it has it all."""
    missing = []
    if window not in display.windows(MAIN) + display.windows(CLONE):
        missing.append("mapped")
    if display.wm_state(window) != "Normal":
        missing.append("WM_STATE Normal")
    if display.parent(window) in (None, display.root()):
        missing.append("reparented")
    return missing


def wait_managed(display, program, window, what):
    try:
        harness.wait_until(lambda: not managed(display, window), STEP_TIMEOUT, what=what)
    except TimeoutError:
        raise AssertionError("%s lacks: %s; program %s, its output:\n%s" % (
            what, ", ".join(managed(display, window)), "running" if program.running() else "exited",
            program.log())) from None


def one_start(binary, timing):
    """Starts openbox and the program on a fresh display as the timing says; None when the
    parent and a clone made by a press were shown and managed, else what went wrong."""
    with harness.Display(window_manager=False) as display:
        folder = display.program_folder(binary)
        argv = [os.path.join(folder, os.path.basename(binary))]
        with harness.RootPropertyWatch(display.name, "_NET_SUPPORTING_WM_CHECK") as watch:
            display.spawn_window_manager()
            if timing != "together":
                watch.wait(START_TIMEOUT)
                if timing.startswith("0.1 s"):
                    time.sleep(0.1)  # the scenario's offset, not a wait for anything
            program = display.launch(argv, folder)
        try:
            # The parent's window exists, mapped or not, before any window manager answers.
            [main] = harness.wait_until(lambda: display.search("--name", "^%s$" % MAIN),
                START_TIMEOUT, what="the parent window to exist")
            main = int(main)
            wait_managed(display, program, main, "the parent")
            display.click(main)
            [clone] = display.wait_for_windows(CLONE, 1, STEP_TIMEOUT)
            wait_managed(display, program, clone, "the clone of the first press")
        except (AssertionError, TimeoutError, ValueError) as error:
            return str(error)
        log = program.log()
        if any(marker in log for marker in ("ERROR: AddressSanitizer", "runtime error:")):
            return "the program reported a sanitizer error:\n" + log
        return None


class StartedWithTheWindowManagerTest(unittest.TestCase):
    def test_the_first_button_and_a_clone_appear_whenever_the_window_manager_takes_over(self):
        # Each try has a display of its own; a few at a time keep the run short. Processes,
        # not threads: the harness's children are started with a preexec_fn.
        workers = max(1, min(4, len(os.sched_getaffinity(0)) // 2))
        binary = race_binary()
        print("\nstarts of %s" % binary, end=" ... ", flush=True)
        with concurrent.futures.ProcessPoolExecutor(workers, mp_context=multiprocessing.get_context("fork")) as pool:
            results = {timing: list(pool.map(one_start, [binary] * TRIES, [timing] * TRIES)) for timing in TIMINGS}
        for timing, outcomes in results.items():
            with self.subTest(timing=timing):
                failed = [outcome for outcome in outcomes if outcome is not None]
                self.assertEqual(len(failed), 0, "%d of %d starts %s failed; the first: %s" % (
                    len(failed), TRIES, timing, failed[0] if failed else ""))


class ReplacedWindowManagerTest(run_e2e.ZorplinTest):
    def test_every_button_stays_shown_placed_and_usable_under_the_new_window_manager(self):
        clones = self.make_clones(2)
        buttons = [self.main] + clones
        for window in buttons:
            wait_managed(self.display, self.app, window, "button %d" % window)
        places = {window: self.display.geometry(window) for window in buttons}
        frames = {window: self.display.parent(window) for window in buttons}
        check = self.display.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
        self.display.spawn_window_manager("--replace")
        self.wait_for(lambda: self.display.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout
                      not in (check, ""), "the new window manager's check window")
        # The new window manager frames every button anew, where it stood.
        for window in buttons:
            self.wait_for(lambda: not managed(self.display, window)
                          and self.display.parent(window) != frames[window],
                          "button %d framed by the new window manager" % window)
            self.assertEqual(self.display.geometry(window), places[window])
        # Usable: a press on a clone makes a clone, which is managed too.
        self.display.click(clones[0])
        made = self.wait_windows(CLONE, 3)
        [new] = set(made) - set(clones)
        wait_managed(self.display, self.app, new, "the clone made under the new window manager")
        self.assertTrue(self.app.running(), self.app.log())
