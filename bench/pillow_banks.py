#!/usr/bin/env python3
"""The six banks of an 84 x 48 LCD for each picture named, computed with Pillow.

This is the script a firmware writer would otherwise write to turn a folder of drawings into
display bytes in one go: the baseline velabrin-convert's many-picture call is measured against.
For each picture it prints six lines, one per bank, of the bank's 84 column bytes in hexadecimal,
then an empty line.
"""

import sys

from PIL import Image

# Picture row 8 is never read: the second bank starts at row 9.
BANK_START_ROWS = (0, 9, 17, 25, 33, 41)
BANK_ROWS = 8
COLUMNS = 84
HEIGHT = 49
LIGHT_ABOVE = 100000
KEEP_FROM = 1000
WHITE = (255, 255, 255)


def banks(path):
    with Image.open(path) as picture:
        return banks_of(picture.convert("RGB"))


def banks_of(rgb):
    """The six banks of an RGB picture, as velabrin-convert reads its top-left corner."""
    if rgb.width < COLUMNS or rgb.height < HEIGHT:
        # The program's surface is white wherever a small picture does not reach.
        canvas = Image.new("RGB", (max(rgb.width, COLUMNS), max(rgb.height, HEIGHT)), WHITE)
        canvas.paste(rgb)
        rgb = canvas
    data = rgb.tobytes()
    stride = 3 * rgb.width
    result = []
    for start in BANK_START_ROWS:
        bank = bytearray(COLUMNS)
        for x in range(COLUMNS):
            at = start * stride + 3 * x
            bit = 0
            total = 0
            for i in range(BANK_ROWS):
                value = data[at] + 256 * data[at + 1] + 65536 * data[at + 2]
                # Between the two thresholds a pixel keeps the bit of the one above it.
                if value > LIGHT_ABOVE:
                    bit = 1
                elif value < KEEP_FROM:
                    bit = 0
                total += bit << i
                at += stride
            # The sum counts light pixels; the display lights a 1 bit, so dark pixels give 1.
            bank[x] = 255 - total
        result.append(bank)
    return result


def main(paths):
    if not paths:
        sys.stderr.write("usage: pillow_banks.py PICTURE...\n")
        return 2
    lines = []
    for path in paths:
        for bank in banks(path):
            lines.append(bank.hex())
        lines.append("")
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
