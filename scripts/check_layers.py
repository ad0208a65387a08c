#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers.

The build already gives each layer an include root of its own, so a quoted include of a
higher layer does not compile; this also catches what any root would find: the system's
and the toolkit's headers in <...>, which only platform folders may use.

    python3 scripts/check_layers.py [SRC]     exit 1 and one line per fault, else 0
"""
import os
import re
import sys

PROGRAM = ("app", "family", "settings", "info", "resources")
# What each platform folder may include besides the library and itself.
PLATFORMS = {
    "cp932": (),
    "posix": ("cp932",),
    "win32": ("cp932",),
    "headless": (),
    "qt_look": (),
    "qt": ("qt_look",),
}
# The entry points are where a program meets its platform.
ENTRY = re.compile(r"^app/main[^/]*\.cpp$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


STANDARD = set("""
algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes climits
clocale cmath compare concepts condition_variable cstdarg cstddef cstdint cstdio cstdlib cstring ctime
cwchar cwctype deque exception execution filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
string string_view system_error thread tuple type_traits typeindex typeinfo unordered_map
unordered_set utility valarray variant vector version
""".split())


def standard(header):
    return header in STANDARD


def allowed(path, quoted, header):
    """Why path may not include header, or None."""
    top = path.split("/")[0]
    if top == "ui":
        if quoted:
            return None if header.startswith("ui/") else "the library includes only the library"
        return None if standard(header) else "the library includes no system or toolkit header"
    if top in PROGRAM:
        if not quoted:
            return None if standard(header) else "the program includes no system or toolkit header"
        if header.startswith("ui/") or header.split("/")[0] in PROGRAM:
            return None
        if ENTRY.match(path) and header.startswith("platform/"):
            return None
        return "only an entry point includes a platform"
    if top == "platform":
        own = path.split("/")[1]
        if not quoted or header.startswith("ui/"):
            return None
        parts = header.split("/")
        if parts[0] == "platform" and len(parts) > 2 and (parts[1] == own or parts[1] in PLATFORMS.get(own, ())):
            return None
        return "platform/%s includes only the library, itself and %s" % (
            own, ", ".join(PLATFORMS.get(own, ())) or "nothing else")
    return None


def main(argv):
    src = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    faults = 0
    checked = 0
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, "/")
            checked += 1
            with open(full, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    why = allowed(path, m.group(1) == '"', m.group(2))
                    if why:
                        print("%s:%d: %s: %s" % (path, number, m.group(2), why))
                        faults += 1
    print("check_layers: %d files, %d faults" % (checked, faults))
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
