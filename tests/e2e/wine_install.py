#!/usr/bin/env python3
"""The Windows installer under Wine, in a fresh prefix, for the current user and for all users:
the silent install puts exactly the program, its help document with its pages, the licences,
the install marker and the uninstaller into the install folder, the Start-menu entry under the
program's Japanese name, and the uninstall key Add/Remove Programs reads; the installed program keeps its
settings in %APPDATA%\\Zorplin\\zorplin.ini; the uninstall command of that key takes away what
was installed (and nothing else) and leaves the settings, and its caller waits for it: when it
ends, only its own exe and folder are left, and they go once it has ended. Without /S the first page chooses:
for the current user unless all users are picked, as the folder the next page offers shows;
cancelled there, nothing is installed. While the program runs (this version, found by its
mutex; an older one, by its windows' class; a copy that only holds its exe, as one of another
session would), the silent install and the uninstall key's quiet command change nothing and
end with 3 (uninstall.exe /S started as it is, too, changes nothing, though its caller sees 0:
NSIS runs it as a copy); without /S they ask the user to close it, again on Retry while it
runs, and go on once it is closed.
(Under Wine a copy in another session of Windows cannot be shown: the stand-in holds the exe.)

    python3 tests/e2e/wine_install.py SETUP.EXE WINEPREFIX ZORPLIN.EXE ZORPLIN.HTML LICENCE_STAGE LIST_WINDOWS.EXE \
        STAND_IN.EXE RUN_COMMAND.EXE

(LIST_WINDOWS.EXE: tests/wine/list_windows.c built for Windows, which reads the page's texts;
STAND_IN.EXE: tests/wine/stand_in.c, a window of the program's class or a held file;
RUN_COMMAND.EXE: tests/wine/run_command.c, which runs the uninstall key's command lines whole.)

The prefix is removed and made anew. Prints one closing line, "N passed, N failed".
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import wine_smoke  # noqa: E402

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorplin"
TIMEOUT = 120  # the first command in the fresh prefix makes it
TOOLS = {}  # run_command: tests/wine/run_command.c built for Windows


def env(display, prefix):
    # No menu entries of the host's own from the Start-menu link (Wine's menu builder).
    return dict(display.env, **dict(wine_smoke.wine_env(prefix), WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"))


def wine(display, prefix, *args):
    return subprocess.run(["wine", *args], env=env(display, prefix), timeout=TIMEOUT, stdin=subprocess.DEVNULL,
                          capture_output=True)


def settle(display, prefix):
    """Waits for every process of the prefix to end (an uninstaller's copy in the temporary
    folder runs on after the one started has ended)."""
    subprocess.run(["wineserver", "-w"], env=env(display, prefix), timeout=TIMEOUT, check=True)


def temporary_copies(prefix):
    """The processes of the prefix that run a copy NSIS made of the uninstaller in the
    temporary folder (~nsuN.tmp); Wine has started the copy by the time the uninstaller that
    started it ends."""
    return [pid for pid, program, _ in harness.processes(prefix) if re.search(rb"\\~nsu\w*\.tmp\\", program, re.I)]


def windows_environment(display, prefix):
    out = wine(display, prefix, "cmd", "/c", "set").stdout.decode("utf-8", "replace")
    return {k.upper(): v for k, _, v in (line.partition("=") for line in out.splitlines() if "=" in line)}


def unix(prefix, path):
    """The host path of a Windows path on one of the prefix's drives."""
    drive, rest = path[0].lower(), path[3:]
    return os.path.join(os.path.realpath(os.path.join(prefix, "dosdevices", drive + ":")), *rest.split("\\"))


