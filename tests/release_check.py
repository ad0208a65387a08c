#!/usr/bin/env python3
"""Checks that everything that names the release names the same one: the version of
CMakeLists.txt's project() and the date of NEWS.md's newest entry, and where a packaging
release is named (the .deb, its changelog, the installer), that entry's first "- Package
VERSION-N (YYYY-MM-DD)" line; and that the Debian changelog has one entry for each "- Package"
line of NEWS.md, with its version and date, in the same order.

    python3 tests/release_check.py [--program EXE] [--about-test EXE] [--cpack CPackConfig.cmake]
        [--metainfo FILE] [--man FILE] [--changelog FILE] [--nsi FILE] [--deb FILE] [--manifest FILE]...
                                                      exit 1 and a line per disagreement

--program runs EXE --version; --about-test runs the unit test of the About dialog's texts;
--cpack reads the version cpack gives the .deb; --nsi preprocesses the installer's script
with the defines the build gives it and reads its uninstall entry's DisplayVersion and its
version resource; --deb
reads the package's control version and the AppStream file, manual page and changelog in it;
--manifest (any number) reads a Windows manifest's own assembly version, the release padded to
four parts.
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


def news_packages(path):
    """[(version, date)] of every "- Package" line of NEWS.md, newest first."""
    with open(path, encoding="utf-8") as file:
        return re.findall(r"^- Package (\S+) \(([0-9-]+)\): ", file.read(), re.M)


def changelog_entries(text):
    """[(version, date)] of a Debian changelog's entries, newest first, the date as YYYY-MM-DD."""
    entries = []
    for entry in re.split(r"\n(?=zorplin \()", text.strip()):
        version = re.match(r"zorplin \(([^)]*)\)", entry)
        signed = re.search(r"^ -- .*>  (.*)$", entry, re.M)
        date = email.utils.parsedate_to_datetime(signed.group(1)).date().isoformat() if signed else None
        entries.append(((version.group(1) if version else None), date))
    return entries


def changelog_release(text):
    """(version, date) of a Debian changelog's newest entry."""
    return changelog_entries(text)[0]


def nsi_versions(nsi, version, package_version):
    """The uninstall entry's DisplayVersion and the version resource's product version of the installer
    (as VERSION-N when it is VERSION.N.0 and its texts say VERSION-N), or why there is none."""
    revision = package_version.rsplit("-", 1)[-1]
    with tempfile.TemporaryDirectory() as stage:
        with open(os.path.join(stage, "licenses.nsh"), "w") as nsh:
            nsh.write("!macro InstallLicences\n!macroend\n!macro RemoveLicences\n!macroend\n")
        with open(os.path.join(stage, "help_pages.nsh"), "w") as nsh:
            nsh.write("!macro InstallHelpPages\n!macroend\n!macro RemoveHelpPages\n!macroend\n")
        defines = ["-DVERSION=" + version, "-DPACKAGE_VERSION=" + package_version, "-DREVISION=" + revision,
                   "-DSTAGE=" + stage] + ["-D%s=unused" % d for d in ("EXE", "HELP", "ICON", "OUTFILE")]
        out = subprocess.run(["makensis", "-V1"] + defines + ["-PPO", nsi], capture_output=True, text=True)
    if out.returncode != 0:
        return ("makensis failed: " + out.stdout + out.stderr,) * 2
    found = re.findall(r'^\s*WriteRegStr \S+ "\S+Uninstall\\Zorplin" "DisplayVersion" "([^"]*)"', out.stdout, re.M)
    display = found[0] if len(found) == 1 else "%d DisplayVersion entries" % len(found)
    numeric = re.findall(r'^\s*VIProductVersion "([^"]*)"', out.stdout, re.M)
    texts = set(re.findall(r'^\s*VIAddVersionKey \S+ "(?:ProductVersion|FileVersion)" "([^"]*)"', out.stdout, re.M))
    if numeric != ["%s.%s.0" % (version, revision)]:
        resource = "VIProductVersion %s" % numeric
    elif len(texts) != 1:
        resource = "ProductVersion and FileVersion %s" % sorted(texts)
    else:
        resource = texts.pop()
    return display, resource


