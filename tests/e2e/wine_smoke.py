#!/usr/bin/env python3
"""The Windows build under Wine on a virtual display: start, one parent button inside the work
area; Space and a click make clones; "すべて閉じる(&C)" from the parent's menu ends the program
with exit 0 and the settings file written. With a lowered window cap a press ends in the
standard box and the program goes on; a second start ends at once with 1; the end of the
Windows session (wineboot --end-session) writes the settings file; Shift-drag moves a clone;
the About and Options dialogs open from the menu, take Esc and Enter as they should, and
a face text typed into Options and confirmed with OK reaches the settings file, and its
controls lie inside it; buttons moved by another program are followed; the notification-area
icon docks in an XEmbed tray, and its clicks and task menu work as on Linux; after the shell
starts again the icon is back in the tray, and works.

    python3 tests/e2e/wine_smoke.py ZORPLIN.EXE WINEPREFIX [PROFILE_PROBE.EXE [LIST_WINDOWS.EXE
        [SHELL_RESTART.EXE]]]

With the profile probe (tests/wine/profile_probe.c built for Windows) the settings file the
program wrote is read back through GetPrivateProfileStringA under code page 932. With the
window lister (tests/wine/list_windows.c) the texts of the program's windows are read from
Wine's own window list; the cases that need it fail without it, as the shell's restart does
without its helper (tests/wine/shell_restart.c).

ZORPLIN_WINE_ONLY=TEXT runs only the cases whose names hold TEXT.

Wine's windows are X windows, so the same X tools drive it as the Linux build. Prints one
closing line, "N passed, N failed".
"""

import ctypes
import ctypes.util
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import forwarding  # noqa: E402
import harness  # noqa: E402

WINDOW_TIMEOUT = 60.0  # the first start in a fresh prefix sets the prefix up
# How long an input's effect may take to show: far above the second or so it takes, for a
# loaded machine.
EFFECT_TIMEOUT = 60.0
# Wine's own interface face has no Japanese: menus and boxes draw with the gothic face that
# the setup installs, as a Japanese Windows would with its own. The program's dialogs were
# laid out in "ＭＳ Ｐゴシック"; the prefix draws it with a gothic of the same widths, as
# a Windows that has the face draws it.
FONT_SUBSTITUTES = """Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes]
"Tahoma"="IPAPGothic"
"MS Shell Dlg"="IPAPGothic"
"MS UI Gothic"="IPAPGothic"
"MS PGothic"="Ume P Gothic"
"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af"="Ume P Gothic"
"""


# Windows programs of the tests' own, from the command line.
TOOLS = {}


class WineWindow:
    def __init__(self, depth, handle, pid, visible, klass, text, rect, focused):
        self.depth, self.handle, self.pid, self.visible = depth, handle, pid, visible
        self.klass, self.text = klass, text
        self.rect = rect  # (left, top, right, bottom) on the screen, as Windows has it
        self.focused = focused  # it has its thread's keyboard focus
        self.children = []

    def __repr__(self):
        return "%s(%r, %r)" % (self.klass, self.text, self.children)


def wine_windows(display, prefix):
    """The top-level windows of the prefix's Windows session, each with its children, as the
    window lister reads them (class names and texts as Windows has them)."""
    lister = TOOLS.get("list_windows")
    assert lister, "no window lister given"
    folder = display.program_folder()
    out = os.path.join(folder, "windows")
    subprocess.run(["wine", lister, "Z:" + out.replace("/", "\\")], env=dict(display.env, **wine_env(prefix)),
                   check=True, timeout=WINDOW_TIMEOUT, stdin=subprocess.DEVNULL, capture_output=True)
    tops, stack = [], []
    with open(out, encoding="ascii") as lines:
        for line in lines:
            depth = len(line) - len(line.lstrip("\t"))
            handle, pid, visible, klass, text, rect, focused = line.split()
            window = WineWindow(depth, int(handle, 16), int(pid), visible == "1",
                                *("" if f == "-" else bytes.fromhex(f).decode("utf-8") for f in (klass, text)),
                                tuple(int(n) for n in rect.split(",")), focused == "1")
            del stack[depth:]
            (stack[-1].children if stack else tops).append(window)
            stack.append(window)
    return tops


def message_boxes(display, prefix, caption):
    """The texts of the visible message boxes (dialog class "#32770") with this caption."""
    return [[c.text for c in box.children if c.klass.lower() == "static" and c.text]
            for box in wine_windows(display, prefix)
            if box.visible and box.klass == "#32770" and box.text == caption]


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def shown_cursor(display):
    """The X server's cursor now: (width, height, hot x, hot y, rows), each row a string of
    'X' (opaque black), 'o' (opaque white), '.' (transparent) or '?' (anything else)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xfixes = ctypes.CDLL(ctypes.util.find_library("Xfixes"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    connection = xlib.XOpenDisplay(display.env["DISPLAY"].encode())
    assert connection, "cannot open the display"
    try:
        image = xfixes.XFixesGetCursorImage(connection)
        assert image, "no cursor image"
        c = image.contents
        rows = []
        for y in range(c.height):
            row = ""
            for x in range(c.width):
                argb = c.pixels[y * c.width + x] & 0xFFFFFFFF
                row += {0xFF000000: "X", 0xFFFFFFFF: "o"}.get(argb, "." if argb >> 24 == 0 else "?")
            rows.append(row)
        shown = (c.width, c.height, c.xhot, c.yhot, rows)
        xlib.XFree(image)
        return shown
    finally:
        xlib.XCloseDisplay(connection)


def hand_cursor():
    """The program's hand cursor as its table draws it, read from its source."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "resources",
                          "hand_cursor.cpp")
    with open(source, encoding="utf-8") as file:
        text = file.read()
    table = text[text.index("kRows[32] = {"):]
    rows = re.findall(r'"([.Xo]{32})"', table[:table.index("};")])
    width, height, hot_x, hot_y = map(int, re.search(r"kHandPoint\{(\d+), (\d+), (\d+), (\d+)", text).groups())
    return width, height, hot_x, hot_y, rows


def cp932(text):
    return text.encode("cp932")


def program_windows(display):
    """The mapped X windows of Wine programs named zorplin.exe (menus included)."""
    return set(display.search("--onlyvisible", "--class", "^zorplin\\.exe$"))


