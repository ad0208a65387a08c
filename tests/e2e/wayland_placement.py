#!/usr/bin/env python3
"""Which Wayland compositors honour the places the program gives its windows.

    python3 tests/e2e/wayland_placement.py build/test/zorplin [weston] [sway] [mutter]

Each compositor runs headless with XWayland, in a runtime folder of its own; the program runs
on the XWayland display and is driven with xdotool (XTEST) as on Xvfb, with at most 60 windows
(ZORPLIN_WINDOW_CAP), since a tiling compositor can keep presses coming. Positions are read from
the X server (xwininfo) and, where the compositor shows its own view, from there too (weston's
scene graph through weston-debug, sway's tree through swaymsg); mutter is itself the X window
manager of its XWayland, so the X server's view is its own. A place counts as honoured when
the window stands there in every view. Prints one table row per compositor; exits with 1 if a
compositor could not be run at all.

The rows:
  start     the parent stands where the program mapped it (WM_NORMAL_HINTS, user position)
  presses   clones stand where the program mapped them, of the clones made by five presses
  menu      a right click on the parent opens its menu
  shuffle   "ｼｬｯﾌﾙ(&S)" (or, without a menu, the shuffle timer) moves every window to a new
            place inside the screen
  drag      a Shift-drag moves a clone by the pointer's travel
  flee      with Leave=1 a motion onto the parent's face moves it off the pointer
  hide/show "全てのﾎﾞﾀﾝを隠す(&M)" unmaps the family; the tray icon's Activate maps it again,
            the parent at its place and the clones where the program maps them
  tray      the icon registers with a StatusNotifierWatcher on the session bus
  keys      after a press on the parent, Space makes a clone
  views     the X server and the compositor agree on every window's place
"""

import glob
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

MAIN, CLONE = "Zorplin Main", "Zorplin Clone"
WIDTH, HEIGHT = 1280, 1024
TIMEOUT = 30.0
# How long a compositor may take to put a window where it ends up; a row that is still
# not honoured then says no, with what it waited for.
SETTLE_TIMEOUT = 10.0
COMPOSITORS = ("weston", "sway", "mutter")


