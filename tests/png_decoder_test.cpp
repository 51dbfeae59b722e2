/*
 * Checks DecodePng on files built in memory. Some are written by libpng from computed samples and
 * compared with what Qt or libpng itself reads from the same bytes; others are assembled chunk by
 * chunk so that a length, a CRC, an order or a single byte can be made wrong. Decode carries a
 * file through a counting source into a PictureBuilder, and a test then looks at the kept pixels,
 * the failure or the number of bytes read. Chunks takes a file apart and Assemble rebuilds it with
 * fresh lengths and CRCs, so damage has to be marked between the two. The cut and row offsets rely
 * on StoredZlib leaving the rows uncompressed at known places.
 */
#include "display_layout.h"
#include "kept_pixels.h"
#include "picture_builder.h"
#include "png_decoder.h"
#include "test_byte_sources.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <dlfcn.h>
#include <png.h>
#include <zlib.h>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::CountingSource;
using testing::FailingSource;
using testing::KeptPixels;

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The two vectors must not be the same one: insert does not accept a range of its own container.
// ZlibStream::addZeros copies its segment out first for that reason.
void Append(Bytes &to, const Bytes &bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// Most significant byte first, the order PNG uses for lengths, sizes and CRCs and zlib for its
// closing Adler-32. A width of 84 becomes 00 00 00 54.
void AppendU32(Bytes &to, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        to.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Takes the file by value, so the caller's bytes stay whole. The min keeps resize from growing the
// vector: a size past the end returns the file unchanged instead of padding it with zeros.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// The result of one decode. The picture is set only when there is no failure, so a test has to
// assert on the failure before it dereferences the picture. The byte count is filled in either
// way, since refusals are also checked for how little they read.
struct Decoded {
    std::optional<LoadFailure> failure;
    std::optional<Picture> picture;
    std::uint64_t bytesRead = 0;
};

// Uses the corner extent unless told otherwise, so tests that do not name an extent exercise the
// path that stops early. The source and the sink live only for this call; what outlasts it is the
// picture taken from the sink.
Decoded Decode(const Bytes &bytes, PictureExtent extent = PictureExtent::SurfaceCorner) {
    CountingSource source(bytes);
    PictureBuilder sink(extent, PictureKind::Png);
    Decoded decoded;
    decoded.failure = DecodePng(source, sink);
    // After a failure the sink may hold a picture begun but not finished, so nothing is taken from
    // it.
    if (!decoded.failure)
        decoded.picture = sink.take();
    decoded.bytesRead = source.bytesRead();
    return decoded;
}

// Files are put together chunk by chunk where they must be broken, or are too large to write
// pixel by pixel.
struct Chunk {
    // Four characters, as the format fixes the size of a chunk's name. Assemble writes the string
    // as it stands and does not check it, which lets tests use names such as a1b! that the format
    // forbids.
    std::string type;
    Bytes data;
    // Makes Assemble write a CRC that does not match. Chunks does not read CRCs back, so this mark
    // is lost if the assembled file is taken apart again; set it just before the last Assemble.
    bool badCrc = false;
    std::optional<std::uint32_t> length = std::nullopt; // declared instead of the data's own
};

// Writes the signature, then for each chunk its length, type, data and CRC. Nothing is added or
// put in order: a file without kEnd or with the header in second place comes out just so, which
// the tests of broken files depend on.
Bytes Assemble(const std::vector<Chunk> &chunks) {
    Bytes bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Chunk &chunk : chunks) {
        // A declared length replaces only these four bytes. The data that follows keeps its real
        // size, so a chunk of 4 bytes can claim 0x90000000 without that much memory being used.
        AppendU32(bytes, chunk.length.value_or(static_cast<std::uint32_t>(chunk.data.size())));
        // Kept as an index because the insertions that follow may move the vector's storage and
        // leave a pointer dangling.
        const std::size_t typeAt = bytes.size();
        bytes.insert(bytes.end(), chunk.type.begin(), chunk.type.end());
        Append(bytes, chunk.data);
        // The CRC covers the type and the data but not the length, so it is taken from typeAt to
        // the present end. A chunk with a false length therefore still has a CRC that agrees with
        // its bytes.
        uLong crc = crc32(0, bytes.data() + typeAt, static_cast<uInt>(bytes.size() - typeAt));
        // Flipping one bit is certain to give a value different from the right one, whatever the
        // data.
        AppendU32(bytes, static_cast<std::uint32_t>(chunk.badCrc ? crc ^ 1 : crc));
    }
    return bytes;
}

// The chunks of a file, for changing some and assembling it again.
std::vector<Chunk> Chunks(const Bytes &bytes) {
    // The input has to be a sound file: lengths are taken as declared, with no check against what
    // is left. The stored CRCs are skipped, and Assemble computes new ones, so a changed chunk
    // gets a valid CRC unless badCrc says otherwise.
    std::vector<Chunk> chunks;
    // Steps over the eight bytes of the signature. Index 0 of the result is therefore the first
    // chunk, IHDR in the files made here.
    std::size_t at = 8;
    // A chunk takes at least 12 bytes: 4 of length, 4 of type and 4 of CRC. IEND is exactly that,
    // so the comparison must include equality or the last chunk would be dropped.
    while (at + 12 <= bytes.size()) {
        const std::uint32_t length = std::uint32_t{bytes[at]} << 24 | bytes[at + 1] << 16 |
                                     bytes[at + 2] << 8 | bytes[at + 3];
        Chunk chunk;
        chunk.type.assign(bytes.begin() + at + 4, bytes.begin() + at + 8);
        chunk.data.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

// Field order matters twice. The tests fill this by position, so {84, 49, 8, 0, 1} means
// compression method 1, and it is also the order in which IHDR stores the values. The defaults
// describe the gray 8-bit picture that StoredGray writes.
struct Header {
    std::uint32_t width = 84;
    std::uint32_t height = 49;
    std::uint8_t bitDepth = 8;
    std::uint8_t colorType = PNG_COLOR_TYPE_GRAY;
    std::uint8_t compression = 0;
    std::uint8_t filter = 0;
    std::uint8_t interlace = 0;
};

// Gives 4 + 4 + 5 = 13 bytes, the size IHDR must have. The values are written unchecked, since
// many tests want a header that the decoder must refuse.
Chunk HeaderChunk(const Header &h) {
    Chunk chunk{"IHDR", {}};
    AppendU32(chunk.data, h.width);
    AppendU32(chunk.data, h.height);
    chunk.data.insert(chunk.data.end(),
                      {h.bitDepth, h.colorType, h.compression, h.filter, h.interlace});
    return chunk;
}

// Closes a file. It carries no data, so it takes 12 bytes in the file.
const Chunk kEnd{"IEND", {}};

// A zlib stream of stored (uncompressed) blocks, so that a byte of the file is a byte of a row.
Bytes StoredZlib(const Bytes &raw, bool finished = true) {
    // The two bytes name deflate with a 32 KiB window, and as a 16-bit number they must divide by
    // 31: 0x7801 is 30721, or 31 × 991.
    Bytes out = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so empty input still gives one final block of length 0 rather
    // than a stream with no block at all.
    do {
        // A stored block gives its length in 16 bits, so 65535 is the most it can hold. The 49
        // rows of 85 bytes, 4165 in all, fit in one block; 2000 rows make 170000 bytes and need
        // three.
        const std::size_t count = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + count == raw.size();
        // The lowest bit marks the last block, and the next two, both zero, mean stored. The
        // length starts at the following byte boundary, so this one byte is the whole block header
        // before it.
        out.push_back(last ? 1 : 0);
        // The length comes low byte first, followed by its complement, which an inflater compares
        // with it. For 4165, or 0x1045, the four bytes are 45 10 BA EF.
        out.push_back(static_cast<std::uint8_t>(count));
        out.push_back(static_cast<std::uint8_t>(count >> 8));
        out.push_back(static_cast<std::uint8_t>(~count));
        out.push_back(static_cast<std::uint8_t>(~count >> 8));
        out.insert(out.end(), raw.begin() + at, raw.begin() + at + count);
        at += count;
    } while (at < raw.size());
    // An unfinished stream lacks just the four checksum bytes; its last block is still marked as
    // final. The checksum is over the raw rows, starts from 1 as Adler-32 does, and is stored high
    // byte first.
    if (finished)
        AppendU32(out, static_cast<std::uint32_t>(adler32(1, raw.data(), raw.size())));
    return out;
}

// A zlib stream of any length that costs little to make: zeros are deflated once, after a full
// flush, and those bytes repeated, as nothing in them refers back past the flush.
class ZlibStream {
public:
    // Negative window bits ask for raw deflate, without zlib's header or checksum. Both are
    // written by hand here because addZeros appends compressed bytes the deflater never sees, and
    // a checksum of its own would leave them out. The header goes into m_out at once, so the first
    // take or finish carries it.
    ZlibStream() {
        deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        m_out = {0x78, 0x9C};
    }
    ~ZlibStream() { deflateEnd(&m_stream); }
    // A copy would share the one deflate state behind m_stream and both destructors would end it.
    ZlibStream(const ZlibStream &) = delete;
    ZlibStream &operator=(const ZlibStream &) = delete;

    // The checksum is of the bytes before compression, in the order they are added, so it has to
    // follow them here as it does in addZeros. Part of the output may stay inside the deflater
    // until the next flush.
    void add(const Bytes &bytes) {
        m_adler = adler32(m_adler, bytes.data(), static_cast<uInt>(bytes.size()));
        run(bytes.data(), bytes.size(), Z_NO_FLUSH);
    }

    // Adds count zero bytes for the price of compressing at most two stretches of up to 1 MiB. For
    // 30000 MiB, one is deflated and its output is appended 29999 times more. For 399039951 bytes,
    // the tall and wide picture's, it is 380 segments and then 581071 bytes through the deflater.
    void addZeros(std::uint64_t count) {
        static const Bytes zeros(kMiB);
        const uLong zerosAdler = adler32(1, zeros.data(), static_cast<uInt>(zeros.size()));
        // Ends the current block on a byte boundary and forgets earlier data. Without it the
        // segment could begin in the middle of a byte or refer back to the rows before it, and a
        // second copy would then inflate to something else.
        run(nullptr, 0, Z_FULL_FLUSH);
        if (count >= kMiB) {
            const std::size_t before = m_out.size();
            // The full flush at the end matters as much as the one before: it makes the segment
            // stop on a byte boundary, so that a copy can follow it directly, and leaves the
            // deflater nothing to refer back to when it goes on after copies it knows nothing of.
            run(zeros.data(), zeros.size(), Z_FULL_FLUSH);
            const Bytes segment(m_out.begin() + static_cast<std::ptrdiff_t>(before), m_out.end());
            // Joins the checksum so far with that of one segment without going through its zeros
            // again. The length given is that of the second part, the uncompressed 1 MiB, not of
            // the deflated bytes.
            m_adler = adler32_combine(m_adler, zerosAdler, kMiB);
            // Starts at 1 because the first segment is already in m_out, put there by run.
            for (std::uint64_t i = 1; i < count / kMiB; ++i) {
                Append(m_out, segment);
                m_adler = adler32_combine(m_adler, zerosAdler, kMiB);
            }
        }
        const auto rest = static_cast<std::size_t>(count % kMiB);
        m_adler = adler32(m_adler, zeros.data(), static_cast<uInt>(rest));
        run(zeros.data(), rest, Z_NO_FLUSH);
    }

    // What has been written so far, flushed to a byte boundary, leaving the stream unfinished.
    Bytes take() {
        // Without the flush the deflater could hold back the last rows added.
        // ZerosInChunksAfterTheRows needs them all in its first chunk, so that nothing beyond it
        // has to be read for the corner.
        run(nullptr, 0, Z_FULL_FLUSH);
        return std::exchange(m_out, {});
    }

    // Ends the stream and adds the checksum of everything added since construction, including what
    // an earlier take handed out. Joined in order, the results of take and finish form one valid
    // stream. Nothing may be added afterwards.
    Bytes finish() {
        run(nullptr, 0, Z_FINISH);
        AppendU32(m_out, static_cast<std::uint32_t>(m_adler));
        return std::exchange(m_out, {});
    }

private:
    void run(const std::uint8_t *data, std::size_t count, int flush) {
        m_stream.next_in = const_cast<Bytef *>(data);
        m_stream.avail_in = static_cast<uInt>(count);
        std::array<std::uint8_t, 64 * 1024> buffer;
        // A full buffer may mean that more output is waiting, so deflate is called again until it
        // leaves room. Stopping after one call would lose data whenever the output passes 64 KiB,
        // and a flush would be left incomplete.
        do {
            m_stream.next_out = buffer.data();
            m_stream.avail_out = static_cast<uInt>(buffer.size());
            deflate(&m_stream, flush);
            // Only the part that deflate filled is kept; avail_out counts the unused bytes at the
            // buffer's end.
            m_out.insert(m_out.end(), buffer.begin(), buffer.end() - m_stream.avail_out);
        } while (m_stream.avail_out == 0);
    }

    z_stream m_stream{};
    Bytes m_out;
    uLong m_adler = 1;
};

// An 8-bit gray picture whose corner shows this, so that a decode can be checked without a
// reference decoder.
std::uint8_t GrayAt(int x, int y) {
    // Wraps at 256: GrayAt(83, 48) is 581 + 624 = 1205, which leaves 181. As 7 and 13 are odd, no
    // value repeats within 256 neighbouring pixels of a row or a column, so a decode shifted by a
    // pixel cannot match.
    return static_cast<std::uint8_t>(x * 7 + y * 13);
}

// Rows [first, first + count) of a gray picture `width` wide: the pattern in the corner, zeros
// right of it, each row behind filter type 0.
Bytes GrayRows(int width, int first, int count) {
    Bytes raw;
    for (int y = first; y < first + count; ++y) {
        // The filter byte makes a row one byte longer than its width: 85 for a width of 84. Type 0
        // means the samples are stored as they are, so a raw byte can be traced straight to a
        // pixel.
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
            raw.push_back(x < kLayoutWidth ? GrayAt(x, y) : 0);
    }
    return raw;
}

// Where the rows of StoredGray start: signature, header chunk, data chunk's header, zlib's
// header and the stored block's.
constexpr std::size_t kStoredRowsAt = 8 + 25 + 8 + 2 + 5;
constexpr std::size_t kStoredRowSize = 1 + 84;

// The width is fixed at 84 to agree with kStoredRowSize, and the rows share a single IDAT. Taken
// apart by Chunks, the file is header, data, end, at indexes 0, 1 and 2, which the helpers taking
// an index depend on.
Bytes StoredGray(std::uint32_t height = 49) {
    return Assemble(
        {HeaderChunk({84, height}), {"IDAT", StoredZlib(GrayRows(84, 0, height))}, kEnd});
}

// Checks what the picture kept, so it serves both extents, provided the kept columns lie within
// kLayoutWidth: GrayRows writes zeros to the right of that. A failed assertion leaves this
// function only, and the calling test carries on.
void ExpectGrayPattern(const Picture &picture) {
    for (int y = 0; y < picture.keptHeight(); ++y)
        for (int x = 0; x < picture.keptWidth(); ++x) {
            const std::uint8_t v = GrayAt(x, y);
            ASSERT_EQ(picture.pixel(x, y), MakePixelColor(v, v, v)) << x << "," << y;
        }
}

// A picture libpng writes, for Qt's reader to decode too.
struct PngPicture {
    // The factories below fill the first four fields by position, so their order must hold.
    // transparentEntries is for palette pictures and transparentColor for gray or RGB ones; both
    // end up in the same kind of chunk, which a file may have once.
    std::int32_t width = 13;
    std::int32_t height = 7;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    int paletteSize = 0;
    int transparentEntries = 0;    // of the palette, in a tRNS chunk
    bool transparentColor = false; // a gray or RGB tRNS chunk: the colour of pixel (1, 0)
    int filter = 0;                // one filter (PNG_FILTER_*) for every row; 0: libpng's choice
};

int Channels(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    // Gray and palette pictures both have one sample a pixel, the palette's being an index.
    default:
        return 1;
    }
}

// Varied samples, with fully transparent, opaque and partly transparent pixels among them.
unsigned Sample(const PngPicture &p, int x, int y, int channel) {
    // Depends on nothing but its arguments. WritePng uses it for the pixels and for the
    // transparent colour, and Reference calls it again to find which pixels have that colour,
    // without decoding anything.
    const unsigned mixed = static_cast<unsigned>(x * 37 + y * 101 + channel * 59 + x * y * 13);
    // Keeps the index inside the palette, which may be smaller than the bit depth allows:
    // Palette(4, 11) has no entries 11 to 15.
    if (p.colorType == PNG_COLOR_TYPE_PALETTE)
        return mixed % static_cast<unsigned>(p.paletteSize);
    const unsigned top = (1u << p.bitDepth) - 1;
    const bool alpha = (p.colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // On the diagonals where x + y leaves 0 over 4 the alpha is zero, and where it leaves 1 it is
    // the highest value. The other two fall through to a mixed value, so even a small picture has
    // the three kinds.
    if (alpha && channel == Channels(p.colorType) - 1 && (x + y) % 4 < 2)
        return (x + y) % 4 == 0 ? 0 : top;
    // In a 13 × 7 picture mixed stays below 2200, so its high byte would be 8 at most and the
    // picture nearly black once brought to 8 bits. The multiplication wraps at 32 bits and the
    // upper half spreads the values over the whole 16-bit range.
    if (p.bitDepth == 16)
        return (mixed * 2654435761u) >> 16;
    return mixed & top;
}

void AppendWritten(png_structp png, png_bytep data, png_size_t length) {
    auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Given a null flush function, libpng falls back on one that treats the I/O pointer as a FILE, and
// here that pointer is a Bytes.
void NoFlush(png_structp) {}

// Borrowed pointers only. The vectors behind them belong to WritePng, so a longjmp out of libpng
// passes over no destructor and they are still freed as usual.
struct Written {
    png_structp png;
    png_infop info;
    const PngPicture *picture;
    const png_color *palette;
    const png_byte *alpha;
    const png_color_16 *transparent;
    png_bytepp rows;
};

// libpng's errors come back to the setjmp here; the frame keeps nothing with a destructor.
bool WriteWithLibpng(Written &w) {
    if (setjmp(png_jmpbuf(w.png)) != 0)
        return false;
    const PngPicture &p = *w.picture;
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(p.width),
                 static_cast<png_uint_32>(p.height), p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (p.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(w.png, w.info, w.palette, p.paletteSize);
    if (p.transparentEntries > 0)
        png_set_tRNS(w.png, w.info, w.alpha, p.transparentEntries, nullptr);
    // For gray and RGB the chunk holds a single colour at the file's depth, so the alpha array is
    // null and the colour goes in the last argument.
    if (p.transparentColor)
        png_set_tRNS(w.png, w.info, nullptr, 1, w.transparent);
    if (p.filter != 0)
        png_set_filter(w.png, PNG_FILTER_TYPE_BASE, p.filter);
    png_write_info(w.png, w.info);
    // WritePng gives samples below 8 bits a byte each, and this has libpng pack them: at 2 bits,
    // four bytes of a row become one in the file.
    if (p.bitDepth < 8)
        png_set_packing(w.png);
    // The rows are those of the full picture even when it is interlaced; libpng goes over them
    // once for each pass and picks out that pass's pixels.
    png_write_image(w.png, w.rows);
    png_write_end(w.png, nullptr);
    return true;
}

// Turns the description into a file: samples are laid out in rows, then palette, alphas and
// transparent colour are prepared, and WriteWithLibpng encodes them. The same description gives
// the same picture again, so tests can change one property, such as interlace or filter, and
// compare.
Bytes WritePng(const PngPicture &p) {
    const int channels = Channels(p.colorType);
    const int sampleBytes = p.bitDepth == 16 ? 2 : 1;
    std::vector<Bytes> rows(static_cast<std::size_t>(p.height),
                            Bytes(static_cast<std::size_t>(p.width * channels * sampleBytes)));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = Sample(p, x, y, c);
                std::uint8_t *at =
                    &rows[y][static_cast<std::size_t>((x * channels + c) * sampleBytes)];
                // libpng takes 16-bit samples high byte first, as the file stores them, so the two
                // bytes are set apart instead of copying the value in the machine's own order.
                if (sampleBytes == 2) {
                    at[0] = static_cast<std::uint8_t>(v >> 8);
                    at[1] = static_cast<std::uint8_t>(v);
                } else {
                    at[0] = static_cast<std::uint8_t>(v);
                }
            }
    std::vector<png_color> palette;
    std::vector<png_byte> alpha;
    // The products wrap at 256, but 53 is odd, so up to 256 entries have different reds and a
    // wrong index cannot pass for the right one.
    for (int i = 0; i < p.paletteSize; ++i)
        palette.push_back({static_cast<png_byte>(i * 53), static_cast<png_byte>(i * 101 + 7),
                           static_cast<png_byte>(i * 197 + 3)});
    // Repeats over the entries: with 9 of them, entries 0, 4 and 8 are fully transparent. Palette
    // entries beyond those listed are opaque by the format's rule, which the case with 9 alphas
    // for 200 colours relies on.
    constexpr png_byte kAlphas[] = {0, 128, 255, 77};
    for (int i = 0; i < p.transparentEntries; ++i)
        alpha.push_back(kAlphas[i % 4]);
    png_color_16 transparent{};
    if (p.transparentColor) {
        // Takes the colour from a pixel of the picture itself, so there is at least one pixel for
        // it to hide.
        const auto sample = [&](int c) { return static_cast<png_uint_16>(Sample(p, 1, 0, c)); };
        if (channels == 1) {
            transparent.gray = sample(0);
        } else {
            transparent.red = sample(0);
            transparent.green = sample(1);
            transparent.blue = sample(2);
        }
    }
    // The pointers stay good only because rows is not resized after this.
    std::vector<png_bytep> pointers;
    for (Bytes &row : rows)
        pointers.push_back(row.data());

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, AppendWritten, NoFlush);
    Written w{png, info, &p, palette.data(), alpha.data(), &transparent, pointers.data()};
    const bool written = WriteWithLibpng(w);
    png_destroy_write_struct(&png, &info);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. After an
    // error the caller gets whatever was written up to then.
    EXPECT_TRUE(written);
    return out;
}

// Qt's reading of the same bytes, in the decoder's terms. Only an alpha of 0 leaves a pixel
// uncovered, so it is read at 16 bits: at 8, a 16-bit alpha of 1 to 128 would read 0.
std::vector<PixelColor> QtPixels(const Bytes &bytes, int width, int height) {
    const QImage read = QImage::fromData(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size())),
        "PNG");
    // ARGB32 keeps colours apart from their alpha. A premultiplied format would round away the
    // colour of a nearly transparent pixel, which the decoder has to preserve.
    const QImage image = read.convertToFormat(QImage::Format_ARGB32);
    const QImage alpha = read.convertToFormat(QImage::Format_RGBA64);
    std::vector<PixelColor> pixels;
    // If Qt cannot read the file the result is empty, and the comparison with the decoded pixels
    // fails on its size.
    if (image.isNull())
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const QRgb rgb = image.pixel(x, y);
            pixels.push_back(alpha.pixelColor(x, y).rgba64().alpha() == 0
                                 ? kNoPixel
                                 : MakePixelColor(static_cast<std::uint8_t>(qRed(rgb)),
                                                  static_cast<std::uint8_t>(qGreen(rgb)),
                                                  static_cast<std::uint8_t>(qBlue(rgb))));
        }
    return pixels;
}

