#!/usr/bin/env python3
"""Writes the seeds of font_file_fuzzer into font_corpus/: a few small fonts of each kind FreeType
reads, made here from nothing. Each seed starts with the byte that gives the size asked for.

A BDF font of five glyphs at two sizes is written by hand; bdftopcf (xfonts-utils) makes a PCF of
it, gzip a .pcf.gz, fonttosfnt an OpenType bitmap font of both sizes. A TrueType font with
outlines, a composite glyph and a little hinting program is packed by hand below, and again as
WOFF. Run from this folder: python3 make_font_seeds.py
"""

import gzip
import os
import struct
import subprocess
import tempfile
import zlib

CORPUS = "font_corpus"

# Rows of each glyph at the small size: space, 'A', 'a', 'ã', '°'.
SMALL = {
    0x20: ["....", "....", "....", "....", "....", "...."],
    0x41: [".##.", "#..#", "####", "#..#", "#..#", "...."],
    0x61: ["....", ".###", "#..#", "#..#", ".###", "...."],
    0xE3: [".#.#", ".###", "#..#", "#..#", ".###", "...."],
    0xB0: [".#..", "#.#.", ".#..", "....", "....", "...."],
}


def bdf(size, scale):
    width = 4 * scale
    lines = [
        "STARTFONT 2.1",
        f"FONT -semente-fixed-medium-r-normal--{size}-{size * 10}-75-75-c-{width * 10}-iso10646-1",
        f"SIZE {size} 75 75",
        f"FONTBOUNDINGBOX {width} {size} 0 -{scale}",
        "STARTPROPERTIES 7",
        'FAMILY_NAME "Semente"',
        'WEIGHT_NAME "Medium"',
        f"PIXEL_SIZE {size}",
        f"FONT_ASCENT {size - scale}",
        f"FONT_DESCENT {scale}",
        'CHARSET_REGISTRY "ISO10646"',
        'CHARSET_ENCODING "1"',
        "ENDPROPERTIES",
        f"CHARS {len(SMALL)}",
    ]
    for code, rows in SMALL.items():
        rows = [row.replace(".", "." * scale).replace("#", "#" * scale) for row in rows]
        rows = [row for row in rows for _ in range(scale)]
        lines += [f"STARTCHAR U+{code:04X}", f"ENCODING {code}", f"SWIDTH {width * 100} 0",
                  f"DWIDTH {width} 0", f"BBX {width} {size} 0 -{scale}", "BITMAP"]
        for row in rows:
            bits = int(row.replace(".", "0").replace("#", "1"), 2) << (8 - width % 8) % 8
            lines.append(f"{bits:0{(width + 7) // 8 * 2}X}")
        lines.append("ENDCHAR")
    lines.append("ENDFONT")
    return ("\n".join(lines) + "\n").encode()


def checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def simple_glyph(contours, instructions=b""):
    points = [p for contour in contours for p in contour]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    data = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for contour in contours:
        end += len(contour)
        data += struct.pack(">H", end)
    data += struct.pack(">H", len(instructions)) + instructions
    data += b"\x01" * len(points)  # on the curve, both coordinates 16-bit deltas
    for axis in (0, 1):
        last = 0
        for point in points:
            data += struct.pack(">h", point[axis] - last)
            last = point[axis]
    return data


