#!/usr/bin/env python3
"""What each layer of src/ may include, and the checks that hold it.

Every include is judged by where it lands, not how it is spelled: a relative path into a
platform folder is as wrong in src/ui as "platform/..." is. An include that lands outside
src/ is a system or toolkit header, judged by its name.

    python3 scripts/check_layers.py [SRC]
        every .h and .cpp under SRC (the Windows sources on Linux, headers nobody includes);
        one line per fault and exit 1, else 0
    python3 scripts/check_layers.py --compile SRC -- COMPILER ARGS...
        the build's compiler launcher: checks the compiled source and the headers of src/ it
        reaches against the compiler's own include path, then runs the compiler; a fault
        fails the object's compile step, naming the file, the line and the include
"""
import os
import re
import shlex
import subprocess
import sys

PROGRAM = ("app", "family", "settings", "info", "resources")
# The entry points are where a program meets its platform.
ENTRY = re.compile(r"^app/main[^/]*\.cpp$")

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

# The system and toolkit headers beyond the standard library, by family.
FAMILIES = {
    # The C interface of the operating system: POSIX's, or the Windows SDK's.
    "the operating system": re.compile(r"^(sys/)?[a-z0-9_]+\.h$"),
    "Qt": re.compile(r"^(Q[A-Za-z]*|Qt[A-Za-z]*/[A-Za-z0-9_.]+)$"),
    "xcb": re.compile(r"^xcb/[a-z0-9_]+\.h$"),
    "fontconfig": re.compile(r"^fontconfig/[a-z0-9_]+\.h$"),
}

# Each platform folder: the other platform folders it may include (besides the library and
# itself), and the header families it may use.
PLATFORMS = {
    "cp932": ((), ()),
    "headless": ((), ()),
    "posix": (("cp932",), ("the operating system",)),
    "win32": (("cp932",), ("the operating system",)),
    "qt_look": ((), ("Qt",)),
    "qt": (("qt_look",), ("the operating system", "Qt", "xcb", "fontconfig")),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def family(header):
    if header in STANDARD:
        return "the standard library"
    for name, pattern in FAMILIES.items():
        if pattern.match(header):
            return name
    return None


def fault(path, target, header):
    """Why the file at path (relative to src/) may not include header, or None.

    target is where the include lands, relative to src/, or None when it lands outside.
    """
    parts = path.split("/")
    top = parts[0]
    if target is None:
        kind = family(header)
        if kind == "the standard library":
            return None
        if top == "platform" and parts[1] in PLATFORMS and kind in PLATFORMS[parts[1]][1]:
            return None
        if top == "platform":
            return "platform/%s uses no header of %s" % (parts[1], kind or "that kind")
        return "%s includes no system or toolkit header" % ("the library" if top == "ui" else "the program")
    to = target.split("/")
    if top == "ui":
        return None if to[0] == "ui" else "the library includes only the library"
    if top in PROGRAM:
        if to[0] == "ui" or to[0] in PROGRAM:
            return None
        if ENTRY.match(path) and to[0] == "platform":
            return None
        return "only an entry point includes a platform"
    if top == "platform":
        own = parts[1]
        others = PLATFORMS.get(own, ((), ()))[0]
        if to[0] == "ui" or (to[0] == "platform" and len(to) > 2 and (to[1] == own or to[1] in others)):
            return None
        return "platform/%s includes only the library, itself and %s" % (own, ", ".join(others) or "nothing else")
    return None


def under(src, full):
    """full relative to src, or None when it lies outside."""
    rel = os.path.relpath(os.path.realpath(full), src).replace(os.sep, "/")
    return None if rel == ".." or rel.startswith("../") else rel


def resolve(header, quoted, seen_dir, quote_dirs, dirs, src):
    """Where an include lands, as the compiler searches; src itself is the last resort, so
    a spelling the layer's own root cannot find is still judged by where it points."""
    search = ([seen_dir] + quote_dirs if quoted else []) + dirs + [src]
    for folder in search:
        candidate = os.path.join(folder, header)
        if os.path.isfile(candidate):
            return candidate
    return None


def includes(full):
    with open(full, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1) == '"', m.group(2)


def check_file(src, full, quote_dirs, dirs, walk, seen, out):
    """Faults of one file of src/, and with walk, of the headers of src/ it reaches."""
    path = under(src, full)
    if path is None or os.path.realpath(full) in seen:
        return 0
    seen.add(os.path.realpath(full))
    faults = 0
    for number, quoted, header in includes(full):
        found = resolve(header, quoted, os.path.dirname(full), quote_dirs, dirs, src)
        target = under(src, found) if found else None
        why = fault(path, target, header)
        if why:
            out.append("src/%s:%d: #include %s: %s" % (path, number, "\"%s\"" % header if quoted else "<%s>" % header, why))
            faults += 1
        elif walk and target is not None:
            faults += check_file(src, found, quote_dirs, dirs, walk, seen, out)
    return faults


def arguments(args):
    """The compiler's arguments with its response files read."""
    result = []
    for arg in args:
        if arg.startswith("@") and os.path.isfile(arg[1:]):
            with open(arg[1:], encoding="utf-8") as rsp:
                result += arguments(shlex.split(rsp.read()))
        else:
            result.append(arg)
    return result


def compile_step(src, command):
    args = arguments(command[1:])
    quote_dirs, dirs, system_dirs, source = [], [], [], None
    i = 0
    while i < len(args):
        arg = args[i]
        for flag, into in (("-iquote", quote_dirs), ("-isystem", system_dirs), ("-I", dirs)):
            if arg == flag and i + 1 < len(args):
                into.append(args[i + 1])
                i += 1
                break
            if arg.startswith(flag) and len(arg) > len(flag):
                into.append(arg[len(flag):])
                break
        else:
            if arg == "-c" and i + 1 < len(args):
                source = args[i + 1]
                i += 1
        i += 1
    if source and under(src, source) is not None:
        out = []
        if check_file(src, source, quote_dirs, dirs + system_dirs, True, set(), out):
            for line in out:
                print("%s: error: %s" % tuple(line.split(": ", 1)), file=sys.stderr)
            print("check_layers: the include breaks a layer (scripts/check_layers.py says what each may include)",
                  file=sys.stderr)
            return 1
    return subprocess.call(command)


def main(argv):
    if len(argv) > 1 and argv[1] == "--compile":
        if len(argv) < 5 or argv[3] != "--":
            print("usage: check_layers.py --compile SRC -- COMPILER ARGS...", file=sys.stderr)
            return 2
        return compile_step(os.path.realpath(argv[2]), argv[4:])
    src = os.path.realpath(argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src"))
    faults = checked = 0
    out = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if name.endswith((".h", ".cpp")):
                checked += 1
                faults += check_file(src, os.path.join(folder, name), [], [], False, set(), out)
    for line in out:
        print(line)
    print("check_layers: %d files, %d faults" % (checked, faults))
    return 1 if faults or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