struct ColorCase {
    const char *name;
    PngPicture picture;
};

class PngColorTest : public ::testing::TestWithParam<ColorCase> {};

// Qt 6.4 reads a 16-bit RGB picture with a tRNS chunk as if each pixel had four samples, not
// three. For those the reference is Qt's reading of the picture without the chunk, less the
// pixels of the transparent colour.
std::vector<PixelColor> Reference(const PngPicture &p, int width, int height) {
    if (!p.transparentColor || p.colorType != PNG_COLOR_TYPE_RGB || p.bitDepth != 16)
        return QtPixels(WritePng(p), width, height);
    PngPicture opaque = p;
    opaque.transparentColor = false;
    std::vector<PixelColor> pixels = QtPixels(WritePng(opaque), width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Compares the samples at their full 16 bits. Two colours that differ only in the low
            // bits must not both be cleared, though they may look the same at 8.
            bool keyed = true;
            for (int c = 0; c < 3; ++c)
                keyed = keyed && Sample(p, x, y, c) == Sample(p, 1, 0, c);
            if (keyed)
                pixels[static_cast<std::size_t>(y * width + x)] = kNoPixel;
        }
    return pixels;
}

// Decodes one file twice, whole and for the corner. A 13 × 7 picture gives the same pixels both
// ways if it fits in the corner; the cases of 100 × 60 and 97 × 55 are there for a corner that has
// to be cut out of something larger.
TEST_P(PngColorTest, MatchesQtWholeAndInTheCorner) {
    const PngPicture &p = GetParam().picture;
    const Bytes bytes = WritePng(p);

    Decoded whole = Decode(bytes, PictureExtent::Whole);
    ASSERT_FALSE(whole.failure) << whole.failure->reason;
    ASSERT_EQ(whole.picture->width(), p.width);
    ASSERT_EQ(whole.picture->height(), p.height);
    EXPECT_EQ(KeptPixels(*whole.picture), Reference(p, p.width, p.height));

    Decoded corner = Decode(bytes);
    ASSERT_FALSE(corner.failure) << corner.failure->reason;
    // A picture smaller than the corner keeps its own size, so each side of the reference is the
    // lesser of the two.
    EXPECT_EQ(KeptPixels(*corner.picture),
              Reference(p, std::min(p.width, std::int32_t{kLayoutWidth}),
                        std::min(p.height, std::int32_t{kLayoutHeight})));
}

