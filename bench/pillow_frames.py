#!/usr/bin/env python3
"""The six banks of an 84 x 48 LCD for every frame of an animated GIF, computed with Pillow.

This is the script a firmware writer would otherwise write to turn an animation into display
bytes: the baseline velabrin-convert --frames is measured against. Pillow composes each frame
over the ones before as the GIF's disposal says. For each frame it prints six lines, one per
bank, of the bank's 84 column bytes in hexadecimal, then a line with the frame's delay in
milliseconds.
"""

import sys

from PIL import Image, ImageSequence

from pillow_banks import banks_of


def main(paths):
    if len(paths) != 1:
        sys.stderr.write("usage: pillow_frames.py ANIMATION.gif\n")
        return 2
    lines = []
    with Image.open(paths[0]) as animation:
        for frame in ImageSequence.Iterator(animation):
            for bank in banks_of(frame.convert("RGB")):
                lines.append(bank.hex())
            lines.append("# %d ms" % frame.info.get("duration", 0))
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
