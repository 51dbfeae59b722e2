/*
 * Builds BMP files for the tests and moves test files to and from disk. MakeBmp turns a BmpFixture
 * into the bytes of a whole file: headers, masks, palette, then either the pixel data given or
 * pixels drawn by calling the fixture's function. The uniform and busy pictures are fixtures
 * passed to it, while WriteSparseBmp takes only the header from it and writes one corner's pixels
 * straight to disk. A colour holds red in its lowest byte and blue in its third, but the file
 * wants blue first, hence the falling shifts.
 */
#include "bmp_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace velabrin::testing {
namespace {

// Stores the low 16 bits, least significant byte first, and drops the rest; `out` must already
// reach to at + 1. A negative size cast to unsigned keeps its two's complement form: -2 is stored
// as FEh FFh.
void Put16(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t value) {
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

} // namespace

std::vector<std::uint8_t> MakeBmp(const BmpFixture &f) {
    // A negative height marks a top-down file. The header gets it with its sign; the row count
    // needs its magnitude.
    const std::size_t rows = static_cast<std::size_t>(f.height < 0 ? -f.height : f.height);
    // A negative width also reaches the header as it is, but gives rows without pixels.
    const std::size_t width = static_cast<std::size_t>(f.width < 0 ? 0 : f.width);
    // Rows are padded to a multiple of 4 bytes: 85 pixels of 24 bits are 2040 bits, and (2040 +
    // 31) / 32 × 4 = 256 bytes.
    const std::size_t stride = (width * f.bitsPerPixel + 31) / 32 * 4;
    const bool core = f.headerSize == 12;
    const std::size_t entrySize = core ? 3 : 4;
    // After a 40-byte header the masks are a block of their own that pushes the palette back; in a
    // longer header they lie inside it and take no extra room.
    const std::size_t maskBlock = f.headerSize == 40 ? 4 * f.masks.size() : 0;
    const std::size_t paletteStart = 14 + f.headerSize + maskBlock;
    const std::size_t pixelOffset = paletteStart + entrySize * f.palette.size() + f.extraGap;
    const std::size_t pixelBytes = f.pixelData ? f.pixelData->size() : stride * rows;
    // The zeros stand wherever nothing is written below: row padding, the gap, reserved fields,
    // the fourth byte of a palette entry.
    std::vector<std::uint8_t> out(pixelOffset + pixelBytes, 0);

    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<std::uint32_t>(out.size()));
    Put32(out, 10, static_cast<std::uint32_t>(pixelOffset));
    Put32(out, 14, f.headerSize);
    if (core) {
        Put16(out, 18, static_cast<std::uint32_t>(f.width));
        Put16(out, 20, static_cast<std::uint32_t>(f.height));
        Put16(out, 22, f.planes);
        Put16(out, 24, f.bitsPerPixel);
    } else {
        // Each field only if the header is long enough to hold it.
        const auto field = [&](std::size_t offset, std::uint32_t value, int size) {
            // Offsets count from the start of the info header, byte 14 of the file. In a 16-byte
            // header the 2-byte field at 14 still fits and the one at 16 is left out, so nothing
            // spills into the palette.
            if (offset + size <= f.headerSize)
                size == 2 ? Put16(out, 14 + offset, value) : Put32(out, 14 + offset, value);
        };
        field(4, static_cast<std::uint32_t>(f.width), 4);
        field(8, static_cast<std::uint32_t>(f.height), 4);
        field(12, f.planes, 2);
        field(14, f.bitsPerPixel, 2);
        field(16, f.compression, 4);
        field(20, static_cast<std::uint32_t>(pixelBytes), 4);
        field(24, 3780, 4);
        field(28, 3780, 4);
        field(32, f.colorsUsed, 4);
        for (std::size_t i = 0; i < f.masks.size(); ++i) {
            // 54 is 14 + 40, the first byte after the header. Inside a 52-byte header the masks at
            // 40, 44 and 48 fit, and a fourth at 52 is left out.
            if (f.headerSize == 40)
                Put32(out, 54 + 4 * i, f.masks[i]);
            else
                field(40 + 4 * i, f.masks[i], 4);
        }
    }

    for (std::size_t i = 0; i < f.palette.size(); ++i) {
        const auto color = static_cast<std::uint32_t>(f.palette[i]);
        std::uint8_t *entry = &out[paletteStart + entrySize * i];
        entry[0] = static_cast<std::uint8_t>(color >> 16); // blue
        entry[1] = static_cast<std::uint8_t>(color >> 8);  // green
        entry[2] = static_cast<std::uint8_t>(color);       // red
    }