// The width of 13 makes packed rows end inside a byte: 13 bits at depth 1, 26 at depth 2 and 52 at
// depth 4, so the unused bits at the end must not turn into pixels.
PngPicture Gray(int bits) {
    return {13, 7, PNG_COLOR_TYPE_GRAY, bits};
}

// The size may not exceed what the depth can index, 16 for 4 bits, nor the transparent entries the
// size.
PngPicture Palette(int bits, int size, int transparentEntries = 0) {
    PngPicture p{13, 7, PNG_COLOR_TYPE_PALETTE, bits};
    p.paletteSize = size;
    p.transparentEntries = transparentEntries;
    return p;
}

PngPicture Typed(int colorType, int bits) {
    return {13, 7, colorType, bits};
}

// Only for gray and RGB pictures. The format forbids a transparency chunk where there is an alpha
// channel, and a palette picture uses alphas for its entries instead.
PngPicture Keyed(PngPicture p) {
    p.transparentColor = true;
    return p;
}

// Sets the size as well, to 13 × 7 if none is given. A size chosen with Sized or Wide before this
// call is therefore lost and has to be passed here.
PngPicture Interlaced(PngPicture p, std::int32_t width = 13, std::int32_t height = 7) {
    p.interlaced = true;
    p.width = width;
    p.height = height;
    return p;
}

PngPicture Sized(PngPicture p, std::int32_t width, std::int32_t height) {
    p.width = width;
    p.height = height;
    return p;
}

// The last argument names each test after its case, so the names must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ColorTypes, PngColorTest,
    ::testing::Values(
        ColorCase{"gray_1", Gray(1)}, ColorCase{"gray_2", Gray(2)}, ColorCase{"gray_4", Gray(4)},
        ColorCase{"gray_8", Gray(8)}, ColorCase{"gray_16", Gray(16)},
        ColorCase{"gray_2_keyed", Keyed(Gray(2))}, ColorCase{"gray_8_keyed", Keyed(Gray(8))},
        ColorCase{"gray_16_keyed", Keyed(Gray(16))},
        ColorCase{"gray_alpha_8", Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 8)},
        ColorCase{"gray_alpha_16", Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 16)},
        ColorCase{"rgb_8", Typed(PNG_COLOR_TYPE_RGB, 8)},
        ColorCase{"rgb_16", Typed(PNG_COLOR_TYPE_RGB, 16)},
        ColorCase{"rgb_8_keyed", Keyed(Typed(PNG_COLOR_TYPE_RGB, 8))},
        ColorCase{"rgb_16_keyed", Keyed(Typed(PNG_COLOR_TYPE_RGB, 16))},
        ColorCase{"rgba_8", Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8)},
        ColorCase{"rgba_16", Typed(PNG_COLOR_TYPE_RGB_ALPHA, 16)},
        ColorCase{"palette_1", Palette(1, 2)}, ColorCase{"palette_2", Palette(2, 4)},
        ColorCase{"palette_4", Palette(4, 11)}, ColorCase{"palette_8", Palette(8, 200)},
        ColorCase{"palette_4_transparent", Palette(4, 16, 16)},
        ColorCase{"palette_8_transparency_shorter_than_palette", Palette(8, 200, 9)},
        ColorCase{"rgb_8_larger_than_the_corner", Sized(Typed(PNG_COLOR_TYPE_RGB, 8), 100, 60)},
        ColorCase{"gray_1_interlaced", Interlaced(Gray(1))},
        ColorCase{"gray_alpha_8_interlaced", Interlaced(Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 8))},
        ColorCase{"rgb_16_keyed_interlaced", Interlaced(Keyed(Typed(PNG_COLOR_TYPE_RGB, 16)))},
        ColorCase{"rgba_16_interlaced", Interlaced(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 16))},
        ColorCase{"palette_2_transparent_interlaced", Interlaced(Palette(2, 4, 3))},
        ColorCase{"rgba_8_interlaced_larger_than_the_corner",
                  Interlaced(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8), 97, 55)}),
    [](const auto &info) { return std::string(info.param.name); });

// Alpha scales nothing: a barely visible pixel keeps the colour it was stored with.
TEST(PngDecoderTest, PartlyTransparentPixelKeepsItsOwnColour) {
    // A filter byte and three RGBA pixels with alphas 1, 0 and 254. Had the colour been multiplied
    // by alpha, the first pixel would come out almost black instead of 200, 100, 50.
    const Bytes raw = {0, 200, 100, 50, 1, 10, 20, 30, 0, 90, 80, 70, 254};
    Decoded decoded = Decode(Assemble(
        {HeaderChunk({3, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA}), {"IDAT", StoredZlib(raw)}, kEnd}));
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    EXPECT_EQ(KeptPixels(*decoded.picture),
              (std::vector<PixelColor>{MakePixelColor(200, 100, 50), kNoPixel,
                                       MakePixelColor(90, 80, 70)}));
}

// Samples of 16 bits, big-endian.
Bytes Samples16(std::initializer_list<unsigned> samples) {
    Bytes bytes;
    for (const unsigned sample : samples)
        bytes.insert(bytes.end(),
                     {static_cast<std::uint8_t>(sample >> 8), static_cast<std::uint8_t>(sample)});
    return bytes;
}

// One row of pixels, and the transparency chunk's data if any.
struct ClearCase {
    const char *name;
    Header header;
    Bytes samples;
    std::optional<Bytes> transparency;
    std::vector<PixelColor> expected;
};

class PngClearPixelTest : public ::testing::TestWithParam<ClearCase> {};

// Only an alpha of 0, or exactly the transparent colour, leaves a pixel uncovered, at the file's
// own depth: a 16-bit alpha of 1 to 128, or a colour one off the transparent one, comes to the
// same 8 bits but shows, as the same pixel does at 8 bits.
TEST_P(PngClearPixelTest, OnlyAZeroAlphaOrTheExactColourIsTransparent) {
    const ClearCase &c = GetParam();
    // One filter byte for one row, so the headers in these cases must have a height of 1.
    Bytes raw = {0};
    Append(raw, c.samples);
    std::vector<Chunk> chunks = {HeaderChunk(c.header)};
    // The transparency chunk has to stand before the image data, where a decoder needs it, and the
    // order of these pushes puts it there.
    if (c.transparency)
        chunks.push_back({"tRNS", *c.transparency});
    chunks.push_back({"IDAT", StoredZlib(raw)});
    chunks.push_back(kEnd);
    const Bytes bytes = Assemble(chunks);
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        Decoded decoded = Decode(bytes, extent);
        ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
        EXPECT_EQ(KeptPixels(*decoded.picture), c.expected);
    }
}

// Stands for a 16-bit 0xFFFF as well, which comes to 255 at 8 bits.
const PixelColor kWhite = MakePixelColor(255, 255, 255);

INSTANTIATE_TEST_SUITE_P(
    Depths, PngClearPixelTest,
    ::testing::Values(ClearCase{"gray_alpha_16",
                                {4, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA},
                                Samples16({0xFFFF, 0, 0, 1, 0xFFFF, 128, 0x8080, 0xFFFF}),
                                std::nullopt,
                                {kNoPixel, kBlack, kWhite, MakePixelColor(128, 128, 128)}},
                      ClearCase{"gray_alpha_8",
                                {3, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA},
                                {255, 0, 0, 1, 255, 128},
                                std::nullopt,
                                {kNoPixel, kBlack, kWhite}},
                      ClearCase{"rgba_16",
                                {3, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA},
                                Samples16({0xFFFF, 0, 0, 0, 0, 0xFFFF, 0, 1, 0, 0, 0xFFFF, 128}),
                                std::nullopt,
                                {kNoPixel, MakePixelColor(0, 255, 0), MakePixelColor(0, 0, 255)}},
                      ClearCase{"rgba_8",
                                {2, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA},
                                {255, 0, 0, 0, 0, 255, 0, 1},
                                std::nullopt,
                                {kNoPixel, MakePixelColor(0, 255, 0)}},
                      ClearCase{"gray_16_keyed",
                                {3, 1, 16, PNG_COLOR_TYPE_GRAY},
                                Samples16({0x0101, 0x0100, 0}),
                                Samples16({0x0101}),
                                {kNoPixel, MakePixelColor(1, 1, 1), kBlack}},
                      ClearCase{"rgb_16_keyed",
                                {2, 1, 16, PNG_COLOR_TYPE_RGB},
                                Samples16({0x0101, 0, 0xFFFF, 0x0100, 0, 0xFFFF}),
                                Samples16({0x0101, 0, 0xFFFF}),
                                {kNoPixel, MakePixelColor(1, 0, 255)}}),
    [](const auto &info) { return std::string(info.param.name); });

// Gamma, colour profiles, text and chunks of other programs change nothing, and a damaged one
// costs nothing: the pixels are those of the plain file.
TEST(PngDecoderTest, AncillaryChunksAreIgnored) {
    // Plain bytes give three chunks, so inserting at index 1 puts the extras between header and
    // data, and inserting before the last puts one between data and end.
    const Bytes plain = StoredGray();
    std::vector<Chunk> chunks = Chunks(plain);
    const Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'o', 'i'};
    // The small first letter of each name marks it as one a reader may ignore. Apart from the
    // second tEXt their CRCs are right, so the trouble is in the contents, such as compressed text
    // that is not zlib data. The gAMA value 0x7530 is 30000, a gamma of 0.3, which would visibly
    // change the grays if it were applied.
    const std::vector<Chunk> extras = {
        {"gAMA", {0, 0, 0x75, 0x30}},
        {"sRGB", {0}},
        {"iCCP", {'x', 0, 0, 0xDE, 0xAD}},
        {"cHRM", Bytes(32, 0xFF)},
        {"tEXt", text},
        {"tEXt", text, true},
        {"zTXt", {'k', 0, 0, 0x78, 0xFF}},
        {"iTXt", {'k', 0, 1, 0, 0, 0, 0x13}},
        {"sPLT", Bytes(5000, 0xAB)},
        {"vpAg", Bytes(9, 1)},
    };
    chunks.insert(chunks.begin() + 1, extras.begin(), extras.end());
    // And after the image data, where nothing needs to be read.
    chunks.insert(chunks.end() - 1, {"tIME", Bytes(3, 0)});
    Decoded decoded = Decode(Assemble(chunks));
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    ExpectGrayPattern(*decoded.picture);
}

