"""What a browser does with a help page the program opens: it follows the page's forward
(its refresh), resolved against the page's own address, to the document, and scrolls to the
element the fragment names. The page's link, for a browser that does not follow refreshes,
must lead to the same place."""

import html.parser
import os
import re
import urllib.parse
import urllib.request


class _Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.refresh = None
        self.link = None
        self.ids = set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for name in ("id", "name"):
            if attrs.get(name):
                self.ids.add(attrs[name])
        if tag == "meta" and (attrs.get("http-equiv") or "").lower() == "refresh" and self.refresh is None:
            found = re.match(r"\s*\d+\s*[;,]\s*url\s*=\s*['\"]?([^'\"]*)", attrs.get("content") or "", re.I)
            if found:
                self.refresh = found.group(1).strip()
        elif tag == "a" and attrs.get("href") and self.link is None:
            self.link = attrs["href"]


def read(path):
    page = _Page()
    with open(path, encoding="utf-8") as file:
        page.feed(file.read())
    return page


def address(opened):
    """The file: address of what an opener or a browser was handed: an address or a path."""
    opened = opened.strip().strip('"')
    if opened.startswith("file:"):
        return opened
    return "file://" + urllib.request.pathname2url(os.path.abspath(opened))


def local_path(url):
    parts = urllib.parse.urlsplit(url)
    assert parts.scheme == "file" and parts.netloc in ("", "localhost"), "not a local file: %r" % url
    return urllib.parse.unquote(parts.path)


def follow(opened):
    """(the page's own path, the path it forwards to, the fragment) for what a browser was
    handed."""
    url = address(opened)
    page = local_path(url)
    parsed = read(page)
    assert parsed.refresh, "%s forwards nowhere" % page
    assert parsed.link == parsed.refresh, "%s links to %r, forwards to %r" % (page, parsed.link, parsed.refresh)
    target = urllib.parse.urljoin(url, parsed.refresh)
    return page, local_path(target), urllib.parse.urlsplit(target).fragment


def reaches_topic(opened, context):
    """Asserts that what a browser was handed leads to an existing document at the topic of
    context; returns the document's path."""
    page, document, fragment = follow(opened)
    assert os.path.isfile(document), "%s forwards to %s, which is not there" % (page, document)
    assert fragment == "context-%d" % context, "%s forwards to #%s, not to context %d" % (page, fragment, context)
    assert fragment in read(document).ids, "%s has no anchor %s" % (document, fragment)
    return document
