#!/usr/bin/env python3
"""Makes the code page 932 tables of src/platform/cp932 from glibc's iconv "CP932".

The table is committed, so that a cross-build needs no host program; this script
remakes it, and ctest (cp932_table) checks that the committed one is what this
machine's glibc gives.

    python3 scripts/cp932_table.py [OUT]       write the table (default: the committed one)
    python3 scripts/cp932_table.py --check     exit 1 if the committed table differs
"""
import ctypes
import ctypes.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "..", "src", "platform", "cp932", "cp932_table.inc")

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


class Iconv:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit("cp932_table: this glibc has no iconv %s -> %s" % (frm, to))

    def __call__(self, data):
        """The whole of data converted, or None if iconv refuses any of it."""
        libc.iconv(self.cd, None, None, None, None)
        src = ctypes.create_string_buffer(data, len(data))
        out = ctypes.create_string_buffer(64)
        ps = ctypes.c_char_p(ctypes.addressof(src))
        pd = ctypes.c_char_p(ctypes.addressof(out))
        ls = ctypes.c_size_t(len(data))
        ld = ctypes.c_size_t(64)
        if libc.iconv(self.cd, ctypes.byref(ps), ctypes.byref(ls), ctypes.byref(pd), ctypes.byref(ld)) == \
                ctypes.c_size_t(-1).value or ls.value != 0:
            return None
        if libc.iconv(self.cd, None, None, ctypes.byref(pd), ctypes.byref(ld)) == ctypes.c_size_t(-1).value:
            return None
        return out.raw[:64 - ld.value]


def lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def one_char(utf16):
    """The code point of utf16 (UTF-16LE) if it is exactly one BMP character."""
    if utf16 is None or len(utf16) != 2:
        return 0
    return utf16[0] | utf16[1] << 8


def make():
    decode = Iconv("UTF-16LE", "CP932")
    encode = Iconv("CP932", "UTF-16LE")
    single = [one_char(decode(bytes([b]))) if not lead(b) else 0 for b in range(0x80, 0x100)]
    leads = [b for b in range(0x81, 0x100) if lead(b)]
    double = [[one_char(decode(bytes([l, t]))) for t in range(0x40, 0xFD)] for l in leads]
    to_ansi = []
    for u in range(0x80, 0x10000):
        if 0xD800 <= u <= 0xDFFF:
            continue
        code = encode(bytes([u & 0xFF, u >> 8]))
        if code is None:
            continue
        if len(code) == 1 and not lead(code[0]):
            to_ansi.append((u, code[0]))
        elif len(code) == 2 and lead(code[0]):
            to_ansi.append((u, code[0] << 8 | code[1]))
        else:
            sys.exit("cp932_table: U+%04X encodes as %s" % (u, code.hex()))

    out = ["// Made by scripts/cp932_table.py from glibc's iconv \"CP932\"; do not edit.",
           "// Single bytes 0x80-0xFF (0: no character, or a lead byte).",
           "constexpr char16_t kSingle[128] = {"]
    for i in range(0, 128, 16):
        out.append("    " + " ".join("0x%04X," % c for c in single[i:i + 16]))
    out.append("};")
    out.append("// Pairs: [lead 0x81-0x9F, 0xE0-0xFC][trail 0x40-0xFC] (0: no character).")
    out.append("constexpr char16_t kDouble[%d][%d] = {" % (len(leads), 0xFD - 0x40))
    for l, row in zip(leads, double):
        out.append("    {  // 0x%02X" % l)
        for i in range(0, len(row), 16):
            out.append("        " + " ".join("0x%04X," % c for c in row[i:i + 16]))
        out.append("    },")
    out.append("};")
    out.append("// Characters past ASCII and their codes (one byte, or lead << 8 | trail), by character.")
    out.append("constexpr Encoding kEncode[%d] = {" % len(to_ansi))
    for i in range(0, len(to_ansi), 6):
        out.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in to_ansi[i:i + 6]))
    out.append("};")
    return "\n".join(out) + "\n"


def main(argv):
    text = make()
    if len(argv) > 1 and argv[1] == "--check":
        with open(TABLE, encoding="ascii") as f:
            if f.read() != text:
                print("cp932_table: %s differs from this glibc's CP932 (python3 scripts/cp932_table.py remakes it)"
                      % os.path.normpath(TABLE))
                return 1
        print("cp932_table: the committed table is this glibc's CP932")
        return 0
    with open(argv[1] if len(argv) > 1 else TABLE, "w", encoding="ascii") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
