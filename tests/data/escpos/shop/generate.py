#!/usr/bin/env python3
"""Writes the small receipts that shop software sends and the virtual
printer once printed wrongly, one fault each. Run by hand:
    python3 generate.py [folder]
It only builds bytes; it never talks to a printer."""
import os
import sys

ESC, FS, GS = b"\x1b", b"\x1c", b"\x1d"
out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


# Italic at four sizes; the test reads the same bytes with italic off.
italic = ESC + b"@" + FS + b"." + ESC + b"4\x01"
for size in (0x00, 0x11, 0x21, 0x12):
    italic += GS + b"!" + bytes([size]) + b"Hdfpq 0123\n"
italic += ESC + b"M\x01" + GS + b"!\x00" + b"Hdfpq 0123\n"
write("italic.bin", italic)

# CODE128 in code set B throughout: 15 characters, 200 modules.
write("code128-set-b.bin", ESC + b"@" + GS + b"h\x28" + GS + b"w\x02" + GS + b"H\x02" +
      GS + b"k\x49\x11{BINV-2026-000123")

# EAN-13 with 12 digits: the printer adds the check digit, text included.
write("ean13-12-digits.bin", ESC + b"@" + GS + b"H\x02" + GS + b"k\x43\x0c313063057461")

# Katakana page: a box ruled with the line graphics of 80 … 9F, the
# lines as far apart as the characters are high.
rules = ESC + b"@" + FS + b"." + ESC + b"t\x01" + ESC + b"3\x18"
rules += b"\x98" + b"\x95" * 10 + b"\x99\n"
rules += b"\x96" + b" " * 10 + b"\x96\n"
rules += b"\x9a" + b"\x95" * 10 + b"\x9b\n"
write("katakana-rules.bin", rules)

# GS ! double height over Latin and Chinese text on one line.
write("hanzi-double-height.bin", ESC + b"@" + GS + b"!\x01" + b"Ab" + "中文".encode("gbk") + b"\n")

# ESC * 8-dot single density: a column of every other bit, 8 columns.
write("bit-image-8-dot.bin", ESC + b"@" + ESC + b"*\x00\x08\x00" + b"\xaa" * 8 + b"\n")

# A QR code by GS Z and ESC Z (version auto, level L, module 6).
url = b"https://example.com/r/2026-000123"
write("qr-gs-z.bin", ESC + b"@" + GS + b"Z\x02" + ESC + b"Z\x00L\x06" +
      bytes([len(url) & 0xFF, len(url) >> 8]) + url + b"\n")

# UTF-8 selected by FS ( C.
write("utf8.bin", ESC + b"@" + FS + b"(C\x02\x000\x02" + "Café crème\n".encode("utf-8"))

# Status asked with GS r 1 and GS r 2.
write("gs-r.bin", GS + b"r\x01" + GS + b"r\x02")

# The legacy cuts.
write("legacy-cuts.bin", ESC + b"@" + b"one\n" + ESC + b"i" + b"two\n" + ESC + b"m")

# A QR error correction level out of range, between valid settings.
qr = GS + b"(k\x03\x001E1" + GS + b"(k\x03\x001E\x34"
write("qr-level-out-of-range.bin", ESC + b"@" + qr)

# Code page 16 text from software that never sends FS .
write("code-page-16.bin", ESC + b"@" + ESC + b"t\x10" + "crème\n".encode("cp1252"))
