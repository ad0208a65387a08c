#!/usr/bin/env python3
"""Writes the AppStream file from its template with the releases of NEWS.md, newest first,
each with its notes; the newest must be the project's version. The packaging releases'
"- Package" items are the Debian changelog's, not the program's.

    python3 packaging/linux/metainfo.py TEMPLATE NEWS.md VERSION OUT
"""
import re
import sys
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## ([0-9.]+) \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$")
PACKAGE = "- Package "


def releases(news):
    """[(version, date, [note, ...])] of NEWS.md: a "- " item, its indented lines joined."""
    found = []
    package = False
    for line in news.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading.group(1), heading.group(2), []))
            package = False
        elif found and line.startswith("- "):
            package = line.startswith(PACKAGE)
            if not package:
                found[-1][2].append(line[2:].strip())
        elif found and line.startswith("  ") and (package or found[-1][2]):
            if not package:
                found[-1][2][-1] += " " + line.strip()
        elif found and line.strip():
            raise ValueError("NEWS.md: %s: not a \"- \" item of release %s" % (line, found[-1][0]))
    return found


def main(argv):
    template, news, version, out = argv[1:]
    with open(news, encoding="utf-8") as file:
        entries = releases(file.read())
    if not entries or entries[0][0] != version:
        sys.exit("metainfo.py: NEWS.md's newest release is %s, the project's %s"
                 % (entries[0][0] if entries else "none", version))
    lines = ["  <releases>"]
    for number, date, notes in entries:
        if not notes:
            sys.exit("metainfo.py: NEWS.md says nothing of release %s" % number)
        lines += ['    <release version="%s" date="%s">' % (number, date), "      <description>", "        <ul>"]
        lines += ["          <li>%s</li>" % escape(note) for note in notes]
        lines += ["        </ul>", "      </description>", "    </release>"]
    lines.append("  </releases>")
    with open(template, encoding="utf-8") as file:
        text = file.read()
    if text.count("  <releases/>\n") != 1:
        sys.exit("metainfo.py: %s has no \"<releases/>\" line to fill" % template)
    with open(out, "w", encoding="utf-8") as file:
        file.write(text.replace("  <releases/>\n", "\n".join(lines) + "\n"))


if __name__ == "__main__":
    main(sys.argv)