def truetype():
    box = [(50, 0), (50, 700), (450, 700), (450, 0)]
    triangle = [(0, 0), (250, 700), (500, 0)]
    square = [(50, 0), (50, 450), (450, 450), (450, 0)]
    tilde = [(50, 0), (150, 100), (350, 0), (450, 100)]
    # SVTCA[y]; point 1 to the cap height in the CVT; the function in fpgm; IUP[y].
    hinted = bytes([0x00, 0xB1, 0x01, 0x02, 0x3F, 0xB0, 0x00, 0x2B, 0x30])
    composite = struct.pack(">hhhhh", -1, 50, 0, 450, 650)
    composite += struct.pack(">HHhh", 0x0001 | 0x0002 | 0x0020, 3, 0, 0)
    composite += struct.pack(">HHhh", 0x0001 | 0x0002, 4, 0, 550)
    glyphs = [simple_glyph([box]), b"", simple_glyph([triangle], hinted), simple_glyph([square]),
              simple_glyph([tilde]), composite]
    cmap_codes = {0x20: 1, 0x41: 2, 0x61: 3, 0xE3: 5}

    glyf, offsets = b"", []
    for glyph in glyphs:
        offsets.append(len(glyf) // 2)
        glyf += glyph + b"\0" * (-len(glyph) % 4)
    offsets.append(len(glyf) // 2)
    loca = struct.pack(f">{len(offsets)}H", *offsets)
    hmtx = b"".join(struct.pack(">Hh", 500, 0) for _ in glyphs)
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000,
                       0, 0, 0, 0, 500, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0, 500, 0, 0, 500, 1, 0, 0,
                       0, 0, 0, 0, 0, len(glyphs))
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, len(glyphs), 4, 1, 8, 2, 2, 0, 0, 1, 0,
                       64, 16, 2, 1)
    segments = sorted(cmap_codes.items()) + [(0xFFFF, 0)]
    count = len(segments)
    format4 = struct.pack(">HHHHHHH", 4, 16 + 8 * count, 0, 2 * count, 8, 2, 2 * count - 8)
    format4 += b"".join(struct.pack(">H", code) for code, _ in segments) + b"\0\0"
    format4 += b"".join(struct.pack(">H", code) for code, _ in segments)
    format4 += b"".join(struct.pack(">h", (glyph - code + 0x8000) % 0x10000 - 0x8000)
                        for code, glyph in segments[:-1]) + struct.pack(">h", 1)
    format4 += b"\0\0" * count
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + format4
    names = [(1, "Semente"), (2, "Regular")]
    strings = b"".join(text.encode("utf-16-be") for _, text in names)
    name = struct.pack(">HHH", 0, len(names), 6 + 12 * len(names))
    at = 0
    for number, text in names:
        length = len(text.encode("utf-16-be"))
        name += struct.pack(">HHHHHH", 3, 1, 0x409, number, length, at)
        at += length
    name += strings
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    cvt = struct.pack(">4h", 0, 450, 700, -200)
    fpgm = bytes([0xB0, 0x00, 0x2C, 0xB0, 0x01, 0x21, 0x2D])  # FDEF 0: PUSHB 1, POP, ENDF
    prep = bytes([0xB0, 0x00, 0x2B])  # CALL 0
    return {b"cmap": cmap, b"cvt ": cvt, b"fpgm": fpgm, b"glyf": glyf, b"head": head,
            b"hhea": hhea, b"hmtx": hmtx, b"loca": loca, b"maxp": maxp, b"name": name,
            b"post": post, b"prep": prep}


def sfnt(tables):
    tags = sorted(tables)
    power = 1 << (len(tags).bit_length() - 1)
    data = struct.pack(">IHHHH", 0x00010000, len(tags), power * 16, power.bit_length() - 1,
                       len(tags) * 16 - power * 16)
    at = 12 + 16 * len(tags)
    body = b""
    for tag in tags:
        table = tables[tag]
        data += tag + struct.pack(">III", checksum(table), at + len(body), len(table))
        body += table + b"\0" * (-len(table) % 4)
    return data + body


def woff(tables):
    tags = sorted(tables)
    total = 12 + 16 * len(tags) + sum(len(t) + (-len(t) % 4) for t in tables.values())
    at = 44 + 20 * len(tags)
    directory, body = b"", b""
    for tag in tags:
        table = tables[tag]
        packed = zlib.compress(table, 9)
        stored = packed if len(packed) < len(table) else table
        directory += tag + struct.pack(">IIII", at + len(body), len(stored), len(table),
                                       checksum(table))
        body += stored + b"\0" * (-len(stored) % 4)
    header = struct.pack(">4sIIHHIHHIIIII", b"wOFF", 0x00010000, at + len(body), len(tags), 0,
                         total, 1, 0, 0, 0, 0, 0, 0)
    return header + directory + body


def main():
    os.makedirs(CORPUS, exist_ok=True)
    seeds = {}
    with tempfile.TemporaryDirectory() as folder:
        small, large = os.path.join(folder, "small.bdf"), os.path.join(folder, "large.bdf")
        with open(small, "wb") as out:
            out.write(bdf(6, 1))
        with open(large, "wb") as out:
            out.write(bdf(12, 2))
        pcf = subprocess.run(["bdftopcf", small], check=True, capture_output=True).stdout
        otb = os.path.join(folder, "two.otb")
        subprocess.run(["fonttosfnt", "-o", otb, small, large], check=True)
        with open(otb, "rb") as source:
            seeds["otb_two_strikes_12px"] = bytes([12]) + source.read()
        seeds["bdf_only_size"] = bytes([0]) + bdf(6, 1)
        seeds["pcf_only_size"] = bytes([0]) + pcf
        seeds["pcf_gz_size_6"] = bytes([6]) + gzip.compress(pcf, 9, mtime=0)
    tables = truetype()
    seeds["ttf_outlines_hinted_8px"] = bytes([8]) + sfnt(tables)
    seeds["ttf_outlines_hinted_23px"] = bytes([23]) + sfnt(tables)
    seeds["woff_outlines_16px"] = bytes([16]) + woff(tables)
    for name, data in seeds.items():
        with open(os.path.join(CORPUS, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
