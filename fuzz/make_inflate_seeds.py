#!/usr/bin/env python3
"""Writes the seeds in inflate_corpus/ for inflater_fuzzer: each a 7-byte choice of what to do
(see README.md) and then the plain data or the stream. Run once from fuzz/; the seeds are
checked in, so neither the build nor `make fuzz` runs this."""

import pathlib
import zlib

AS_GIVEN, MADE, CHANGED, CUT = range(4)
UNCHECKED = 4
DEFAULT, FILTERED, HUFFMAN_ONLY, RLE, FIXED = range(5)
NOTHING, SYNC_FLUSH, FULL_FLUSH, PARTIAL_FLUSH, BLOCK_FLUSH, NEW_PARAMETERS = range(6)

TEXT = (b"Seis bancos de 84 colunas, o bit 0 em cima: cada byte e uma coluna de oito pixels. "
        b"static const unsigned char imagem[504] = { 0x00, 0x7f, 0x41, 0x41, 0x3e, 0x00 };\n")


def choice(kind, level=6, strategy=DEFAULT, window_bits=15, mem_level=8, repeats=1,
           midway=NOTHING, bound=0, cut=0, input_piece=0, reading=0, flags=0):
    return bytes([
        kind | flags | input_piece << 3 | reading << 5,
        level + 10 * strategy,
        (window_bits - 9) + 7 * (mem_level - 1),
        (repeats - 1) + 16 * midway,
        bound,
        cut & 0xFF,
        cut >> 8,
    ])


class BitWriter:
    """Deflate's bits, the first lowest; Huffman codes from their first bit on."""

    def __init__(self):
        self.value = 0
        self.count = 0

    def bits(self, value, count):
        self.value |= value << self.count
        self.count += count
        return self

    def code(self, code, length):
        for i in reversed(range(length)):
            self.bits(code >> i & 1, 1)
        return self

    def fixed(self, symbol):
        if symbol < 144:
            return self.code(0x30 + symbol, 8)
        if symbol < 256:
            return self.code(0x190 + symbol - 144, 9)
        if symbol < 280:
            return self.code(symbol - 256, 7)
        return self.code(0xC0 + symbol - 280, 8)

    def take(self):
        return self.value.to_bytes((self.count + 7) // 8, "little")


def zlib_stream(body, data):
    return b"\x78\x01" + body + zlib.adler32(data).to_bytes(4, "big")


def whole_window_back():
    """A fixed block: 'F', 32767 'x', then 3 bytes from 32768 back, which zlib never sends."""
    writer = BitWriter().bits(1, 1).bits(1, 2).fixed(ord("F")).fixed(ord("x"))
    for _ in range(127):
        writer.fixed(285).code(0, 5)  # 258 from 1 back
    writer.fixed(257).code(29, 5).bits(32768 - 24577, 13).fixed(256)
    return zlib_stream(writer.take(), b"F" + b"x" * 32767 + b"Fxx")


def with_preset_dictionary():
    compressor = zlib.compressobj(zdict=TEXT)
    return compressor.compress(TEXT) + compressor.flush()


def thirty_two_distance_codes():
    """A dynamic block declaring 32 distance codes, 30 and 31 of one bit each, and 'a': valid, but
    zlib refuses it."""
    writer = BitWriter().bits(1, 1).bits(2, 2).bits(0, 5).bits(31, 5).bits(18 - 4, 4)
    # Code-length code: 0 is '0', 1 is '10', 18 is '11'; in its order 18 is third, 0 fourth and
    # 1 the 18th.
    order = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]
    lengths = {0: 1, 1: 2, 18: 2}
    for symbol in order[:18]:
        writer.bits(lengths.get(symbol, 0), 3)

    def zeros(count):
        writer.code(3, 2).bits(count - 11, 7)

    zeros(97)  # up to 'a'
    writer.code(2, 2)  # 'a': 1
    zeros(138)
    zeros(20)  # up to 256
    writer.code(2, 2)  # end of block: 1
    zeros(30)  # distances 0 to 29
    writer.code(2, 2).code(2, 2)  # distances 30 and 31: 1
    writer.code(0, 1).code(1, 1)  # 'a', end of block
    return zlib_stream(writer.take(), b"a")


def fixed_code_286_cut_short():
    """A fixed block: six 'ã' (nine bits each, so that the stream ends on a byte), then the first
    seven bits of 286, a code never sent, and nothing more. Those seven bits begin only 286 and
    287, so the stream is already broken; zlib reads the eighth before it says so, and waits
    for it."""
    writer = BitWriter().bits(1, 1).bits(1, 2)
    for _ in range(6):
        writer.fixed(0xE3)
    writer.code((0xC0 + 286 - 280) >> 1, 7)
    assert writer.count % 8 == 0
    return b"\x78\x01" + writer.take()


SEEDS = {
    "made_default_text": choice(MADE) + TEXT,
    "made_filtered_small_window_repeated": choice(MADE, 9, FILTERED, 9, 1, 16) + TEXT,
    "made_huffman_only_sync_flush": choice(MADE, 1, HUFFMAN_ONLY, midway=SYNC_FLUSH) + TEXT,
    "made_rle_new_parameters": choice(MADE, 4, RLE, midway=NEW_PARAMETERS, repeats=3) + TEXT,
    "made_fixed_full_flush_read_by_byte":
        choice(MADE, 6, FIXED, midway=FULL_FLUSH, reading=1, input_piece=1) + TEXT,
    "made_stored_unchecked_bound_near_end":
        choice(MADE, 0, flags=UNCHECKED, bound=128 + 5, reading=5) + TEXT,
    "changed_dynamic": choice(CHANGED, 9, repeats=2) + bytes([1, 40, 0, 0x10, 80, 0, 0x01]) + TEXT,
    "cut_dynamic_in_its_data": choice(CUT, 9, cut=60) + TEXT,
    "given_whole_window_back_then_more":
        choice(AS_GIVEN, reading=6) + whole_window_back() + b"bytes after the end",
    "given_32_distance_codes": choice(AS_GIVEN) + thirty_two_distance_codes(),
    "given_preset_dictionary":
        choice(AS_GIVEN) + with_preset_dictionary(),
    "given_fixed_code_286_cut_short": choice(AS_GIVEN) + fixed_code_286_cut_short(),
}

folder = pathlib.Path(__file__).resolve().parent / "inflate_corpus"
folder.mkdir(exist_ok=True)
for name, seed in SEEDS.items():
    (folder / name).write_bytes(seed)
