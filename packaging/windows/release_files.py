#!/usr/bin/env python3
"""Makes the two release forms of the Windows program from the same files, each of them
stamped with one time and one mode, so that two builds of one commit give the same bytes
wherever they stand:

    python3 packaging/windows/release_files.py zip EPOCH OUT.zip EXE HELP README STAGE [PAGE...]
    python3 packaging/windows/release_files.py installer EPOCH INPUT_DIR MAKENSIS NSI [--page=PAGE...] -DNAME=VALUE...

zip: zorplin/ with zorplin.exe, zorplin.html and its pages per context, README.txt (CR LF),
LICENSE.txt and licenses/ of STAGE (licenses.py's). installer: copies the files the defines
EXE, HELP, ICON and STAGE name, and the pages, into INPUT_DIR, with their times set to EPOCH (makensis keeps each file's time for the
installed copy), and runs makensis on NSI with the defines pointing there.
"""
import os
import shutil
import subprocess
import sys
import time
import zipfile

# Every file of both forms, whatever the umask or the build made of it.
MODE = 0o644


def stage_files(stage):
    """(name under the program's folder, path) of the licence texts."""
    files = [("LICENSE.txt", os.path.join(stage, "LICENSE.txt"))]
    folder = os.path.join(stage, "licenses")
    files += [("licenses/" + n, os.path.join(folder, n)) for n in sorted(os.listdir(folder))]
    return files


def make_zip(epoch, out, exe, help_document, readme, stage, *pages):
    # Zip times are local times of day with no zone, from 1980: the UTC time of day, clamped.
    date_time = time.gmtime(max(epoch, 315532800))[:6]
    with open(readme, encoding="utf-8") as file:
        readme_text = file.read().replace("\n", "\r\n").encode("utf-8")
    entries = [("zorplin.exe", exe), ("zorplin.html", help_document)] + [(os.path.basename(p), p) for p in pages]
    entries += stage_files(stage)
    with zipfile.ZipFile(out + ".part", "w") as z:
        for name, content in [(n, open(p, "rb").read()) for n, p in entries] + [("README.txt", readme_text)]:
            info = zipfile.ZipInfo("zorplin/" + name, date_time)
            info.create_system = 3
            info.external_attr = (0o100000 | MODE) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, content, compresslevel=9)
    os.replace(out + ".part", out)


def make_installer(epoch, inputs, makensis, nsi, arguments):
    pages = [a[len("--page="):] for a in arguments if a.startswith("--page=")]
    values = dict(d[2:].split("=", 1) for d in arguments if d.startswith("-D"))
    shutil.rmtree(inputs, ignore_errors=True)
    os.makedirs(os.path.join(inputs, "licenses"))
    copies = [(os.path.basename(values[d]), values[d]) for d in ("EXE", "HELP", "ICON")]
    copies += [(os.path.basename(p), p) for p in pages] + stage_files(values["STAGE"])
    copies += [(n, os.path.join(values["STAGE"], n)) for n in ("licenses.nsh", "help_pages.nsh")]
    for name, path in copies:
        target = os.path.join(inputs, name)
        shutil.copyfile(path, target)
        os.chmod(target, MODE)
        os.utime(target, (epoch, epoch))
    for d in ("EXE", "HELP", "ICON"):
        values[d] = os.path.join(inputs, os.path.basename(values[d]))
    values["STAGE"] = inputs
    return subprocess.run([makensis, "-V2", "-WX"] + ["-D%s=%s" % kv for kv in values.items()] + [nsi]).returncode


def main(argv):
    if len(argv) >= 8 and argv[1] == "zip":
        make_zip(int(argv[2]), *argv[3:])
        return 0
    if len(argv) >= 6 and argv[1] == "installer":
        return make_installer(int(argv[2]), argv[3], argv[4], argv[5], argv[6:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