// The sink's own failure must come back word for word, with its error code, and without a pixel
// having been put. Width and height differ, so the test would also notice them being swapped.
TEST(PngDecoderTest, SinkRefusalIsReturnedBeforeAnyPixel) {
    struct RefusingSink final : PixelSink {
        std::optional<LoadFailure> begin(std::int32_t w, std::int32_t h, Orientation o) override {
            width = w;
            height = h;
            orientation = o;
            return LoadFailure{BitmapError::PictureTooLarge, "grande demais para este teste"};
        }
        std::int32_t keptRows() const override { return 49; }
        std::int32_t keptColumns() const override { return 84; }
        void put(std::int32_t, std::int32_t, const PixelColor *, std::int32_t) override { ++puts; }
        std::int32_t width = 0, height = 0;
        // Starts out different from the value expected below, so that Upright can only have come
        // from the call to begin.
        Orientation orientation = Orientation::Turned180;
        int puts = 0;
    };
    const Bytes bytes = WritePng(Sized(Typed(PNG_COLOR_TYPE_RGB, 8), 21, 34));
    MemoryByteSource source(bytes.data(), bytes.size());
    RefusingSink sink;
    const std::optional<LoadFailure> failure = DecodePng(source, sink);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, BitmapError::PictureTooLarge);
    EXPECT_EQ(failure->reason, "grande demais para este teste");
    EXPECT_EQ(sink.width, 21);
    EXPECT_EQ(sink.height, 34);
    EXPECT_EQ(sink.orientation, Orientation::Upright);
    EXPECT_EQ(sink.puts, 0);
}

// The bytes themselves are a sound file, so the trouble lies with the source. The error must say
// that reading failed and not that the picture is cut short or damaged.
TEST(PngDecoderTest, ReadErrorIsNotCalledDamage) {
    const Bytes bytes = StoredGray();
    FailingSource source(bytes, 300);
    PictureBuilder sink(PictureExtent::SurfaceCorner, PictureKind::Png);
    const std::optional<LoadFailure> failure = DecodePng(source, sink);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->error, BitmapError::CannotRead);
}

// Interlacing spreads a picture over seven passes. In one of 3 × 2 the second, third and fifth
// have no pixels; the first, fourth and sixth have one each, and the seventh has the three of the
// lower row.
struct InterlaceCase {
    const char *name;
    std::int32_t width;
    std::int32_t height;
};

class PngInterlaceTest : public ::testing::TestWithParam<InterlaceCase> {};

TEST_P(PngInterlaceTest, GivesThePicturePlainRowsGive) {
    // One description is written twice with only the interlace flag changed, so both files hold
    // the same pixels. The decoder is compared with itself here; its reading of plain rows is
    // checked against Qt elsewhere.
    PngPicture plain =
        Sized(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8), GetParam().width, GetParam().height);
    const Bytes plainBytes = WritePng(plain);
    plain.interlaced = true;
    const Bytes interlacedBytes = WritePng(plain);
    for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
        Decoded expected = Decode(plainBytes, extent);
        Decoded decoded = Decode(interlacedBytes, extent);
        ASSERT_FALSE(expected.failure) << expected.failure->reason;
        ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
        EXPECT_EQ(KeptPixels(*decoded.picture), KeptPixels(*expected.picture));
    }
}

// Small pictures leave passes empty; libpng skips them, and so must the decoder.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PngInterlaceTest,
    ::testing::Values(InterlaceCase{"one_pixel", 1, 1}, InterlaceCase{"three_by_two", 3, 2},
                      InterlaceCase{"five_by_five", 5, 5}, InterlaceCase{"one_column", 1, 60},
                      InterlaceCase{"one_row", 100, 1}, InterlaceCase{"nine_by_nine", 9, 9},
                      InterlaceCase{"larger_than_the_corner", 301, 203}),
    [](const auto &info) { return std::string(info.param.name); });

// A sink keeping a region of its own: each pixel in it comes once, none outside it.
struct RegionCase {
    const char *name;
    bool interlaced;
    std::int32_t width, height;
    std::int32_t keptColumns, keptRows;
};

class PngRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(PngRegionTest, GivesEachKeptPixelOnceAndNothingElse) {
    // Keeps a list of colours for each position, so that a pixel given twice is seen as such
    // instead of replacing the first.
    struct CountingSink final : PixelSink {
        std::optional<LoadFailure> begin(std::int32_t, std::int32_t, Orientation) override {
            return std::nullopt;
        }
        std::int32_t keptRows() const override { return rows; }
        std::int32_t keptColumns() const override { return columns; }
        void put(std::int32_t x, std::int32_t y, const PixelColor *colors,
                 std::int32_t count) override {
            for (std::int32_t i = 0; i < count; ++i) {
                if (x + i < 0 || x + i >= columns || y < 0 || y >= rows)
                    ++outside;
                else
                    given[{x + i, y}].push_back(colors[i]);
            }
        }
        std::int32_t rows = 0, columns = 0;
        int outside = 0;
        std::map<std::pair<int, int>, std::vector<PixelColor>> given;
    };
    const RegionCase &c = GetParam();
    PngPicture p = Sized(Typed(PNG_COLOR_TYPE_RGB, 8), c.width, c.height);
    p.interlaced = c.interlaced;
    const Bytes bytes = WritePng(p);
    MemoryByteSource source(bytes.data(), bytes.size());
    CountingSink sink;
    sink.rows = c.keptRows;
    sink.columns = c.keptColumns;
    const std::optional<LoadFailure> failure = DecodePng(source, sink);
    ASSERT_FALSE(failure) << failure->reason;
    EXPECT_EQ(sink.outside, 0);
    const std::vector<PixelColor> qt = QtPixels(bytes, c.width, c.height);
    // The count shows that no kept position is missing, given that none lay outside; the check
    // inside the loop then shows that none came twice.
    ASSERT_EQ(sink.given.size(), static_cast<std::size_t>(c.keptColumns * c.keptRows));
    for (const auto &[at, colors] : sink.given) {
        ASSERT_EQ(colors.size(), 1u) << at.first << "," << at.second;
        // The reference covers the whole picture, so the index steps by the picture's width and
        // not by the number of kept columns.
        EXPECT_EQ(colors[0], qt[static_cast<std::size_t>(at.second * c.width + at.first)])
            << at.first << "," << at.second;
    }
}

// The second pass starts at column 4, so a region three columns wide gets nothing from it, and a
// region of one pixel is served by the first pass alone.
INSTANTIATE_TEST_SUITE_P(
    Regions, PngRegionTest,
    ::testing::Values(RegionCase{"plain_small_region", false, 23, 17, 5, 6},
                      RegionCase{"interlaced_small_region", true, 23, 17, 5, 6},
                      RegionCase{"interlaced_one_pixel_region", true, 23, 17, 1, 1},
                      RegionCase{"interlaced_region_narrower_than_a_pass_step", true, 23, 17, 3,
                                 17},
                      RegionCase{"interlaced_whole_picture", true, 23, 17, 23, 17}),
    [](const auto &info) { return std::string(info.param.name); });

// libpng's own reading of the whole picture, through the transformations that give the stored
// colours: palettes and small samples expanded, transparency as alpha, and 16 bits scaled or
// kept. Only an alpha of 0 leaves a pixel uncovered, so alpha is read with 16 bits kept: scaled,
// 1 to 128 would read 0.
struct LibpngRead {
    // Filled in by LibpngRows, which owns the vectors. As in Written, nothing here has to be
    // destroyed if libpng jumps out.
    png_structp png;
    png_infop info;
    bool scaled;
    std::vector<Bytes> *rows;
    std::vector<png_bytep> *pointers;
};

// libpng's errors come back to the setjmp here; the frame keeps nothing with a destructor.
bool ReadWithLibpng(LibpngRead &r) {
    if (setjmp(png_jmpbuf(r.png)) != 0)
        return false;
    png_read_info(r.png, r.info);
    // The calls that follow bring any colour type to four samples a pixel. Expanding turns
    // palettes into RGB, small gray samples into bytes and a transparency chunk into alpha; grays
    // then become RGB, and an opaque alpha is added where the picture still has none.
    png_set_expand(r.png);
    if (r.scaled)
        png_set_scale_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    // Must come after the transformations and before the row size is asked for. Otherwise the rows
    // would be sized for the stored format, and png_read_image would write the larger expanded
    // rows past their ends.
    png_read_update_info(r.png, r.info);
    r.rows->assign(png_get_image_height(r.png, r.info), Bytes(png_get_rowbytes(r.png, r.info)));
    for (Bytes &row : *r.rows)
        r.pointers->push_back(row.data());
    png_read_image(r.png, r.pointers->data());
    return true;
}

// Four samples a pixel, of one byte each when scaled.
std::vector<Bytes> LibpngRows(const Bytes &bytes, bool scaled) {
    struct Source {
        const Bytes &bytes;
        std::size_t at = 0;
    } source{bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, [](png_structp png, png_bytep data, png_size_t length) {
        auto *s = static_cast<Source *>(png_get_io_ptr(png));
        // The position never passes the size, so the subtraction cannot wrap. png_error does not
        // return: it jumps to the setjmp in ReadWithLibpng.
        if (length > s->bytes.size() - s->at)
            png_error(png, "read");
        std::copy_n(s->bytes.begin() + static_cast<std::ptrdiff_t>(s->at), length, data);
        s->at += length;
    });
    std::vector<Bytes> rows;
    std::vector<png_bytep> pointers;
    LibpngRead r{png, info, scaled, &rows, &pointers};
    const bool read = ReadWithLibpng(r);
    png_destroy_read_struct(&png, &info, nullptr);
    EXPECT_TRUE(read);
    return rows;
}

// Reads the file twice, since one reading cannot give both answers: scaled for the 8-bit colours,
// unscaled for telling an alpha of zero from a very small one. If a reading fails its rows are
// empty, and the caller's check on the number of pixels fails.
std::vector<PixelColor> LibpngPixels(const Bytes &bytes) {
    const std::vector<Bytes> colors = LibpngRows(bytes, true);
    const std::vector<Bytes> alphas = LibpngRows(bytes, false);
    std::vector<PixelColor> pixels;
    for (std::size_t y = 0; y < colors.size() && y < alphas.size(); ++y) {
        const Bytes &row = colors[y];
        // Comes to 2 for a 16-bit file and 1 otherwise, as both readings have the same number of
        // samples. At a width of 150 the rows are 1200 and 600 bytes long.
        const std::size_t sampleBytes = alphas[y].size() / row.size();
        for (std::size_t x = 0; x + 4 <= row.size(); x += 4) {
            const auto alpha =
                alphas[y].begin() + static_cast<std::ptrdiff_t>((x + 3) * sampleBytes);
            // Both bytes of a 16-bit alpha have to be zero. For the second pixel x is 4, so its
            // alpha is bytes 14 and 15 of the unscaled row.
            const bool clear = std::all_of(alpha, alpha + static_cast<std::ptrdiff_t>(sampleBytes),
                                           [](std::uint8_t byte) { return byte == 0; });
            pixels.push_back(clear ? kNoPixel : MakePixelColor(row[x], row[x + 1], row[x + 2]));
        }
    }
    return pixels;
}

// Keeps a region of its own and every pixel given in it; a pixel given twice or outside it is
// counted apart.
struct RegionSink final : PixelSink {
    RegionSink(std::int32_t columns, std::int32_t rows) : columns(columns), rows(rows) {}
    std::optional<LoadFailure> begin(std::int32_t, std::int32_t, Orientation) override {
        return std::nullopt;
    }
    std::int32_t keptRows() const override { return rows; }
    std::int32_t keptColumns() const override { return columns; }
    void put(std::int32_t x, std::int32_t y, const PixelColor *colors,
             std::int32_t count) override {
        for (std::int32_t i = 0; i < count; ++i) {
            // A repeated pixel counts as a stray and does not replace the first. With no strays
            // and the right number of entries, each position of the region was given exactly once.
            if (x + i < 0 || x + i >= columns || y < 0 || y >= rows || given.count({x + i, y}))
                ++strays;
            else
                given[{x + i, y}] = colors[i];
        }
    }
    std::int32_t columns, rows;
    int strays = 0;
    std::map<std::pair<int, int>, PixelColor> given;
};