def wine_env(prefix):
    return {"WINEPREFIX": prefix, "WINEARCH": "win32", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


def prepare_prefix(display, prefix):
    """Makes the prefix (if new) and gives it the font substitutions, once for each version
    of them."""
    done = os.path.join(prefix, "zorplin-fonts.reg")
    # A Unicode file, for the Japanese face name.
    wanted = FONT_SUBSTITUTES.replace("\n", "\r\n").encode("utf-16")
    if os.path.exists(done):
        with open(done, "rb") as reg:
            if reg.read() == wanted:
                return
    os.makedirs(prefix, exist_ok=True)
    with open(done + ".new", "wb") as reg:
        reg.write(wanted)
    env = dict(display.env, **wine_env(prefix))
    subprocess.run(["wine", "regedit", "/S", done + ".new"], env=env, check=True, timeout=120,
                   stdin=subprocess.DEVNULL, capture_output=True)
    os.replace(done + ".new", done)


def start(display, exe, prefix, env=None, files=None):
    """A fresh copy of exe started under Wine (files beside it: {name: bytes}), and its parent
    window."""
    folder = display.program_folder(exe, files)
    program = display.launch(["wine", os.path.join(folder, os.path.basename(exe))], folder,
                             dict(wine_env(prefix), **(env or {})))
    # A start that ends at once (another instance holds the prefix's mutex) fails here, with
    # its exit code, not after the whole wait.
    harness.wait_until(lambda: display.windows("Zorplin Main") or not program.running(), WINDOW_TIMEOUT,
                       what="the parent window")
    assert program.running(), "the program ended before its window, with %r; output:\n%s" % (
        program.wait_exit(5), program.log())
    [main] = display.wait_for_windows("Zorplin Main", 1, timeout=WINDOW_TIMEOUT)
    settle(display, main)
    return program, main


def huge_parent(display, exe, prefix, probe):
    # A parent wider and taller than the work area starts at the work area's top-left, where
    # it can be seen and pressed: Windows has it there.
    files = {"zorplin.ini": b"[Window]\r\nWidth=2147483647\r\nHeight=2147483647\r\n[Options]\r\nSizeOption=1\r\n"}
    program, main = start(display, exe, prefix, files=files)
    work = display.work_area()
    parents = harness.wait_until(lambda: [w for w in wine_windows(display, prefix) if w.klass == "Zorplin" and w.visible],
                                 WINDOW_TIMEOUT, what="the parent as Windows has it")
    assert [w.rect[:2] for w in parents] == [(work.x, work.y)], "the parent stands at %r, the work area at %r" % (
        [w.rect for w in parents], work)
    close_all(display, program, main)


def clones_mapped_as_made(display, exe, prefix, probe):
    # One press of five clones maps each before the next is made. On a bare server of its
    # own, where the X server reports each map to the root; the prefix is ended before and
    # after, so its programs speak to one display only.
    end_prefix(prefix)
    try:
        with harness.Display(width=1024, height=768, window_manager=False) as bare:
            program, main = start(bare, exe, prefix, files={"zorplin.ini": b"[Options]\r\nIncrement=5\r\n"})
            with harness.RootEvents(bare, program.folder) as events:
                click_on(bare, main)
                clones = harness.wait_until(lambda: len(bare.windows("Zorplin Clone")) == 5 and bare.windows("Zorplin Clone"),
                                            WINDOW_TIMEOUT, what="five clones")
                order = events.order(clones)
            assert order == "CM" * 5, "creations (C) and maps (M) of the five clones: %s" % order
    finally:
        end_prefix(prefix)


def settle(display, main):
    """Without a tray Wine shows a window of its own for the icon the program adds once its
    first button is drawn, and the window manager gives that window the keyboard (a press
    while it maps may be lost): a case goes on once it is there and the parent holds the
    keyboard again, as on a desktop with a tray. That window is moved to the screen's far
    corner, as a user would put it away: where it stood it could cover the whole parent."""
    if display.tray is None:
        [tray] = display.wait_for_windows("Wine System Tray", 1, timeout=WINDOW_TIMEOUT)
        width, height = display.screen_size()
        display.run(["xdotool", "windowmove", str(tray), str(width - 1), str(height - 1)], check=False)
        give_keyboard(display, main)


# Input. Each key and click goes to the window it is meant for, checked before it is sent
# (the keyboard's focus, the window under the pointer), and is sent once: a case then waits for
# its effect, so a lost input fails the case instead of being hidden by a second one.

def holds_keyboard(display, window):
    """Waits until window has the keyboard's focus; a window that never gets it fails here."""
    try:
        harness.wait_until(lambda: display.focused() == window, EFFECT_TIMEOUT,
                           what="the keyboard on window %d" % window)
    except TimeoutError:
        holder = display.focused()
        about = display.run(["xwininfo", "-id", str(holder)], check=False).stdout if holder else ""
        raise AssertionError("window %d never got the keyboard; window %r has it: %s" % (
            window, holder, about.strip())) from None


def give_keyboard(display, window):
    """Activates the window through the window manager, or gives it the focus directly, and
    waits until it has it."""
    if not display._ok(["xdotool", "windowactivate", "--sync", str(window)]):
        display.run(["xdotool", "windowfocus", "--sync", str(window)])
    holds_keyboard(display, window)


def keys_to(display, window, *keys):
    """Presses keys through XTEST once window holds the keyboard (an open menu of the
    program's reads the keys of the window that opened it)."""
    holds_keyboard(display, window)
    display.key(*keys)


def type_to(display, window, text):
    holds_keyboard(display, window)
    display.run(["xdotool", "type", "--delay", "50", text])


def pointer_window(display):
    """The top-level X window under the pointer (the window manager's frame of a managed
    window)."""
    out = display.run(["xdotool", "getmouselocation", "--shell"]).stdout
    return int(dict(line.split("=", 1) for line in out.split())["WINDOW"])


def top_level(display, window):
    """The child of the root that holds window: its frame, or itself when it has none."""
    while True:
        tree = display.run(["xwininfo", "-tree", "-id", str(window)]).stdout
        root = int(re.search(r"Root window id: (0x[0-9a-f]+)", tree).group(1), 16)
        parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", tree).group(1), 16)
        if parent == root:
            return window
        window = parent


def click_at(display, window, x, y, button=1):
    """Clicks at x, y on the screen once the pointer is there over window."""
    point_over(display, window, x, y)
    display.run(["xdotool", "click", str(button)])


def wine_top_at(display, x, y):
    """The visible top-level window that Wine finds at x, y by its own record (the first in
    its stacking order), or None."""
    for w in wine_windows(display, TOOLS["prefix"]):
        if w.visible and w.rect[0] <= x < w.rect[2] and w.rect[1] <= y < w.rect[3]:
            return w
    return None


def wine_checked(display, window):
    """Whether clicks on window are checked against Wine's record too: a button's are. Wine
    gives a click to the window it finds at the point by its own record of the windows'
    places and stacking, which may differ from the X server's for a while (or, for the
    stacking, until the next change)."""
    name = display.run(["xdotool", "getwindowname", str(window)]).stdout.strip()
    return name in ("Zorplin Main", "Zorplin Clone") and TOOLS.get("list_windows") and TOOLS.get("prefix")


def wine_has(display, window, x, y):
    """Whether Wine finds window on top at x, y, where the X server has it (its top-left: a
    window larger than X allows is cut to X's size)."""
    box = display.geometry(window)
    top = wine_top_at(display, x, y)
    name = display.run(["xdotool", "getwindowname", str(window)]).stdout.strip()
    return top is not None and top.text == name and top.rect[:2] == (box.x, box.y)


def input_only(display, window):
    """Whether an X window takes input without showing anything: Wine's window for clipping the
    pointer, which it maps over the screen while a window covering it is in front and which
    passes each click to the window its own record has at the point."""
    return "Class: InputOnly" in display.run(["xwininfo", "-id", str(window)], check=False).stdout


def point_over(display, window, x, y):
    """Moves the pointer to x, y on the screen and waits until it is there over window, as
    the X server has it and, for a button, as Wine has it. One that is not there fails
    here."""
    display.run(["xdotool", "mousemove", str(x), str(y)])
    frame = top_level(display, window)
    try:
        harness.wait_until(lambda: display.pointer() == (x, y) and (
            pointer_window(display) == frame or input_only(display, pointer_window(display))),
            EFFECT_TIMEOUT, what="the pointer at %d, %d over window %d" % (x, y, window))
    except TimeoutError:
        over = pointer_window(display)
        raise AssertionError("the pointer at %d, %d is over %r, not over window %d (frame %d): %s" % (
            x, y, over, window, frame, display.run(["xwininfo", "-id", str(over)], check=False).stdout)) from None
    if wine_checked(display, window) and not wine_has(display, window, x, y):
        raise AssertionError("at %d, %d Wine has %r on top, not window %d at %r" % (
            x, y, wine_top_at(display, x, y), window, display.geometry(window)))


def uncovered_point(display, window):
    """A point of the window that no window above it covers, as the X server stacks them and,
    for a button, as Wine does: its centre when it can be, else the first of the points inside
    its edge. Waits for one while there is none."""
    def find():
        box = display.geometry(window)
        frame = top_level(display, window)
        listing = display.run(["xwininfo", "-root", "-children"]).stdout
        # Bottom first; each line ends in the window's size and its place on the screen.
        order = re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)$",
                           listing, re.MULTILINE)
        ids = [int(w, 16) for w, *_ in order]
        above = []
        for w, width, height, left, top in order[ids.index(frame) + 1:]:
            info = display.run(["xwininfo", "-id", w], check=False).stdout
            if "IsViewable" in info and "Class: InputOnly" not in info:
                above.append((int(left), int(top), int(left) + int(width), int(top) + int(height)))
        # The centre, then every other pixel inside the window's edge.
        candidates = [box.centre] + [(x, y) for y in range(box.y + 2, box.y + min(box.height, 2000) - 2, 2)
                                     for x in range(box.x + 2, box.x + min(box.width, 2000) - 2, 2)]
        name = display.run(["xdotool", "getwindowname", str(window)]).stdout.strip()
        tops = [w for w in wine_windows(display, TOOLS["prefix"]) if w.visible] if wine_checked(display, window) else None
        for x, y in candidates:
            if any(l <= x < r and t <= y < b for l, t, r, b in above):
                continue
            if tops is not None:
                # The first of Wine's windows (in its stacking order) at the point.
                top = next((w for w in tops if w.rect[0] <= x < w.rect[2] and w.rect[1] <= y < w.rect[3]), None)
                if top is None or top.text != name or top.rect[:2] != (box.x, box.y):
                    continue
            return x, y
        return None

    def wine_places():
        return [(w.text, w.rect) for w in wine_windows(display, TOOLS["prefix"]) if w.visible]

    try:
        return harness.wait_until(find, EFFECT_TIMEOUT, what="a point where window %d shows" % window)
    except TimeoutError:
        if not wine_checked(display, window):
            raise AssertionError("no point of window %d at %r shows" % (window, display.geometry(window))) from None
    # On a loaded machine Wine's record of a new button's place may stay at the place it was
    # made at while the X server shows it where the program put it: a move by the window
    # manager, which the program follows, makes them agree. Said, so that it is seen.
    box = display.geometry(window)
    print("wine_smoke: note: Wine has %r, window %d is at %r: moved one pixel through the window manager"
          % (wine_places(), window, box))
    display.run(["xdotool", "windowmove", str(window), str(box.x + 1), str(box.y)])
    try:
        return harness.wait_until(find, EFFECT_TIMEOUT, what="a point where window %d shows" % window)
    except TimeoutError:
        raise AssertionError("no point of window %d at %r shows: Wine has %r" % (
            window, display.geometry(window), wine_places())) from None


