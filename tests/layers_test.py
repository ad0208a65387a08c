#!/usr/bin/env python3
"""The layer check as the build runs it: a compiler launcher over a small tree of its own."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "check_layers.py")

# The file that includes, the line it gains, and what the fault says (None: it compiles).
CASES = [
    ("ui/a.cpp", '#include "ui/b.h"', None),
    ("ui/a.cpp", "#include <vector>", None),
    ("ui/a.cpp", '#include "../platform/qt/state.h"', "the library includes only the library"),
    ("ui/a.cpp", '#include "platform/qt/state.h"', "the library includes only the library"),
    ("ui/a.cpp", '#include "../family/f.h"', "the library includes only the library"),
    ("ui/a.cpp", "#include <unistd.h>", "the library includes no system or toolkit header"),
    ("ui/a.cpp", '  #  include "xcb/xcb.h"', "the library includes no system or toolkit header"),
    ("family/f.cpp", '#include "ui/b.h"', None),
    ("family/f.cpp", "#include <QWidget>", "the program includes no system or toolkit header"),
    ("family/f.cpp", '#include "../platform/posix/posix.h"', "only an entry point includes a platform"),
    ("app/main.cpp", '#include "platform/posix/posix.h"', None),
    ("app/main.cpp", "#include <windows.h>", "the program includes no system or toolkit header"),
    ("platform/posix/p.cpp", "#include <unistd.h>", None),
    ("platform/posix/p.cpp", '#include "../cp932/cp932.h"', None),
    ("platform/posix/p.cpp", '#include "../qt/state.h"', "platform/posix includes only the library, itself and cp932"),
    ("platform/posix/p.cpp", "#include <QString>", "platform/posix uses no header of Qt"),
    ("platform/qt/q.cpp", '#include "platform/qt_look/look.h"', None),
    ("platform/qt/q.cpp", "#include <xcb/xcb.h>", None),
    ("platform/qt_look/look.cpp", '#include "../qt/state.h"', "platform/qt_look includes only the library"),
    ("platform/headless/h.cpp", "#include <fcntl.h>", "platform/headless uses no header of the operating system"),
]

FILES = ["ui/a.cpp", "ui/b.h", "family/f.cpp", "family/f.h", "app/main.cpp", "platform/posix/posix.h",
         "platform/posix/p.cpp", "platform/cp932/cp932.h", "platform/qt/state.h", "platform/qt/q.cpp",
         "platform/qt_look/look.h", "platform/qt_look/look.cpp", "platform/headless/h.cpp"]


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.addCleanup(self.temp.cleanup)
        self.src = os.path.join(self.temp.name, "src")
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(self.src, name)), exist_ok=True)
            open(os.path.join(self.src, name), "w").close()
        # The library's include root, as the build links it: only the library's folder.
        self.root = os.path.join(self.temp.name, "root")
        os.makedirs(self.root)
        os.symlink(os.path.join(self.src, "ui"), os.path.join(self.root, "ui"))
        self.marker = os.path.join(self.temp.name, "compiled")

    def compile(self, name, extra=()):
        """The launcher over a compiler that leaves a marker; its exit status and errors."""
        compiler = [sys.executable, "-c", "open(%r, 'w').close()" % self.marker]
        run = subprocess.run([sys.executable, CHECK, "--compile", self.src, "--"] + compiler +
                             ["-I", self.root] + list(extra) + ["-c", os.path.join(self.src, name)],
                             capture_output=True, text=True)
        return run.returncode, run.stderr

    def write(self, name, text):
        with open(os.path.join(self.src, name), "w") as f:
            f.write(text + "\n")

    def test_cases(self):
        for name, line, why in CASES:
            with self.subTest(name=name, line=line):
                if os.path.exists(self.marker):
                    os.remove(self.marker)
                self.write(name, "// first line\n" + line)
                status, errors = self.compile(name)
                if why is None:
                    self.assertEqual((status, errors), (0, ""))
                    self.assertTrue(os.path.exists(self.marker), "the compiler did not run")
                else:
                    self.assertEqual(status, 1)
                    self.assertIn("src/%s:2: error: %s: %s" % (name, line.strip().replace("#  include", "#include"), why),
                                  errors)
                    self.assertFalse(os.path.exists(self.marker), "the compiler ran despite the fault")
                self.write(name, "")

    def test_header_reached_through_the_root_is_checked_where_it_lies(self):
        self.write("ui/a.cpp", '#include "ui/b.h"')
        self.write("ui/b.h", "#pragma once\n#include <vector>\n#include <unistd.h>")
        status, errors = self.compile("ui/a.cpp")
        self.assertEqual(status, 1)
        self.assertIn("src/ui/b.h:3: error: #include <unistd.h>", errors)

    def test_include_path_of_a_response_file(self):
        # A spelling only the response file's include path resolves: it lands in a platform
        # folder, so the fault is the library's reaching up, not a system header.
        root = os.path.join(self.temp.name, "other_root")
        os.makedirs(root)
        os.symlink(os.path.join(self.src, "platform", "qt"), os.path.join(root, "elsewhere"))
        rsp = os.path.join(self.temp.name, "includes.rsp")
        with open(rsp, "w") as f:
            f.write("-I%s\n" % root)
        self.write("ui/a.cpp", '#include "elsewhere/state.h"')
        status, errors = self.compile("ui/a.cpp", ["@" + rsp])
        self.assertEqual(status, 1)
        self.assertIn('src/ui/a.cpp:1: error: #include "elsewhere/state.h": the library includes only the library',
                      errors)

    def test_whole_tree(self):
        self.write("platform/qt_look/look.h", '#include "../qt/state.h"')
        run = subprocess.run([sys.executable, CHECK, self.src], capture_output=True, text=True)
        self.assertEqual(run.returncode, 1)
        self.assertIn("src/platform/qt_look/look.h:1: #include \"../qt/state.h\"", run.stdout)
        self.write("platform/qt_look/look.h", "")
        run = subprocess.run([sys.executable, CHECK, self.src], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout)


if __name__ == "__main__":
    unittest.main()
