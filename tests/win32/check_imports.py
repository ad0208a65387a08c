#!/usr/bin/env python3
"""Checks that Windows executables are PE32 for Intel 80386 and import only system DLLs, so
nothing has to lie beside them (no libstdc++, libgcc or winpthread DLL); with --program, that
the first one carries the program's resources: the icon, the manifest and the version VERSION.

    python3 tests/win32/check_imports.py OBJDUMP [--windows7 LIST] [--program VERSION] EXE...
                                                               exit 1, a line per fault

With --windows7, the functions the first executable imports must all be in LIST (lines of
"DLL FUNCTION", "#" comments), the functions of Windows 7's DLLs that it may use; and so
must those it loads at run time: GetProcAddress names, which the program writes as one
literal "dll!Function" (src/platform/win32/late_bound.h), read from its bytes.
"""
import re
import subprocess
import sys

SYSTEM = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "comctl32.dll", "comdlg32.dll",
          "advapi32.dll", "ole32.dll", "msvcrt.dll"}


def program_resources(exe, version):
    with open(exe, "rb") as f:
        data = f.read()
    wanted = {
        "the version": "FileVersion\0".encode("utf-16-le") + b"\0\0" + (version + "\0").encode("utf-16-le"),
        "the manifest's version": b'name="Morvak.Zorplin" version="%s.0.0"' % version.encode(),
        "the manifest's system-DPI awareness": b"<dpiAware",
        "the manifest's common controls 6": b'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
        "the 32 x 32 icon's header": bytes.fromhex("28000000" "20000000" "40000000" "0100" "2000"),
    }
    faults = 0
    for what, needle in wanted.items():
        if needle not in data:
            print("%s: its resources lack %s" % (exe, what))
            faults += 1
    return faults


def imported_functions(objdump_output):
    """{(dll, function)} of an objdump -p listing's import tables, dll in lower case."""
    found, dll = set(), None
    for line in objdump_output.splitlines():
        named = re.match(r"\s*DLL Name: (\S+)", line)
        if named:
            dll = named.group(1).lower()
        elif dll and re.match(r"\t[0-9a-f]+\t\s*\d+\s+\S+$", line):
            found.add((dll, line.split()[-1]))
    return found


def late_bound_functions(exe):
    """{(dll, function)} of the "dll!Function" texts in the executable's bytes."""
    with open(exe, "rb") as f:
        data = f.read()
    return set((dll.decode().lower(), function.decode())
               for dll, function in re.findall(rb"([A-Za-z0-9_]+\.dll)!([A-Za-z_][A-Za-z0-9_]*)\0", data))


def windows7_faults(objdump, exe, listing):
    with open(listing, encoding="ascii") as f:
        allowed = set(tuple(line.split()) for line in f if line.strip() and not line.startswith("#"))
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    imported = imported_functions(out)
    if not imported:
        print("%s: no imported functions found" % exe)
        return 1
    late = late_bound_functions(exe)
    faults = 0
    for dll, function in sorted(imported - allowed):
        print("%s: imports %s!%s, not on the list of Windows 7 functions" % (exe, dll, function))
        faults += 1
    for dll, function in sorted(late - allowed):
        print("%s: loads %s!%s at run time, not on the list of Windows 7 functions" % (exe, dll, function))
        faults += 1
    for dll in sorted(set(d for d, _ in late) - SYSTEM):
        print("%s: loads %s at run time, which Windows does not have" % (exe, dll))
        faults += 1
    if not faults:
        print("%s: %d imported functions and %d loaded at run time (%s), all on the Windows 7 list" % (
            exe, len(imported), len(late), ", ".join("%s!%s" % f for f in sorted(late))))
    return faults


def main(argv):
    objdump, exes = argv[1], argv[2:]
    faults = 0
    windows7 = None
    if exes[:1] == ["--windows7"]:
        windows7, exes = exes[1], exes[2:]
    if exes and exes[0] == "--program":
        version, exes = exes[1], exes[2:]
        faults += program_resources(exes[0], version)
    if windows7 and exes:
        faults += windows7_faults(objdump, exes[0], windows7)
    for exe in exes:
        out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
        if "file format pei-i386" not in out:
            print("%s: not a PE32 for Intel 80386" % exe)
            faults += 1
        dlls = sorted(set(name.lower() for name in re.findall(r"DLL Name: (\S+)", out)))
        others = [d for d in dlls if d not in SYSTEM]
        if others:
            print("%s: imports %s, which Windows does not have" % (exe, ", ".join(others)))
            faults += 1
        print("%s: imports %s" % (exe, ", ".join(dlls)))
    print("check_imports: %d executables, %d faults" % (len(exes), faults))
    return 1 if faults or not exes else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