def click_on(display, window, button=1):
    """Clicks the window at its centre, or where it shows when that is covered. A window that
    comes over the point before the click is sent (a clone still being placed) makes the
    point be looked for again: nothing was sent yet."""
    for attempt in range(3):
        x, y = uncovered_point(display, window)
        display.run(["xdotool", "mousemove", str(x), str(y)])
        frame = top_level(display, window)
        try:
            harness.wait_until(lambda: display.pointer() == (x, y) and pointer_window(display) != 0, EFFECT_TIMEOUT,
                               what="the pointer at %d, %d" % (x, y))
        except TimeoutError:
            break
        over = pointer_window(display)
        if over == frame or input_only(display, over) or attempt == 2:
            break
    click_at(display, window, x, y, button=button)


def open_menu(display, window):
    """Right-clicks the window's centre; its menu opens, and is returned."""
    before = program_windows(display)
    assert window in before, "window %d is not among the program's shown windows %r" % (window, before)
    click_on(display, window, button=3)
    return harness.wait_until(lambda: next(iter(program_windows(display) - before), None), EFFECT_TIMEOUT,
                              what="the menu of window %d" % window)


def close_all(display, program, main):
    """"すべて閉じる(&C)", the last item of the parent's menu, which opens at the pointer."""
    menu = open_menu(display, main)
    box = display.geometry(menu)
    if os.environ.get("ZORPLIN_WINE_SCREENSHOT"):
        display.screenshot(os.environ["ZORPLIN_WINE_SCREENSHOT"])
    click_at(display, menu, box.x + box.width // 2, box.y + box.height - 9)
    code = program.wait_exit(EFFECT_TIMEOUT)
    assert code == 0, "exit code %r; output:\n%s" % (code, program.log())


def profile_lines(settings):
    """(section, key, value) of every key line of a settings file, as bytes."""
    section = None
    for line in settings.split(b"\r\n"):
        if line.startswith(b"[") and line.endswith(b"]"):
            section = line[1:-1]
        elif b"=" in line:
            key, _, value = line.partition(b"=")
            yield section, key, value


def read_back(display, probe, prefix, ini, entries):
    """What GetPrivateProfileStringA gives for each (section, key) of ini, under code page 932."""
    folder = display.program_folder()
    windows_path = "Z:" + ini.replace("/", "\\")
    with open(os.path.join(folder, "commands"), "w", encoding="ascii") as commands:
        commands.write("A\n")
        for section, key in entries:
            commands.write("R\t%s\t%s\t%s\t-\t4096\n" % (windows_path.encode("cp932").hex(), section.hex(), key.hex()))
    env = dict(display.env, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8", **wine_env(prefix))
    subprocess.run(["wine", probe, "Z:" + os.path.join(folder, "commands").replace("/", "\\"),
                    "Z:" + os.path.join(folder, "answers").replace("/", "\\")], env=env, check=True,
                   timeout=WINDOW_TIMEOUT, stdin=subprocess.DEVNULL, capture_output=True)
    with open(os.path.join(folder, "answers"), encoding="ascii") as answers:
        lines = answers.read().split("\n")
    assert lines[0] == "A 932", "the probe runs under code page %r" % lines[0]
    values = []
    for line in lines[1:1 + len(entries)]:
        _, _, data = line.split(" ")
        values.append(b"" if data == "-" else bytes.fromhex(data))
    return values


def start_press_close(display, exe, prefix, probe):
    # A face text in Japanese from an existing file, and a key of another program's.
    seed = b"[Fonts]\r\nText=" + cp932("テスト") + b"\r\n[Other]\r\nKept=\x83\x41 as it was\r\n"
    folder = display.program_folder(exe, {"zorplin.ini": seed})
    program = display.launch(["wine", os.path.join(folder, os.path.basename(exe))], folder, wine_env(prefix))
    [main] = display.wait_for_windows("Zorplin Main", 1, timeout=WINDOW_TIMEOUT)
    assert display.windows("Zorplin Clone") == [], "a clone before any press"
    geometry = display.geometry(main)
    assert geometry.width > 2 and geometry.height > 2, geometry
    area = display.work_area()
    assert geometry.inside(area), (geometry, area)

    # Space on the window that has the keyboard (the parent at start, then the newest clone)
    # makes a clone either way; so does a click on the parent.
    settle(display, main)
    keys_to(display, main, "space")
    [first] = display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    keys_to(display, first, "space")
    display.wait_for_windows("Zorplin Clone", 2, timeout=EFFECT_TIMEOUT)
    click_on(display, main)
    display.wait_for_windows("Zorplin Clone", 3, timeout=EFFECT_TIMEOUT)

    close_all(display, program, main)
    ini = os.path.join(program.folder, "zorplin.ini")
    with open(ini, "rb") as file:
        settings = file.read()
    for line in (b"[Fonts]", b"Text=" + cp932("テスト"), b"Name=" + cp932("ＭＳ Ｐゴシック"), b"[Window]",
                 b"Kept=\x83\x41 as it was"):
        assert line + b"\r\n" in settings, "%r not in the settings file:\n%r" % (line, settings)
    if probe:
        entries = list(profile_lines(settings))
        theirs = read_back(display, probe, prefix, ini, [(s, k) for s, k, _ in entries])
        for (section, key, value), their in zip(entries, theirs):
            assert their == value, "[%r] %r: the profile functions read %r, the file holds %r" % (
                section, key, their, value)


def cap_box_and_second_start(display, exe, prefix, probe):
    # Two windows at most: the parent and one clone; the next press ends in the box.
    program, main = start(display, exe, prefix, {"ZORPLIN_WINDOW_CAP": "2"})
    click_on(display, main)
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    click_on(display, main)
    [box] = display.wait_for_windows("Zorplin", 1, timeout=EFFECT_TIMEOUT)
    assert program.running(), "the program ended at the cap"
    keys_to(display, box, "Return")
    display.wait_for_windows("Zorplin", 0, timeout=EFFECT_TIMEOUT)
    assert len(display.windows("Zorplin Clone")) == 1

    # The guard is the prefix's named mutex: a second start ends at once with 1.
    second_folder = display.program_folder(exe)
    second = display.launch(["wine", os.path.join(second_folder, os.path.basename(exe))], second_folder,
                            wine_env(prefix))
    code = second.wait_exit(WINDOW_TIMEOUT)
    assert code == 1, "second start: exit code %r" % code
    assert display.windows("Zorplin Main") == [main]
    close_all(display, program, main)


def end_of_session(display, exe, prefix, probe):
    # The end of a Windows session ends the program as closing everything does.
    program, main = start(display, exe, prefix)
    click_on(display, main)
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    ini = os.path.join(program.folder, "zorplin.ini")
    assert not os.path.exists(ini), "settings written before the end"
    subprocess.run(["wine", "wineboot", "--end-session"], env=dict(display.env, **wine_env(prefix)), check=True,
                   timeout=WINDOW_TIMEOUT, stdin=subprocess.DEVNULL, capture_output=True)
    code = program.wait_exit(EFFECT_TIMEOUT)
    assert code == 0, "exit code %r; output:\n%s" % (code, program.log())
    with open(ini, "rb") as file:
        assert b"[Window]\r\n" in file.read()


def lock_after_save(display, exe, prefix, probe):
    # A settings file that takes a while to write: the instance mutex stays until it is
    # written, so a start right after close-all reads what this one saved.
    assert probe, "needs the profile probe"
    filler = b"".join(b"Key%06d=%s\r\n" % (n, b"x" * 60) for n in range(30000))
    program, main = start(display, exe, prefix, files={"zorplin.ini": b"[Filler]\r\n" + filler})
    ini = os.path.join(program.folder, "zorplin.ini")
    folder = display.program_folder()
    with open(os.path.join(folder, "commands"), "w", encoding="ascii") as commands:
        commands.write("M\t%s\t%s\n" % (harness.INSTANCE_NAME.encode().hex(), ("Z:" + ini.replace("/", "\\")).encode().hex()))
    answers = os.path.join(folder, "answers")
    watcher = subprocess.Popen(["wine", probe, "Z:" + os.path.join(folder, "commands").replace("/", "\\"),
                                "Z:" + answers.replace("/", "\\")], env=dict(display.env, **wine_env(prefix)),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def seen():
            return open(answers).read() if os.path.exists(answers) else ""
        harness.wait_until(lambda: seen().startswith("H "), WINDOW_TIMEOUT, what="the probe watching the mutex")
        assert seen().startswith("H 1"), "the mutex was not held while the program ran: %r" % seen()
        before = os.path.getsize(ini)
        close_all(display, program, main)
        watcher.wait(WINDOW_TIMEOUT)
    finally:
        watcher.kill()
    saved = os.path.getsize(ini)
    assert saved != before, "close-all wrote nothing"
    assert seen().split("\n")[1] == "M %d" % saved, "when the mutex was gone the file held %r bytes, saved %d" % (
        seen(), saved)


def shift_drag(display, exe, prefix, probe):
    # Shift-drag moves a clone by the pointer's travel and makes no clone.
    program, main = start(display, exe, prefix)
    click_on(display, main)
    [clone] = display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    x, y = uncovered_point(display, clone)
    begin = display.geometry(clone)
    width, height = display.screen_size()
    dx = 120 if x + 120 < width - 1 else -120
    dy = 60 if y + 60 < height - 1 else -60
    shift_drag_from(display, clone, x, y, [(x + dx // 2, y + dy // 2), (x + dx, y + dy)])
    harness.wait_until(lambda: abs(display.geometry(clone).x - (begin.x + dx)) <= 2
                       and abs(display.geometry(clone).y - (begin.y + dy)) <= 2, EFFECT_TIMEOUT,
                       what="the clone to follow the drag")
    assert len(display.windows("Zorplin Clone")) == 1
    close_all(display, program, main)


def shift_drag_from(display, window, x, y, path):
    """A drag with Shift held from x, y on window along path, once the pointer is there and
    the window has the keyboard (Shift reaches the program through it)."""
    point_over(display, window, x, y)
    holds_keyboard(display, window)
    steps = [arg for px, py in path for arg in ("mousemove", str(px), str(py))]
    display.run(["xdotool", "keydown", "shift", "mousedown", "1", *steps, "mouseup", "1", "keyup", "shift"])


def menu_item(display, main, index):
    """Chooses the index-th item (from 0, separators not counted before it) of the parent's
    menu; Wine's menu items are 16 pixels high below an 3-pixel edge."""
    menu = open_menu(display, main)
    box = display.geometry(menu)
    click_at(display, menu, box.x + 30, box.y + 11 + 16 * index)


def inside(inner, outer):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


def options_layout(display, prefix):
    """Options as laid out in the face its layout was made for: each control inside the
    dialog, and the label that ends in "個増える" inside its group box."""
    [dialog] = [w for w in wine_windows(display, prefix) if w.visible and w.text == "Option"]
    shown = [c for c in dialog.children if c.visible]
    outside = [(c.klass, c.text, c.rect) for c in shown if not inside(c.rect, dialog.rect)]
    assert not outside, "controls beyond the dialog %r: %r" % (dialog.rect, outside)
    [group] = [c for c in shown if c.text == "その他"]
    [label] = [c for c in shown if c.text.endswith("個増える")]
    assert inside(label.rect, group.rect), "the label %r beyond its group box %r" % (label.rect, group.rect)


def dialogs(display, exe, prefix, probe):
    program, main = start(display, exe, prefix)
    # About: Esc does nothing, Enter is its default OK.
    menu_item(display, main, 3)
    [about] = display.wait_for_windows("About Zorplin", 1, timeout=EFFECT_TIMEOUT)
    keys_to(display, about, "Escape")
    assert display.windows("About Zorplin") == [about], "Esc closed the About dialog"
    keys_to(display, about, "Return")
    display.wait_for_windows("About Zorplin", 0, timeout=EFFECT_TIMEOUT)

    # Options: Esc cancels; a new face text typed into the field and OK changes the buttons,
    # which the settings file shows at the end.
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    # Its colour and font buttons open the system's dialogs, which Esc cancels.
    box = display.geometry(options)
    for (x, y), title in (((187, 23), "Color"), ((187, 46), "Font")):
        click_at(display, options, box.x + x, box.y + y)
        [dialog] = display.wait_for_windows(title, 1, timeout=EFFECT_TIMEOUT)
        keys_to(display, dialog, "Escape")
        display.wait_for_windows(title, 0, timeout=EFFECT_TIMEOUT)
    click_at(display, options, box.x + 100, box.y + 5)
    keys_to(display, options, "Escape")
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    if os.environ.get("ZORPLIN_WINE_DIALOG_SCREENSHOT"):
        display.screenshot(os.environ["ZORPLIN_WINE_DIALOG_SCREENSHOT"])
    options_layout(display, prefix)
    type_to(display, options, "Hi")
    box = display.geometry(options)
    # The OK button, at its place in the layout at 96 pixels per inch.
    click_at(display, options, box.x + 50, box.y + 244)
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)
    with open(os.path.join(program.folder, "zorplin.ini"), "rb") as ini:
        settings = ini.read()
    assert b"Text=Hi\r\n" in settings, settings


def option_window(display, prefix):
    [dialog] = [w for w in wine_windows(display, prefix) if w.visible and w.text == "Option"]
    return dialog


def clones_per_press_field(display, prefix):
    """The text of the clones-per-press field: the topmost edit in the group box "その他"."""
    dialog = option_window(display, prefix)
    [group] = [c for c in dialog.children if c.visible and c.text == "その他"]
    edits = [c for c in dialog.children if c.visible and c.klass.lower() == "edit" and inside(c.rect, group.rect)]
    return min(edits, key=lambda c: (c.rect[1], c.rect[0])).text


def options_number_fields(display, exe, prefix, probe):
    # A value beyond the clones-per-press field's range, no number or nothing, and Enter: the
    # field shows the nearest allowed value (the last one taken when there is no number) and
    # the dialog stays; the next Enter closes it with that value.
    program, main = start(display, exe, prefix)
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    # From the face text: the colour and font buttons, the selected size, the field.
    keys_to(display, options, "Tab", "Tab", "Tab", "Tab")
    for typed, shown in (("99999", "20"), ("zz", "20"), ("", "20"), ("0", "1")):
        # What was there selected, then replaced (or deleted).
        keys_to(display, options, "End", "shift+Home")
        if typed:
            type_to(display, options, typed)
        else:
            keys_to(display, options, "Delete")
        harness.wait_until(lambda: clones_per_press_field(display, prefix) == typed, EFFECT_TIMEOUT,
                           what="%r in the field" % typed)
        keys_to(display, options, "Return")
        try:
            harness.wait_until(lambda: clones_per_press_field(display, prefix) == shown, EFFECT_TIMEOUT,
                               what="the field to show %r after %r and Enter" % (shown, typed))
        except TimeoutError:
            raise AssertionError("after %r and Enter the field shows %r, not %r" % (
                typed, clones_per_press_field(display, prefix), shown)) from None
        assert display.windows("Option"), "Enter after %r closed the dialog" % typed
    keys_to(display, options, "Return")
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)
    with open(os.path.join(program.folder, "zorplin.ini"), "rb") as ini:
        settings = ini.read()
    assert b"Increment=1\r\n" in settings, settings


def option_fields(display, prefix):
    """The texts of Options' number fields: height, width, clones per press, interval (the
    edits of the groups "ボタンのサイズ" and "その他", each group's from the top)."""
    dialog = option_window(display, prefix)
    shown = [c for c in dialog.children if c.visible]
    texts = []
    for title in ("ボタンのサイズ", "その他"):
        [group] = [c for c in shown if c.text == title]
        edits = [c for c in shown if c.klass.lower() == "edit" and inside(c.rect, group.rect)]
        texts += [c.text for c in sorted(edits, key=lambda c: (c.rect[1], c.rect[0]))]
    return texts


def options_arrow_keys(display, exe, prefix, probe):
    # Up and Down in a number field step its up-down, and stop at its ends; Left and Right
    # move the caret. Enter takes the stepped values to the parent, and so to the file.
    seed = (b"[Window]\r\nWidth=100\r\nHeight=40\r\n[Options]\r\nSizeOption=1\r\nIncrement=19\r\n"
            b"ShuffleTimer=1\r\nShuffleInterval=7198000\r\n")
    program, main = start(display, exe, prefix, files={"zorplin.ini": seed})
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    # Fields as shown after each step; the caret moved left by one before "5" is typed.
    steps = (
        (("Tab",) * 4 + ("Down",) * 3, ["37", "100", "19", "7198"]),
        (("End", "Left", "5"), ["357", "100", "19", "7198"]),
        (("Tab", "Up", "Up", "Up"), ["357", "103", "19", "7198"]),
        (("Tab", "Up", "Up", "Up"), ["357", "103", "20", "7198"]),
        (("Tab", "Tab", "Tab", "Up", "Up", "Up"), ["357", "103", "20", "7200"]),
    )
    for keys, shown in steps:
        keys_to(display, options, *keys)
        try:
            harness.wait_until(lambda: option_fields(display, prefix) == shown, EFFECT_TIMEOUT,
                               what="the fields to show %r after %r" % (shown, keys))
        except TimeoutError:
            raise AssertionError("after %r the fields show %r, not %r" % (
                keys, option_fields(display, prefix), shown)) from None
    keys_to(display, options, "Return")
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)
    with open(os.path.join(program.folder, "zorplin.ini"), "rb") as ini:
        settings = ini.read()
    for line in (b"Width=103", b"Height=357", b"Increment=20", b"ShuffleInterval=7200000"):
        assert line + b"\r\n" in settings, "%r not in %r" % (line, settings)


def common_dialog_focus(display, exe, prefix, probe):
    # The colour and the font dialog closed with the pointer on OK or Cancel give the focus
    # back to the button that opened them: Enter then opens the same dialog again.
    program, main = start(display, exe, prefix)
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    for title in ("Color", "Font"):
        # From the face text to the colour button, or from the colour button to the font's.
        keys_to(display, options, "Tab", "space")
        for button in ("OK", "Cancel"):
            [dialog] = display.wait_for_windows(title, 1, timeout=EFFECT_TIMEOUT)
            [target] = harness.wait_until(
                lambda: [c for c in descendants(system_dialog(display, prefix, title))
                         if c.visible and c.klass.lower() == "button" and c.text == button] or None,
                EFFECT_TIMEOUT, what="the %s dialog's %s button" % (title, button))
            left, top, right, bottom = target.rect
            click_at(display, dialog, (left + right) // 2, (top + bottom) // 2)
            display.wait_for_windows(title, 0, timeout=EFFECT_TIMEOUT)
            opener = "ボタンの色" if title == "Color" else "フォント"
            try:
                harness.wait_until(lambda: [c.text for c in option_window(display, prefix).children if c.focused]
                                   == [opener], EFFECT_TIMEOUT, what="the focus on %r" % opener)
            except TimeoutError:
                raise AssertionError("after %s in the %s dialog by the pointer the focus is on %r, not on %r" % (
                    button, title, [(w.klass, w.text) for w in descendants_of_all(display, prefix) if w.focused],
                    opener)) from None
            keys_to(display, options, "Return")
            try:
                display.wait_for_windows(title, 1, timeout=EFFECT_TIMEOUT)
            except TimeoutError:
                raise AssertionError("after %s in the %s dialog by the pointer, Enter in Options opened "
                                     "nothing" % (button, title)) from None
        keys_to(display, display.windows(title)[0], "Escape")
        display.wait_for_windows(title, 0, timeout=EFFECT_TIMEOUT)
    keys_to(display, options, "Escape")
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)


def system_dialog(display, prefix, title):
    [dialog] = [w for w in wine_windows(display, prefix) if w.visible and w.text == title]
    return dialog


def descendants_of_all(display, prefix):
    for window in wine_windows(display, prefix):
        yield window
        yield from descendants(window)


def descendants(window):
    for child in window.children:
        yield child
        yield from descendants(child)


def font_and_colour_dialogs(display, exe, prefix, probe):
    # The font dialog opens on the face's own size and on a horizontal face, for a face the
    # system has under another name and for one it lacks; OK there and in Options keeps the
    # stored name and size. The colour dialog opens with its custom-colour part: its number
    # fields lie inside it.
    for face in ("ＭＳ Ｐゴシック", "Nowhere Sans"):
        seed = b"[Fonts]\r\nName=" + cp932(face) + b"\r\nSize=9\r\n"
        program, main = start(display, exe, prefix, files={"zorplin.ini": seed})
        menu_item(display, main, 2)
        [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
        box = display.geometry(options)
        click_at(display, options, box.x + 187, box.y + 46)
        [font] = display.wait_for_windows("Font", 1, timeout=EFFECT_TIMEOUT)
        fields = harness.wait_until(lambda: [c.text for c in descendants(system_dialog(display, prefix, "Font"))
                                             if c.visible and c.klass.lower() == "edit"] or None, EFFECT_TIMEOUT,
                                    what="the font dialog's fields")
        assert "9" in fields, "%s: the font dialog opens on %r" % (face, fields)
        assert not any(t.startswith("@") for t in fields), "%s: a vertical face offered: %r" % (face, fields)
        keys_to(display, font, "Return")
        display.wait_for_windows("Font", 0, timeout=EFFECT_TIMEOUT)
        if face == "Nowhere Sans":
            click_at(display, options, box.x + 187, box.y + 23)
            [colour] = display.wait_for_windows("Color", 1, timeout=EFFECT_TIMEOUT)
            dialog = system_dialog(display, prefix, "Color")
            numbers = [c for c in descendants(dialog) if c.visible and c.klass.lower() == "edit"
                       and inside(c.rect, dialog.rect)]
            assert len(numbers) == 6, "the colour dialog %r shows %d number fields" % (dialog.rect, len(numbers))
            keys_to(display, colour, "Escape")
            display.wait_for_windows("Color", 0, timeout=EFFECT_TIMEOUT)
        click_at(display, options, box.x + 50, box.y + 244)
        display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
        close_all(display, program, main)
        with open(os.path.join(program.folder, "zorplin.ini"), "rb") as ini:
            settings = ini.read()
        for line in (b"Name=" + cp932(face), b"Size=9"):
            assert line + b"\r\n" in settings, "%s: %r not in %r" % (face, line, settings)


def help_missing(display, exe, prefix, probe):
    # No help file and no help document beside the program: the box names the document, with
    # the program's title and the error icon; Enter closes it and the program goes on.
    program, main = start(display, exe, prefix)
    document = "Z:" + program.folder.replace("/", "\\") + "\\zorplin.html"
    menu_item(display, main, 4)
    [box] = display.wait_for_windows("Zorplin", 1, timeout=EFFECT_TIMEOUT)
    boxes = harness.wait_until(lambda: message_boxes(display, prefix, "Zorplin") or None, EFFECT_TIMEOUT,
                               what="the box's text")
    assert boxes == [["ヘルプ ファイル %s を開けません。" % document]], boxes
    keys_to(display, box, "Return")
    display.wait_for_windows("Zorplin", 0, timeout=EFFECT_TIMEOUT)
    assert program.running(), "the program ended after the box"

    # F1 in the open menu closes it and asks for the same help, through the window that had
    # the keyboard.
    before = program_windows(display)
    open_menu(display, main)
    keys_to(display, main, "F1")
    boxes = harness.wait_until(lambda: message_boxes(display, prefix, "Zorplin") or None, EFFECT_TIMEOUT,
                               what="the box after F1 in the menu")
    assert boxes == [["ヘルプ ファイル %s を開けません。" % document]], boxes
    [box] = display.windows("Zorplin")
    assert program_windows(display) - before == {box}, "the menu stayed open under the box"
    keys_to(display, box, "Return")
    display.wait_for_windows("Zorplin", 0, timeout=EFFECT_TIMEOUT)
    assert program.running(), "the program ended after the box"
    close_all(display, program, main)


def browser_recorder(display, prefix):
    """Makes Wine's browser a script that writes what it is asked to open to a file, one line
    per request; returns a function that gives those lines."""
    folder = display.program_folder()
    opened = os.path.join(folder, "opened")
    script = os.path.join(folder, "browser")
    with open(script, "w", encoding="ascii") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % opened)
    os.chmod(script, 0o755)
    reg = os.path.join(folder, "browser.reg")
    with open(reg, "wb") as f:
        f.write(("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineBrowser]\r\n"
                 "\"Browsers\"=\"%s\"\r\n" % script).encode("utf-16"))
    subprocess.run(["wine", "regedit", "/S", reg], env=dict(display.env, **wine_env(prefix)), check=True,
                   timeout=WINDOW_TIMEOUT, stdin=subprocess.DEVNULL, capture_output=True)

    return lambda: harness.recorded_lines(opened)


def help_files(exe):
    """The help document and its pages per topic, as the build leaves them beside the program."""
    folder = os.path.dirname(exe)
    names = ["zorplin.html"] + sorted(n for n in os.listdir(folder) if re.fullmatch(r"zorplin-context-\d+\.html", n))
    files = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            files[name] = f.read()
    return files


def user_pages(prefix):
    """Every page in the users' folders of the prefix (their temporary folders among them),
    with the time it was last written."""
    users = os.path.join(prefix, "drive_c", "users")
    return {os.path.join(folder, name): os.stat(os.path.join(folder, name)).st_mtime_ns
            for folder, _, names in os.walk(users) for name in names if name.endswith(".html")}


def help_topics(display, exe, prefix, probe):
    # With the help document and its pages beside the program, the browser is handed the
    # page of the topic asked for, which leads it to the document at that topic: the Help
    # menu item at 0, the Options dialog's Help button at 6, "/?" at 1 after About.
    opened = browser_recorder(display, prefix)
    pages_before = user_pages(prefix)
    program, main = start(display, exe, prefix, files=help_files(exe))
    document = os.path.join(program.folder, "zorplin.html")
    menu_item(display, main, 4)
    harness.wait_until(lambda: len(opened()) == 1, EFFECT_TIMEOUT, what="the browser for the Help item")
    assert forwarding.reaches_topic(opened()[0], 0) == document, opened()
    menu_item(display, main, 2)
    [options] = display.wait_for_windows("Option", 1, timeout=EFFECT_TIMEOUT)
    box = display.geometry(options)
    # The Help button, at its place in the layout at 96 pixels per inch.
    click_at(display, options, box.x + 178, box.y + 244)
    harness.wait_until(lambda: len(opened()) == 2, EFFECT_TIMEOUT, what="the browser for the Options dialog's Help")
    assert forwarding.reaches_topic(opened()[1], 6) == document, opened()
    assert display.windows("Option") == [options], "Help closed the dialog"
    # After the browser starts, a window of Wine's may keep the keyboard from the dialog:
    # it is closed from its title bar's close box, as a user may.
    display.run(["wmctrl", "-i", "-c", hex(options)])
    display.wait_for_windows("Option", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)

    folder = display.program_folder(exe, help_files(exe))
    program = display.launch(["wine", os.path.join(folder, os.path.basename(exe)), "/?"], folder, wine_env(prefix))
    [about] = display.wait_for_windows("About Zorplin", 1, timeout=WINDOW_TIMEOUT)
    # The icon's window of Wine's, without a tray, takes the keyboard as it comes.
    settle(display, about)
    # Its OK button takes Enter once the dialog has the keyboard, which a click on a blank
    # place gives it.
    box = display.geometry(about)
    click_at(display, about, box.x + 3, box.y + 120)
    keys_to(display, about, "Return")
    display.wait_for_windows("About Zorplin", 0, timeout=EFFECT_TIMEOUT)
    harness.wait_until(lambda: len(opened()) == 3, EFFECT_TIMEOUT, what="the browser for /?")
    assert forwarding.reaches_topic(opened()[2], 1) == os.path.join(folder, "zorplin.html"), opened()
    # The pages are the ones beside the program: nothing is written for the browser.
    written = {page for page, written in user_pages(prefix).items() if pages_before.get(page) != written}
    assert not written, "pages written for the browser: %s" % sorted(written)
    end_session(display, program, prefix)


def about_link_cursor(display, exe, prefix, probe):
    # The mail link in About shows the program's hand, the rest of the dialog the arrow.
    program, main = start(display, exe, prefix)
    menu_item(display, main, 3)
    [about] = display.wait_for_windows("About Zorplin", 1, timeout=EFFECT_TIMEOUT)
    box = display.geometry(about)
    hand = hand_cursor()
    # The link's middle, and a blank place beside the buttons (client coordinates at 96 DPI).
    display.run(["xdotool", "mousemove", str(box.x + 160), str(box.y + 82)])
    harness.wait_until(lambda: shown_cursor(display) == hand, EFFECT_TIMEOUT, what="the hand over the link")
    display.run(["xdotool", "mousemove", str(box.x + 3), str(box.y + 120)])
    harness.wait_until(lambda: shown_cursor(display) != hand, EFFECT_TIMEOUT, what="the arrow beside the link")
    display.run(["xdotool", "mousemove", str(box.x + 160), str(box.y + 82)])
    harness.wait_until(lambda: shown_cursor(display) == hand, EFFECT_TIMEOUT, what="the hand over the link again")

    # The pointer over the link's lower part, where a mapping of the pointer that forgot
    # the caption would find the next control: the link takes the hover colour.
    def link_colours():
        out = display.run(["import", "-window", str(about), "-crop", "231x40+13+46", "-depth", "8",
                           "txt:-"]).stdout
        return set(re.findall(r"#[0-9A-Fa-f]{6}", out))

    display.run(["xdotool", "mousemove", str(box.x + 3), str(box.y + 120)])
    harness.wait_until(lambda: shown_cursor(display) != hand, EFFECT_TIMEOUT, what="the arrow beside the link")
    plain = link_colours()
    display.run(["xdotool", "mousemove", str(box.x + 160), str(box.y + 82)])
    harness.wait_until(lambda: link_colours() - plain, EFFECT_TIMEOUT, what="the link's hover colour")
    keys_to(display, about, "Return")
    display.wait_for_windows("About Zorplin", 0, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)


def choose(display, window, key, open_with=None):
    """Opens the window's menu (a right click at its centre, or the keys open_with on it) and
    takes the item whose accelerator is key."""
    before = program_windows(display)
    if open_with:
        give_keyboard(display, window)
        keys_to(display, window, open_with)
        harness.wait_until(lambda: program_windows(display) - before, EFFECT_TIMEOUT, what="the menu")
    else:
        open_menu(display, window)
    keys_to(display, window, key)
    harness.wait_until(lambda: not program_windows(display) - before - set(display.windows("Zorplin Clone")),
                       10, what="the menu to close")


def family(display):
    return display.windows("Zorplin Main") + display.windows("Zorplin Clone")


def make_clones(display, main, count):
    """A click on the parent, then Space on each newest clone, which takes the keyboard."""
    click_on(display, main)
    clones = display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    newest = clones[0]
    for n in range(2, count + 1):
        keys_to(display, newest, "space")
        now = display.wait_for_windows("Zorplin Clone", n, timeout=EFFECT_TIMEOUT)
        [newest] = set(now) - set(clones)
        clones = now
    return clones


def end_session(display, program, prefix):
    """Ends the Windows session, which ends the program with 0."""
    subprocess.run(["wine", "wineboot", "--end-session"], env=dict(display.env, **wine_env(prefix)), check=True,
                   timeout=WINDOW_TIMEOUT, stdin=subprocess.DEVNULL, capture_output=True)
    code = program.wait_exit(EFFECT_TIMEOUT)
    assert code == 0, "exit code %r; output:\n%s" % (code, program.log())


def fleeing(display, exe, prefix, probe):
    # Fleeing switched on in the settings file: each motion of the pointer onto the parent's
    # face makes it jump, keeping its size.
    program, main = start(display, exe, prefix, files={"zorplin.ini": b"[Options]\r\nLeave=1\r\n"})
    places = [display.geometry(main)]
    for step in range(3):
        x, y = places[-1].centre
        display.run(["xdotool", "mousemove", str(x - 3), str(y - 2), "mousemove", str(x), str(y)])
        harness.wait_until(lambda: display.geometry(main) != places[-1], EFFECT_TIMEOUT,
                           what="the parent to jump away (move %d)" % (step + 1))
        places.append(display.geometry(main))
    assert {(p.width, p.height) for p in places} == {(places[0].width, places[0].height)}, places
    assert display.windows("Zorplin Clone") == []
    # A click on the fleeing parent would find it gone: the end of the session ends it.
    end_session(display, program, prefix)


def shuffle_and_auto_shuffle(display, exe, prefix, probe):
    # "ｼｬｯﾌﾙ(&S)" from a clone's menu moves the family; "自動ｼｬｯﾌﾙ(&T)" moves it on its timer.
    program, main = start(display, exe, prefix)
    clones = make_clones(display, main, 2)
    before = {w: display.geometry(w) for w in family(display)}
    choose(display, clones[0], "s")
    harness.wait_until(lambda: any(display.geometry(w) != before[w] for w in before), EFFECT_TIMEOUT,
                       what="the family to move after the shuffle")
    choose(display, main, "t")
    before = {w: display.geometry(w) for w in family(display)}
    # The timer ticks every 10 s.
    harness.wait_until(lambda: any(display.geometry(w) != before[w] for w in before), EFFECT_TIMEOUT,
                       what="the family to move on the auto-shuffle timer")
    # Off again, from the parent's menu opened by Esc: a click could miss the moving parent.
    choose(display, main, "t", open_with="Escape")
    close_all(display, program, main)


def find_parent_and_close_clone(display, exe, prefix, probe):
    # Shift+Esc on a clone opens its menu with "親ﾎﾞﾀﾝを探す(&D)", which puts the pointer on the
    # parent's centre; "このﾎﾞﾀﾝを閉じる(&C)" closes that clone only, and the parent takes the keys.
    program, main = start(display, exe, prefix)
    [clone] = make_clones(display, main, 1)
    choose(display, clone, "d", open_with="shift+Escape")
    harness.wait_until(lambda: display.pointer() == display.geometry(main).centre, EFFECT_TIMEOUT,
                       what="the pointer on the parent's centre")
    choose(display, clone, "c")
    display.wait_for_windows("Zorplin Clone", 0, timeout=EFFECT_TIMEOUT)
    assert display.windows("Zorplin Main") == [main]
    keys_to(display, main, "space")
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)


def moved_by_others(display, exe, prefix, probe):
    # A button moved by the window manager or another program is followed where it went:
    # finding the parent puts the pointer on its centre there, and Shift-drag moves a clone
    # on from where it was put.
    def place(window):
        box = display.geometry(window)
        return box.x, box.y

    program, main = start(display, exe, prefix)
    [clone] = make_clones(display, main, 1)
    for window, (x, y) in ((main, (300, 200)), (clone, (500, 400))):
        display.run(["xdotool", "windowmove", str(window), str(x), str(y)])
        harness.wait_until(lambda: place(window) == (x, y), EFFECT_TIMEOUT, what="the move")
        harness.wait_until(lambda: [w.rect[:2] for w in wine_windows(display, prefix)
                                    if w.klass == "Zorplin" and w.visible].count((x, y)) == 1, EFFECT_TIMEOUT,
                           what="Windows to have the window at %d, %d" % (x, y))
    choose(display, clone, "d", open_with="shift+Escape")
    harness.wait_until(lambda: display.pointer() == display.geometry(main).centre, EFFECT_TIMEOUT,
                       what="the pointer on the parent's centre")
    x, y = uncovered_point(display, clone)
    begin = display.geometry(clone)
    shift_drag_from(display, clone, x, y, [(x + 30, y + 20), (x + 60, y + 40)])
    # The one-pixel frame line offsets the press point, and so the end, by one.
    try:
        harness.wait_until(lambda: all(abs(a - b) <= 1 for a, b in zip(place(clone), (begin.x + 60, begin.y + 40))),
                           EFFECT_TIMEOUT, what="the clone to follow the drag")
    except TimeoutError:
        raise AssertionError("dragged from %r by 60, 40, the clone is at %r" % (begin, place(clone))) from None
    close_all(display, program, main)


def hide_all(display, exe, prefix, probe):
    # "全てのﾎﾞﾀﾝを隠す(&M)" hides every button; the program keeps running.
    program, main = start(display, exe, prefix)
    make_clones(display, main, 2)
    choose(display, main, "m")
    display.wait_for_windows("Zorplin Clone", 0, timeout=EFFECT_TIMEOUT)
    display.wait_for_windows("Zorplin Main", 0, timeout=EFFECT_TIMEOUT)
    assert program.running(), "the program ended"
    hidden = [w for w in wine_windows(display, prefix) if w.klass == "Zorplin"]
    assert len(hidden) == 3 and not any(w.visible for w in hidden), hidden
    # Nothing to click is left: the end of the session ends it.
    end_session(display, program, prefix)


def docked_icon(display):
    """The X window of the icon docked in the tray, None if there is none: Wine's shell shows
    it as a window of its own explorer.exe."""
    for panel in display._tray_panels():
        for line in display.run(["xwininfo", "-tree", "-id", str(panel)]).stdout.splitlines():
            if '("explorer.exe" "explorer.exe")' in line:
                return int(line.split()[0], 16)
    return None


def tray_icon(display, prefix):
    """The program's icon once it is docked. Wine routes a click to the window it finds at
    the point by its own record of the windows' places, so that record must hold the icon
    where the X server has it, inside each window around it."""
    icon = harness.wait_until(lambda: docked_icon(display), EFFECT_TIMEOUT, what="the icon in the tray")
    shown = display.geometry(icon)
    shown = (shown.x, shown.y, shown.x + shown.width, shown.y + shown.height)

    def chain(windows, above):
        for window in windows:
            if window.klass == "__winex11_tray_icon":
                return above + [window]
            below = chain(window.children, above + [window])
            if below:
                return below
        return None

    def placed():
        windows = chain(wine_windows(display, prefix), [])
        return windows if windows and windows[-1].rect == shown else None

    windows = harness.wait_until(placed, EFFECT_TIMEOUT, what="Wine's record of the icon at %r" % (shown,))
    for window in windows[:-1]:
        left, top, right, bottom = window.rect
        assert left <= shown[0] and top <= shown[1] and right >= shown[2] and bottom >= shown[3], \
            "Wine has the icon %r outside the window around it, %r: no click would reach it" % (
                shown, window.rect)
    return icon


def press_icon(display, icon, button):
    click_on(display, icon, button)


def keys_to_menu(display, *keys):
    """Keys to the task menu, which reads them from whichever of the program's windows has
    the keyboard."""
    harness.wait_until(lambda: display.focused() in program_windows(display), EFFECT_TIMEOUT,
                       what="the keyboard on a window of the program's")
    display.key(*keys)


def task_menu(display, icon):
    """Right-presses the icon; the task menu opens."""
    before = program_windows(display)
    press_icon(display, icon, 3)
    return harness.wait_until(lambda: next(iter(program_windows(display) - before), None), EFFECT_TIMEOUT,
                              what="the task menu")


def shifted_task_menu(display, icon):
    """Right-presses the icon with Shift held. Wine knows the keys held only from the events
    its own windows get: Shift goes down before the pointer enters the icon, whose window then
    learns the keyboard's state."""
    before = program_windows(display)
    x, y = display.geometry(icon).centre
    display.run(["xdotool", "mousemove", str(x - 200), str(y + 200), "keydown", "shift"])
    try:
        point_over(display, icon, x, y)
        display.run(["xdotool", "click", "3"])
    finally:
        display.run(["xdotool", "keyup", "shift"])
    return harness.wait_until(lambda: next(iter(program_windows(display) - before), None), EFFECT_TIMEOUT,
                              what="the task menu")


def tray_icon_docked(display, exe, prefix, probe):
    # The parent's icon goes to the notification area, and goes when the program ends.
    program, main = start(display, exe, prefix)
    tray_icon(display, prefix)
    close_all(display, program, main)
    harness.wait_until(lambda: docked_icon(display) is None, EFFECT_TIMEOUT, what="the icon gone from the tray")


def tray_clicks_and_task_menu(display, exe, prefix, probe):
    # A left click on the icon makes a clone as a click on the parent does; the task menu's
    # last item hides the family, the next left click shows it again and makes no clone; with
    # Shift the menu's first item finds the parent.
    program, main = start(display, exe, prefix)
    icon = tray_icon(display, prefix)
    press_icon(display, icon, 1)
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    task_menu(display, icon)
    keys_to_menu(display, "Up", "Return")
    display.wait_for_windows("Zorplin Main", 0, timeout=EFFECT_TIMEOUT)
    display.wait_for_windows("Zorplin Clone", 0, timeout=EFFECT_TIMEOUT)
    press_icon(display, icon, 1)
    display.wait_for_windows("Zorplin Main", 1, timeout=EFFECT_TIMEOUT)
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    click_on(display, main)
    display.wait_for_windows("Zorplin Clone", 2, timeout=EFFECT_TIMEOUT)
    shifted_task_menu(display, icon)
    keys_to_menu(display, "Down", "Return")
    harness.wait_until(lambda: display.pointer() == display.geometry(main).centre, EFFECT_TIMEOUT,
                       what="the pointer on the parent's centre")
    close_all(display, program, main)


def tray_hold_and_close_all(display, exe, prefix, probe):
    # No clones per press, and fleeing on: the parent's face stays lowered while the left
    # button is held on the icon; with Shift the task menu's last item is "すべて閉じる(&C)".
    program, main = start(display, exe, prefix,
                          files={"zorplin.ini": b"[Options]\r\nIncrement=0\r\nLeave=1\r\n"})
    icon = tray_icon(display, prefix)
    raised = display.pixel(main, 1, 1)
    assert raised, "the parent's pixels cannot be read"
    point_over(display, icon, *display.geometry(icon).centre)
    display.run(["xdotool", "mousedown", "1"])
    try:
        harness.wait_until(lambda: display.pixel(main, 1, 1) != raised, EFFECT_TIMEOUT, what="the face to be lowered")
    finally:
        display.run(["xdotool", "mouseup", "1"])
    harness.wait_until(lambda: display.pixel(main, 1, 1) == raised, EFFECT_TIMEOUT, what="the face to be raised")
    assert display.windows("Zorplin Clone") == [], display.windows("Zorplin Clone")
    shifted_task_menu(display, icon)
    keys_to_menu(display, "Up", "Return")
    code = program.wait_exit(EFFECT_TIMEOUT)
    assert code == 0, "exit code %r; output:\n%s" % (code, program.log())
    with open(os.path.join(program.folder, "zorplin.ini"), "rb") as file:
        assert b"[Window]\r\n" in file.read()


def press_cut_by_menu(display, exe, prefix, probe):
    # A held press whose mouse capture the menu takes (Esc opens it while the button is
    # held) ends there: after the menu closes and the button is let go elsewhere, the face is
    # raised again and nothing was clicked.
    program, main = start(display, exe, prefix, files={"zorplin.ini": b"[Options]\r\nIncrement=0\r\n"})
    raised = display.pixel(main, 1, 1)
    assert raised, "the parent's pixels cannot be read"
    point_over(display, main, *display.geometry(main).centre)
    before = program_windows(display)
    display.run(["xdotool", "mousedown", "1"])
    try:
        harness.wait_until(lambda: display.pixel(main, 1, 1) != raised, EFFECT_TIMEOUT, what="the face to be lowered")
        keys_to(display, main, "Escape")
        harness.wait_until(lambda: program_windows(display) - before, EFFECT_TIMEOUT, what="the menu")
        box = display.geometry(main)
        width, height = display.screen_size()
        away = (box.x - 200 if box.x > width // 2 else box.x + box.width + 200, box.y)
        display.run(["xdotool", "mousemove", str(away[0]), str(away[1])])
        harness.wait_until(lambda: display.pointer() == away, EFFECT_TIMEOUT, what="the pointer away")
        # The open menu reads the keys of the window that opened it.
        keys_to(display, main, "Escape")
        harness.wait_until(lambda: not program_windows(display) - before, EFFECT_TIMEOUT, what="the menu closed")
    finally:
        display.run(["xdotool", "mouseup", "1"])
    harness.wait_until(lambda: display.pixel(main, 1, 1) == raised, EFFECT_TIMEOUT, what="the face to be raised")
    close_all(display, program, main)


def shell_restart(display, exe, prefix, probe):
    # A shell that starts again knows no icon, and tells every window it is up: the program
    # adds its icon again, and a left click on it makes a clone. Wine's shell cannot be started
    # again on its desktop, so a helper does to the icon what the new shell would.
    program, main = start(display, exe, prefix)
    tray_icon(display, prefix)
    helper = TOOLS.get("shell_restart")
    assert helper, "no shell-restart helper given"
    env = dict(display.env, **wine_env(prefix))

    def helper_does(*step):
        subprocess.run(["wine", helper] + list(step), env=env, check=True, timeout=WINDOW_TIMEOUT,
                       stdin=subprocess.DEVNULL, capture_output=True)

    helper_does("forget", "Zorplin", "Zorplin Main", "1")
    harness.wait_until(lambda: docked_icon(display) is None, EFFECT_TIMEOUT, what="the icon gone from the tray")
    helper_does("created")
    icon = tray_icon(display, prefix)
    press_icon(display, icon, 1)
    display.wait_for_windows("Zorplin Clone", 1, timeout=EFFECT_TIMEOUT)
    close_all(display, program, main)


# (name, case, the notification area the display has)
CASES = (
    ("start, Space, click, close all", start_press_close, None),
    ("window cap box, second start", cap_box_and_second_start, None),
    ("end of the session", end_of_session, None),
    ("the mutex held until the settings are written", lock_after_save, None),
    ("Shift-drag", shift_drag, None),
    ("a parent larger than the work area", huge_parent, None),
    ("a press of five clones maps each as it is made", clones_mapped_as_made, None),
    ("About and Options", dialogs, None),
    ("Options: out-of-range numbers and Enter", options_number_fields, None),
    ("the font and colour dialogs", font_and_colour_dialogs, None),
    ("Options: the arrow keys step the number fields", options_arrow_keys, None),
    ("the focus back after the colour and font dialogs", common_dialog_focus, None),
    ("help missing: the box, from the menu and F1 in it", help_missing, None),
    ("help at its topics in the browser", help_topics, None),
    ("the hand over About's mail link", about_link_cursor, None),
    ("fleeing", fleeing, None),
    ("shuffle, auto-shuffle", shuffle_and_auto_shuffle, None),
    ("find the parent, close one clone", find_parent_and_close_clone, None),
    ("hide all", hide_all, None),
    ("buttons moved by others", moved_by_others, None),
    ("a press whose capture the menu takes", press_cut_by_menu, None),
    ("tray icon docked and removed", tray_icon_docked, "xembed"),
    ("tray icon: clicks, hide and show, find the parent", tray_clicks_and_task_menu, "xembed"),
    ("tray icon: held press, close all", tray_hold_and_close_all, "xembed"),
    ("tray icon back after the shell restarts", shell_restart, "xembed"),
)


def end_prefix(prefix):
    """Ends every process of the prefix, and its wineserver."""
    env = dict(os.environ, **wine_env(prefix))
    for flag in ("-k", "-w"):
        subprocess.run(["wineserver", flag], env=env, check=False, timeout=WINDOW_TIMEOUT, capture_output=True)


def main(argv):
    if len(argv) not in (3, 4, 5, 6):
        print(__doc__)
        return 2
    exe, prefix = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    probe = os.path.abspath(argv[3]) if len(argv) >= 4 else None
    if len(argv) >= 5:
        TOOLS["list_windows"] = os.path.abspath(argv[4])
    if len(argv) == 6:
        TOOLS["shell_restart"] = os.path.abspath(argv[5])
    TOOLS["prefix"] = prefix
    # Nothing of an earlier run (one cut short leaves its program holding the single-instance
    # mutex) is left in the prefix: every case starts the first instance.
    end_prefix(prefix)
    cases = harness.Cases("wine_smoke")
    for tray in (None, "xembed"):
        # Wine may keep the size a tray's panel had before the icon docked, and find no icon
        # under a click in the part the panel grew by: a panel as wide as it will be.
        with harness.Display(width=1024, height=768, tray=tray, tray_width=60) as display:
            prepare_prefix(display, prefix)
            for name, case, wanted in CASES:
                if wanted != tray or os.environ.get("ZORPLIN_WINE_ONLY", "") not in name:
                    continue
                # A failed case may leave its program running, holding the mutex: the next
                # case's start would end at once.
                cases.run(name, case, display, exe, prefix, probe, on_failure=lambda: end_prefix(prefix))
    return cases.end()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
