"""A virtual X display with a window manager, and the few X helpers the end-to-end tests need.

Standard library only. Everything runs through the X command-line tools (Xvfb, openbox,
xdotool, xwininfo, xprop, wmctrl, import), so a failing step can be replayed by hand with
DISPLAY set to the display this module started.

    with Display() as display:
        app = display.start_program("build/test/zorplin")
        [main] = display.wait_for_windows("Zorplin Main", 1)
        display.click(main)

Run as a script it takes a screenshot of the program with a few clones:
    python3 harness.py screenshot BINARY OUT.png [CLICKS]
"""

import ctypes
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
from dataclasses import dataclass

REQUIRED_TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "wmctrl", "xdpyinfo")
# Notification areas: an XEmbed system tray (_NET_SYSTEM_TRAY_S0) in a panel at the top, a
# StatusNotifierWatcher on a private session bus, or a real StatusNotifier host with its own
# watcher there, in a panel along the top (Debian's gtk-sni-tray-standalone), which shows the
# items' menus over DBusMenu; dbus-monitor watches what the host asks.
TRAY_TOOLS = {"xembed": ("trayer",), "sni": ("dbus-daemon", "gdbus"),
              "sni-host": ("dbus-daemon", "gdbus", "dbus-monitor", "gtk-sni-tray-standalone")}
SNI_HOST = "gtk-sni-tray-standalone"
SNI_PYTHON = "/usr/bin/python3"  # the interpreter that has Debian's python3-dbus and python3-gi
COMMAND_TIMEOUT = 10.0
# A search walks every window, which a server busy making or destroying a family of
# thousands answers slowly.
SEARCH_TIMEOUT = 60.0
# Qt's D-Bus keeps the interfaces it introspected (the StatusNotifierWatcher's, asked whether
# a host is there when a tray icon is made) to the end of the process.
SYSTEM_LEAKS = ("libdbus-1.so", "libfontconfig.so", "libQt6DBus.so")
# ZORPLIN_E2E_DISPLAYS=FIRST-LAST keeps the virtual displays to those numbers, so that two
# runs on one machine, each given a range of its own, never meet.
DISPLAYS_VARIABLE = "ZORPLIN_E2E_DISPLAYS"
SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def _release():
    """The version (CMakeLists.txt's project()) and date (NEWS.md's newest entry) the build names,
    and the packaging release's version and date (that entry's first "- Package" line)."""
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as file:
        version = re.search(r"project\(Zorplin VERSION ([0-9.]+)", file.read()).group(1)
    with open(os.path.join(SOURCE, "NEWS.md"), encoding="utf-8") as file:
        entry = re.search(r"^## [0-9.]+ \(([0-9-]+)\)$(.*?)(?=^## |\Z)", file.read(), re.M | re.S)
    package = re.search(r"^- Package (\S+) \(([0-9-]+)\): ", entry.group(2), re.M)
    return version, entry.group(1), package.group(1), package.group(2)


VERSION, RELEASE_DATE, PACKAGE_VERSION, PACKAGE_DATE = _release()
# The program's spelling of the date, and the single-instance guard's name.
UPDATES = RELEASE_DATE.replace("-", "/")
INSTANCE_NAME = "Zorplin" + VERSION


# AT-SPI through Debian's pyatspi, which lives with the system interpreter.
ATSPI_PYTHON = "/usr/bin/python3"
ATSPI_DUMP = r"""
import json, sys, pyatspi
def walk(node, depth=0):
    if depth > 30 or node is None:
        return
    try:
        states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
        try:
            box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            extents = [box.x, box.y, box.width, box.height]
        except NotImplementedError:
            extents = None
        try:
            action = node.queryAction()
            actions = [action.getName(i) for i in range(action.nActions)]
        except NotImplementedError:
            actions = []
        relations = []
        for relation in node.getRelationSet():
            kind = pyatspi.relationToString(relation.getRelationType())
            for i in range(relation.getNTargets()):
                target = relation.getTarget(i)
                relations.append([kind, target.name, target.getRoleName()])
        parent = node.parent
        print(json.dumps({"name": node.name, "description": node.description,
                          "role": node.getRoleName(), "states": states, "extents": extents,
                          "actions": actions, "relations": relations,
                          "parent": [parent.name, parent.getRoleName()] if parent is not None else None}),
              flush=True)
        for child in node:
            walk(child, depth + 1)
    except Exception:
        pass
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == sys.argv[1]:
        walk(app)
"""
ATSPI_ACTION = r"""
import json, sys, pyatspi
program, name, role, wanted, where = sys.argv[1:]
where = json.loads(where)
def extents(n):
    box = n.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return [box.x, box.y, box.width, box.height]
for app in pyatspi.Registry.getDesktop(0):
    if app is None or app.name != program:
        continue
    node = pyatspi.findDescendant(app, lambda n: n.name == name and n.getRoleName() == role
                                  and (where is None or extents(n) == where))
    if node is not None:
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) == wanted:
                action.doAction(i)
                print("done")
                sys.exit(0)
"""
ATSPI_LISTEN = r"""
import json, sys, pyatspi
def report(event):
    try:
        name, role = event.source.name, event.source.getRoleName()
    except Exception:
        name, role = None, None
    print(json.dumps([event.type, event.detail1, name, role]), flush=True)
pyatspi.Registry.registerEventListener(report, *sys.argv[1:])
from gi.repository import GLib
GLib.idle_add(lambda: print("ready", flush=True) and False)
pyatspi.Registry.start()
"""


