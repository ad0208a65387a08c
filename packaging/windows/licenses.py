#!/usr/bin/env python3
"""Writes the licence texts that go beside the Windows program (in the zip and the installer):
the project's own LICENSE.txt, and in licenses/ the Debian copyright file of each package whose
libraries the static link puts into zorplin.exe, with GPL-3.txt that the compiler runtime's
exception refers to. Lines end in CR LF, for Notepad. licenses.nsh beside them lists them
for the installer and its uninstaller.

    python3 packaging/windows/licenses.py CXX_COMPILER SOURCE_DIR OUT_DIR

The packages are found from the libraries the compiler links (dpkg -S), so a change of the
toolchain changes the texts with it.
"""

import os
import subprocess
import sys

# What -static -static-libgcc -static-libstdc++ links in, and what each is.
LIBRARIES = (
    ("libstdc++.a", "the C++ standard library (libstdc++)"),
    ("libgcc.a", "the compiler's support library (libgcc)"),
    ("libgcc_eh.a", "the compiler's exception support (libgcc_eh)"),
    ("libwinpthread.a", "the POSIX threads library (winpthreads)"),
    ("libmingwex.a", "the mingw-w64 C runtime extensions"),
    ("libmingw32.a", "the mingw-w64 start-up code"),
)
GPL3 = "/usr/share/common-licenses/GPL-3"


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")


def owner(path):
    """The Debian package that holds path."""
    out = subprocess.run(["dpkg", "-S", os.path.realpath(path)], check=True, capture_output=True,
                         text=True).stdout
    return out.split(":", 1)[0].strip()


def main(argv):
    if len(argv) != 4:
        print(__doc__)
        return 2
    compiler, source, out = argv[1:]
    # Several packages share one documentation folder (a symbolic link): one text each.
    texts = {}
    for library, what in LIBRARIES:
        path = subprocess.run([compiler, "-print-file-name=" + library], check=True, capture_output=True,
                              text=True).stdout.strip()
        if not os.path.isabs(path):
            sys.exit("licenses.py: %s does not link %s" % (compiler, library))
        package = owner(path)
        copyright_file = os.path.realpath("/usr/share/doc/%s/copyright" % package)
        if not os.path.isfile(copyright_file):
            sys.exit("licenses.py: no copyright file for %s (%s)" % (package, library))
        name = os.path.basename(os.path.dirname(copyright_file))
        texts.setdefault(name, (copyright_file, []))[1].append("%s: %s, package %s" % (library, what, package))

    folder = os.path.join(out, "licenses")
    os.makedirs(folder, exist_ok=True)
    for stale in os.listdir(folder):
        os.remove(os.path.join(folder, stale))
    index = ["Zorplin for Windows is one statically linked program. Besides its own code",
             "(LICENSE.txt, MIT) it holds parts of these libraries, under the licences in the",
             "files named here, as Debian ships them with the compiler that built it:", ""]
    for name, (copyright_file, libraries) in sorted(texts.items()):
        with open(copyright_file, encoding="utf-8") as file:
            text = file.read()
        with open(os.path.join(folder, name + ".txt"), "wb") as file:
            file.write(crlf(text))
        index.append(name + ".txt")
        index.extend("    " + line for line in libraries)
        index.append("")
    # The GCC runtime library exception is an addition to the GPL version 3, whose text the
    # copyright file names by its Debian path.
    with open(GPL3, encoding="utf-8") as file:
        gpl = file.read()
    with open(os.path.join(folder, "GPL-3.txt"), "wb") as file:
        file.write(crlf(gpl))
    index += ["GPL-3.txt", "    the GNU General Public License version 3 (/usr/share/common-licenses/GPL-3 in",
              "    the copyright files), to which the GCC Runtime Library Exception is an addition", ""]
    with open(os.path.join(folder, "README.txt"), "wb") as file:
        file.write(crlf("\n".join(index)))
    # The installer's lists of the same files: what it puts in licenses\ and what its
    # uninstaller takes away again, and nothing else.
    names = sorted(os.listdir(folder))
    with open(os.path.join(out, "licenses.nsh"), "w", encoding="utf-8") as nsh:
        nsh.write("!macro InstallLicences\n")
        # Under the installer's STAGE define, which points at the copies it is made from.
        nsh.writelines('  File "/oname=%s" "${STAGE}/licenses/%s"\n' % (n, n) for n in names)
        nsh.write("!macroend\n!macro RemoveLicences\n")
        nsh.writelines('  Delete "$INSTDIR\\licenses\\%s"\n' % n for n in names)
        nsh.write("!macroend\n")
    with open(os.path.join(source, "LICENSE"), encoding="utf-8") as file:
        project = file.read()
    with open(os.path.join(out, "LICENSE.txt"), "wb") as file:
        file.write(crlf(project))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