    // Given data is copied whatever its length, even if it does not match the dimensions, and
    // f.pixel is not called.
    if (f.pixelData) {
        std::copy(f.pixelData->begin(), f.pixelData->end(), out.begin() + pixelOffset);
        return out;
    }
    const unsigned bits = f.bitsPerPixel;
    for (std::size_t y = 0; y < rows; ++y) {
        // y counts from the top of the picture. A bottom-up file stores the top row last: with 2
        // rows, y = 0 goes to stored row 1.
        const std::size_t stored = f.height < 0 ? y : rows - 1 - y;
        std::uint8_t *row = &out[pixelOffset + stored * stride];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t value = f.pixel(static_cast<int>(x), static_cast<int>(y));
            if (bits <= 8) {
                // The leftmost pixel takes the byte's most significant bits.
                const std::size_t bit = x * bits;
                // With 4 bits, pixel 1 starts at bit 4 and gets the shift 8 - 4 - 4 = 0, the low
                // half of byte 0. The depth must divide 8, or a pixel would straddle two bytes.
                const unsigned shift = 8 - bits - bit % 8;
                row[bit / 8] = static_cast<std::uint8_t>(row[bit / 8] |
                                                         ((value & ((1u << bits) - 1)) << shift));
            } else if (bits == 24) {
                row[3 * x] = static_cast<std::uint8_t>(value >> 16);
                row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
                row[3 * x + 2] = static_cast<std::uint8_t>(value);
            } else {
                // Wider values are stored as given, low byte first, so the fixture's function must
                // already have packed the channels.
                for (unsigned i = 0; i < bits / 8; ++i)
                    row[x * (bits / 8) + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeUniformBmp(PixelColor color) {
    BmpFixture fixture;
    fixture.width = 84;
    fixture.height = 49;
    fixture.pixel = [color](int, int) { return static_cast<std::uint32_t>(color); };
    return MakeBmp(fixture);
}

std::vector<std::uint8_t> MakeBusyBmp() {
    return MakeBusyBmp(85, 49);
}

std::vector<std::uint8_t> MakeBusyBmp(std::int32_t width, std::int32_t height) {
    BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    // Mixes the coordinates into an irregular pattern that is the same on every run. The casts to
    // unsigned make overflow in the products well defined. Pixel (0, 0) mixes to 0 and is black.
    fixture.pixel = [](int x, int y) {
        const unsigned mixed =
            static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(y) * 19349663u;
        return (mixed >> 5) % 3 == 0 ? 0x000000u : 0xFFFFFFu;
    };
    return MakeBmp(fixture);
}

bool WriteSparseBmp(const std::filesystem::path &path, std::int32_t width, std::int32_t height,
                    int cornerWidth, int cornerHeight,
                    const std::function<PixelColor(int x, int y)> &corner) {
    // Reckoned in 64 bits, because the bytes of a large picture can exceed what 32 bits hold.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * 3 + 3) / 4 * 4;
    const std::uint64_t size = 54 + stride * static_cast<std::uint64_t>(height);
    BmpFixture f;
    f.width = width;
    f.height = height;
    // Present but empty, so MakeBmp returns the bare header and draws nothing; the full picture is
    // never held in memory.
    f.pixelData = std::vector<std::uint8_t>{};
    std::vector<std::uint8_t> header = MakeBmp(f);
    // MakeBmp counted no pixel bytes, so the file size at 2 and the image size at 34 are replaced
    // with those of the full picture.
    Put32(header, 2, static_cast<std::uint32_t>(size));
    Put32(header, 34, static_cast<std::uint32_t>(size - 54));

    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(header.data()), 54);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(cornerWidth) * 3);
    for (int y = 0; y < cornerHeight; ++y) {
        for (int x = 0; x < cornerWidth; ++x) {
            const auto color = static_cast<std::uint32_t>(corner(x, y));
            row[3 * x] = static_cast<std::uint8_t>(color >> 16);
            row[3 * x + 1] = static_cast<std::uint8_t>(color >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(color);
        }
        // Bottom-up: the picture's top row is the file's last.
        out.seekp(static_cast<std::streamoff>(54 + stride * (height - 1 - y)));
        out.write(reinterpret_cast<const char *>(row.data()),
                  static_cast<std::streamsize>(row.size()));
    }
    // Closed first, so that the buffered rows reach the file before its length is set. resize_file
    // then adds what lies after the corner in the last stored row. Bytes that were never written
    // read as zero, which is black.
    out.close();
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return out.good() && !error;
}

void WriteBytes(const std::filesystem::path &path, const std::vector<std::uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write fixture " + path.string());
}

// Binary mode keeps the line ends as the file has them.
std::string ReadText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace velabrin::testing