class _Closing:
    """A context manager that closes itself (its close()) at the block's end."""

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class _Watcher(_Closing):
    """A helper process of a test, ended with its group when the watch closes."""

    def close(self):
        _kill_group(self._process)


class AccessibleEvents(_Watcher):
    """An AT-SPI event listener in a process of its own; its output is read as it comes."""

    def __init__(self, env, kinds):
        self._lines = []
        self._process = _spawn([ATSPI_PYTHON, "-u", "-c", ATSPI_LISTEN, *kinds], env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, text=True)
        os.set_blocking(self._process.stdout.fileno(), False)
        wait_until(lambda: self._read() or "ready" in self._lines, 30,
                   what="the AT-SPI listener")

    def _read(self):
        while True:
            line = self._process.stdout.readline()
            if not line:
                return False
            self._lines.append(line.strip())

    def events(self):
        self._read()
        return [tuple(json.loads(line)) for line in self._lines if line.startswith("[")]


class BusMonitor(_Watcher):
    """dbus-monitor in a process of its own, writing to a file."""

    def __init__(self, env, path):
        self._path = path
        with open(path, "wb") as log:
            self._process = _spawn(["stdbuf", "-oL", "dbus-monitor", "--session"], env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        # The bus tells a new connection its name before the monitor prints anything else.
        wait_until(lambda: "member=NameAcquired" in self.text() or self._process.poll() is not None,
                   10, what="dbus-monitor listening")

    def text(self):
        with open(self._path, encoding="utf-8", errors="replace") as log:
            return log.read()


class HarnessError(RuntimeError):
    pass


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_error = _X_ERROR_HANDLER(lambda display, error: 0)


class RootEvents:
    """The creations and maps of the root's children, in the order the X server made them, as
    xev reports them; listening once entered."""

    def __init__(self, display, folder):
        self.display = display
        self.log = os.path.join(folder, "xev.log")
        self._watcher = None

    def __enter__(self):
        with open(self.log, "w") as out:
            self._watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event",
                                              "property"], env=self.display.env, stdout=out,
                                             stderr=subprocess.DEVNULL)

        def listening():
            # A property change on the root reaches xev once it listens.
            self.display.run(["xprop", "-root", "-f", "_ZORPLIN_PING", "8s", "-set", "_ZORPLIN_PING", "x"])
            return "PropertyNotify" in self._read()

        wait_until(listening, 10, what="xev listening on the root")
        return self

    def __exit__(self, *exc):
        self._watcher.terminate()
        self._watcher.wait(5)

    def _read(self):
        with open(self.log) as f:
            return f.read()

    def order(self, windows, timeout=10.0):
        """"C" for each creation and "M" for each map of the windows, in the server's order,
        once every one of them has both."""
        windows = set(windows)

        def seen():
            lines = self._read().splitlines()
            out = []
            for event, detail in zip(lines, lines[1:]):
                kind = event.split(" ", 1)[0]
                if kind in ("CreateNotify", "MapNotify") and "window 0x" in detail:
                    if int(detail.split("window ")[1].split(",")[0], 16) in windows:
                        out.append(kind[0])
            return "".join(out) if len(out) >= 2 * len(windows) else None

        return wait_until(seen, timeout, what="the creations and maps of %d windows in xev's log" % len(windows))


class DamageWatch(_Closing):
    """The colours one pixel of a window takes, read again after each DAMAGE report on the
    window: a repaint cannot slip between two samples, as it can between screenshots.

        with DamageWatch(display.name, window, 5, 5) as watch:
            watch.wait(lambda colours: len(set(colours)) > 1, 10, "a second colour")
    """

    def __init__(self, display_name, window, x, y):
        self._x11 = x11 = ctypes.CDLL("libX11.so.6")
        self._xdamage = xdamage = ctypes.CDLL("libXdamage.so.1")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XPending", "XSync", "XCloseDisplay", "XConnectionNumber", "XNextEvent"):
            getattr(x11, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else []) + (
                [ctypes.c_void_p] if name == "XNextEvent" else [])
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
        xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                                  ctypes.POINTER(ctypes.c_int)]
        xdamage.XDamageCreate.restype = ctypes.c_ulong
        xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        # A window gone mid-read is an error Xlib's default handler would end this process for.
        x11.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        x11.XSetErrorHandler(_ignore_x_error)
        self._dpy = x11.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise HarnessError("cannot open %s for DAMAGE reports" % display_name)
        events, errors = ctypes.c_int(), ctypes.c_int()
        if not xdamage.XDamageQueryExtension(self._dpy, ctypes.byref(events), ctypes.byref(errors)):
            raise HarnessError("%s has no DAMAGE extension" % display_name)
        self._notify = events.value  # XDamageNotify is the extension's first event
        self._window, self._x, self._y = window, x, y
        # XDamageReportNonEmpty: one report until the damage is subtracted again.
        self._damage = xdamage.XDamageCreate(self._dpy, window, 3)
        x11.XSync(self._dpy, 0)
        self.colours = [self._read()]

    def _read(self):
        image = self._x11.XGetImage(self._dpy, self._window, self._x, self._y, 1, 1, 0xFFFFFFFF, 2)
        if not image:
            return None
        pixel = self._x11.XGetPixel(image, 0, 0)
        image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        return "#%06X" % (pixel & 0xFFFFFF)

    def wait(self, predicate, timeout, what):
        """Reads the pixel after each report until predicate(colours) holds; raises
        TimeoutError naming what after timeout seconds."""
        deadline = time.monotonic() + timeout
        event = ctypes.create_string_buffer(192)  # an XEvent
        while not predicate(self.colours):
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("gave up after %.1f s waiting for %s (colours read: %s)"
                                   % (timeout, what, " ".join(map(str, self.colours))))
            if not self._x11.XPending(self._dpy):
                select.select([self._x11.XConnectionNumber(self._dpy)], [], [], left)
                continue
            self._x11.XNextEvent(self._dpy, event)
            if ctypes.c_int.from_buffer(event).value & 0x7F == self._notify:
                self._xdamage.XDamageSubtract(self._dpy, self._damage, 0, 0)
                self.colours.append(self._read())
        return self.colours

    def close(self):
        if self._dpy:
            self._xdamage.XDamageDestroy(self._dpy, self._damage)
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None