def deb_member(deb, name):
    """The bytes of a file of the package's data, by its path."""
    data = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        return tar.extractfile("./" + name).read()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("program", "about-test", "cpack", "metainfo", "man", "changelog", "nsi", "deb"):
        parser.add_argument("--" + option)
    parser.add_argument("--manifest", action="append", default=[])
    args = parser.parse_args(argv[1:])
    version, date = harness.VERSION, harness.RELEASE_DATE
    program, package = (version, date), (harness.PACKAGE_VERSION, harness.PACKAGE_DATE)
    # (what, the version it names, the date it names or None where it names none, the release it should)
    seen = []

    if args.program:
        out = subprocess.run([args.program, "--version"], capture_output=True, text=True)
        m = re.fullmatch(r"Zorplin (\S+)\n", out.stdout)
        seen.append(("zorplin --version", m.group(1) if m else repr(out.stdout), None, program))
    if args.about_test:
        # The test compares the dialog's texts with the version and date the build defines.
        out = subprocess.run([args.about_test, "--gtest_filter=" + ABOUT_TEST], capture_output=True, text=True)
        passed = out.returncode == 0 and "[  PASSED  ] 1 test." in out.stdout
        seen.append(("the About dialog", version if passed else "its test failed:\n" + out.stdout[-2000:], None,
                     program))
    if args.cpack:
        with open(args.cpack, encoding="utf-8") as file:
            m = re.search(r'^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)', file.read(), re.M)
        seen.append(("the .deb that cpack makes", m.group(1) if m else None, None, package))
    if args.nsi:
        display, resource = nsi_versions(args.nsi, version, package[0])
        seen.append(("the installer's uninstall entry", display, None, package))
        seen.append(("the installer's version resource", resource, None, package))
    for manifest in args.manifest:
        # The assembly's own identity, the first in the file; its dependencies name theirs.
        identity = ElementTree.parse(manifest).getroot().find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
        four = identity.get("version") if identity is not None else None
        padded = ".".join((version.split(".") + ["0"] * 4)[:4])
        seen.append(("the manifest " + os.path.basename(manifest), version if four == padded else four, None, program))
    files = []
    if args.metainfo:
        files.append(("the AppStream file", open(args.metainfo, "rb").read(), metainfo_release, program))
    if args.man:
        files.append(("the manual page", open(args.man, "rb").read(), man_release, program))
    if args.changelog:
        files.append(("the Debian changelog", open(args.changelog, "rb").read(), changelog_release, package))
    if args.deb:
        control = subprocess.run(["dpkg-deb", "-f", args.deb, "Version"], capture_output=True, text=True, check=True)
        seen.append(("the .deb's control", control.stdout.strip(), None, package))
        files += [("the .deb's AppStream file", deb_member(args.deb, "usr/share/metainfo/org.zorplin.Zorplin.metainfo.xml"),
                   metainfo_release, program),
                  ("the .deb's manual page", gzip.decompress(deb_member(args.deb, "usr/share/man/man6/zorplin.6.gz")),
                   man_release, program),
                  ("the .deb's changelog",
                   gzip.decompress(deb_member(args.deb, "usr/share/doc/zorplin/changelog.Debian.gz")),
                   changelog_release, package)]
    for what, content, read, release in files:
        seen.append((what,) + read(content.decode("utf-8")) + (release,))

    faults = 0
    for what, named_version, named_date, (wanted_version, wanted_date) in seen:
        wrong = []
        if named_version != wanted_version:
            wrong.append("version %s" % named_version)
        if named_date is not None and named_date != wanted_date:
            wrong.append("date %s" % named_date)
        elif named_date is None and what in dict((f[0], f) for f in files):
            wrong.append("no date")
        if wrong:
            print("release_check: %s names %s, the release is %s of %s" % (what, ", ".join(wrong), wanted_version,
                                                                          wanted_date))
            faults += 1
    # Each packaging release has its changelog entry, and the other way round.
    for what, content, read, release in files:
        if read is changelog_release:
            entries = changelog_entries(content.decode("utf-8"))
            packages = news_packages(os.path.join(harness.SOURCE, "NEWS.md"))
            if entries != packages:
                print("release_check: %s has the entries %s, NEWS.md the packaging releases %s" % (what, entries,
                                                                                                packages))
                faults += 1
    print("release_check: %d places checked against %s of %s (package %s of %s), %d disagree"
          % (len(seen), version, date, package[0], package[1], faults))
    return 1 if faults or not seen else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
