/*
 * Builds a looping two-colour GIF in memory by letting giflib encode one part at a time. Each
 * added frame gets its own short-lived encoder, whose output after the screen header is appended
 * to the stored frame blocks. Assembling the file writes one header and the loop extension, then
 * those blocks and a trailer, so it can be repeated or followed by more frames.
 */
#include "gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cassert>
#include <memory>
#include <stdexcept>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr GifPixelType kBlackIndex = 0;
constexpr GifPixelType kWhiteIndex = 1;

// giflib compares the returned count with what it asked to write, so the full count reports
// success.
int Append(GifFileType *gif, const GifByteType *data, int count) {
    auto *bytes = static_cast<Bytes *>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

struct MapDeleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

// giflib writes a file front to back through Append; the writer keeps the header and each
// frame's blocks apart, so a file is opened here for each part and only that part's bytes kept.
class Encoder {
public:
    Encoder(std::int32_t width, std::int32_t height) {
        int error = 0;
        m_gif = EGifOpen(&m_bytes, Append, &error);
        if (m_gif == nullptr)
            throw std::bad_alloc();
        // Must come before the screen descriptor, which writes the signature; the control and loop
        // extensions belong to GIF89a.
        EGifSetGifVersion(m_gif, true);
        const GifColorType colors[2] = {{0, 0, 0}, {255, 255, 255}};
        const std::unique_ptr<ColorMapObject, MapDeleter> table(GifMakeMapObject(2, colors));
        check(table != nullptr &&
              EGifPutScreenDesc(m_gif, width, height, 1, kWhiteIndex, table.get()) == GIF_OK);
    }
    // Closing appends a trailer to m_bytes, so callers copy the bytes they want while the encoder
    // is still alive.
    ~Encoder() {
        int error = 0;
        EGifCloseFile(m_gif, &error);
    }
    // giflib holds the address of m_bytes, which a copy would not share.
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    GifFileType *gif() { return m_gif; }
    std::size_t size() const { return m_bytes.size(); }
    const Bytes &bytes() const { return m_bytes; }

    // Only the writer's own misuse or a lack of memory makes giflib refuse.
    static void check(bool ok) {
        if (!ok)
            throw std::runtime_error("giflib recusou escrever a animação");
    }

private:
    Bytes m_bytes;
    GifFileType *m_gif = nullptr;
};

// Rec. 601 luma against mid-grey, with no rounding: 2 × luma below 255 is dark.
bool IsDark(PixelColor color) {
    if (color == kNoPixel)
        return false;
    // Red is the lowest byte. The weights add up to 1000, so grey 127 gives 254000 after doubling
    // and is dark, while grey 128 gives 256000 and is white.
    const int luma =
        299 * (color & 0xFF) + 587 * ((color >> 8) & 0xFF) + 114 * ((color >> 16) & 0xFF);
    return 2 * luma < 255 * 1000;
}

} // namespace

GifWriter::GifWriter(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

void GifWriter::add(const Picture &frame, int delayMs) {
    assert(frame.keptWidth() == m_width && frame.keptHeight() == m_height);
    Encoder encoder(m_width, m_height);
    // Everything before this point is the header and palette, which bytes() writes once for all
    // frames.
    const std::size_t start = encoder.size();
    // 44 ms becomes 4, 45 ms becomes 5 and 0 becomes 2; the cap below fits the 16-bit field.
    const int centiseconds = std::max(2, (delayMs + 5) / 10);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = std::min(centiseconds, 0xFFFF);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType block[4] = {};
    EGifGCBToExtension(&control, block);
    // A graphics control block applies to the image after it, so it goes first.
    Encoder::check(EGifPutExtension(encoder.gif(), GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK);
    Encoder::check(EGifPutImageDesc(encoder.gif(), 0, 0, m_width, m_height, false, nullptr) ==
                   GIF_OK);
    std::vector<GifPixelType> line(static_cast<std::size_t>(m_width));
    for (std::int32_t y = 0; y < m_height; ++y) {
        for (std::int32_t x = 0; x < m_width; ++x)
            line[static_cast<std::size_t>(x)] =
                IsDark(frame.pixel(x, y)) ? kBlackIndex : kWhiteIndex;
        Encoder::check(EGifPutLine(encoder.gif(), line.data(), m_width) == GIF_OK);
    }
    // The last row has made giflib flush the compressed data, so the frame is complete here.
    m_frames.insert(m_frames.end(), encoder.bytes().begin() + static_cast<std::ptrdiff_t>(start),
                    encoder.bytes().end());
}

std::vector<std::uint8_t> GifWriter::bytes() const {
    Bytes file;
    {
        Encoder encoder(m_width, m_height);
        // NETSCAPE2.0's loop count, 0 for ever.
        const GifByteType loop[] = {1, 0, 0};
        Encoder::check(EGifPutExtensionLeader(encoder.gif(), APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
                       EGifPutExtensionBlock(encoder.gif(), 11, "NETSCAPE2.0") == GIF_OK &&
                       EGifPutExtensionBlock(encoder.gif(), 3, loop) == GIF_OK &&
                       EGifPutExtensionTrailer(encoder.gif()) == GIF_OK);
        // Copied before the encoder closes, which leaves its trailer out; the frames must come
        // first.
        file = encoder.bytes();
    }
    file.insert(file.end(), m_frames.begin(), m_frames.end());
    file.push_back(0x3B); // the trailer
    return file;
}

} // namespace velabrin