// Pixels of whatever size and filter, decoded only as far as the kept columns reach: those
// columns may end inside a byte, and what every filter needs of the row above is its same first
// bytes.
struct WideCase {
    const char *name;
    PngPicture picture;
};

class PngWideTest : public ::testing::TestWithParam<WideCase> {};

// Writes the picture once for each filter and decodes each file for five regions, with libpng's
// reading as the reference. Filters other than none rebuild a row from bytes to the left or in the
// row above, so stopping at the kept columns is only right if those bytes were rebuilt too.
TEST_P(PngWideTest, MatchesLibpngInEveryRegionAfterEveryFilter) {
    for (const int filter :
         {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH}) {
        PngPicture p = GetParam().picture;
        p.filter = filter;
        const Bytes bytes = WritePng(p);
        const std::vector<PixelColor> expected = LibpngPixels(bytes);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(p.width * p.height));
        // Each region must fit inside the picture, as the number of pixels expected is columns
        // times rows. Five columns end inside the first byte at 1 bit a pixel, and 13 columns end
        // inside the fourth at 2 bits and the seventh at 4. The last leaves out a single column.
        const std::pair<std::int32_t, std::int32_t> regions[] = {
            {kLayoutWidth, kLayoutHeight}, {p.width, p.height}, {5, 9}, {13, 2}, {p.width - 1, 3}};
        for (const auto &[columns, rows] : regions) {
            SCOPED_TRACE("filter " + std::to_string(filter) + ", " + std::to_string(columns) +
                         " × " + std::to_string(rows));
            MemoryByteSource source(bytes.data(), bytes.size());
            RegionSink sink(columns, rows);
            const std::optional<LoadFailure> failure = DecodePng(source, sink);
            ASSERT_FALSE(failure) << failure->reason;
            EXPECT_EQ(sink.strays, 0);
            ASSERT_EQ(sink.given.size(), static_cast<std::size_t>(columns * rows));
            for (const auto &[at, color] : sink.given)
                ASSERT_EQ(color, expected[static_cast<std::size_t>(at.second * p.width + at.first)])
                    << at.first << "," << at.second;
        }
    }
}

// At 1 bit a pixel 150 columns take 18.75 bytes, so the last byte of a full row is only partly
// used.
PngPicture Wide(PngPicture p) {
    return Sized(p, 150, 60);
}

INSTANTIATE_TEST_SUITE_P(
    ColorTypes, PngWideTest,
    ::testing::Values(WideCase{"gray_1", Wide(Gray(1))}, WideCase{"gray_2", Wide(Gray(2))},
                      WideCase{"gray_4", Wide(Gray(4))}, WideCase{"gray_8", Wide(Gray(8))},
                      WideCase{"gray_16", Wide(Gray(16))},
                      WideCase{"gray_4_keyed", Wide(Keyed(Gray(4)))},
                      WideCase{"gray_16_keyed", Wide(Keyed(Gray(16)))},
                      WideCase{"gray_alpha_8", Wide(Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 8))},
                      WideCase{"gray_alpha_16", Wide(Typed(PNG_COLOR_TYPE_GRAY_ALPHA, 16))},
                      WideCase{"rgb_8", Wide(Typed(PNG_COLOR_TYPE_RGB, 8))},
                      WideCase{"rgb_16", Wide(Typed(PNG_COLOR_TYPE_RGB, 16))},
                      WideCase{"rgb_8_keyed", Wide(Keyed(Typed(PNG_COLOR_TYPE_RGB, 8)))},
                      WideCase{"rgb_16_keyed", Wide(Keyed(Typed(PNG_COLOR_TYPE_RGB, 16)))},
                      WideCase{"rgba_8", Wide(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8))},
                      WideCase{"rgba_16", Wide(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 16))},
                      WideCase{"palette_1", Wide(Palette(1, 2))},
                      WideCase{"palette_2_transparent", Wide(Palette(2, 4, 3))},
                      WideCase{"palette_4", Wide(Palette(4, 11))},
                      WideCase{"palette_8_transparent", Wide(Palette(8, 200, 9))},
                      WideCase{"gray_1_interlaced", Interlaced(Gray(1), 101, 53)},
                      WideCase{"gray_2_interlaced", Interlaced(Gray(2), 101, 53)},
                      WideCase{"palette_4_interlaced", Interlaced(Palette(4, 16, 16), 101, 53)},
                      WideCase{"rgb_16_keyed_interlaced",
                               Interlaced(Keyed(Typed(PNG_COLOR_TYPE_RGB, 16)), 101, 53)},
                      WideCase{"rgba_8_interlaced",
                               Interlaced(Typed(PNG_COLOR_TYPE_RGB_ALPHA, 8), 101, 53)}),
    [](const auto &info) { return std::string(info.param.name); });

// The compressed data may be cut into chunks anywhere, even empty ones, and an ancillary chunk
// among them is passed over as one before them is.
TEST(PngDecoderTest, ImageDataInOneByteChunksDecodeAsOne) {
    for (const bool interlaced : {false, true}) {
        PngPicture p = Sized(Typed(PNG_COLOR_TYPE_RGB, 8), 120, 60);
        p.interlaced = interlaced;
        const Bytes bytes = WritePng(p);
        std::vector<Chunk> split;
        Bytes data;
        for (const Chunk &chunk : Chunks(bytes)) {
            // The compressed bytes are gathered first and written out again when IEND comes, by
            // which time the stream is complete. Chunks of other types are copied as they come, so
            // the header stays in front and IEND follows the split data.
            if (chunk.type == "IDAT")
                Append(data, chunk.data);
            else if (chunk.type == "IEND")
                for (std::size_t at = 0; at < data.size(); ++at) {
                    split.push_back({"IDAT", {data[at]}});
                    // The empty chunk follows the fourth byte and the text chunk the sixth, early
                    // enough that the decoder still needs data after meeting them.
                    if (at == 3)
                        split.push_back({"IDAT", {}});
                    if (at == 5)
                        split.push_back({"tEXt", {'k', 0, 'v'}});
                }
            if (chunk.type != "IDAT")
                split.push_back(chunk);
        }
        for (PictureExtent extent : {PictureExtent::SurfaceCorner, PictureExtent::Whole}) {
            Decoded expected = Decode(bytes, extent);
            Decoded decoded = Decode(Assemble(split), extent);
            ASSERT_FALSE(expected.failure) << expected.failure->reason;
            ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
            EXPECT_EQ(KeptPixels(*decoded.picture), KeptPixels(*expected.picture));
        }
    }
}

// A chunk's CRC is checked once its end is read: a damaged chunk past the corner's rows is never
// read for the corner.
TEST(PngDecoderTest, DamagedDataChunkPastTheCornerIsNotRead) {
    const Bytes raw = GrayRows(84, 0, 200);
    const Bytes data = StoredZlib(raw);
    // The split is counted in bytes of the zlib data, 8500 of them. Less the 7 of the stream's and
    // the block's headers, the first chunk has 99 whole rows and 78 bytes of the next, more than
    // the corner needs.
    const auto split = static_cast<std::ptrdiff_t>(kStoredRowSize * 100);
    const Bytes bytes = Assemble({HeaderChunk({84, 200}),
                                  {"IDAT", Bytes(data.begin(), data.begin() + split)},
                                  {"IDAT", Bytes(data.begin() + split, data.end()), true},
                                  kEnd});
    Decoded corner = Decode(bytes);
    ASSERT_FALSE(corner.failure) << corner.failure->reason;
    ExpectGrayPattern(*corner.picture);
    // Read whole, the same file has to fail, which shows that the damage is really there and the
    // corner's success comes from not reaching it.
    Decoded whole = Decode(bytes, PictureExtent::Whole);
    ASSERT_TRUE(whole.failure);
    EXPECT_NE(whole.failure->reason.find("CRC"), std::string::npos) << whole.failure->reason;
}

// For the corner this is the entire reason. For a picture read whole it is only the beginning,
// since the rows being read are named after it.
constexpr char kBadImageDataCrc[] =
    "imagem PNG danificada: a soma de verificação (CRC) do bloco IDAT não confere";

// 2000 rows in one chunk, stored, with a byte of row `row` changed and the CRC left as it was:
// the damage inflates to a wrong pixel, and only the CRC tells.
Bytes TallWithRowChanged(std::size_t row) {
    Bytes bytes = StoredGray(2000);
    // The added 1 steps over the filter byte, so for row 0 the byte changed is that of its first
    // pixel, at offset 49. The XOR with 0xFF is sure to change it.
    bytes[kStoredRowsAt + row * kStoredRowSize + 1] ^= 0xFF;
    return bytes;
}

// A damaged text chunk after the image data: its bytes are never used.
Bytes TallWithDamagedTextAfterTheData() {
    std::vector<Chunk> chunks = Chunks(StoredGray(2000));
    chunks.insert(chunks.end() - 1, {"tEXt", {'k', 0, 'v'}, true});
    return Assemble(chunks);
}

struct KeptBytesCase {
    // The files are given as functions, so one is built only when its own test runs.
    const char *name;
    Bytes (*make)();
    PictureExtent extent;
    bool refused;
};

class PngKeptBytesTest : public ::testing::TestWithParam<KeptBytesCase> {};

// Every chunk whose bytes were used is checked whole, even when the rows stop before its end;
// chunks never reached are not read.
TEST_P(PngKeptBytesTest, ChunksWhoseBytesWereUsedAreChecked) {
    const KeptBytesCase &c = GetParam();
    Decoded decoded = Decode(c.make(), c.extent);
    if (!c.refused) {
        ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
        ExpectGrayPattern(*decoded.picture);
        return;
    }
    ASSERT_TRUE(decoded.failure);
    EXPECT_EQ(decoded.failure->error, BitmapError::CannotDecode);
    // Read whole, the rows still being read when the chunk's end comes are named too.
    if (c.extent == PictureExtent::SurfaceCorner)
        EXPECT_EQ(decoded.failure->reason, kBadImageDataCrc);
    else
        EXPECT_EQ(decoded.failure->reason.rfind(kBadImageDataCrc, 0), 0u)
            << decoded.failure->reason;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngKeptBytesTest,
    ::testing::Values(
        KeptBytesCase{"first_pixel_changed_in_a_chunk_running_past_the_corner",
                      [] { return TallWithRowChanged(0); }, PictureExtent::SurfaceCorner, true},
        KeptBytesCase{"first_pixel_changed_read_whole", [] { return TallWithRowChanged(0); },
                      PictureExtent::Whole, true},
        // The CRC covers the chunk, not the rows: damage below the corner in the chunk its rows
        // came from is damage to the bytes used.
        KeptBytesCase{"byte_below_the_corner_changed_in_the_chunk_of_its_rows",
                      [] { return TallWithRowChanged(1000); }, PictureExtent::SurfaceCorner, true},
        KeptBytesCase{"damaged_text_chunk_after_the_image_data", TallWithDamagedTextAfterTheData,
                      PictureExtent::SurfaceCorner, false},
        KeptBytesCase{"damaged_text_chunk_after_the_image_data_read_whole",
                      TallWithDamagedTextAfterTheData, PictureExtent::Whole, false}),
    [](const auto &info) { return std::string(info.param.name); });

// 30 MB of compressed zeros inflate to 30 GB, past the rows the header declares.
constexpr std::uint64_t kInflatedZeros = 30000 * kMiB;

Bytes ZerosAfterTheRows() {
    // The rows and the zeros share one data chunk. Since the CRC covers all of it, the decoder may
    // read the chunk to its end, but inflating it would take far longer than the test should.
    ZlibStream stream;
    stream.add(GrayRows(84, 0, 49));
    stream.addZeros(kInflatedZeros);
    return Assemble({HeaderChunk({84, 49}), {"IDAT", stream.finish()}, kEnd});
}