def exported_key(display, prefix, key):
    """The values of a registry key ({name: str or int}), None without the key."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "key.reg")
        wine(display, prefix, "regedit", "/E", "Z:" + out.replace("/", "\\"), key)
        if not os.path.exists(out):
            return None
        with open(out, "rb") as file:
            text = file.read().decode("utf-16")
    values = {}
    for line in text.splitlines():
        match = re.fullmatch(r'"((?:[^"\\]|\\.)*)"=(?:"((?:[^"\\]|\\.)*)"|dword:([0-9a-f]{8}))', line)
        if match:
            name, string, dword = match.groups()
            unescape = lambda s: re.sub(r"\\(.)", r"\1", s)  # noqa: E731
            values[unescape(name)] = unescape(string) if string is not None else int(dword, 16)
    return values


def shortcut(path):
    """(target, description) of a shell link file."""
    with open(path, "rb") as file:
        data = file.read()
    assert data[:4] == b"L\0\0\0", "not a shell link: %r" % data[:20]
    flags = struct.unpack_from("<I", data, 0x14)[0]
    unicode = flags & 0x80
    pos = 0x4C
    if flags & 0x01:  # an item list first
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    target = None
    if flags & 0x02:  # link information with the local path
        size, header, info_flags, _, base = struct.unpack_from("<IIIII", data, pos)
        if info_flags & 0x01:
            if header >= 0x24:
                start = pos + struct.unpack_from("<I", data, pos + 28)[0]
                end = data.index(b"\0\0", start)
                end += (end - start) % 2
                target = data[start:end].decode("utf-16-le")
            else:
                target = data[pos + base:data.index(b"\0", pos + base)].decode("latin-1")
        pos += size
    description = None
    if flags & 0x04:
        count = struct.unpack_from("<H", data, pos)[0]
        length = count * 2 if unicode else count
        raw = data[pos + 2:pos + 2 + length]
        # Wine counts the terminating NUL.
        description = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
    return target, description


def desktop_entry():
    """Name[ja] and the comments of the Linux menu entry, which the Windows one shares."""
    with open(os.path.join(SOURCE, "packaging", "linux", "org.zorplin.Zorplin.desktop.in"), encoding="utf-8") as file:
        entry = dict(line.split("=", 1) for line in file.read().split("\n[")[0].splitlines() if "=" in line)
    return entry["Name[ja]"], {entry["Comment"], entry["Comment[ja]"]}


def uninstall_commands(key, folder_windows, switch):
    """The uninstall key's two command lines, checked: the folder's uninstaller with the mode
    (and /S for the quiet one), and last _?= with the folder (the rest of the line, unquoted),
    without which NSIS runs a copy and the caller neither waits nor gets the exit code."""
    exe = folder_windows + "\\uninstall.exe"
    lines = []
    for value, switches in (("UninstallString", [switch]), ("QuietUninstallString", [switch, "/S"])):
        line = key.get(value, "")
        match = re.fullmatch(r'"([^"]+)" (.*?)(?: _\?=(.*))?', line)
        assert match and match.group(1) == exe and match.group(2).split() == switches, "%s: %r" % (value, line)
        assert match.group(3) == folder_windows, "%s: %r, not in place" % (value, line)
        lines.append(line)
    return lines


def run_line(line):
    """The arguments that run a command line whole and give its exit code."""
    return ["wine", TOOLS["run_command"], line]


def files_under(folder):
    return {os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            for root, _, names in os.walk(folder) for name in names}


def read(path):
    with open(path, "rb") as file:
        return file.read()


# (name, installer switches, registry root, install folder, Start-menu folder, the uninstall
# command's switch); folders as Windows expands them.
MODES = (
    ("per user", ["/S"], "HKEY_CURRENT_USER", "%LOCALAPPDATA%\\Programs\\Zorplin",
     "%APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs", "/CurrentUser"),
    ("all users", ["/S", "/AllUsers"], "HKEY_LOCAL_MACHINE", "%PROGRAMFILES%\\Zorplin",
     "%PROGRAMDATA%\\Microsoft\\Windows\\Start Menu\\Programs", "/AllUsers"),
)


def install_run_uninstall(display, prefix, setup, exe, help_document, stage, environment, mode):
    name, switches, root, folder, menu, switch = mode
    expand = lambda path: re.sub(r"%(\w+)%", lambda m: environment[m.group(1).upper()], path)  # noqa: E731
    folder_windows = expand(folder)
    folder_unix = unix(prefix, folder_windows)
    settings = unix(prefix, expand("%APPDATA%\\Zorplin\\zorplin.ini"))
    program_name, comments = desktop_entry()
    assert not os.path.exists(folder_unix), "%s before the install" % folder_unix

    done = wine(display, prefix, setup, *switches)
    assert done.returncode == 0, "the installer ended with %d" % done.returncode
    settle(display, prefix)

    # Exactly these files, the program and its help those of the build.
    licences = sorted(files_under(os.path.join(stage, "licenses")))
    pages = ["zorplin-context-%d.html" % context for context in (0, 1, 6)]
    wanted = {"zorplin.exe", "zorplin.html", "installed", "LICENSE.txt", "uninstall.exe", *pages}
    wanted |= {"licenses/" + f for f in licences}
    assert files_under(folder_unix) == wanted, sorted(files_under(folder_unix) ^ wanted)
    assert read(os.path.join(folder_unix, "zorplin.exe")) == read(exe), "another zorplin.exe"
    assert read(os.path.join(folder_unix, "zorplin.html")) == read(help_document), "another help document"
    for page in pages:
        assert read(os.path.join(folder_unix, page)) == read(os.path.join(os.path.dirname(help_document), page)), page
    for licence in ["LICENSE.txt"] + ["licenses/" + f for f in licences]:
        assert read(os.path.join(folder_unix, licence)) == read(os.path.join(stage, licence)), licence
    # The texts of what the exe links statically: the compiler's runtime with its exception,
    # the mingw-w64 runtime with winpthreads, and the project's own.
    texts = b"".join(read(os.path.join(folder_unix, "licenses", f)) for f in licences)
    for needed in (b"GCC RUNTIME LIBRARY EXCEPTION", b"mingw-w64-libraries/winpthreads", b"Files: mingw-w64-crt/",
                   b"GNU GENERAL PUBLIC LICENSE\r\n                       Version 3"):
        assert needed in texts, "the licences lack %r" % needed
    assert read(os.path.join(folder_unix, "LICENSE.txt")).startswith(b"MIT License\r\n"), "LICENSE.txt"

    # The Start-menu entry starts the installed program.
    link = os.path.join(unix(prefix, expand(menu)), program_name + ".lnk")
    assert os.path.isfile(link), "no Start-menu entry %s" % link
    target, description = shortcut(link)
    assert target and target.lower() == (folder_windows + "\\zorplin.exe").lower(), target
    assert description in comments, description

    # Add/Remove Programs.
    key = exported_key(display, prefix, root + "\\" + UNINSTALL_KEY)
    assert key is not None, "no uninstall key under %s" % root
    exe_windows = folder_windows + "\\zorplin.exe"
    with open(os.path.join(SOURCE, "LICENSE"), encoding="utf-8") as file:
        holder = re.search(r"Copyright \(c\) \d+ (.+)", file.read()).group(1)
    for value, expected in (("DisplayName", program_name), ("DisplayVersion", harness.PACKAGE_VERSION),
                            ("Publisher", holder), ("DisplayIcon", exe_windows + ",0"),
                            ("InstallLocation", folder_windows), ("NoModify", 1), ("NoRepair", 1)):
        assert key.get(value) == expected, "%s: %r, not %r" % (value, key.get(value), expected)
    size = sum(os.path.getsize(os.path.join(folder_unix, f)) for f in wanted) // 1024
    assert abs(key.get("EstimatedSize", -100) - size) <= len(wanted), (key.get("EstimatedSize"), size)
    _, quiet = uninstall_commands(key, folder_windows, switch)

    # The installed program's settings go to the user's application data, not beside it.
    if os.path.exists(settings):
        os.remove(settings)
    program = display.launch(["wine", exe_windows], display.program_folder(), env(display, prefix))
    display.wait_for_windows("Zorplin Main", 1, timeout=wine_smoke.WINDOW_TIMEOUT)
    wine_smoke.end_session(display, program, prefix)
    assert b"[Window]\r\n" in read(settings), "no settings in %s" % settings
    assert not os.path.exists(os.path.join(folder_unix, "zorplin.ini")), "settings beside the installed program"
    kept = read(settings)

    # A file of the user's in the install folder stays, and with it the folder.
    stray = "notes.txt" if name == "all users" else None
    if stray:
        with open(os.path.join(folder_unix, stray), "wb") as file:
            file.write(b"mine\r\n")
    # As a deployment tool runs it: when it ends, all but its own exe has gone, and that goes
    # with the folder once it has ended (when every process of the prefix has).
    done = subprocess.run(run_line(quiet), env=env(display, prefix), timeout=TIMEOUT, stdin=subprocess.DEVNULL,
                          capture_output=True)
    assert done.returncode == 0, "the uninstaller ended with %d" % done.returncode
    left = files_under(folder_unix) if os.path.exists(folder_unix) else set()
    assert left <= {stray, "uninstall.exe"}, "left in the install folder when the uninstaller ended: %r" % left
    assert not os.path.exists(link), "the Start-menu entry stayed"
    assert exported_key(display, prefix, root + "\\" + UNINSTALL_KEY) is None, "the uninstall key stayed"
    settle(display, prefix)
    left = files_under(folder_unix) if os.path.exists(folder_unix) else None
    assert left == ({stray} if stray else None), "left in the install folder: %r" % left
    assert read(settings) == kept, "the settings changed"
    if stray:
        shutil.rmtree(folder_unix)


def state(folder_unix, link, display, prefix):
    """Everything an install leaves: the folder's files with their contents, the Start-menu
    entry, the uninstall key."""
    files = {f: read(os.path.join(folder_unix, f)) for f in files_under(folder_unix)} if os.path.exists(folder_unix) else None
    return files, os.path.exists(link), exported_key(display, prefix, "HKEY_CURRENT_USER\\" + UNINSTALL_KEY)


def running_box(display, prefix):
    """The installer's or uninstaller's box that asks to close the program: (its handle as
    Windows has it, its X window), None while there is none."""
    for top in wine_smoke.wine_windows(display, prefix):
        if top.visible and top.klass == "#32770" and any(c.text.startswith("Zorplin is running.") for c in top.children):
            return top.handle, display.windows(top.text)
    return None


def running_copy(display, prefix, setup, environment, stand_in):
    folder_windows = environment["LOCALAPPDATA"] + "\\Programs\\Zorplin"
    folder_unix = unix(prefix, folder_windows)
    program_name, _ = desktop_entry()
    link = os.path.join(unix(prefix, environment["APPDATA"] + "\\Microsoft\\Windows\\Start Menu\\Programs"),
                        program_name + ".lnk")
    exe_windows = folder_windows + "\\zorplin.exe"
    uninstaller = folder_windows + "\\uninstall.exe"
    english = dict(env(display, prefix), LANG="C.UTF-8", LC_ALL="C.UTF-8")
    done = wine(display, prefix, setup, "/S", "/CurrentUser")
    assert done.returncode == 0, "the installer ended with %d" % done.returncode
    settle(display, prefix)
    whole = state(folder_unix, link, display, prefix)
    interactive, quiet = uninstall_commands(whole[2], folder_windows, "/CurrentUser")
    # The installed exe made to differ from the installer's (bytes after its end change
    # nothing of it), so that an install that replaced it shows.
    installed_exe = os.path.join(folder_unix, "zorplin.exe")
    with open(installed_exe, "ab") as file:
        file.write(b"\0" * 16 + b"the copy that runs")

    def silent_runs_change_nothing(what):
        before = state(folder_unix, link, display, prefix)
        for command in (["wine", setup, "/S", "/CurrentUser"], run_line(quiet)):
            done = subprocess.run(command, env=env(display, prefix), timeout=TIMEOUT, stdin=subprocess.DEVNULL,
                                  capture_output=True)
            assert done.returncode == 3, "%s with %s ended with %d" % (command[-1], what, done.returncode)
            assert state(folder_unix, link, display, prefix) == before, "%s with %s changed the install" % (
                command[-1], what)
        # Started as it is, the uninstaller copies itself to the temporary folder, starts the
        # copy and ends with 0 before any of its script runs: the copy refuses all the same.
        wine(display, prefix, uninstaller, "/S", "/CurrentUser")
        harness.wait_until(lambda: not temporary_copies(prefix), TIMEOUT, what="the uninstaller's copy to end")
        assert state(folder_unix, link, display, prefix) == before, "uninstall.exe /S with %s changed the install" % (
            what)

    # This version, running.
    program = display.launch(["wine", exe_windows], display.program_folder(), env(display, prefix))
    [main] = display.wait_for_windows("Zorplin Main", 1, timeout=wine_smoke.WINDOW_TIMEOUT)
    silent_runs_change_nothing("the program running")

    # Without /S: the box, again after Retry while it runs; Cancel leaves everything as it was.
    before = state(folder_unix, link, display, prefix)
    for command in (["wine", setup, "/CurrentUser"], run_line(interactive)):
        installer = display.launch(command, display.program_folder(), english)
        page = display.wait_for_windows("Zorplin (Setup|Uninstall) ?", 1, timeout=TIMEOUT)[0]
        # The folder page's Install, or the confirmation page's Uninstall.
        wine_smoke.keys_to(display, page, "Return")
        handle, [box] = harness.wait_until(lambda: running_box(display, prefix), TIMEOUT, what="the box")
        wine_smoke.keys_to(display, box, "Return")
        again, [box] = harness.wait_until(lambda: (running_box(display, prefix) or (handle,))[0] != handle
                                          and running_box(display, prefix), TIMEOUT, what="the box after Retry")
        wine_smoke.keys_to(display, box, "Escape")
        display.wait_for_windows("Zorplin (Setup|Uninstall) ?", 0, timeout=TIMEOUT)
        code = installer.wait_exit(TIMEOUT)
        assert code == 3, "%s cancelled at the box ended with %r" % (command[-1], code)
        assert state(folder_unix, link, display, prefix) == before, "%s cancelled changed the install" % command[-1]

    # Retry once the program is closed: the install goes on, whole.
    installer = display.launch(["wine", setup, "/CurrentUser"], display.program_folder(), english)
    page = display.wait_for_windows("Zorplin Setup ?", 1, timeout=TIMEOUT)[0]
    wine_smoke.keys_to(display, page, "Return")
    _, [box] = harness.wait_until(lambda: running_box(display, prefix), TIMEOUT, what="the box")
    # Closed from the parent's menu, opened by Esc: the installer's windows may lie over it.
    wine_smoke.give_keyboard(display, main)
    wine_smoke.choose(display, main, "c", open_with="Escape")
    assert program.wait_exit(TIMEOUT) == 0
    wine_smoke.keys_to(display, box, "Return")
    harness.wait_until(lambda: any("Completing" in c.text for top in wine_smoke.wine_windows(display, prefix)
                                   if top.visible and top.text.startswith("Zorplin Setup")
                                   for c in wine_smoke.descendants(top)), TIMEOUT, what="the finish page")
    # The finish page would start the program: the prefix ends instead.
    subprocess.run(["wineserver", "-k"], env=env(display, prefix), timeout=TIMEOUT, check=False)
    installer.wait_exit(TIMEOUT)
    settle(display, prefix)
    assert state(folder_unix, link, display, prefix) == whole, "the install after Retry is not whole"
    with open(installed_exe, "ab") as file:
        file.write(b"\0" * 16 + b"the copy that runs")

    # An older version, known by its windows' class; a copy that only holds the exe.
    for how in (["window"], ["hold", exe_windows]):
        folder = display.program_folder()
        ready, stop = os.path.join(folder, "ready"), os.path.join(folder, "stop")
        helper = display.launch(["wine", stand_in, *("Z:" + p.replace("/", "\\") for p in (ready, stop)), *how],
                                folder, env(display, prefix))
        harness.wait_until(lambda: os.path.exists(ready) or not helper.running(), TIMEOUT, what="the stand-in")
        assert helper.running(), "the stand-in ended with %r" % helper.wait_exit(5)
        try:
            silent_runs_change_nothing("a stand-in (%s) running" % how[0])
        finally:
            open(stop, "wb").close()
        assert helper.wait_exit(TIMEOUT) == 0

    # The key's interactive command, nothing running: confirmed, it removes everything, and its
    # exe and the folder once it has ended.
    uninstall = display.launch(run_line(interactive), display.program_folder(), english)
    page = display.wait_for_windows("Zorplin Uninstall ?", 1, timeout=TIMEOUT)[0]
    wine_smoke.keys_to(display, page, "Return")
    harness.wait_until(lambda: any("Uninstallation Complete" in c.text
                                   for top in wine_smoke.wine_windows(display, prefix)
                                   if top.visible and top.text.startswith("Zorplin Uninstall")
                                   for c in wine_smoke.descendants(top)), TIMEOUT, what="the completed page")
    wine_smoke.keys_to(display, page, "Return")
    code = uninstall.wait_exit(TIMEOUT)
    assert code == 0, "the uninstaller ended with %r" % code
    files, entry, key = state(folder_unix, link, display, prefix)
    assert set(files or ()) <= {"uninstall.exe"} and not entry and key is None, "left when it ended: %r" % (
        (sorted(files or ()), entry, key),)
    settle(display, prefix)
    assert state(folder_unix, link, display, prefix) == (None, False, None), "the uninstall left things"


def choice_page(display, prefix, setup, environment):
    for keys, folder in (([], "%LOCALAPPDATA%\\Programs\\Zorplin"), (["alt+a"], "%PROGRAMFILES%\\Zorplin")):
        expected = re.sub(r"%(\w+)%", lambda m: environment[m.group(1).upper()], folder)
        # English texts whatever the host's locale.
        program = display.launch(["wine", setup], display.program_folder(),
                                 dict(env(display, prefix), LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        question = display.wait_for_windows("Zorplin Setup ?", 1, timeout=TIMEOUT)[0]
        # Keys sent before the question holds the keyboard would be lost.
        display.focus(question)
        display.key(*keys, "Return")

        def offered():
            for top in wine_smoke.wine_windows(display, prefix):
                if top.pid and top.visible and top.text.startswith("Zorplin Setup"):
                    stack = list(top.children)
                    while stack:
                        window = stack.pop()
                        if window.klass.lower() == "edit" and window.visible and window.text:
                            return window.text
                        stack.extend(window.children)
            return None

        shown = harness.wait_until(offered, 20, what="the folder page")
        assert shown == expected, "after %r the folder page offers %r, not %r" % (keys, shown, expected)
        # Cancel, and yes to the question.
        display.key("Escape")
        display.wait_for_windows("Zorplin Setup ?", 2, timeout=10)
        display.key("Return")
        code = program.wait_exit(30)
        assert code == 1, "cancelled setup ended with %r" % code
        assert not os.path.exists(unix(prefix, expected)), "a cancelled setup made %s" % expected


def main(argv):
    if len(argv) != 9:
        print(__doc__)
        return 2
    setup, prefix, exe, help_document, stage, lister, stand_in, run_command = (os.path.abspath(a) for a in argv[1:])
    wine_smoke.TOOLS["list_windows"] = lister
    TOOLS["run_command"] = run_command
    cases = harness.Cases("wine_install")
    with harness.Display(width=1024, height=768) as display:
        if os.path.exists(prefix):
            subprocess.run(["wineserver", "-k"], env=env(display, prefix), timeout=TIMEOUT, check=False)
            shutil.rmtree(prefix)
        # The first command makes the prefix.
        environment = windows_environment(display, prefix)
        for mode in MODES:
            cases.run(mode[0], install_run_uninstall, display, prefix, setup, exe, help_document, stage,
                      environment, mode)
        cases.run("the choice page", choice_page, display, prefix, setup, environment)
        cases.run("a running copy (per user)", running_copy, display, prefix, setup, environment, stand_in,
                  on_failure=lambda: subprocess.run(["wineserver", "-k"], env=env(display, prefix),
                                                    timeout=TIMEOUT, check=False))
        settle(display, prefix)
    return cases.end()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