class RootPropertyWatch(_Closing):
    """Reports the first time a property of the root window is set, from a connection that
    listens from the moment this is made, so a writer started afterwards cannot slip by.

        with RootPropertyWatch(display.name, "_NET_SUPPORTING_WM_CHECK") as watch:
            display.spawn_window_manager()
            watch.wait(10)
    """

    _PROPERTY_NOTIFY = 28
    _PROPERTY_CHANGE_MASK = 1 << 22

    def __init__(self, display_name, name):
        self._x11 = x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        for function in ("XPending", "XConnectionNumber", "XCloseDisplay"):
            getattr(x11, function).argtypes = [ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self._dpy = x11.XOpenDisplay(display_name.encode())
        if not self._dpy:
            raise HarnessError("cannot open %s to watch the root window" % display_name)
        self._root = x11.XDefaultRootWindow(self._dpy)
        self._atom = x11.XInternAtom(self._dpy, name.encode(), 0)
        self._name = name
        x11.XSelectInput(self._dpy, self._root, self._PROPERTY_CHANGE_MASK)
        x11.XSync(self._dpy, 0)

    def wait(self, timeout):
        """Returns once the property was set; raises TimeoutError after timeout seconds."""
        deadline = time.monotonic() + timeout
        # An XPropertyEvent as longs: type, serial, send_event, display, window, atom, time, state.
        event = (ctypes.c_long * 24)()
        while True:
            while self._x11.XPending(self._dpy):
                self._x11.XNextEvent(self._dpy, event)
                if (event[0] & 0xFFFFFFFF == self._PROPERTY_NOTIFY and event[4] == self._root
                        and event[5] == self._atom and event[7] & 0xFFFFFFFF == 0):
                    return
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("gave up after %.1f s waiting for %s on the root window" % (timeout, self._name))
            select.select([self._x11.XConnectionNumber(self._dpy)], [], [], left)

    def close(self):
        if self._dpy:
            self._x11.XCloseDisplay(self._dpy)
            self._dpy = None



@dataclass(frozen=True)
class WindowManager:
    """How a window manager is started as a session starts it, and how to know it is up.

    command: its command line; home: it runs with a private HOME and XDG folders (else in the
    display's environment as it is); files: ((path under that HOME, text or a function
    giving it), …) written first; bus: it wants a session bus (the display's own); work_area:
    it sets _NET_WORKAREA, which then says it is up (else _NET_SUPPORTING_WM_CHECK alone)."""
    command: tuple
    home: bool = True
    files: tuple = ()
    bus: bool = False
    work_area: bool = True


def _i3_config():
    # Debian's default configuration without its exec lines (autostart entries, a screen
    # locker, a network applet): the keys, the floating modifier and the bar stay.
    try:
        with open("/etc/i3/config", encoding="utf-8") as file:
            lines = file.read().splitlines()
    except OSError:
        lines = ["font pango:monospace 8"]
    return "\n".join(line for line in lines if not line.lstrip().startswith("exec")) + "\n"


# A private HOME and XDG_CONFIG_HOME keep each window manager from the user's own settings;
# GSettings stays in memory. openbox runs as every other test has always had it.
WINDOW_MANAGERS = {
    "openbox": WindowManager(("openbox", "--sm-disable"), home=False),
    "mutter": WindowManager(("mutter", "--x11", "--replace", "--sm-disable"), bus=True),
    "xfwm4": WindowManager(("xfwm4", "--replace", "--sm-client-disable"), bus=True),
    "metacity": WindowManager(("metacity", "--replace", "--sm-disable"), bus=True),
    "icewm": WindowManager(("icewm-session",)),
    "fluxbox": WindowManager(("startfluxbox",)),
    "i3": WindowManager(("i3",), files=((".config/i3/config", _i3_config),), work_area=False),
}


def display_range():
    """The display numbers ZORPLIN_E2E_DISPLAYS allows, in order; None when it is not set."""
    value = os.environ.get(DISPLAYS_VARIABLE, "").strip()
    if not value:
        return None
    found = re.fullmatch(r"(\d+)-(\d+)", value)
    if not found or int(found.group(1)) > int(found.group(2)):
        raise HarnessError("%s=%s: give FIRST-LAST, e.g. 100-199" % (DISPLAYS_VARIABLE, value))
    return list(range(int(found.group(1)), int(found.group(2)) + 1))


def check_tools(tools=REQUIRED_TOOLS):
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if missing:
        raise HarnessError(
            "missing X tools: %s (bash scripts/setup.sh installs them)" % ", ".join(missing))


def processes(prefix=None):
    """(pid, program, state) of every process running, program as its command line's first
    word (a Windows process under Wine: its executable's Unix path, or the Windows path it was
    started by); only those of the Wine prefix when one is given. Processes that end while
    they are read are left out."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                program = f.read().split(b"\0")[0]
            with open("/proc/%s/stat" % pid, "rb") as f:
                state = f.read().rsplit(b")", 1)[1].split()[0].decode()
            if prefix is not None:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if b"WINEPREFIX=" + prefix.encode() not in f.read().split(b"\0"):
                        continue
        except OSError:
            continue
        found.append((int(pid), program, state))
    return found


def recorded_lines(path):
    """The lines a stand-in wrote to path (an opener, a browser), [] while it wrote none."""
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as file:
        return file.read().splitlines()


class Cases:
    """Runs a script's cases one after another, each whatever became of the ones before:
    prints "TOOL: NAME: ok", or "TOOL: NAME: FAILED" and the traceback, and counts them."""

    def __init__(self, tool):
        self.tool, self.passed, self.failed = tool, 0, 0

    def run(self, name, case, *args, on_failure=None):
        """Runs case(*args); on_failure() after a failure (a case may leave its program
        running). Whether it passed."""
        try:
            case(*args)
        except Exception:  # noqa: BLE001 - reported, and counted as a failure
            print("%s: %s: FAILED" % (self.tool, name))
            traceback.print_exc()
            self.failed += 1
            if on_failure is not None:
                on_failure()
            return False
        self.passed += 1
        print("%s: %s: ok" % (self.tool, name))
        return True

    def end(self):
        """Prints the counts; the script's exit code."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def wait_until(predicate, timeout=10.0, interval=0.2, what="the condition"):
    """Polls predicate until it returns something true and returns that; raises on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError("gave up after %.1f s waiting for %s (last value: %r)"
                               % (timeout, what, value))
        time.sleep(interval)


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int

    @property
    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2

    def inside(self, other):
        return (self.x >= other.x and self.y >= other.y
                and self.x + self.width <= other.x + other.width
                and self.y + self.height <= other.y + other.height)


def _die_with_parent():
    # Children outlive a killed test runner otherwise: ask the kernel to kill them with us.
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _spawn(args, env, **kwargs):
    return subprocess.Popen(args, env=env, start_new_session=True,
                            preexec_fn=_die_with_parent, **kwargs)


def _kill_group(process, timeout=5.0):
    """Ends a process started by _spawn together with everything it started."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
            process.wait(timeout)
        except ProcessLookupError:
            pass
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait(timeout)
    # Anything left in the group that ignored SIGTERM.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass


class Program:
    """A program started on the display, with its output kept in a log file."""

    def __init__(self, process, folder, log_path):
        self.process = process
        self.folder = folder
        self.log_path = log_path

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        """The exit code, or None if the program still runs after timeout seconds."""
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()


class Display:
    """Xvfb on a free display number with a window manager (openbox unless told) on it; torn
    down on exit, also after errors."""

    def __init__(self, width=1280, height=1024, depth=24, tray=None, dock=None, tray_width=None, accessibility=False,
                 window_manager=True, screens=1):
        """tray: "xembed" (trayer), "sni" (a stand-in watcher) or "sni-host" (a real host with
        its watcher, SNI_HOST); dock: with "xembed", the height of a panel along
        the top edge that reserves its strip of the screen (else a 24-pixel one that does not);
        tray_width: with "xembed", a panel of that many pixels from the start (else one that
        grows with its icons); accessibility: with "sni", the accessibility bus running before
        any program starts, as on a desktop (else the first AT-SPI client starts it);
        window_manager: False for a bare server, whose root properties no one rewrites, or the
        name of one of WINDOW_MANAGERS (True: openbox);
        screens: how many screens of that size the server has (:N.0, :N.1, …)."""
        self.size = "%dx%dx%d" % (width, height, depth)
        self.screens = screens
        self.name = None
        self.env = None
        self.tray = tray
        self.dock = dock
        self.tray_width = tray_width
        self.accessibility = accessibility
        self.window_manager = "openbox" if window_manager is True else window_manager
        self._folder = None
        self._server = None
        self._wm = None
        self._window_managers = []
        self._tray = None
        self._bus = None
        self._watcher = None
        self._programs = []

    def __enter__(self):
        wm = WINDOW_MANAGERS[self.window_manager] if self.window_manager else None
        check_tools(REQUIRED_TOOLS + TRAY_TOOLS.get(self.tray, ()) + ((wm.command[0],) if wm else ()))
        try:
            self._folder = tempfile.mkdtemp(prefix="zorplin-e2e-")
            self._start_server()
            # A window manager that wants the session bus shares the display's; for the
            # others the tray's bus starts after them, as it always has.
            if wm and wm.bus:
                self._start_bus()
            if wm:
                self._start_window_manager(wm)
            if self.tray == "sni" and self._bus is None:
                self._start_bus()
            if self.tray == "xembed":
                self._start_tray()
            elif self.tray == "sni":
                self._start_watcher()
                if self.accessibility:
                    self._start_accessibility_bus()
            elif self.tray == "sni-host":
                self._start_host()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        for program in reversed(self._programs):
            _kill_group(program.process)
        self._programs.clear()
        for process in (self._tray, self._watcher, self._bus, *reversed(self._window_managers), self._server):
            if process is not None:
                _kill_group(process)
        self._tray = self._watcher = self._bus = self._wm = self._server = None
        self._window_managers.clear()
        if self._folder is not None:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None

    def _start_server(self):
        numbers = display_range()
        for wanted in numbers or [None]:
            number = self._try_server(wanted)
            if number is not None:
                break
            self._server.wait(COMMAND_TIMEOUT)
        else:
            raise HarnessError("Xvfb did not start on any display of %s=%s: %s"
                               % (DISPLAYS_VARIABLE, os.environ[DISPLAYS_VARIABLE], self._read("xvfb.log")))
        self.name = ":" + number
        # A runtime folder of its own keeps the program's single-instance lock apart from
        # any Zorplin the developer is running, and from other displays' programs.
        self.env = dict(os.environ, DISPLAY=self.name, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=self._folder)
        for variable in ("WAYLAND_DISPLAY", "XAUTHORITY"):
            self.env.pop(variable, None)
        wait_until(lambda: self._ok(["xdpyinfo"]), 10, what="Xvfb on " + self.name)

    def _try_server(self, number):
        """Starts Xvfb on that display number (None: a free one it picks) and returns the
        number once it accepts connections; None when that number is taken."""
        # -displayfd reports the number once the server accepts connections; without a
        # number Xvfb picks a free one itself, so parallel runs cannot race for the same one.
        read_end, write_end = os.pipe()
        log = open(os.path.join(self._folder, "xvfb.log"), "ab")
        try:
            self._server = _spawn(
                ["Xvfb", *([":%d" % number] if number is not None else []), "-displayfd", str(write_end),
                 *(arg for n in range(self.screens) for arg in ("-screen", str(n), self.size)),
                 "-nolisten", "tcp", "-noreset"],
                env=os.environ.copy(), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                pass_fds=(write_end,))
        finally:
            os.close(write_end)
            log.close()
        with os.fdopen(read_end) as reader:
            reported = reader.readline().strip()
        if reported.isdigit():
            return reported
        if number is None:
            raise HarnessError("Xvfb did not start: %s" % self._read("xvfb.log"))
        return None

    def spawn_window_manager(self, *args):
        """Starts the display's window manager (openbox on a bare server), with args such as
        --replace, and returns at once, without waiting for it to take the screen; it ends with
        the display."""
        wm = WINDOW_MANAGERS[self.window_manager or "openbox"]
        env = self.env
        if wm.home:
            # Its configuration is its defaults, plus the files the table gives.
            home = os.path.join(self._folder, "home")
            os.makedirs(home, exist_ok=True)
            for path, text in wm.files:
                path = os.path.join(home, path)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as file:
                    file.write(text() if callable(text) else text)
            env = dict(self.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                       XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                       XDG_CACHE_HOME=os.path.join(home, ".cache"), GSETTINGS_BACKEND="memory")
        log = open(os.path.join(self._folder, (self.window_manager or "openbox") + ".log"), "ab")
        with log:
            process = _spawn([*wm.command, *args], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self._window_managers.append(process)
        return process

    def _start_window_manager(self, wm):
        name = self.window_manager
        log_name = name + ".log"
        self._wm = self.spawn_window_manager()
        # The window manager owns the desktop once it has set the EWMH properties that wmctrl
        # reads (_NET_SUPPORTING_WM_CHECK and its window's name), and the work area where it
        # sets one.
        def up():
            if self._wm.poll() is not None:
                raise HarnessError("%s ended with %s: %s" % (name, self._wm.returncode, self._read(log_name)))
            return self._ok(["wmctrl", "-m"]) and (not wm.work_area or self.work_area())
        try:
            wait_until(up, 20, what="%s on %s" % (name, self.name))
        except TimeoutError as error:
            raise HarnessError("%s: %s" % (error, self._read(log_name))) from None

    def _start_tray(self):
        # No session bus: a desktop's StatusNotifierWatcher there would take the icon.
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        log = open(os.path.join(self._folder, "trayer.log"), "wb")
        with log:
            strut = ["--SetPartialStrut", "true"] if self.dock else []
            width = ["pixel", "--width", str(self.tray_width)] if self.tray_width else ["request"]
            self._tray = _spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", *width,
                                 "--height", str(self.dock or 24), "--SetDockType", "true",
                                 "--transparent", "false", *strut],
                                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        # trayer owns the tray selection before it maps its panel.
        try:
            wait_until(self._tray_panels, 10, what="trayer on " + self.name)
        except TimeoutError as error:
            raise HarnessError("%s: %s" % (error, self._read("trayer.log"))) from None

    def _tray_panels(self):
        return self.search("--onlyvisible", "--class", "^trayer$")

    def _start_bus(self):
        if self._bus is not None:
            return
        address = "unix:path=" + os.path.join(self._folder, "bus")
        log = open(os.path.join(self._folder, "dbus.log"), "wb")
        with log:
            self._bus = _spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=" + address],
                               env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        wait_until(lambda: self._ok(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                     "--object-path", "/org/freedesktop/DBus",
                                     "--method", "org.freedesktop.DBus.GetId"]),
                   10, what="the session bus")

    def _start_watcher(self):
        self._start_bus()
        here = os.path.dirname(os.path.abspath(__file__))
        log = open(os.path.join(self._folder, "watcher.log"), "wb")
        with log:
            watcher = self._watcher = _spawn([SNI_PYTHON, os.path.join(here, "sni_watcher.py")],
                                             env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                             stderr=log)
        try:
            wait_until(lambda: self.watcher_items() is not None or watcher.poll() is not None,
                       10, what="the StatusNotifierWatcher")
        except TimeoutError as error:
            raise HarnessError("%s: %s" % (error, self._read("watcher.log"))) from None
        if watcher.poll() is not None:
            raise HarnessError("the StatusNotifierWatcher ended: %s" % self._read("watcher.log"))

    def _start_host(self):
        self._start_bus()
        # The host's start races its own watcher: now and then it asks the watcher before
        # the watcher's object or name is there, and ends (UnknownObject, ServiceUnknown). It
        # is started again.
        for attempt in range(3):
            log = open(os.path.join(self._folder, "host.log"), "wb")
            with log:
                host = self._tray = _spawn([SNI_HOST, "--watcher", "--top"], env=self.env,
                                           stdin=subprocess.DEVNULL, stdout=log, stderr=log)
            # The host owns the watcher's name before it maps its panel.
            try:
                wait_until(lambda: self._host_panels() or host.poll() is not None, 30,
                           what=SNI_HOST + " on " + self.name)
            except TimeoutError as error:
                raise HarnessError("%s: %s" % (error, self._read("host.log"))) from None
            if host.poll() is None:
                return
            if not any(error in self._read("host.log") for error in ("UnknownObject", "ServiceUnknown")):
                break
        raise HarnessError(SNI_HOST + " ended: " + self._read("host.log"))

    def _host_panels(self):
        panels = self.search("--onlyvisible", "--class", "^%s$" % SNI_HOST)
        return [p for p in panels if self.geometry(p).width > 100]

    def host_menu(self):
        """What the host's open popup menu shows, read over AT-SPI: (label, centre) of each
        menu item or separator (label None) in order, or [] while no popup is shown."""
        shown = []
        for node in self.accessible_objects(SNI_HOST):
            if "showing" not in node["states"] or node["role"] not in ("menu item", "separator"):
                continue
            x, y, width, height = node["extents"]
            centre = (x + width // 2, y + height // 2)
            shown.append((node["name"] if node["role"] == "menu item" else None, centre))
        return shown

    def bus_monitor(self):
        """dbus-monitor on the session bus, listening once this returns; its text() is what it
        printed so far."""
        return BusMonitor(self.env, os.path.join(self._folder, "monitor-%d.log" % len(os.listdir(self._folder))))

    def dbusmenu_call(self, service, method, *args):
        """Calls a method of the item's exported menu (com.canonical.dbusmenu at /MenuBar, where
        Qt puts it) and returns gdbus's answer."""
        return self.run(["gdbus", "call", "--session", "--dest", service, "--object-path", "/MenuBar",
                         "--method", "com.canonical.dbusmenu." + method, "--",
                         *[str(arg) for arg in args]]).stdout

    def _start_accessibility_bus(self):
        # The session bus starts the accessibility bus's launcher, and that bus the registry,
        # for the first client that asks them something.
        self.run([ATSPI_PYTHON, "-c", "import pyatspi; pyatspi.Registry.getDesktop(0).childCount"],
                 timeout=30)

    def watcher_items(self):
        """Bus names of the items registered with the StatusNotifierWatcher; None without one."""
        result = self.run(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher",
                           "--object-path", "/StatusNotifierWatcher", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                           "RegisteredStatusNotifierItems"], check=False)
        if result.returncode != 0:
            return None
        return re.findall(r"'([^']*)'", result.stdout)

    def bus_pid(self, name):
        """The process id of the session bus's connection named name; None if none has it."""
        result = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                           "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID",
                           name], check=False)
        found = re.search(r"uint32 (\d+)", result.stdout)
        return int(found.group(1)) if found else None

    def sni_call(self, service, method, *args):
        """Calls a method of the item's org.kde.StatusNotifierItem and returns gdbus's answer."""
        return self.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                         "/StatusNotifierItem", "--method", "org.kde.StatusNotifierItem." + method,
                         *[str(arg) for arg in args]]).stdout

    def sni_property(self, service, name):
        return self.run(["gdbus", "call", "--session", "--dest", service, "--object-path",
                         "/StatusNotifierItem", "--method", "org.freedesktop.DBus.Properties.Get",
                         "org.kde.StatusNotifierItem", name]).stdout

    def tray_icons(self, program):
        """Ids of the program's mapped windows that the tray has embedded."""
        embedded = set()
        for panel in self._tray_panels():
            tree = self.run(["xwininfo", "-tree", "-id", str(panel)], check=False).stdout
            embedded.update(int(word, 16) for word in tree.split() if word.startswith("0x"))
        return sorted(embedded.intersection(self.program_windows(program)))

    # Accessibility (the session bus starts the accessibility bus)

    def accessible_objects(self, program_name):
        """Every accessible object of the program named program_name, read over AT-SPI, in
        tree order: dicts of name, description, role, states, extents (x, y, width, height
        on the screen), for objects with actions their names, parent ([name, role]) and
        relations ([kind, target's name, target's role])."""
        result = subprocess.run([ATSPI_PYTHON, "-c", ATSPI_DUMP, program_name], env=self.env,
                                capture_output=True, text=True, timeout=60)
        return [json.loads(line) for line in result.stdout.splitlines()]

    def accessible_action(self, program_name, name, role, action, extents=None):
        """Runs the action named action of the program's first accessible object with that
        name and role (and those extents on the screen) over AT-SPI; True when there was one
        to run."""
        where = json.dumps(list(extents) if extents is not None else None)
        result = subprocess.run([ATSPI_PYTHON, "-c", ATSPI_ACTION, program_name, name, role, action, where],
                                env=self.env, capture_output=True, text=True, timeout=60)
        return result.stdout.strip() == "done"

    def accessible_events(self, *kinds):
        """A listener for the AT-SPI events of these kinds ("object:state-changed:focused"),
        listening once this returns; its events() are (kind, detail1, name, role) tuples."""
        return AccessibleEvents(self.env, kinds)

    def _read(self, name):
        with open(os.path.join(self._folder, name), errors="replace") as file:
            return file.read()

    def _ok(self, args):
        try:
            return self.run(args, check=False).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def run(self, args, check=True, timeout=COMMAND_TIMEOUT):
        """Runs an X client on this display and returns the completed process (text output)."""
        result = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise HarnessError("%s failed (%d): %s"
                               % (" ".join(args), result.returncode, result.stderr.strip()))
        return result

    def start_program(self, binary, args=(), env=None, files=None):
        """Runs a fresh copy of binary from a folder of its own, so files it keeps beside
        itself start out absent and stay out of the build tree; files ({name: bytes}) are
        put there first."""
        folder = self.program_folder(binary, files)
        return self.launch([os.path.join(folder, os.path.basename(binary)), *args], folder, env)

    def program_folder(self, binary=None, files=None):
        """A new folder for one program, with a copy of binary and files ({name: bytes})."""
        folder = tempfile.mkdtemp(prefix="program-", dir=self._folder)
        if binary is not None:
            shutil.copy2(binary, os.path.join(folder, os.path.basename(binary)))
        for name, data in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as file:
                file.write(data)
        return folder

    def launch(self, argv, folder, env=None, user=None):
        """Runs argv in folder, its output going to output.log there; the program is ended
        with the display. user: (uid, gid) to run it as, from root."""
        log_path = os.path.join(folder, "output.log")
        program_env = dict(self.env, LSAN_OPTIONS=self._leak_options(), **(env or {}))
        if user is not None:
            # The leak suppressions lie in the display's folder: let the user reach them.
            os.chmod(self._folder, 0o711)
            argv = ["setpriv", "--reuid=%d" % user[0], "--regid=%d" % user[1], "--clear-groups",
                    "--", *argv]
        with open(log_path, "wb") as log:
            process = _spawn(argv, env=program_env, cwd=folder,
                             stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        program = Program(process, folder, log_path)
        self._programs.append(program)
        return program

    def stop(self, program):
        """Ends a program launched here (SIGTERM, as a session's end sends) and waits for it."""
        _kill_group(program.process)
        if program in self._programs:
            self._programs.remove(program)

    def server_pids(self):
        """Process ids of the X server and of the window manager."""
        return self._server.pid, self._wm.pid

    def _leak_options(self):
        # Qt's D-Bus client keeps a buffer of libdbus's to the end of the process, which
        # LeakSanitizer reports at every normal exit of a sanitizer build; fontconfig keeps
        # its configuration, which it reports when the program ends before its first face; QtDBus
        # keeps the meta-object of the watcher's interface that Qt's StatusNotifierItem asked
        # for (QDBusMetaObject::createMetaObject) in its connection past the leak check. Only
        # leaks allocated inside these system libraries are suppressed; the program's own are not.
        path = os.path.join(self._folder, "lsan.supp")
        if not os.path.exists(path):
            with open(path, "w") as supp:
                supp.write("".join("leak:%s\n" % library for library in SYSTEM_LEAKS))
            os.chmod(path, 0o644)
        options = os.environ.get("LSAN_OPTIONS", "")
        return (options + ":" if options else "") + "suppressions=" + path

    # Windows

    def search(self, *criteria, timeout=SEARCH_TIMEOUT):
        """Ids of the windows xdotool's search finds by criteria, sorted. xdotool ends on the
        X error it gets when a window it walks is destroyed under it, printing nothing: such
        a search is made again (it sends nothing to any window), and one that finds none
        gives []. A window reparented while the search walks the tree may be listed twice:
        once."""
        deadline = time.monotonic() + timeout
        while True:
            result = self.run(["xdotool", "search", *criteria], check=False,
                              timeout=max(1.0, deadline - time.monotonic()))
            if result.returncode == 0 or not result.stderr.strip():
                return sorted(set(int(line) for line in result.stdout.split()))
            if "X Error of failed request" not in result.stderr or time.monotonic() > deadline:
                raise HarnessError("xdotool search %s failed (%d): %s"
                                   % (" ".join(criteria), result.returncode, result.stderr.strip()))

    def windows(self, name):
        """Ids of the mapped windows whose name is exactly name."""
        return self.search("--onlyvisible", "--name", "^%s$" % name)

    def wait_for_windows(self, name, count, timeout=10.0):
        """Waits until exactly count windows are named name and returns their ids."""
        found = []

        def settled():
            found[:] = self.windows(name)
            return len(found) == count

        try:
            wait_until(settled, timeout)
        except TimeoutError:
            raise TimeoutError("gave up after %.1f s waiting for %d visible window(s) named %r;"
                               " there are %d" % (timeout, count, name, len(found))) from None
        return list(found)

    def program_windows(self, program, timeout=SEARCH_TIMEOUT):
        """Ids of the mapped windows that carry the program's process id (menus included)."""
        return self.search("--onlyvisible", "--pid", str(program.pid), timeout=timeout)

    def new_window(self, program, before):
        """A mapped window of the program's that is not in before (a set of ids); None if
        none has appeared yet."""
        return next(iter(set(self.program_windows(program)) - before), None)

    def geometry(self, window):
        """Absolute position and size of a window, as xwininfo reports them."""
        fields = {}
        for line in self.run(["xwininfo", "-id", str(window)]).stdout.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return Geometry(int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                        int(fields["Width"]), int(fields["Height"]))

    def wm_state(self, window):
        """The window's WM_STATE as xprop names it ("Normal", "Iconic", "Withdrawn"); None
        while the window has none, which a window manager sets when it takes the window."""
        output = self.run(["xprop", "-id", str(window), "WM_STATE"], check=False).stdout
        found = re.search(r"window state: (\w+)", output)
        return found.group(1) if found else None

    def parent(self, window):
        """The window's parent: the root for a window no window manager has framed."""
        output = self.run(["xwininfo", "-children", "-id", str(window)], check=False).stdout
        found = re.search(r"Parent window id: (0x[0-9a-f]+)", output)
        return int(found.group(1), 16) if found else None

    def active_window(self):
        """The root's _NET_ACTIVE_WINDOW: the window the window manager says holds the
        keyboard; None when it names none."""
        output = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False).stdout
        found = re.search(r"window id # (0x[0-9a-f]+)", output)
        return int(found.group(1), 16) or None if found else None

    def root(self):
        output = self.run(["xwininfo", "-root"]).stdout
        return int(re.search(r"Window id: (0x[0-9a-f]+)", output).group(1), 16)

    def requested(self, window):
        """The place the program mapped the window at (WM_NORMAL_HINTS, user position)."""
        out = self.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]).stdout
        found = re.search(r"user specified location: (-?\d+), (-?\d+)", out)
        return (int(found.group(1)), int(found.group(2))) if found else None

    def work_area(self):
        """_NET_WORKAREA of the first desktop, as a Geometry; None while it is not set."""
        output = self.run(["xprop", "-root", "_NET_WORKAREA"], check=False).stdout
        _, _, values = output.partition("=")
        numbers = [int(value) for value in values.replace(",", " ").split()]
        return Geometry(*numbers[:4]) if len(numbers) >= 4 else None

    def pixel(self, window, x, y):
        """The colour of one pixel of a window, as #RRGGBB; None if it cannot be read."""
        out = self.run(["import", "-window", str(window), "-crop", "1x1+%d+%d" % (x, y),
                        "-depth", "8", "txt:-"], check=False).stdout
        found = re.search(r"#[0-9A-Fa-f]{6}", out)
        return found.group(0).upper() if found else None

    def screen_size(self):
        for line in self.run(["xdpyinfo"]).stdout.splitlines():
            if "dimensions:" in line:
                width, height = line.split()[1].split("x")
                return int(width), int(height)
        raise HarnessError("xdpyinfo shows no screen dimensions")

    # Input

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"]).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def press_for_clones(self, main, count, timeout=10.0):
        """Clicks the parent button until count clones are up, waiting for each."""
        for made in range(1, count + 1):
            self.click(main)
            wait_until(lambda: len(self.windows("Zorplin Clone")) >= made, timeout,
                       what="clone %d" % made)

    def click(self, window, button=1):
        """Moves the pointer to the window's centre and clicks there."""
        x, y = self.geometry(window).centre
        # One xdotool call keeps the move before the click. No --sync: it waits for the
        # pointer to move and so hangs when the pointer is already there.
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def focus(self, window):
        """Activates the window through the window manager, or gives it the focus directly."""
        if not self._ok(["xdotool", "windowactivate", "--sync", str(window)]):
            self.run(["xdotool", "windowfocus", "--sync", str(window)])
        wait_until(lambda: self.focused() == window, 5, what="focus on window %d" % window)

    def focused(self):
        result = self.run(["xdotool", "getwindowfocus"], check=False)
        return int(result.stdout) if result.returncode == 0 and result.stdout.strip() else None

    def key(self, *keys, window=None):
        """Presses keys (xdotool names such as Escape, Down, Return) in turn.

        Without window the keys go through XTEST to whatever holds the keyboard, which is
        what an open menu needs: it grabs the keyboard."""
        target = ["--window", str(window)] if window is not None else []
        self.run(["xdotool", "key", *target, "--delay", "50", *keys])

    def request_close(self, window):
        """Asks the window manager to close the window (_NET_CLOSE_WINDOW); openbox passes it
        on as WM_DELETE_WINDOW, as a click on a close box would."""
        self.run(["wmctrl", "-i", "-c", hex(window)])

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], timeout=30)


def take_screenshot(binary, out, clicks=6):
    """Starts the program on a virtual display, presses its parent button a few times and
    writes a screenshot of the whole screen to out."""
    with Display() as display:
        if shutil.which("xsetroot"):
            display.run(["xsetroot", "-solid", "#3a6ea5"], check=False)
        program = display.start_program(binary)
        try:
            [main] = display.wait_for_windows("Zorplin Main", 1, timeout=20)
        except TimeoutError:
            raise HarnessError("no 'Zorplin Main' window appeared; program output:\n"
                               + program.log()) from None
        display.press_for_clones(main, clicks)
        # Every button drawn: a face, not the root's black, beside its text.
        wait_until(lambda: all(display.pixel(w, 5, 5) not in (None, "#000000")
                               for w in display.windows("Zorplin Main") + display.windows("Zorplin Clone")),
                   20, what="every button's face drawn")
        display.screenshot(out)


def main(argv):
    if len(argv) in (3, 4) and argv[0] == "screenshot":
        take_screenshot(argv[1], argv[2], int(argv[3]) if len(argv) == 4 else 6)
        return 0
    print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (HarnessError, TimeoutError) as error:
        print("harness: %s" % error, file=sys.stderr)
        sys.exit(1)