Bytes ZerosInChunksAfterTheRows() {
    // Here the rows have a data chunk to themselves, ended by take, and the zeros follow in chunks
    // of 1 MiB of compressed bytes. The corner needs nothing past the first chunk, hence a limit
    // of 32 KiB for a file of many megabytes.
    ZlibStream stream;
    stream.add(GrayRows(84, 0, 49));
    std::vector<Chunk> chunks = {HeaderChunk({84, 49}), {"IDAT", stream.take()}};
    stream.addZeros(kInflatedZeros);
    const Bytes rest = stream.finish();
    for (std::size_t at = 0; at < rest.size(); at += kMiB)
        chunks.push_back(
            {"IDAT", Bytes(rest.begin() + static_cast<std::ptrdiff_t>(at),
                           rest.begin() + static_cast<std::ptrdiff_t>(
                                              std::min<std::size_t>(at + kMiB, rest.size())))});
    chunks.push_back(kEnd);
    return Assemble(chunks);
}

Bytes TextBeforeTheRows() {
    // The text comes between header and data, so it cannot be avoided by stopping early. The limit
    // of 32 KiB on a chunk of 30 MiB means it has to be skipped without its bytes being read.
    std::vector<Chunk> chunks = Chunks(StoredGray());
    chunks.insert(chunks.begin() + 1, {"tEXt", Bytes(30 * kMiB, 'a')});
    return Assemble(chunks);
}

// 20000 × 20000 pixels, all there: rows of zeros below the corner's.
Bytes TallAndWide() {
    // A row is 20001 bytes with its filter byte, and 19951 rows follow the first 49, so 399039951
    // zeros are added. Zero is also the filter type for none, so a plain run of zeros makes valid
    // rows.
    constexpr int kSide = 20000;
    ZlibStream stream;
    stream.add(GrayRows(kSide, 0, 49));
    stream.addZeros(std::uint64_t{kSide - 49} * (kSide + 1));
    return Assemble({HeaderChunk({kSide, kSide}), {"IDAT", stream.finish()}, kEnd});
}

Bytes CutBelowTheCorner() {
    // Keeps 48 + 8500 = 8548 bytes, which is 100 rows whole. The data chunk loses its end and its
    // CRC, yet the corner must still be given, as its rows are all there.
    return Cut(StoredGray(200), kStoredRowsAt + 100 * kStoredRowSize);
}

// The chunk that holds the last row read is read to its end for its CRC, though none of the
// rest of it is inflated: a file whose rows share one chunk with all that follows them is read
// once through, the few header bytes libpng and the decoder both read aside.
constexpr std::uint64_t kOnceThrough = 0;

struct BoundedCase {
    const char *name;
    Bytes (*make)();
    std::uint64_t mostRead; // or kOnceThrough
};

class PngBoundedReadTest : public ::testing::TestWithParam<BoundedCase> {};

TEST_P(PngBoundedReadTest, GivesTheCornerReadingOnlyItsRows) {
    const Bytes bytes = GetParam().make();
    Decoded decoded = Decode(bytes);
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    ExpectGrayPattern(*decoded.picture);
    // The 64 bytes allow for the few header bytes read twice. A limit of zero in the table selects
    // this reckoning and does not mean that nothing may be read.
    const std::uint64_t mostRead =
        GetParam().mostRead == kOnceThrough ? bytes.size() + 64 : GetParam().mostRead;
    EXPECT_LE(decoded.bytesRead, mostRead) << "of " << bytes.size();
}

INSTANTIATE_TEST_SUITE_P(
    Files, PngBoundedReadTest,
    ::testing::Values(BoundedCase{"data_inflating_past_the_rows_in_the_same_chunk",
                                  ZerosAfterTheRows, kOnceThrough},
                      BoundedCase{"data_inflating_past_the_rows_in_chunks_that_follow",
                                  ZerosInChunksAfterTheRows, 32 * kKiB},
                      BoundedCase{"thirty_megabyte_text_chunk_before_the_rows", TextBeforeTheRows,
                                  32 * kKiB},
                      BoundedCase{"tall_and_wide", TallAndWide, kOnceThrough},
                      BoundedCase{"cut_below_the_corner", CutBelowTheCorner, 16 * kKiB}),
    [](const auto &info) { return std::string(info.param.name); });

// A picture of zeros, sound: the header, and data for every row of every pass.
Bytes Blank(std::uint32_t width, std::uint32_t height, std::uint8_t colorType,
            std::uint8_t bitDepth, bool interlaced = false) {
    const std::uint64_t bitsPerPixel = std::uint64_t{bitDepth} * Channels(colorType);
    // One filter byte and the pixels rounded up to whole bytes: 10000 pixels of 1 bit make 1 +
    // 1250 = 1251.
    const auto rowSize = [&](std::uint64_t pixels) { return 1 + (pixels * bitsPerPixel + 7) / 8; };
    std::uint64_t raw = std::uint64_t{height} * rowSize(width);
    if (interlaced) {
        raw = 0;
        for (int pass = 0; pass < 7; ++pass) {
            const std::uint64_t columns = PNG_PASS_COLS(width, pass);
            // A pass without columns has no rows in the file, not even their filter bytes, so
            // counting rowSize(0) would add bytes that do not belong there. A pass without rows
            // comes to zero by the multiplication.
            if (columns > 0)
                raw += std::uint64_t{PNG_PASS_ROWS(height, pass)} * rowSize(columns);
        }
    }
    ZlibStream stream;
    stream.addZeros(raw);
    Header header{width, height, bitDepth, colorType};
    header.interlace = interlaced ? 1 : 0;
    return Assemble({HeaderChunk(header), {"IDAT", stream.finish()}, kEnd});
}

// The defaults describe a picture that decodes to black. Where the picture has an alpha channel,
// zeros mean fully transparent, so those cases expect kNoPixel instead.
struct SizeCase {
    const char *name;
    std::function<Bytes()> make;
    PictureExtent extent;
    std::optional<BitmapError> error = std::nullopt;
    std::vector<std::string> words = {}; // in the reason of a refusal
    PixelColor topLeft = kBlack;         // of a picture decoded
};

class PngSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PngSizeTest, DecodesOrRefusesBeforeDecoding) {
    const SizeCase &c = GetParam();
    const Bytes bytes = c.make();
    Decoded decoded = Decode(bytes, c.extent);
    if (c.error) {
        ASSERT_TRUE(decoded.failure);
        EXPECT_EQ(decoded.failure->error, *c.error) << decoded.failure->reason;
        for (const std::string &word : c.words)
            EXPECT_NE(decoded.failure->reason.find(word), std::string::npos)
                << "\"" << word << "\" not in: " << decoded.failure->reason;
        // Such a small count shows that the refusal came from the header, before the image data
        // was gone through.
        EXPECT_LE(decoded.bytesRead, kKiB) << "the header says enough";
        return;
    }
    ASSERT_FALSE(decoded.failure) << decoded.failure->reason;
    EXPECT_EQ(decoded.picture->pixel(0, 0), c.topLeft);
    // The last kept pixel is looked at too, so a decode that stops partway along the row or down
    // the picture is noticed.
    EXPECT_EQ(
        decoded.picture->pixel(decoded.picture->keptWidth() - 1, decoded.picture->keptHeight() - 1),
        c.topLeft);
}

// Pairs on either side of a limit. Interlaced, 10000 × 5000 is exactly 50 million pixels and one
// row more is too many. By default libpng refuses sides over a million, hence the 1500000. Whole
// rows have 96 MiB, or 100663296 bytes: at 16 bytes a pixel 6200000 pixels need 99200000 and pass,
// while 6400000 need 102400000. At 8 bits RGB the same width needs 6 bytes a pixel, and 13000000
// pixels of RGBA at 8 bytes need 104000000.
INSTANTIATE_TEST_SUITE_P(
    Limits, PngSizeTest,
    ::testing::Values(SizeCase{"interlaced_at_the_limit",
                               [] { return Blank(10000, 5000, PNG_COLOR_TYPE_GRAY, 1, true); },
                               PictureExtent::SurfaceCorner},
                      SizeCase{"interlaced_past_the_limit",
                               [] { return Blank(10000, 5001, PNG_COLOR_TYPE_GRAY, 1, true); },
                               PictureExtent::SurfaceCorner,
                               BitmapError::PictureTooLarge,
                               {"entrelaçada", "10000 × 5001", "50 megapixels"}},
                      SizeCase{"wider_than_libpng_allows_by_default",
                               [] { return Blank(1500000, 2, PNG_COLOR_TYPE_GRAY, 8); },
                               PictureExtent::SurfaceCorner},
                      SizeCase{"taller_than_libpng_allows_by_default",
                               [] { return Blank(3, 1500000, PNG_COLOR_TYPE_GRAY, 8); },
                               PictureExtent::SurfaceCorner},
                      // A whole picture's rows are kept whole, two of them at a time: 16
                      // bytes a pixel at 16 bits RGBA.
                      SizeCase{"sixteen_bit_row_within_the_budget",
                               [] { return Blank(6200000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16); },
                               PictureExtent::Whole,
                               std::nullopt,
                               {},
                               kNoPixel},
                      SizeCase{"sixteen_bit_row_past_the_budget",
                               [] { return Blank(6400000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16); },
                               PictureExtent::Whole,
                               BitmapError::PictureTooLarge,
                               {"larga demais", "6400000 × 1", "o limite é de 96 MiB"}},
                      SizeCase{"eight_bit_row_as_wide",
                               [] { return Blank(6400000, 1, PNG_COLOR_TYPE_RGB, 8); },
                               PictureExtent::Whole},
                      SizeCase{"eight_bit_row_past_the_budget",
                               [] { return Blank(13000000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8); },
                               PictureExtent::Whole,
                               BitmapError::PictureTooLarge,
                               {"larga demais", "96 MiB"}},
                      // The corner keeps only its own columns' bytes, however wide the row.
                      SizeCase{"corner_of_a_row_past_the_budget",
                               [] { return Blank(20000000, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16); },
                               PictureExtent::SurfaceCorner,
                               std::nullopt,
                               {},
                               kNoPixel},
                      SizeCase{"sixteen_bit_3100_square_whole",
                               [] { return Blank(3100, 3100, PNG_COLOR_TYPE_RGB, 16); },
                               PictureExtent::Whole}),
    [](const auto &info) { return std::string(info.param.name); });

// Filter type 7 does not exist; it starts row 5.
Bytes BadFilter() {
    Bytes raw = GrayRows(84, 0, 49);
    // Row numbers in messages start at 1, so the filter byte of the row at index 4, raw byte 340,
    // is reported as row 5.
    raw[4 * kStoredRowSize] = 7;
    return Assemble({HeaderChunk({84, 49}), {"IDAT", StoredZlib(raw)}, kEnd});
}

Bytes WithHeader(Header header) {
    // The data remains that of an 84 × 49 gray picture whatever the header says. That suffices
    // because these headers are to be refused before any row is decoded.
    return Assemble({HeaderChunk(header), {"IDAT", StoredZlib(GrayRows(84, 0, 49))}, kEnd});
}

Bytes WithChunk(Bytes bytes, std::size_t at, Chunk chunk) {
    // The index counts chunks without the signature: 1 puts the new one right after IHDR. All the
    // others get fresh CRCs, so whatever damage or false length the new chunk has is the only
    // fault in the file.
    std::vector<Chunk> chunks = Chunks(bytes);
    chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(at), chunk);
    return Assemble(chunks);
}

Bytes WithBadCrc(Bytes bytes, std::size_t at) {
    // Index 0 is the header; in SmallPalette's file 1 is the palette.
    std::vector<Chunk> chunks = Chunks(bytes);
    chunks[at].badCrc = true;
    return Assemble(chunks);
}

Bytes WithData(Bytes data) {
    return Assemble({HeaderChunk({84, 49}), {"IDAT", std::move(data)}, kEnd});
}

// The rows' data in two chunks, the first of them damaged.
Bytes BadCrcInTheData() {
    const Bytes data = StoredZlib(GrayRows(84, 0, 49));
    // Half of the 4176 bytes is 2088, so the damaged chunk holds the first 24 rows and the second
    // one is sound.
    const auto half = static_cast<std::ptrdiff_t>(data.size() / 2);
    return Assemble({HeaderChunk({84, 49}),
                     {"IDAT", Bytes(data.begin(), data.begin() + half), true},
                     {"IDAT", Bytes(data.begin() + half, data.end())},
                     kEnd});
}

