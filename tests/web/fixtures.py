"""Pictures and texts for the browser test, made at run time.

Everything here is written by python3's standard library, by velabrin-convert itself or, for
the kinds only a real encoder writes well (JPEG, GIF, icon), by ImageMagick when it is
installed. Fixtures stay small so that a failure can be reproduced by hand with the command line.
"""

import os
import shutil
import struct
import subprocess
import zlib

WIDTH = 84
HEIGHT = 49


def bmp_1bit(width, height, dark, top_down=False):
    """A BI_RGB 1-bit bitmap; dark(x, y) says which pixels take palette entry 0 (black)."""
    stride = ((width + 31) // 32) * 4
    rows = []
    for y in range(height):
        row = bytearray(stride)
        for x in range(width):
            if not dark(x, y):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    pixels = b"".join(rows)
    palette = b"\x00\x00\x00\x00\xff\xff\xff\x00"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 1, 0,
                       len(pixels), 2835, 2835, 2, 2)
    return header + info + palette + pixels


def _png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width, height, pixel, alpha=False, extra_chunks=()):
    """An 8-bit RGB or RGBA PNG; pixel(x, y) gives (r, g, b) or (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y)[:4 if alpha else 3])
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    chunks = [_png_chunk(b"IHDR", ihdr)]
    chunks += [_png_chunk(kind, data) for kind, data in extra_chunks]
    chunks.append(_png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
    chunks.append(_png_chunk(b"IEND", b""))
    return b"\x89PNG\r\n\x1a\n" + b"".join(chunks)


def png_16bit(width, height, pixel):
    """A 16-bit RGB PNG; pixel(x, y) gives (r, g, b), each from 0 to 65535."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(struct.pack(">HHH", *pixel(x, y)))
    ihdr = struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + b"".join([
        _png_chunk(b"IHDR", ihdr), _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)),
        _png_chunk(b"IEND", b"")])


def exif_orientation(orientation, big_endian=False, long_value=False):
    """A TIFF structure whose first directory holds only an orientation tag, as SHORT or LONG."""
    order = ">" if big_endian else "<"
    tiff = (b"MM\x00*" if big_endian else b"II*\x00") + struct.pack(order + "IH", 8, 1)
    if long_value:
        tiff += struct.pack(order + "HHII", 0x0112, 4, 1, orientation)
    else:
        tiff += struct.pack(order + "HHIHH", 0x0112, 3, 1, orientation, 0)
    return tiff + struct.pack(order + "I", 0)


def with_exif_orientation(jpeg, orientation, big_endian=False, long_value=False):
    """The JPEG with an APP1 EXIF segment that holds only an orientation tag."""
    body = b"Exif\x00\x00" + exif_orientation(orientation, big_endian, long_value)
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def busy_dark_of(width, height):
    """Noise on the left, a checker on the right third, a frame: every bank and column differs,
    and the picture is the same no way round."""
    def dark(x, y):
        if x in (0, width - 1) or y in (0, height - 1):
            return True
        if x >= width * 2 // 3:
            return (x + y) % 2 == 0
        seed = (x * 73856093) ^ (y * 19349663) ^ 0x5BD1E995
        for _ in range(2):
            seed = ((seed ^ (seed >> 15)) * 0x2C1B3C6D) & 0xFFFFFFFF
            seed ^= seed >> 12
        return seed & 1 == 1
    return dark


busy_dark = busy_dark_of(WIDTH, HEIGHT)


