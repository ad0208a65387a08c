#!/usr/bin/env python3
"""Expected values for the generator, placement and the random size extra.

Written from the rules alone, not from the C++ code, so the tests compare two
independent readings of them. Run it and paste a section into the test whose
table it names:

    python3 tests/vectors/geometry_vectors.py
"""

MASK64 = (1 << 64) - 1
MASK32 = (1 << 32) - 1
MULTIPLIER = (0x15A << 32) | 0x4E35


class Generator:
    def __init__(self):
        self.state = 0

    def seed(self, value):
        self.state = value & MASK32

    def draw(self):
        self.state = (self.state * MULTIPLIER + 1) & MASK64
        return (self.state >> 32) & 0x7FFFFFFF

    def below(self, n):
        if n == 0:
            return 0
        # A draw is never negative, so C's truncating remainder is v mod |n|.
        return self.draw() % abs(n)


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def hundredths_seconds(ms_of_minute):
    """(h, s) for a time given as milliseconds into the minute."""
    return (ms_of_minute % 1000) // 10, ms_of_minute // 1000


def place(gen, left, top, width, height, work, h, s):
    wl, wt, wr, wb = work
    gen.seed(h * s + left + top)
    new_left = gen.below(wr - width) + wl
    new_top = gen.below(wb - height) + wt
    # A window that cannot fit on an axis starts at the work area's edge there.
    if width > wr - wl:
        new_left = wl
    if height > wb - wt:
        new_top = wt
    return new_left, new_top


def fit_mode2(gen, tw, th, tag, screen, h, s, rect):
    """FitBounds in size mode 2 for a text measured tw x th."""
    sw, sh = screen
    left, top, width, height = rect
    cx = left + trunc_div(width, 2)
    cy = top + trunc_div(height, 2)
    width = tw + th
    height = th + trunc_div(th, 10)
    gen.seed(h + s + tag)
    width += trunc_div(gen.below(sw - width - 1) + 1, 3)
    height += trunc_div(gen.below(sh - height - 1) + 1, 3)
    width = max(width, 50)
    height = max(height, 25)
    if cx + trunc_div(width, 2) > sw:
        left = sw - width
    else:
        left = cx - trunc_div(width, 2)
        if left <= 0:
            left = 1
    if cy + trunc_div(height, 2) > sh:
        top = sh - height
    else:
        top = cy - trunc_div(height, 2)
        if top <= 0:
            top = 1
    return left, top, width, height


def section(name):
    print()
    print("// " + name)