// The header, the rows' data in chunks of 500 bytes, each holding nearly six rows, and the end.
std::vector<Chunk> DataInChunks() {
    const Bytes data = StoredZlib(GrayRows(84, 0, 49));
    std::vector<Chunk> chunks = {HeaderChunk({84, 49})};
    // The 4176 bytes make eight chunks of 500 and one of 176. The header is at index 0, so the
    // data chunks are at 1 to 9.
    for (std::size_t from = 0; from < data.size(); from += 500) {
        const auto to = std::min<std::size_t>(from + 500, data.size());
        chunks.push_back({"IDAT", Bytes(data.begin() + static_cast<std::ptrdiff_t>(from),
                                        data.begin() + static_cast<std::ptrdiff_t>(to))});
    }
    chunks.push_back(kEnd);
    return chunks;
}

// After the first two data chunks: 1000 bytes, 11 rows whole.
Bytes WithChunkAmongTheData(const Chunk &chunk) {
    std::vector<Chunk> chunks = DataInChunks();
    // Index 3 lies behind the header and two data chunks. Those hold 1000 bytes, of which 993 are
    // rows: 11 whole and 58 bytes of the twelfth, hence 11 rows done in one message and row 12 in
    // another.
    chunks.insert(chunks.begin() + 3, chunk);
    return Assemble(chunks);
}

// The fifth data chunk damaged: bytes 2000 to 2499 of the data, past 23 rows whole.
Bytes BadCrcInALaterDataChunk() {
    std::vector<Chunk> chunks = DataInChunks();
    // Before this chunk there are 2000 bytes, 1993 of them rows: 23 whole and part of the next.
    // The reason therefore names row 24.
    chunks[5].badCrc = true;
    return Assemble(chunks);
}

Bytes SmallPalette() {
    // The palette's 200 colours take 600 bytes and its chunk starts at offset 33, after signature
    // and header. A cut at 33 + 8 + 100 thus leaves 100 bytes of it.
    return WritePng(Palette(8, 200));
}

Bytes Interlaced84() {
    return WritePng(Interlaced(Typed(PNG_COLOR_TYPE_RGB, 8), 84, 49));
}

// The signature as a transfer in text mode leaves it: CR LF turned into LF.
Bytes AsciiConverted() {
    Bytes bytes = StoredGray();
    // Index 4 is the CR of the signature's CR LF, so what remains there is a lone LF.
    bytes.erase(bytes.begin() + 4);
    return bytes;
}

struct ErrorCase {
    const char *name;
    std::function<Bytes()> make;
    BitmapError error;
    std::vector<std::string> words;
};

class PngErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PngErrorTest, IsRefusedWithItsReason) {
    // Made before the capture begins, so nothing printed while building the file can be taken for
    // the decoder's output.
    const Bytes bytes = GetParam().make();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Decoded decoded = Decode(bytes);
    // Both captures are ended before the assertions. One left open by an early return would break
    // the next test that starts a capture.
    const std::string printed =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
    ASSERT_TRUE(decoded.failure);
    const std::string &reason = decoded.failure->reason;
    EXPECT_EQ(decoded.failure->error, GetParam().error) << reason;
    for (const std::string &word : GetParam().words)
        EXPECT_NE(reason.find(word), std::string::npos) << "\"" << word << "\" not in: " << reason;
    // libpng's own words never reach the user.
    for (const char *english : {"error", "invalid", "data", "chunk", "IHDR:", "IDAT:", "PNG file"})
        EXPECT_EQ(reason.find(english), std::string::npos) << reason;
}

// The cuts follow from the layout of StoredGray. At 33 the header chunk has just ended. At 48 +
// 850 + 40 ten rows are whole and the eleventh is not. At 48 + 4165 - 1 the last row lacks one
// byte, so 48 rows are counted.
INSTANTIATE_TEST_SUITE_P(
    Broken, PngErrorTest,
    ::testing::Values(
        ErrorCase{"empty", [] { return Bytes{}; }, BitmapError::HeaderTruncated, {"cabeçalho"}},
        ErrorCase{"cut_in_signature",
                  [] { return Cut(StoredGray(), 5); },
                  BitmapError::HeaderTruncated,
                  {"cabeçalho"}},
        ErrorCase{"cut_in_header",
                  [] { return Cut(StoredGray(), 20); },
                  BitmapError::HeaderTruncated,
                  {"cabeçalho"}},
        ErrorCase{"cut_after_header",
                  [] { return Cut(StoredGray(), 33); },
                  BitmapError::PixelDataTruncated,
                  {"antes dos dados da imagem"}},
        ErrorCase{"cut_in_palette",
                  [] { return Cut(SmallPalette(), 33 + 8 + 100); },
                  BitmapError::PixelDataTruncated,
                  {"antes dos dados da imagem"}},
        ErrorCase{"cut_before_the_first_row",
                  [] { return Cut(StoredGray(), kStoredRowsAt - 3); },
                  BitmapError::PixelDataTruncated,
                  {"depois de 0 das 49 linhas"}},
        ErrorCase{"cut_in_the_eleventh_row",
                  [] { return Cut(StoredGray(), kStoredRowsAt + 10 * kStoredRowSize + 40); },
                  BitmapError::PixelDataTruncated,
                  {"depois de 10 das 49 linhas"}},
        ErrorCase{"cut_in_the_last_row",
                  [] { return Cut(StoredGray(), kStoredRowsAt + 49 * kStoredRowSize - 1); },
                  BitmapError::PixelDataTruncated,
                  {"depois de 48 das 49 linhas"}},
        ErrorCase{"interlaced_cut",
                  [] { return Cut(Interlaced84(), Interlaced84().size() / 2); },
                  BitmapError::PixelDataTruncated,
                  {"entrelaçada", "passagem"}},
        ErrorCase{"stream_ends_after_ten_rows",
                  [] { return WithData(StoredZlib(GrayRows(84, 0, 10))); },
                  BitmapError::PixelDataTruncated,
                  {"depois de 10 das 49 linhas"}},
        ErrorCase{"data_chunks_stop_after_ten_rows",
                  [] { return WithData(StoredZlib(GrayRows(84, 0, 10), false)); },
                  BitmapError::PixelDataTruncated,
                  {"depois de 10 das 49 linhas"}},
        ErrorCase{"no_image_data",
                  [] {
                      return Assemble({HeaderChunk({84, 49}), kEnd});
                  },
                  BitmapError::PixelDataTruncated,
                  {"IDAT"}},
        ErrorCase{"ancillary_chunk_runs_past_the_end",
                  [] {
                      // The text's data runs from offset 41 to 2041, so a file cut at 600 ends
                      // inside it, before any image data.
                      return Cut(WithChunk(StoredGray(), 1, {"tEXt", Bytes(2000, 'a')}), 600);
                  },
                  BitmapError::PixelDataTruncated,
                  {"antes dos dados da imagem"}},
        ErrorCase{"bad_crc_in_header",
                  [] { return WithBadCrc(StoredGray(), 0); },
                  BitmapError::CannotDecode,
                  {"danificada", "CRC", "IHDR"}},
        ErrorCase{"bad_crc_in_palette",
                  [] { return WithBadCrc(SmallPalette(), 1); },
                  BitmapError::CannotDecode,
                  {"danificada", "CRC", "PLTE"}},
        // Transparency decides which pixels show: a damaged one would change the picture.
        ErrorCase{"bad_crc_in_transparency",
                  [] {
                      // Gray 0 is the value of the pixel at (0, 0), so accepting this chunk would
                      // hide that pixel.
                      return WithChunk(StoredGray(), 1, {"tRNS", {0, 0}, true});
                  },
                  BitmapError::CannotDecode,
                  {"danificada", "CRC", "tRNS"}},
        ErrorCase{"bad_crc_in_image_data",
                  BadCrcInTheData,
                  BitmapError::CannotDecode,
                  {"danificada", "CRC", "IDAT"}},
        ErrorCase{"bad_crc_in_a_later_image_data_chunk",
                  BadCrcInALaterDataChunk,
                  BitmapError::CannotDecode,
                  {"danificada", "CRC", "IDAT", "linha 24"}},
        ErrorCase{"critical_chunk_among_the_image_data",
                  [] {
                      // The name is valid and so is the CRC. Another critical chunk simply ends
                      // the run of image data, so the picture counts as cut short after the rows
                      // already there.
                      return WithChunkAmongTheData({"PLTE", {1, 2, 3}});
                  },
                  BitmapError::PixelDataTruncated,
                  {"depois de 11 das 49 linhas"}},
        ErrorCase{"chunk_name_not_letters_among_the_image_data",
                  [] {
                      return WithChunkAmongTheData({"ID4T", Bytes(4, 0)});
                  },
                  BitmapError::CannotDecode,
                  {"nome inválido", "linha 12"}},
        ErrorCase{"chunk_length_past_31_bits_among_the_image_data",
                  [] {
                      Chunk chunk{"IDAT", Bytes(4, 0)};
                      // Lengths in a PNG stop at 2^31 - 1, or 0x7FFFFFFF. Only the declared length
                      // is out of range; the chunk itself holds 4 bytes.
                      chunk.length = 0x90000000u;
                      return WithChunkAmongTheData(chunk);
                  },
                  BitmapError::CannotDecode,
                  {"comprimento impossível"}},
        ErrorCase{"width_zero",
                  [] {
                      return WithHeader({0, 49});
                  },
                  BitmapError::CannotDecode,
                  {"danificada", "largura zero"}},
        ErrorCase{"height_zero",
                  [] {
                      return WithHeader({84, 0});
                  },
                  BitmapError::CannotDecode,
                  {"altura zero"}},
        ErrorCase{"width_past_31_bits",
                  [] {
                      return WithHeader({0x80000000u, 49});
                  },
                  BitmapError::CannotDecode,
                  {"cabeçalho", "largura impossível (2147483648 pixels)"}},
        ErrorCase{"bit_depth_3",
                  [] {
                      return WithHeader({84, 49, 3});
                  },
                  BitmapError::CannotDecode,
                  {"profundidade", "3 bits"}},
        ErrorCase{"color_type_1",
                  [] {
                      return WithHeader({84, 49, 8, 1});
                  },
                  BitmapError::CannotDecode,
                  {"tipo de cor", "(1)"}},
        ErrorCase{"palette_of_16_bits",
                  [] {
                      return WithHeader({84, 49, 16, PNG_COLOR_TYPE_PALETTE});
                  },
                  BitmapError::CannotDecode,
                  {"tipo de cor 3 com 16 bits"}},
        ErrorCase{"compression_method_1",
                  [] {
                      return WithHeader({84, 49, 8, 0, 1});
                  },
                  BitmapError::CannotDecode,
                  {"compressão", "(1)"}},
        ErrorCase{"filter_method_1",
                  [] {
                      return WithHeader({84, 49, 8, 0, 0, 1});
                  },
                  BitmapError::CannotDecode,
                  {"filtragem", "(1)"}},
        ErrorCase{"interlace_method_2",
                  [] {
                      return WithHeader({84, 49, 8, 0, 0, 0, 2});
                  },
                  BitmapError::CannotDecode,
                  {"entrelaçamento", "(2)"}},
        ErrorCase{"header_too_short",
                  [] {
                      std::vector<Chunk> chunks = Chunks(StoredGray());
                      // Leaves 12 of the 13 bytes. Assemble declares 12 and computes a matching
                      // CRC, so the size alone is wrong.
                      chunks[0].data.pop_back();
                      return Assemble(chunks);
                  },
                  BitmapError::CannotDecode,
                  {"cabeçalho", "tamanho"}},
        ErrorCase{"header_twice",
                  [] { return WithChunk(StoredGray(), 1, HeaderChunk({})); },
                  BitmapError::CannotDecode,
                  {"IHDR", "fora do lugar"}},
        ErrorCase{"data_before_header",
                  [] {
                      std::vector<Chunk> chunks = Chunks(StoredGray());
                      std::swap(chunks[0], chunks[1]);
                      return Assemble(chunks);
                  },
                  BitmapError::CannotDecode,
                  {"IHDR"}},
        ErrorCase{"bad_filter_type",
                  BadFilter,
                  BitmapError::CannotDecode,
                  {"danificada", "filtro", "linha 5"}},
        ErrorCase{"zlib_header_garbage",
                  [] { return WithData(Bytes(300, 0xFF)); },
                  BitmapError::CannotDecode,
                  {"danificada", "comprimidos", "linha 1"}},
        ErrorCase{"zlib_block_garbage",
                  [] {
                      // The first two bytes are a valid zlib header, so the fault lies in the
                      // block. In 0x07 the lowest bit marks the last block and the next two are
                      // both set, a block type that deflate reserves.
                      Bytes data = {0x78, 0x9C, 0x07};
                      data.resize(300, 0xA5);
                      return WithData(data);
                  },
                  BitmapError::CannotDecode,
                  {"comprimidos"}},
        ErrorCase{"palette_picture_without_palette",
                  [] {
                      return WithHeader({84, 49, 8, PNG_COLOR_TYPE_PALETTE});
                  },
                  BitmapError::CannotDecode,
                  {"paleta"}},
        ErrorCase{"palette_of_odd_length",
                  [] {
                      std::vector<Chunk> chunks = Chunks(SmallPalette());
                      // A palette has three bytes a colour, and the 599 left do not divide by
                      // three.
                      chunks[1].data.pop_back();
                      return Assemble(chunks);
                  },
                  BitmapError::CannotDecode,
                  {"PLTE"}},
        ErrorCase{"unknown_critical_chunk",
                  [] {
                      // The capital first letter marks the chunk as critical, so a reader that
                      // does not know it may not skip it, unlike vpAg in the test of ancillary
                      // chunks.
                      return WithChunk(StoredGray(), 1, {"ABCD", Bytes(4, 0)});
                  },
                  BitmapError::UnsupportedPictureKind,
                  {"ABCD"}},
        ErrorCase{"chunk_length_past_31_bits",
                  [] {
                      Chunk chunk{"tEXt", Bytes(4, 0)};
                      chunk.length = 0x90000000u;
                      return WithChunk(StoredGray(), 1, chunk);
                  },
                  BitmapError::CannotDecode,
                  {"comprimento impossível"}},
        ErrorCase{"chunk_type_not_letters",
                  [] {
                      return WithChunk(StoredGray(), 1, {"a1b!", Bytes(4, 0)});
                  },
                  BitmapError::CannotDecode,
                  {"nome inválido"}},
        ErrorCase{"not_a_png",
                  [] {
                      Bytes bytes = StoredGray();
                      bytes[1] = 'Q';
                      return bytes;
                  },
                  BitmapError::CannotDecode,
                  {"assinatura"}},
        ErrorCase{"signature_converted_as_text",
                  AsciiConverted,
                  BitmapError::CannotDecode,
                  {"quebras de linha"}}),
    [](const auto &info) { return std::string(info.param.name); });