def blocky_dark(x, y):
    """Large blocks: a lossy encoder keeps them black or white, never near the edge of a bit."""
    return ((x // 12) + (y // 8)) % 2 == 0 or (20 <= x < 44 and 16 <= y < 40)


# The conversion reads a colour as one number, blue highest: pure black is dark, a colour with
# blue of 2 or more is light, and between them the pixel above decides. Semi-transparent
# pixels whose small channels sit on those edges show whether the page hands the engine the
# file's colours as they are, or colours that went through premultiplied alpha.
EDGE_COLOURS = [(0, 0, 0), (0, 0, 1), (0, 0, 2), (0, 0, 3), (0, 10, 0), (3, 3, 0), (200, 200, 1),
                (1, 1, 1), (2, 2, 2), (255, 255, 255), (128, 128, 128)]
EDGE_ALPHAS = [0, 1, 2, 3, 5, 9, 40, 128, 254, 255]


def alpha_pixel(x, y):
    colour = EDGE_COLOURS[(x // 2) % len(EDGE_COLOURS)]
    alpha = EDGE_ALPHAS[(y // 2) % len(EDGE_ALPHAS)]
    if x >= 66:
        colour = (0, 0, 0) if (x + y) % 3 else (255, 255, 255)
    return colour + (alpha,)


def sixteen_bit_pixel(x, y):
    """16-bit samples where rounding (v × 255 / 65535, as our decoder reads them) and a browser's
    truncation (v >> 8) part on the edges above: blue 200 is 1 rounded but 0 truncated, blue 450
    is 2 rounded but 1 truncated. A colour between dark and light takes the pixel above, so each
    such row lies under a row of the other side, and every pixel in it turns."""
    if x < WIDTH // 2:
        return (0, 0, 200) if y % 2 else (65535, 65535, 65535)
    return (0, 0, 450) if y % 2 else (0, 0, 0)


def gamma_pixel(x, y):
    """Dark colours on the edges; a browser that applies the gAMA chunk lightens them."""
    colour = EDGE_COLOURS[(x // 3) % len(EDGE_COLOURS)]
    return colour if (y // 4) % 2 == 0 else (0, 0, 0)


def gradient_alpha_pixel(x, y):
    """A wider than tall ramp for preparation, with transparency that grows to the right."""
    grey = (x * 255) // 119
    return (grey, (y * 255) // 69, 255 - grey, min(255, (x * 3) % 256 + 1) if y % 5 else 0)


# A proportional BDF font of four glyphs, each (code, advance, left, bottom, rows of ink as
# "#." text): A, g (under the baseline), i (two columns wide) and the space. Cell 5 above the
# baseline, 1 under.
SMALL_FONT_GLYPHS = [
    (0x20, 3, 0, 0, []),
    (0x41, 5, 0, 0, [".##.", "#..#", "####", "#..#", "#..#"]),
    (0x67, 4, 0, -1, ["###", "#.#", "###", "..#", "###"]),
    (0x69, 2, 0, 0, ["#", ".", "#", "#", "#"]),
]


def small_bdf(factor=1):
    """SMALL_FONT_GLYPHS as a BDF file, every pixel a factor x factor block: the font a bitmap
    font's size multiple draws, as FreeType reads it for velabrin-convert."""
    glyphs = []
    for code, advance, left, bottom, rows in SMALL_FONT_GLYPHS:
        big = ["".join(c * factor for c in row) for row in rows for _ in range(factor)]
        width = len(big[0]) if big else 0
        lines = ["STARTCHAR U+%04X" % code, "ENCODING %d" % code, "SWIDTH 500 0",
                 "DWIDTH %d 0" % (advance * factor),
                 "BBX %d %d %d %d" % (width, len(big), left * factor, bottom * factor), "BITMAP"]
        digits = (width + 7) // 8 * 2
        lines += ["%0*X" % (digits, int(row.replace("#", "1").replace(".", "0"), 2) <<
                            (digits * 4 - width)) for row in big]
        glyphs.append("\n".join(lines + ["ENDCHAR"]))
    header = ["STARTFONT 2.1", "FONT -Velabrin-Teste-Medium-R-Normal--%d-60-75-75-P-40-ISO10646-1"
              % (6 * factor), "SIZE %d 75 75" % (6 * factor),
              "FONTBOUNDINGBOX %d %d 0 %d" % (4 * factor, 6 * factor, -factor),
              "STARTPROPERTIES 7", 'FAMILY_NAME "Teste"', 'SPACING "P"',
              'CHARSET_REGISTRY "ISO10646"', 'CHARSET_ENCODING "1"',
              "PIXEL_SIZE %d" % (6 * factor), "FONT_ASCENT %d" % (5 * factor),
              "FONT_DESCENT %d" % factor, "ENDPROPERTIES", "CHARS %d" % len(glyphs)]
    return ("\n".join(header + glyphs + ["ENDFONT"]) + "\n").encode()


def misc_fixed_bdf(folder, name):
    """An X11 misc-fixed font ("6x13", "6x13O"), Latin-1, as pcf2bdf writes it (Debian's
    xfonts-base and pcf2bdf, which make test installs); None with the reason when either is
    missing."""
    pcf = "/usr/share/fonts/X11/misc/%s-ISO8859-1.pcf.gz" % name
    tool = shutil.which("pcf2bdf")
    if not os.path.exists(pcf) or tool is None:
        return None, "%s or pcf2bdf is missing (xfonts-base, pcf2bdf)" % pcf
    out = os.path.join(folder, name + ".bdf")
    done = subprocess.run([tool, "-o", out, pcf], capture_output=True, timeout=60)
    if done.returncode != 0:
        return None, "pcf2bdf failed: " + done.stderr.decode(errors="replace")
    return out, None


def imagemagick():
    """ImageMagick's convert, or None when only a stand-in of that name is on PATH."""
    for candidate in (shutil.which("convert"), "/usr/bin/convert"):
        if not candidate or not os.path.exists(candidate):
            continue
        try:
            version = subprocess.run([candidate, "-version"], capture_output=True, timeout=20)
        except (OSError, subprocess.SubprocessError):
            continue
        if b"ImageMagick" in version.stdout:
            return candidate
    return None


class Fixtures:
    """Writes every fixture into folder; paths are absolute, as the file input needs them."""

    def __init__(self, folder, cli):
        self.folder = folder
        self.cli = cli
        self.skipped = {}
        self.convert = imagemagick()

    def path(self, name):
        return os.path.join(self.folder, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as out:
            out.write(data)
        return self.path(name)

    def make(self):
        busy = bmp_1bit(WIDTH, HEIGHT, busy_dark)
        self.busy = self.write("ruido.bmp", busy)
        self.busy_top_down = self.write("ruido_de_cima.bmp",
                                        bmp_1bit(WIDTH, HEIGHT, busy_dark, top_down=True))
        self.blocky = self.write("blocos.bmp", bmp_1bit(WIDTH, HEIGHT, blocky_dark))
        self.large_bmp = self.write("ruido_120x70.bmp", bmp_1bit(120, 70, busy_dark))
        # Pictures of other displays' sizes: an OLED's, the LCD's read pixel for pixel and turned
        # a quarter, and a display given by its size whose rows end inside a byte.
        self.oled = self.write("ruido_128x64.bmp", bmp_1bit(128, 64, busy_dark_of(128, 64)))
        self.quarter = self.write("ruido_48x84.bmp", bmp_1bit(48, 84, busy_dark_of(48, 84)))
        self.sized = self.write("ruido_100x50.bmp", bmp_1bit(100, 50, busy_dark_of(100, 50)))
        # Headers that declare more pixels than the browser may be asked to decode; the data
        # behind them are a token.
        self.huge_png = self.write("enorme.png", b"\x89PNG\r\n\x1a\n" + b"".join([
            _png_chunk(b"IHDR", struct.pack(">IIBBBBB", 20000, 20000, 8, 0, 0, 0, 0)),
            _png_chunk(b"IDAT", zlib.compress(bytes(1000))), _png_chunk(b"IEND", b"")]))
        self.huge_gif = self.write("enorme.gif", b"GIF89a" + struct.pack(
            "<HHBBB", 10000, 10000, 0, 0, 0) + b",\0\0\0\0" + struct.pack(
            "<HHB", 10000, 10000, 0) + b"\x02\x02\x44\x01\0;")
        start_code = self.write("inicio.h", self.cli.run([]))
        self.start = self.path("inicio.bmp")
        self.cli.run(["--decode", "-o", self.start, start_code])
        self.cut_header = self.write("cortado_no_cabecalho.bmp", busy[:30])
        self.cut_pixels = self.write("cortado_nos_pixels.bmp", busy[:len(busy) - 100])
        self.text = self.write("notas.txt", "Lista de compras:\nleite\npão\n".encode())
        self.code_as_picture = self.write("tabelas.h", self.cli.run([self.busy]))
        self.busy_png = self.write("ruido.png", png(
            WIDTH, HEIGHT, lambda x, y: (0, 0, 0) if busy_dark(x, y) else (255, 255, 255)))
        self.alpha_png = self.write("transparente.png", png(WIDTH, HEIGHT, alpha_pixel,
                                                            alpha=True))
        self.gamma_png = self.write("gama_linear.png", png(
            WIDTH, HEIGHT, gamma_pixel, extra_chunks=[(b"gAMA", struct.pack(">I", 100000))]))
        self.sixteen_bit_png = self.write("16_bits.png", png_16bit(WIDTH, HEIGHT,
                                                                    sixteen_bit_pixel))
        self.prepare_alpha_png = self.write("rampa_transparente.png", png(
            120, 70, gradient_alpha_pixel, alpha=True))
        # Conversion reads a JPEG as stored, preparation as it is meant to be seen.
        with open(os.path.join(self.cli.root, "tests", "data", "prepare_photo.jpg"), "rb") as f:
            photo = f.read()
        self.rotated_jpeg = self.write("girada.jpg", with_exif_orientation(photo, 6))
        self.upside_down_jpeg = self.write("de_ponta_cabeca.jpg", with_exif_orientation(
            photo, 3, big_endian=True))
        self.transversed_jpeg = self.write("transversa.jpg", with_exif_orientation(
            photo, 7, long_value=True))
        # Our PNG decoder leaves the eXIf chunk aside, and the browser must too.
        self.rotated_png = self.write("girada.png", png(
            120, 70, gradient_alpha_pixel, extra_chunks=[(b"eXIf", exif_orientation(6))]))
        self._make_with_imagemagick()
        self._make_fonts()

    def _make_fonts(self):
        self.small_font = self.write("teste.bdf", small_bdf())
        self.small_font_doubled = self.write("teste_2x.bdf", small_bdf(2))
        self.misc_fixed = {}
        for name in ("6x13", "6x13O"):
            self.misc_fixed[name], reason = misc_fixed_bdf(self.folder, name)
            if reason:
                self.skipped[name + ".bdf"] = reason
        whole = small_bdf()
        self.cut_font = self.write("cortada.bdf", whole[:whole.index(b"STARTCHAR")])
        self.huge_font = self.write("enorme.bdf", whole + b" " * (4 * 1024 * 1024))

    def _magick(self, name, *arguments):
        if self.convert is None:
            self.skipped[name] = "ImageMagick's convert is not installed"
            return None
        out = self.path(name)
        done = subprocess.run([self.convert, *arguments, out], capture_output=True, timeout=60)
        if done.returncode != 0 or not os.path.exists(out):
            self.skipped[name] = "convert failed: " + done.stderr.decode(errors="replace")
            return None
        return out

    def _make_with_imagemagick(self):
        # Grey, quality 100 and big blocks: black stays 0 in any decoder, white stays light.
        self.bw_jpeg = self._magick("preto_e_branco.jpg", self.blocky, "-colorspace", "Gray",
                                    "-quality", "100", "-sampling-factor", "1x1")
        self.busy_gif = self._magick("ruido.gif", self.busy)
        self.busy_icon = self._magick("ruido.ico", self.busy_png)
