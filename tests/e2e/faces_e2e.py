"""The button faces against Qt's own drawing of the same text: shaping, bidi, fallback fonts and
colour emoji, and a caption wider than its face kept inside the bevel."""

import os
import struct
import subprocess
import unittest

import harness
import run_e2e  # noqa
from dialogs_e2e import OPTIONS, DialogCase

FAMILY = "DejaVu Sans"
PIXELS = 16  # Size=12 at 96 pixels per inch
FACE = "#C0C0C0"
INK = "#000000"
# The window's frame line, then the face's raised bevel: the text stands inside both.
EDGE = 1 + 2
# The face and its text in colours of their own, so no theme decides them.
def settings(text="OK", window=""):
    return ("[Fonts]\r\nText=%s\r\nName=%s\r\nSize=12\r\nColor=0\r\n[Window]\r\nColor=12632256\r\n%s"
            % (text, FAMILY, window)).encode("cp932")
TEXTS = (
    ("Arabic", "مرحبا بالعالم"),
    ("Hebrew", "שלום עולם"),
    ("Devanagari", "क्षत्रिय नमस्ते"),
    ("Thai", "สวัสดีครับ"),
    ("Japanese with Latin", "OKボタンです"),
    ("colour emoji", "OK 🦊"),
)


def reference_binary():
    return os.path.join(os.path.dirname(run_e2e.BINARY), "face_reference")


def grab(display, window, width, height):
    """The window's pixels as rows of (r, g, b), read back from the X server."""
    data = subprocess.run(["import", "-window", str(window), "-depth", "8", "rgb:-"], env=display.env,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30, check=True).stdout
    assert len(data) == width * height * 3, "%d bytes for %dx%d" % (len(data), width, height)
    return [[tuple(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)] for y in range(height)]