// The decoder picks its reason for what libpng refused by libpng's English message, which has no
// code. Each row makes the installed libpng say one message the decoder matches, and expects the
// reason chosen for it, whole: a libpng whose words change fails here instead of falling back to
// the general reason unseen.
struct PhraseCase {
    const char *name; // the message, in snake case
    std::function<Bytes()> make;
    BitmapError error;
    std::string reason;
};

class PngLibpngPhraseTest : public ::testing::TestWithParam<PhraseCase> {};

// Compares the entire reason, where PngErrorTest looks only for some words in it. The general
// reason could contain those words, so only equality shows which one was chosen.
TEST_P(PngLibpngPhraseTest, GivesItsOwnReason) {
    Decoded decoded = Decode(GetParam().make());
    ASSERT_TRUE(decoded.failure);
    EXPECT_EQ(decoded.failure->error, GetParam().error) << decoded.failure->reason;
    EXPECT_EQ(decoded.failure->reason, GetParam().reason);
}

Bytes WithChunksSwapped(Bytes bytes, std::size_t first, std::size_t second) {
    // Swapping 0 and 1 puts whatever followed the header in front of it: the palette in
    // SmallPalette's file, the image data in StoredGray's. libpng has a different message for
    // each, and both must lead to the same reason.
    std::vector<Chunk> chunks = Chunks(bytes);
    std::swap(chunks[first], chunks[second]);
    return Assemble(chunks);
}

// Chunk `at` a byte short.
Bytes WithChunkShortened(Bytes bytes, std::size_t at) {
    // The new length and CRC agree with the shortened data, so the check that fails is that of the
    // chunk's size and not its CRC.
    std::vector<Chunk> chunks = Chunks(bytes);
    chunks[at].data.pop_back();
    return Assemble(chunks);
}

Bytes WithHeaderField(std::size_t at, std::uint32_t value) {
    // Overwrites four bytes of the header's data, high byte first: at 0 they are the width and at
    // 4 the height. Assemble then gives the chunk a valid CRC, so the value itself is what gets
    // refused.
    std::vector<Chunk> chunks = Chunks(StoredGray());
    for (int byte = 0; byte < 4; ++byte)
        chunks[0].data[at + static_cast<std::size_t>(byte)] =
            static_cast<std::uint8_t>(value >> (24 - 8 * byte));
    return Assemble(chunks);
}

const std::string kDamaged = "imagem PNG danificada: ";

INSTANTIATE_TEST_SUITE_P(
    Messages, PngLibpngPhraseTest,
    ::testing::Values(
        PhraseCase{"crc_error", [] { return WithBadCrc(StoredGray(), 0); },
                   BitmapError::CannotDecode,
                   kDamaged + "a soma de verificação (CRC) do bloco IHDR não confere"},
        PhraseCase{"not_a_png_file",
                   [] {
                       Bytes bytes = StoredGray();
                       bytes[1] = 'Q';
                       return bytes;
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "falta a assinatura PNG no início do arquivo"},
        PhraseCase{"png_file_corrupted_by_ascii_conversion", AsciiConverted,
                   BitmapError::CannotDecode,
                   kDamaged + "a assinatura tem as quebras de linha trocadas, como deixa uma cópia "
                              "em modo texto"},
        PhraseCase{"missing_ihdr", [] { return WithChunksSwapped(SmallPalette(), 0, 1); },
                   BitmapError::CannotDecode,
                   kDamaged + "o arquivo não começa pelo cabeçalho (bloco IHDR)"},
        PhraseCase{"missing_ihdr_before_idat", [] { return WithChunksSwapped(StoredGray(), 0, 1); },
                   BitmapError::CannotDecode,
                   kDamaged + "o arquivo não começa pelo cabeçalho (bloco IHDR)"},
        PhraseCase{"missing_plte_before_idat",
                   [] {
                       return WithHeader({84, 49, 8, PNG_COLOR_TYPE_PALETTE});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "falta a paleta (bloco PLTE), que uma imagem indexada exige"},
        PhraseCase{"ihdr_invalid", [] { return WithChunkShortened(StoredGray(), 0); },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho (bloco IHDR) tem o tamanho errado"},
        PhraseCase{"plte_invalid", [] { return WithChunkShortened(SmallPalette(), 1); },
                   BitmapError::CannotDecode,
                   kDamaged + "a paleta (bloco PLTE) tem um tamanho impossível"},
        PhraseCase{"out_of_place", [] { return WithChunk(StoredGray(), 1, HeaderChunk({})); },
                   BitmapError::CannotDecode, kDamaged + "o bloco IHDR está fora do lugar"},
        PhraseCase{"duplicate",
                   [] {
                       const Bytes bytes = SmallPalette();
                       // The second palette is an exact copy with a good CRC, so being repeated is
                       // its only fault.
                       return WithChunk(bytes, 1, Chunks(bytes)[1]);
                   },
                   BitmapError::CannotDecode, kDamaged + "o bloco PLTE aparece repetido"},
        PhraseCase{"invalid_chunk_type",
                   [] {
                       return WithChunk(StoredGray(), 1, {"a1b!", Bytes(4, 0)});
                   },
                   BitmapError::CannotDecode, kDamaged + "um bloco tem um nome inválido"},
        PhraseCase{"iend_out_of_place",
                   [] {
                       return Assemble({HeaderChunk({84, 49}), kEnd});
                   },
                   BitmapError::PixelDataTruncated,
                   "o arquivo PNG não traz os dados da imagem (bloco IDAT)"},
        PhraseCase{"unhandled_critical_chunk",
                   [] {
                       return WithChunk(StoredGray(), 1, {"ABCD", Bytes(4, 0)});
                   },
                   BitmapError::UnsupportedPictureKind,
                   "a imagem PNG usa um bloco essencial que este programa não conhece (ABCD)"},
        PhraseCase{"png_unsigned_integer_out_of_range_in_the_width",
                   [] { return WithHeaderField(0, 0x80000000u); }, BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara uma largura impossível (2147483648 pixels)"},
        PhraseCase{"png_unsigned_integer_out_of_range_in_the_height",
                   [] { return WithHeaderField(4, 0xFFFFFFFFu); }, BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara uma altura impossível (4294967295 pixels)"},
        PhraseCase{"png_unsigned_integer_out_of_range_in_a_chunk_length",
                   [] {
                       Chunk chunk{"tEXt", Bytes(4, 0)};
                       chunk.length = 0x90000000u;
                       return WithChunk(StoredGray(), 1, chunk);
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "um bloco declara um comprimento impossível"},
        // "Invalid IHDR data" comes after a warning naming the field.
        PhraseCase{"image_width_is_zero_in_ihdr",
                   [] {
                       return WithHeader({0, 49});
                   },
                   BitmapError::CannotDecode, kDamaged + "o cabeçalho declara largura zero"},
        PhraseCase{"image_height_is_zero_in_ihdr",
                   [] {
                       return WithHeader({84, 0});
                   },
                   BitmapError::CannotDecode, kDamaged + "o cabeçalho declara altura zero"},
        PhraseCase{"invalid_bit_depth_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 3});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara uma profundidade de cor impossível (3 bits)"},
        PhraseCase{"invalid_color_type_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 8, 1});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara um tipo de cor que não existe (1)"},
        PhraseCase{"invalid_color_type_bit_depth_combination_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 16, PNG_COLOR_TYPE_PALETTE});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara o tipo de cor 3 com 16 bits, combinação que o "
                              "formato não admite"},
        PhraseCase{"unknown_compression_method_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 8, 0, 1});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara um método de compressão desconhecido (1)"},
        PhraseCase{"invalid_filter_method_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 8, 0, 0, 1});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara um método de filtragem desconhecido (1)"},
        PhraseCase{"unknown_interlace_method_in_ihdr",
                   [] {
                       return WithHeader({84, 49, 8, 0, 0, 0, 2});
                   },
                   BitmapError::CannotDecode,
                   kDamaged + "o cabeçalho declara um método de entrelaçamento desconhecido (2)"}),
    [](const auto &info) { return std::string(info.param.name); });

// The messages the decoder matches that no file can make libpng say, so that a changed one fails
// here all the same: those of memory running out; a width or height past 31 bits, which the
// header's reading refuses first (PNG unsigned integer out of range); "Unknown filter method",
// always followed by "Invalid filter method", the warning kept; and MNG's, which needs MNG
// features this decoder never allows. The general "invalid" is said only of IHDR and PLTE, matched
// apart; of other chunks libpng says it as a warning.
TEST(PngLibpngPhraseTest, MessagesNoFileProvokesAreStillTheLibrarysOwn) {
    // A string of libpng's own, for the file it was loaded from.
    Dl_info library{};
    // dladdr finds which loaded file an address belongs to. With a shared libpng this is the
    // library; with a static one it is the test program, which then holds the messages itself.
    ASSERT_NE(dladdr(png_get_copyright(nullptr), &library), 0);
    std::ifstream in(library.dli_fname, std::ios::binary);
    // If the file cannot be opened this is empty, and the next line stops the test rather than
    // reporting every message as missing.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << library.dli_fname;
    for (const char *message :
         {"Out of Memory", "Out of memory", "insufficient memory", "Invalid image width in IHDR",
          "Invalid image height in IHDR", "Unknown filter method in IHDR",
          "MNG features are not allowed in a PNG datastream"})
        EXPECT_NE(text.find(std::string(message) + '\0'), std::string::npos)
            << message << " in " << library.dli_fname;
}

} // namespace
} // namespace velabrin