def main():
    gen = Generator()

    section("RandomTest.Draws: seed, first three draws, state after the first")
    for seed in (0, 1, 2, 1062, 0x7FFFFFFF, 0xFFFFFFFF):
        gen.seed(seed)
        d1 = gen.draw()
        st = gen.state
        d2 = gen.draw()
        d3 = gen.draw()
        print("{%du, {%d, %d, %d}, 0x%016Xull}," % (seed, d1, d2, d3, st))

    section("RandomTest.Below: seed, n, result, generator state afterwards")
    for seed, n in ((5, 0), (5, 1), (5, 7), (5, -7), (5, 974), (77, -2147483648),
                    (77, 2147483647), (77, -1), (1234, 713)):
        gen.seed(seed)
        r = gen.below(n)
        print("{%du, %d, %d, 0x%016Xull}," % (seed, n, r, gen.state))

    work = (0, 0, 1024, 738)
    section("GeometryTest.PlaceRandomly: work area, window, time (s, ms), new place")
    cases = [
        ("no taskbar offset", (0, 0, 1024, 738), (1, 1, 50, 25), (0, 0)),
        ("seconds and hundredths multiply", (0, 0, 1024, 738), (1, 1, 50, 25), (7, 345)),
        ("milliseconds truncate to hundredths", (0, 0, 1024, 738), (1, 1, 50, 25), (7, 349)),
        ("hundredths zero: seed is Left + Top", (0, 0, 1024, 738), (1, 1, 50, 25), (33, 0)),
        ("second zero: seed is Left + Top", (0, 0, 1024, 738), (1, 1, 50, 25), (0, 550)),
        ("taskbar at the left", (60, 0, 1024, 768), (300, 200, 50, 25), (12, 120)),
        ("taskbar at the top", (0, 30, 1024, 768), (300, 200, 50, 25), (12, 120)),
        ("as wide as the right edge: no draw", (60, 0, 1024, 768), (300, 200, 1024, 25), (12, 120)),
        ("as high as the bottom edge: no draw", (0, 30, 1024, 768), (300, 200, 50, 768), (12, 120)),
        ("negative position wraps the seed", (0, 0, 1024, 738), (-116, -3, 1000, 132), (59, 990)),
        ("wider than the work area: its left", (60, 0, 1024, 768), (300, 200, 1000, 25), (12, 120)),
        ("taller than the work area: its top", (0, 30, 1024, 768), (300, 200, 50, 760), (12, 120)),
        ("far larger on both axes", (60, 30, 1024, 768), (32767, 32767, 2147483647, 2147483647), (12, 120)),
        ("one pixel wider than a work area at 60", (60, 0, 1024, 738), (1, 1, 965, 25), (7, 345)),
    ]
    for name, wa, (l, t, w, hgt), (sec, ms) in cases:
        h = ms // 10
        nl, nt = place(gen, l, t, w, hgt, wa, h, sec)
        print('{"%s", {%d, %d, %d, %d}, {%d, %d, %d, %d}, %d, %d, %d, %d},' %
              (name, *wa, l, t, w, hgt, sec, ms, nl, nt))

    screen = (1024, 768)
    section("GeometryTest.SizeModeTwo: text, screen, tag, time (s, ms), rect in, rect out")
    # At 9 points and 120 ppi a character is 15 pixels high and an ASCII one 7 wide.
    m2 = [
        ("OK", "tag 0 at noon", (1024, 768), 0, (0, 0), (100, 100, 50, 25)),
        ("OK", "tag 1 at noon", (1024, 768), 1, (0, 0), (100, 100, 50, 25)),
        ("OK", "tag 2 at noon", (1024, 768), 2, (0, 0), (100, 100, 50, 25)),
        ("OK", "tag 1 at 7.345 s", (1024, 768), 1, (7, 345), (100, 100, 50, 25)),
        ("OKOKOK", "no room across: the height takes the first draw", (58, 768), 1, (0, 0), (100, 100, 50, 25)),
        ("OKOKOK", "negative room across", (40, 768), 1, (0, 0), (100, 100, 50, 25)),
    ]
    for text, name, scr, tag, (sec, ms), rect in m2:
        h = ms // 10
        out = fit_mode2(gen, 7 * len(text), 15, tag, scr, h, sec, rect)
        print('{"%s", "%s", {%d, %d}, %d, %d, %d, {%d, %d, %d, %d}, {%d, %d, %d, %d}},' %
              (name, text, *scr, tag, sec, ms, *rect, *out))

    section("Family scenarios at 12:00:00.000 on a 1024 x 768 screen, work area 0,0-1024,738")
    # The parent is fitted from 0,0 to 1,1 before its first placement.
    p0 = place(gen, 1, 1, 50, 25, work, 0, 0)
    print("parent start (seed 2): %d, %d" % p0)
    p1 = place(gen, p0[0], p0[1], 50, 25, work, 0, 0)
    print("parent after one shuffle at h*s = 0: %d, %d" % p1)
    # Mode 0: the clone stands at its design place 430,632 when first shown.
    c0 = place(gen, 430, 632, 50, 25, work, 0, 0)
    print("mode 0 clone first place (seed 1062): %d, %d" % c0)
    chain = [c0]
    for _ in range(3):
        chain.append(place(gen, chain[-1][0], chain[-1][1], 50, 25, work, 0, 0))
    print("mode 0 clone, each later placement at h*s = 0: %s" % chain[1:])
    # Mode 1: the window comes into being at 0,0 when it is shown.
    c1 = place(gen, 0, 0, 50, 25, work, 0, 0)
    print("mode 1 clone first place (seed 0): %d, %d" % c1)
    # Mode 2, tag 1: fitted around 455,644, then placed from there.
    r = fit_mode2(gen, 14, 15, 1, screen, 0, 0, (430, 632, 50, 25))
    c2 = place(gen, r[0], r[1], r[2], r[3], work, 0, 0)
    print("mode 2 clone tag 1: fitted %s, first place %d, %d" % (r, *c2))
    r = fit_mode2(gen, 14, 15, 2, screen, 0, 0, (430, 632, 50, 25))
    c2b = place(gen, r[0], r[1], r[2], r[3], work, 0, 0)
    print("mode 2 clone tag 2: fitted %s, first place %d, %d" % (r, *c2b))

    section("Shuffle timer: started at 12:00:00.120, ticks at 12:00:10.120 (h = 12, s = 10)")
    p0t = place(gen, 1, 1, 50, 25, work, 12, 0)
    c0t = place(gen, 430, 632, 50, 25, work, 12, 0)
    print("parent start %d, %d; clone first place %d, %d" % (*p0t, *c0t))
    print("first tick: parent %d, %d; clone %d, %d" %
          (*place(gen, p0t[0], p0t[1], 50, 25, work, 12, 10), *place(gen, c0t[0], c0t[1], 50, 25, work, 12, 10)))


if __name__ == "__main__":
    main()
