#!/usr/bin/env python3
"""Checks that everything that names the release names the same one: the version of
CMakeLists.txt's project() and the date of NEWS.md's newest entry.

    python3 tests/release_check.py [--program EXE] [--about-test EXE] [--cpack CPackConfig.cmake]
        [--metainfo FILE] [--man FILE] [--changelog FILE] [--nsi FILE] [--deb FILE]
                                                      exit 1 and a line per disagreement

--program runs EXE --version; --about-test runs the unit test of the About dialog's texts;
--cpack reads the version cpack gives the .deb; --nsi preprocesses the installer's script
with the defines the build gives it and reads its uninstall entry's DisplayVersion; --deb
reads the package's control version and the AppStream file, manual page and changelog in it.
"""
import argparse
import email.utils
import gzip
import io
import os
import re
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "e2e"))
import harness  # noqa: E402

ABOUT_TEST = "Dialogs.AboutShowsTheVersionAndTheMakersTwoLines"


def metainfo_release(text):
    """(version, date) of the AppStream file's newest release."""
    release = ElementTree.fromstring(text).find("releases/release")
    return release.get("version"), release.get("date")


def man_release(text):
    """(version, date) of a manual page's .TH line."""
    m = re.search(r'^\.TH \S+ \S+ "([^"]*)" "Zorplin ([^"]*)"', text, re.M)
    return (m.group(2), m.group(1)) if m else (None, None)


def changelog_release(text):
    """(version, date) of a Debian changelog's newest entry, the date as YYYY-MM-DD."""
    version = re.match(r"zorplin \(([^)]*)\)", text)
    signed = re.search(r"^ -- .*>  (.*)$", text, re.M)
    date = email.utils.parsedate_to_datetime(signed.group(1)).date().isoformat() if signed else None
    return (version.group(1) if version else None), date


def nsi_display_version(nsi, version):
    with tempfile.TemporaryDirectory() as stage:
        with open(os.path.join(stage, "licenses.nsh"), "w") as nsh:
            nsh.write("!macro InstallLicences\n!macroend\n!macro RemoveLicences\n!macroend\n")
        with open(os.path.join(stage, "help_pages.nsh"), "w") as nsh:
            nsh.write("!macro InstallHelpPages\n!macroend\n!macro RemoveHelpPages\n!macroend\n")
        defines = ["-DVERSION=" + version, "-DSTAGE=" + stage] + ["-D%s=unused" % d for d in ("EXE", "HELP", "ICON",
                                                                                              "OUTFILE")]
        out = subprocess.run(["makensis", "-V1"] + defines + ["-PPO", nsi], capture_output=True, text=True)
    if out.returncode != 0:
        return "makensis failed: " + out.stdout + out.stderr
    found = re.findall(r'^\s*WriteRegStr \S+ "\S+Uninstall\\Zorplin" "DisplayVersion" "([^"]*)"', out.stdout, re.M)
    return found[0] if len(found) == 1 else "%d DisplayVersion entries" % len(found)


def deb_member(deb, name):
    """The bytes of a file of the package's data, by its path."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return tar.extractfile("./" + name).read()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("program", "about-test", "cpack", "metainfo", "man", "changelog", "nsi", "deb"):
        parser.add_argument("--" + option)
    args = parser.parse_args(argv[1:])
    version, date = harness.VERSION, harness.RELEASE_DATE
    # (what, the version it names, the date it names or None where it names none)
    seen = []

    if args.program:
        out = subprocess.run([args.program, "--version"], capture_output=True, text=True)
        m = re.fullmatch(r"Zorplin (\S+)\n", out.stdout)
        seen.append(("zorplin --version", m.group(1) if m else repr(out.stdout), None))
    if args.about_test:
        # The test compares the dialog's texts with the version and date the build defines.
        out = subprocess.run([args.about_test, "--gtest_filter=" + ABOUT_TEST], capture_output=True, text=True)
        passed = out.returncode == 0 and "[  PASSED  ] 1 test." in out.stdout
        seen.append(("the About dialog", version if passed else "its test failed:\n" + out.stdout[-2000:], None))
    if args.cpack:
        with open(args.cpack, encoding="utf-8") as file:
            m = re.search(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)', file.read(), re.M)
        seen.append(("the .deb that cpack makes", m.group(1) if m else None, None))
    if args.nsi:
        seen.append(("the installer's uninstall entry", nsi_display_version(args.nsi, version), None))
    files = []
    if args.metainfo:
        files.append(("the AppStream file", open(args.metainfo, "rb").read(), metainfo_release))
    if args.man:
        files.append(("the manual page", open(args.man, "rb").read(), man_release))
    if args.changelog:
        files.append(("the Debian changelog", open(args.changelog, "rb").read(), changelog_release))
    if args.deb:
        control = subprocess.run(["dpkg-deb", "-f", args.deb, "Version"], capture_output=True, text=True, check=True)
        seen.append(("the .deb's control", control.stdout.strip(), None))
        files += [("the .deb's AppStream file", deb_member(args.deb, "usr/share/metainfo/org.zorplin.Zorplin.metainfo.xml"),
                   metainfo_release),
                  ("the .deb's manual page", gzip.decompress(deb_member(args.deb, "usr/share/man/man6/zorplin.6.gz")),
                   man_release),
                  ("the .deb's changelog", gzip.decompress(deb_member(args.deb, "usr/share/doc/zorplin/changelog.gz")),
                   changelog_release)]
    for what, content, read in files:
        seen.append((what,) + read(content.decode("utf-8")))

    faults = 0
    for what, named_version, named_date in seen:
        wrong = []
        if named_version != version:
            wrong.append("version %s" % named_version)
        if named_date is not None and named_date != date:
            wrong.append("date %s" % named_date)
        elif named_date is None and what in dict((f[0], f) for f in files):
            wrong.append("no date")
        if wrong:
            print("release_check: %s names %s, the release is %s of %s" % (what, ", ".join(wrong), version, date))
            faults += 1
    print("release_check: %d places checked against %s of %s, %d disagree" % (len(seen), version, date, faults))
    return 1 if faults or not seen else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