class FaceTest(DialogCase):
    FILES = {"zorplin.ini": settings()}

    def reference(self, text, width=0, height=0, x=0, y=0):
        """Starts Qt's drawing of text in a window of its own; returns (process, advance, height)."""
        process = subprocess.Popen([reference_binary(), FAMILY, str(PIXELS), str(width), str(height), str(x), str(y),
                                    FACE, INK, text], env=self.display.env, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
        self.addCleanup(process.kill)
        words = process.stdout.readline().split()
        self.assertEqual(words[0], "measure", words)
        return process, int(words[1]), int(words[2])

    def type_face_text(self, text):
        # Pasted, not typed: xdotool types a character outside the keymap by remapping a key
        # for it, which a loaded client may read with the old map (a letter lost or doubled).
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=self.display.env,
                                 stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(owner.kill)
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        self.wait_for(lambda: self.display.run(["xclip", "-o", "-selection", "clipboard"], check=False).stdout == text,
                      "the clipboard to hold %r" % text)
        self.open_dialog(self.main, "o", OPTIONS)
        # The face text is selected and has the focus: the paste replaces it.
        self.display.key("ctrl+v")
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "the Options dialog to close")

    def test_each_face_is_qts_own_drawing_of_its_text_at_qts_measure(self):
        screen_width, screen_height = self.display.screen_size()
        for name, text in TEXTS:
            with self.subTest(script=name):
                probe, advance, height = self.reference(text)
                probe.kill()
                # Fitted to the text: its width plus its height, its height and a tenth.
                want = (max(50, advance + height), max(25, height + height // 10))
                self.type_face_text(text)
                seen = []

                def fitted():
                    box = self.display.geometry(self.main)
                    seen[:] = [(box.width, box.height)]
                    return seen[0] == want

                try:
                    self.wait_for(fitted, "the parent fitted to %s, %dx%d" % (name, *want))
                except AssertionError as failure:
                    raise AssertionError("%s\nthe parent was %r" % (failure, seen)) from None
                box = self.display.geometry(self.main)
                # The reference stands well away from the parent, so neither covers the other.
                inner = (box.width - 2 * EDGE, box.height - 2 * EDGE)
                x = 0 if box.x > screen_width // 2 else screen_width - inner[0]
                y = 0 if box.y > screen_height // 2 else screen_height - inner[1]
                ours, _, _ = self.reference(text, *inner, x, y)
                shown = self.wait_for(lambda: self.display.windows("Face Reference"), "the reference window")[0]
                self.wait_for(lambda: self.display.geometry(shown).width == inner[0], "the reference at its size")
                face = grab(self.display, self.main, box.width, box.height)
                drawn = grab(self.display, shown, *inner)
                ours.kill()
                self.wait_for(lambda: not self.display.windows("Face Reference"), "the reference to go")
                inside = [row[EDGE:box.width - EDGE] for row in face[EDGE:box.height - EDGE]]
                differing = sum(a != b for row, ref in zip(inside, drawn) for a, b in zip(row, ref))
                self.assertEqual(differing, 0, "%d of %d pixels differ from Qt's drawing of %r" % (
                    differing, inner[0] * inner[1], text))
                # Something was drawn: the text, not only the face's colour.
                self.assertGreater(len({p for row in drawn for p in row}), 2, "no text in Qt's drawing")
                if name == "colour emoji":
                    self.assertTrue(any(r != b for row in inside for r, _, b in row), "the emoji has no colour")


class WideCaptionTest(DialogCase):
    # A fixed size far narrower than the text.
    FILES = {"zorplin.ini": settings("とても長いボタンの文字はベベルの内側で切れる", "Width=120\r\nHeight=30\r\n")
             + b"[Options]\r\nSizeOption=1\r\n"}

    def test_a_caption_wider_than_its_face_stays_inside_the_bevel(self):
        self.wait_for(lambda: self.display.geometry(self.main).width == 120, "the parent at its fixed size")
        face = grab(self.display, self.main, 120, 30)
        # The frame and each bevel line are one colour along their whole length: no text
        # pixel on them.
        for x in range(EDGE):
            for column, edge in ((x, "left"), (119 - x, "right")):
                colours = {face[y][column] for y in range(EDGE, 30 - EDGE)}
                self.assertEqual(len(colours), 1, "the %s edge's column %d holds %s" % (edge, column, colours))
        inner = {p for row in face[EDGE:30 - EDGE] for p in row[EDGE:120 - EDGE]}
        self.assertGreater(len(inner), 2, "no text drawn inside the bevel")


def grab_exact(display, window):
    """The window's pixels as rows of (r, g, b) at the screen's own precision, each channel a
    fraction of its full value, read back from the X server (xwd's dump)."""
    data = subprocess.run(["xwd", "-silent", "-id", str(window)], env=display.env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, timeout=30, check=True).stdout
    header = struct.unpack(">25I", data[:100])
    size, width, height, order, bits, row = header[0], header[4], header[5], header[7], header[11], header[12]
    masks, colours = header[14:17], header[19]
    assert bits == 32, "%d bits a pixel" % bits
    start = size + 12 * colours
    pixel = struct.Struct("<I" if order == 0 else ">I")

    def channels(value):
        return tuple(((value & m) >> (m & -m).bit_length() - 1) / (m >> (m & -m).bit_length() - 1) for m in masks)
    return [[channels(pixel.unpack_from(data, start + y * row + 4 * x)[0]) for x in range(width)]
            for y in range(height)]


class ScreenDepthTest(unittest.TestCase):
    # A face and a text colour with every channel different, so a channel put in the wrong
    # place or cut to fewer bits shows.
    INI = ("[Fonts]\r\nText=OK\r\nName=%s\r\nSize=12\r\nColor=%d\r\n[Window]\r\nColor=%d\r\n"
           % (FAMILY, 0x2A7F03, 0xE79A12)).encode("cp932")

    def faces(self, depth):
        """The parent's face raised and while the left button holds it down, as rows of
        (r, g, b) read back from an X server of that depth."""
        with harness.Display(depth=depth) as display:
            program = display.start_program(run_e2e.BINARY, files={"zorplin.ini": self.INI})
            [main] = harness.wait_until(lambda: display.windows(run_e2e.MAIN), run_e2e.START_TIMEOUT,
                                        what="the parent on a screen of depth %d" % depth)
            raised = grab_exact(display, main)
            x, y = display.geometry(main).centre
            display.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"])
            lowered = harness.wait_until(lambda: (lambda f: f if f != raised else None)(grab_exact(display, main)),
                                         run_e2e.STEP_TIMEOUT, what="the lowered face")
            display.run(["xdotool", "mouseup", "1"])
            self.assertTrue(program.running(), program.log())
            return raised, lowered

    def test_a_30_bit_screen_shows_the_faces_in_the_colours_of_a_24_bit_one(self):
        want = self.faces(24)
        got = self.faces(30)
        self.assertEqual((len(got[0]), len(got[0][0])), (len(want[0]), len(want[0][0])), "the face's size")
        # The face's own colour inside the bevel, and the text's somewhere on it.
        self.assertEqual(want[0][len(want[0]) // 2][EDGE + 1], tuple(c / 255 for c in (0x12, 0x9A, 0xE7)))
        self.assertIn(tuple(c / 255 for c in (0x03, 0x7F, 0x2A)), {p for row in want[0] for p in row})
        # Each channel of 10 bits comes back as the 8-bit colour when read in 8 bits.
        for name, a, b in (("raised", want[0], got[0]), ("lowered", want[1], got[1])):
            differing = [(x, y, p, q) for y, (r, s) in enumerate(zip(a, b)) for x, (p, q) in enumerate(zip(r, s))
                         if any(abs(i - j) * 255 >= 0.5 for i, j in zip(p, q))]
            self.assertEqual(differing[:3], [], "%d pixels of the %s face differ at depth 30 (x, y, 24, 30)"
                             % (len(differing), name))