def version(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True, timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        return "?"
    found = re.search(r"\d+\.\d+(\.\d+)?", out.stdout + out.stderr)
    return found.group(0) if found else "?"


def private_sockets_possible():
    """Whether a compositor can run in a mount namespace of its own (root with unshare)."""
    return os.geteuid() == 0 and shutil.which("unshare") is not None


class Compositor(harness.Display):
    """A headless compositor with XWayland in place of Xvfb and openbox; the harness's
    window, input and tray helpers work on its X display unchanged."""

    def __init__(self, kind, tray="sni"):
        super().__init__(width=WIDTH + 40, height=HEIGHT + 40, tray=tray)
        self.kind = kind
        self._compositor = None
        self.how = ""

    def __enter__(self):
        harness.check_tools((self.kind, "Xwayland"))
        return super().__enter__()

    def _start_server(self):
        # The compositor runs nested in an Xvfb of its own: its X11 backend gives it a seat
        # with a pointer and a keyboard, which XWayland needs to take XTEST input (headless,
        # weston's XWayland breaks the connection of xdotool's first motion).
        super()._start_server()
        self.host = self.name
        folder = self._folder
        os.chmod(folder, 0o700)
        # The compositor's runtime folder: the display's, or under sway as root one of its own
        # that nobody owns, so the program's folders (the display's) stay the user's.
        self.runtime = folder
        if self.kind == "sway" and os.geteuid() == 0:
            self.runtime = os.path.join(folder, "sway")
            os.mkdir(self.runtime, 0o700)
            os.chmod(folder, 0o711)  # nobody passes through to its own folder
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, DISPLAY=self.host)
        for variable in ("WAYLAND_DISPLAY", "XAUTHORITY", "SWAYSOCK"):
            env.pop(variable, None)
        log_path = os.path.join(folder, "compositor.log")
        if self.kind == "weston":
            args = ["weston", "--backend=x11-backend.so", "--xwayland", "--width=%d" % WIDTH,
                    "--height=%d" % HEIGHT, "--socket=wayland-zorplin", "--idle-time=0", "--debug",
                    "--no-config"]
            self.how = "x11 backend nested in Xvfb, desktop shell, --xwayland"
        elif self.kind == "sway":
            config = os.path.join(self.runtime, "sway.config")
            with open(config, "w") as file:
                file.write("output X11-1 resolution %dx%d position 0 0\n" % (WIDTH, HEIGHT))
                file.write("xwayland force\n")
                file.write("exec sh -c 'echo $DISPLAY > %s/x-display'\n" % self.runtime)
            env.update(WLR_BACKENDS="x11", WLR_RENDERER="pixman")
            args = ["sway", "--config", config]
            if os.geteuid() == 0:
                # sway refuses to run as root: the runtime folder and sway go to nobody.
                os.chown(self.runtime, 65534, 65534)
                os.chown(config, 65534, 65534)
                args = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--", *args]
                env["HOME"] = self.runtime
            self.how = "WLR_BACKENDS=x11 nested in Xvfb, pixman renderer, xwayland force"
        else:
            # mutter wants a session bus of its own.
            address = "unix:path=" + os.path.join(folder, "compositor-bus")
            self._compositor_bus = harness._spawn(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            env["DBUS_SESSION_BUS_ADDRESS"] = address
            harness.wait_until(lambda: os.path.exists(address[len("unix:path="):]), 10, what="a bus for mutter")
            args = ["mutter", "--nested", "--wayland", "--wayland-display", "wayland-zorplin"]
            self.how = "--nested --wayland in Xvfb"
        self.compositor_env = env
        if private_sockets_possible():
            # The compositor's XWayland picks its own display number: in a mount namespace of
            # its own, with /tmp/.X11-unix to itself, its socket files cannot meet another
            # server's. Clients reach it by the abstract socket of the same name, and the lock
            # files in the shared /tmp still keep two servers off one number.
            args = ["unshare", "--mount", "--propagation", "private", "--", "sh", "-c",
                    'mount -t tmpfs -o mode=1777 zorplin-x11 /tmp/.X11-unix && exec "$@"', "sh", *args]
        with open(log_path, "wb") as log:
            self._compositor = harness._spawn(args, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                              stderr=subprocess.STDOUT)
        self.name = harness.wait_until(self._x_display, 20, what="XWayland under " + self.kind)
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=folder,
                        WAYLAND_DISPLAY="wayland-zorplin", ZORPLIN_WINDOW_CAP="60")
        self.env.pop("XAUTHORITY", None)
        # mutter's XWayland takes clients with the cookie it writes in the runtime folder.
        cookies = glob.glob(os.path.join(folder, ".mutter-Xwaylandauth.*"))
        if cookies:
            self.env["XAUTHORITY"] = cookies[0]
        if self.kind == "sway" and os.geteuid() == 0:
            # sway's XWayland admits its own user only: nobody lets root in.
            harness.wait_until(lambda: self._ok(["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                                 "--", "xhost", "+si:localuser:root"]), 20, what="xhost")
        harness.wait_until(lambda: self._ok(["xdpyinfo"]), 20, what="XWayland on " + self.name)
        # As under openbox, the program starts once the X window manager names itself: XWayland
        # takes clients before the compositor's window manager runs.
        harness.wait_until(lambda: self._ok(["wmctrl", "-m"]), 20, what="the X window manager of " + self.kind)

    def _x_display(self):
        if self._compositor.poll() is not None:
            raise harness.HarnessError("%s ended: %s" % (self.kind, self._read("compositor.log")[-2000:]))
        if self.kind == "sway":
            path = os.path.join(self.runtime, "x-display")
            return open(path).read().strip() if os.path.exists(path) else None
        log = self._read("compositor.log")
        pattern = r"listening on display (:\d+)" if self.kind == "weston" else r"X11 display (:\d+)"
        found = re.search(pattern, log)
        return found.group(1) if found else None

    def _start_window_manager(self, wm):
        pass  # the compositor is the window manager

    def close(self):
        super().close()
        for process in (self._compositor, getattr(self, "_compositor_bus", None)):
            if process is not None:
                harness._kill_group(process)
        self._compositor = self._compositor_bus = None

    def _frame_offset(self, window):
        """Where the window lies in the top-level X window the compositor composites."""
        tree = self.run(["xwininfo", "-tree", "-id", str(window)]).stdout
        parent = re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1)
        root = re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1)
        if parent == root:
            return 0, 0
        inner, outer = self.geometry(window), self.geometry(int(parent, 16))
        return inner.x - outer.x, inner.y - outer.y

    def compositor_places(self, windows):
        """{window: (x, y)} as the compositor shows them, or None where it shows no view."""
        if self.kind == "sway":
            socket = glob.glob(os.path.join(self.runtime, "sway-ipc.*.sock"))
            out = subprocess.run(["swaymsg", "-s", socket[0], "-t", "get_tree"], capture_output=True,
                                 text=True, timeout=10).stdout
            places = {}

            def walk(node):
                if node.get("window"):
                    r, w = node["rect"], node["window_rect"]
                    places[node["window"]] = (r["x"] + w["x"], r["y"] + w["y"])
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    walk(child)
            walk(json.loads(out))
            return {window: places.get(window) for window in windows}
        if self.kind == "weston":
            env = dict(self.compositor_env, WAYLAND_DISPLAY="wayland-zorplin")
            dump = subprocess.run(["timeout", "3", "weston-debug", "scene-graph"], env=env, capture_output=True,
                                  text=True).stdout
            # Every view but the shell's panel and background; a view that stands at a window's
            # X place (plus its frame's margin) is that window's.
            views = re.findall(r"View \d+ \(([^\n]*)\):\n\s*position: \((-?\d+), (-?\d+)\)", dump)
            views = [(what, x, y) for what, x, y in views if "panel for" not in what and "background for" not in what]
            free = [(int(x), int(y)) for _, x, y in views]
            places = {}
            for window in windows:
                g, (dx, dy) = self.geometry(window), self._frame_offset(window)
                at = [(x + dx, y + dy) for x, y in free]
                places[window] = (g.x, g.y) if (g.x, g.y) in at else (at[0] if len(at) == 1 else "elsewhere")
            return places
        return {window: None for window in windows}


class Run:
    def __init__(self, display, binary):
        self.display, self.binary = display, binary
        self.rows = {}
        self.views_agree = True
        self.views_seen = False

    def note(self, row, honoured, detail=""):
        self.rows[row] = ("yes" if honoured else "no") + (" (%s)" % detail if detail else "")

    def places(self, windows):
        """({window: (x, y)} in the X server's view, the same in the compositor's or None)."""
        x_view = {w: (self.display.geometry(w).x, self.display.geometry(w).y) for w in windows}
        return x_view, self.display.compositor_places(windows)

    def record(self, x_view, other):
        """Notes whether the two views of a settled place agree."""
        for w in x_view:
            if other[w] is not None:
                self.views_seen = True
                if other[w] != x_view[w]:
                    self.views_agree = False

    def settled(self, measure, honoured, what):
        """Measures until honoured(measured) holds, for at most SETTLE_TIMEOUT seconds; returns
        the last measure and, when it never held, what it waited for. The last two items
        of a measure are the X server's and the compositor's views."""
        last = []

        def done():
            last[:] = [measure()]
            return honoured(last[0])
        try:
            harness.wait_until(done, SETTLE_TIMEOUT, what=what)
            waited = ""
        except TimeoutError as error:
            waited = str(error).split(" (last value")[0]
        self.record(*last[0][-2:])
        return last[0], waited

    def wait_windows(self, name, count):
        return self.display.wait_for_windows(name, count, TIMEOUT)

    def menu(self, window, mnemonic):
        """Opens the window's menu with the right button (the keyboard's focus is the
        compositor's to give) and chooses an item by its mnemonic."""
        before = set(self.display.program_windows(self.app))
        self.display.click(window, 3)
        menu = harness.wait_until(lambda: self.display.new_window(self.app, before), 10, what="the menu")
        harness.wait_until(lambda: menu not in self.display.program_windows(self.app)
                           or self.display.key(mnemonic.lower()), 10, what="the menu to close")

    def at_requested(self, windows):
        x_view, other = self.places(windows)
        good = 0
        for w in windows:
            want = self.display.requested(w)
            if x_view[w] == want and other[w] in (None, want):
                good += 1
        return good, x_view, other

    def shuffled(self, before, family, how):
        def moved(views):
            return sum(views[0][w] != before[w] for w in family)

        def inside(views):
            return all(0 <= x <= WIDTH - 50 and 0 <= y <= HEIGHT - 25 for x, y in views[0].values())
        views, waited = self.settled(lambda: self.places(family),
                                     lambda v: moved(v) == len(family) and inside(v), "every window moved")
        self.note("shuffle", not waited and inside(views),
                  "%s: %d of %d moved%s" % (how, moved(views), len(family), "; " + waited if waited else ""))

    def run(self):
        d = self.display
        self.app = d.start_program(self.binary)
        [main] = self.wait_windows(MAIN, 1)
        (good, x_view, other), _ = self.settled(lambda: self.at_requested([main]), lambda r: r[0] == 1,
                                                "the parent at its place")
        self.note("start", good == 1, "asked %s, X %s, compositor %s"
                  % (d.requested(main), x_view[main], other[main] or "-"))
        items = harness.wait_until(d.watcher_items, 10, what="the tray item")
        self.note("tray", len(items) == 1, "StatusNotifierItem registered")

        for made in range(1, 6):
            d.click(main)
            clones = self.wait_windows(CLONE, made)
        family = [main] + clones
        (good, _, _), _ = self.settled(lambda: self.at_requested(clones), lambda r: r[0] == len(clones),
                                       "every clone at its place")
        self.note("presses", good == len(clones), "%d of %d clones where mapped" % (good, len(clones)))

        try:
            before, _ = self.places(family)
            self.menu(main, "S")  # "ｼｬｯﾌﾙ(&S)"
            self.note("menu", True)
            self.shuffled(before, family, "ｼｬｯﾌﾙ(&S)")
        except TimeoutError:
            self.note("menu", False, "no menu window after a right click on the parent")

        clone = clones[-1]
        g = d.geometry(clone)
        x, y = g.centre
        dx, dy = (120 if x < WIDTH / 2 else -120), (80 if y < HEIGHT / 2 else -80)
        d.run(["xdotool", "mousemove", str(x), str(y), "keydown", "shift", "mousedown", "1",
               "mousemove", str(x + dx // 2), str(y + dy // 2), "mousemove", str(x + dx), str(y + dy),
               "mouseup", "1", "keyup", "shift"])
        start = (g.x, g.y)
        want = (start[0] + dx, start[1] + dy)
        # The top-left goes to the pointer less the press point in client coordinates,
        # which the one-pixel frame line offsets by one.
        near = lambda p: p is not None and abs(p[0] - want[0]) <= 2 and abs(p[1] - want[1]) <= 2
        dragged = lambda v: near(v[0][clone]) and (v[1][clone] is None or near(v[1][clone]))
        (end, other), waited = self.settled(lambda: self.places([clone]), dragged, "the clone at the pointer")
        self.note("drag", not waited, "from %s by %+d%+d: X %s, compositor %s%s"
                  % (start, dx, dy, end[clone], other[clone] or "-", "; " + waited if waited else ""))

        if self.rows["menu"].startswith("yes"):
            before, _ = self.places(family)
            self.menu(main, "M")  # "全てのﾎﾞﾀﾝを隠す(&M)"
            try:
                hidden = harness.wait_until(lambda: not d.windows(MAIN) and not d.windows(CLONE), 10,
                                            what="the family hidden")
            except TimeoutError:
                hidden = False
            d.sni_call(items[0], "Activate", 0, 0)
            shown = self.wait_windows(CLONE, len(clones))
            self.wait_windows(MAIN, 1)
            # Shown again, the parent keeps its place and each clone is placed anew.
            (good, _, _), _ = self.settled(lambda: self.at_requested(clones), lambda r: r[0] == len(clones),
                                           "every clone at its place again")
            (after, _), _ = self.settled(lambda: self.places([main]), lambda v: v[0][main] == before[main],
                                         "the parent at its old place")
            self.note("hide/show", bool(hidden) and sorted(shown) == sorted(clones) and after[main] == before[main]
                      and good == len(clones), "parent %s then %s; %d of %d clones where mapped"
                      % (before[main], after[main], good, len(clones)))
        else:
            self.rows["hide/show"] = "not reached (no menu)"

        # As a user does: a press on the parent (a clone), then Space to whatever holds the
        # keyboard (another clone).
        d.click(main)
        self.wait_windows(CLONE, len(clones) + 1)
        d.key("space")
        try:
            self.wait_windows(CLONE, len(clones) + 2)
            self.note("keys", True)
        except TimeoutError:
            self.note("keys", False, "no clone after a press and Space; focus on %s" % d.focused())

        os.kill(self.app.pid, 15)  # ends as "すべて閉じる(&C)" does
        self.app.wait_exit(10)
        if not self.rows["menu"].startswith("yes"):
            # The shuffle timer instead of the menu, every second.
            self.app = d.start_program(self.binary, files={
                "zorplin.ini": b"[Options]\r\nShuffleTimer=1\r\nShuffleInterval=1000\r\n"})
            [main] = self.wait_windows(MAIN, 1)
            d.click(main)
            family = [main] + self.wait_windows(CLONE, 1)
            before, _ = self.places(family)
            self.shuffled(before, family, "the shuffle timer")
            os.kill(self.app.pid, 15)
            self.app.wait_exit(10)
        self.app = d.start_program(self.binary, files={"zorplin.ini": b"[Options]\r\nLeave=1\r\n"})
        [main] = self.wait_windows(MAIN, 1)
        self.settled(lambda: self.at_requested([main]), lambda r: r[0] == 1, "the parent at its place")
        g = d.geometry(main)
        x, y = g.centre
        d.run(["xdotool", "mousemove", str(x - 3), str(y - 2), "mousemove", str(x), str(y)])
        fled = lambda v: v[0][main] != (g.x, g.y) and v[1][main] in (None, v[0][main])
        (end, other), waited = self.settled(lambda: self.places([main]), fled, "the parent off the pointer")
        self.note("flee", not waited, "from %s to X %s, compositor %s%s"
                  % ((g.x, g.y), end[main], other[main] or "-", "; " + waited if waited else ""))
        self.rows["views"] = ("yes" if self.views_agree else "no") if self.views_seen else "X only"


ROWS = ("start", "presses", "menu", "shuffle", "drag", "flee", "hide/show", "tray", "keys", "views")


class Openbox(harness.Display):
    """The reference: Xvfb and openbox, as the end-to-end tests run."""

    def __init__(self):
        super().__init__(width=WIDTH, height=HEIGHT, tray="sni")
        self.how = "Xvfb, openbox --sm-disable"

    def compositor_places(self, windows):
        return {window: None for window in windows}


def measure(kind, binary, env_extra=None):
    versions = {"weston": ["weston", "--version"], "sway": ["sway", "--version"],
                "mutter": ["mutter", "--version"], "openbox": ["openbox", "--version"]}
    with (Openbox() if kind == "openbox" else Compositor(kind)) as display:
        if env_extra:
            display.env.update(env_extra)
        run = Run(display, binary)
        try:
            run.run()
        except (TimeoutError, harness.HarnessError, subprocess.TimeoutExpired) as error:
            run.rows.setdefault("error", str(error).splitlines()[0][:160])
        return "%s %s" % (kind, version(versions[kind])), display.how, run.rows


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    binary = os.path.abspath(argv[1])
    kinds = argv[2:] or [k for k in COMPOSITORS if shutil.which(k)]
    # ZORPLIN_PLACEMENT_ENV="NAME=VALUE ..." adds to the program's environment (experiments).
    extra = dict(item.split("=", 1) for item in os.environ.get("ZORPLIN_PLACEMENT_ENV", "").split())
    failed = False
    for kind in kinds:
        try:
            name, how, rows = measure(kind, binary, extra)
        except (TimeoutError, harness.HarnessError) as error:
            print("%s: could not be run: %s" % (kind, str(error)[:300]))
            failed = True
            continue
        print("%s (%s)" % (name, how))
        xwayland = version(["Xwayland", "-version"])
        print("  XWayland %s" % xwayland)
        for row in ROWS + ("error",):
            if row in rows:
                print("  %-10s %s" % (row, rows[row]))
        sys.stdout.flush()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
