#!/usr/bin/env python3
"""Checks the program's icon file and that the exe carries it.

    check_icon.py ICON.ico PROGRAM.exe

The 16 and 32 pixel images are the pixel table's, byte for byte as they were
before the larger sizes came (their digests below); 48, 64 and 256 are square
blocks of them, as the Linux theme's icons are; 256 is a PNG; every bitmap's
mask is transparent exactly where its alpha is 0.
"""
import hashlib
import struct
import sys
import zlib

SIZES = {16, 20, 24, 32, 40, 48, 64, 256}
TABLE_IMAGES = {
    32: "d6eda971a1a91a7bb6cedb8542ecaaf3aa092ba095047a60e69983bb83ccaadd",
    16: "34adc1d720a65110edfc170dc4583a7920de2271ede10d6d3e46d7aaf78594e0",
}
BLOCKS = {48: 16, 64: 32, 256: 32}  # size: the picture it is a multiple of


def entries(data):
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    assert (reserved, kind) == (0, 1), "not an icon file"
    out = {}
    for n in range(count):
        w, h, colours, _, planes, bits, size, offset = struct.unpack("<BBBBHHII", data[6 + 16 * n : 22 + 16 * n])
        w, h = w or 256, h or 256
        assert w == h, f"entry {n} is {w} x {h}"
        assert w not in out, f"two entries of {w} pixels"
        assert (colours, planes, bits) == (0, 1, 32), f"{w}: {colours} colours, {planes} planes, {bits} bits"
        out[w] = data[offset : offset + size]
        assert len(out[w]) == size, f"{w}: the file ends inside the image"
    return out


def bitmap_pixels(image, size):
    header, w, h2, planes, bits = struct.unpack("<IiiHH", image[:16])
    assert (header, w, h2, planes, bits) == (40, size, 2 * size, 1, 32), f"{size}: header {header, w, h2, bits}"
    colour = image[40 : 40 + 4 * size * size]
    stride = (size + 31) // 32 * 4
    mask = image[40 + 4 * size * size :]
    assert len(mask) == stride * size, f"{size}: mask of {len(mask)} bytes"
    pixels = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        for x in range(size):
            b, g, r, a = colour[4 * (y * size + x) : 4 * (y * size + x) + 4]
            transparent = mask[y * stride + x // 8] >> (7 - x % 8) & 1
            assert transparent == (a == 0), f"{size}: mask and alpha differ at {x}, {size - 1 - y}"
            pixels.append((r, g, b, a))
    return [pixels[i * size : (i + 1) * size] for i in range(size)]


def png_pixels(image, size):
    assert image[:8] == b"\x89PNG\r\n\x1a\n", f"{size}: not a PNG"
    at, idat, header = 8, b"", None
    while at < len(image):
        length, kind = struct.unpack(">I4s", image[at : at + 8])
        body = image[at + 8 : at + 8 + length]
        crc = struct.unpack(">I", image[at + 8 + length : at + 12 + length])[0]
        assert zlib.crc32(kind + body) == crc, f"{size}: bad CRC in {kind}"
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert header == (size, size, 8, 6, 0, 0, 0), f"{size}: PNG header {header}"
    raw = zlib.decompress(idat)
    row = 1 + 4 * size
    assert len(raw) == row * size
    rows = []
    for y in range(size):
        assert raw[y * row] == 0, "only unfiltered rows are written"
        line = raw[y * row + 1 : (y + 1) * row]
        rows.append([tuple(line[4 * x : 4 * x + 4]) for x in range(size)])
    return rows


def main(icon_path, exe_path):
    data = open(icon_path, "rb").read()
    images = entries(data)
    assert set(images) == SIZES, f"sizes {sorted(images)}, want {sorted(SIZES)}"
    for size, digest in TABLE_IMAGES.items():
        assert hashlib.sha256(images[size]).hexdigest() == digest, f"the {size}-pixel image changed"
    pixels = {s: png_pixels(i, s) if s == 256 else bitmap_pixels(i, s) for s, i in images.items()}
    for size, source in BLOCKS.items():
        factor = size // source
        want = [[pixels[source][y // factor][x // factor] for x in range(size)] for y in range(size)]
        assert pixels[size] == want, f"{size} is not the {source}-pixel picture in blocks of {factor}"
    for size in SIZES - set(BLOCKS) - set(TABLE_IMAGES):
        opaque = sum(p[3] == 255 for row in pixels[size] for p in row)
        assert opaque > size * size // 4, f"{size}: only {opaque} opaque pixels"
    exe = open(exe_path, "rb").read()
    for size, image in images.items():
        assert image in exe, f"the exe lacks the {size}-pixel image"
    print(f"check_icon: {sorted(images)} px, 16 and 32 unchanged, 256 a PNG, all in the exe")


if __name__ == "__main__":
    try:
        main(*sys.argv[1:])
    except AssertionError as e:
        sys.exit(f"check_icon: {e}")
