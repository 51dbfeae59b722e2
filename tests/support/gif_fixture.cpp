/*
 * Encodes a draft of an animated GIF into bytes in memory through giflib, and supplies a ten-frame
 * draft to encode. The encoder writes the screen and global table first, then the loop block, then
 * each frame as control block, image descriptor and rows, an order the format requires. Pixels
 * come from each frame's index function, called with coordinates inside the frame. A refusal by
 * giflib becomes an exception naming the part that failed.
 */
#include "gif_fixture.h"

#include <gif_lib.h>

#include <memory>
#include <stdexcept>

namespace velabrin::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// giflib calls this for its output, with UserData holding the vector's address given to EGifOpen.
// Returning the full count tells it that nothing was lost.
int WriteToBytes(GifFileType *gif, const GifByteType *data, int count) {
    auto *bytes = static_cast<Bytes *>(gif->UserData);
    bytes->insert(bytes->end(), data, data + count);
    return count;
}

struct MapDeleter {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};
using Map = std::unique_ptr<ColorMapObject, MapDeleter>;

// giflib wants a table of a power of two entries; the missing ones are black.
Map MakeMap(const std::vector<GifColor> &colors) {
    // A null map stands for no table at all, so that a frame without its own colours uses the
    // global ones.
    if (colors.empty())
        return nullptr;
    // Doubles from 2, the smallest table, until the colours fit: 4 colours give 4 entries, 5 give
    // 8 with three black ones at the end.
    std::size_t size = 2;
    while (size < colors.size())
        size *= 2;
    std::vector<GifColorType> entries(size, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < colors.size(); ++i)
        entries[i] = {colors[i].red, colors[i].green, colors[i].blue};
    // GifMakeMapObject copies the entries, so the local vector may go.
    return Map(GifMakeMapObject(static_cast<int>(size), entries.data()));
}

void Check(int status, const char *what) {
    if (status != GIF_OK)
        throw std::runtime_error(std::string("giflib refused ") + what);
}

// An interlaced frame's rows are stored pass by pass.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // First row and step of each pass. For 20 rows the order is 0, 8, 16, then 4, 12, then 2, 6,
    // 10, 14, 18, then the odd rows.
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto &pass : passes)
        for (int y = pass[0]; y < height; y += pass[1])
            order.push_back(y);
    return order;
}

} // namespace

Bytes WriteAnimatedGif(const AnimatedGifDraft &draft) {
    Bytes bytes;
    int error = 0;
    GifFileType *gif = EGifOpen(&bytes, WriteToBytes, &error);
    if (gif == nullptr)
        throw std::runtime_error("giflib could not start a file");
    // Asks for GIF89a, the version that defines the extension blocks written below.
    EGifSetGifVersion(gif, true);
    const Map global = MakeMap(draft.globalTable);
    Check(EGifPutScreenDesc(gif, draft.width, draft.height, 8, draft.background, global.get()),
          "the screen");
    if (draft.loops) {
        // Sub-block number 1, then the repeat count as two bytes, low byte first; zero repeats
        // forever.
        const GifByteType loop[] = {1, 0, 0};
        Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "the loop");
        Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "the loop");
        Check(EGifPutExtensionBlock(gif, 3, loop), "the loop");
        Check(EGifPutExtensionTrailer(gif), "the loop");
    }
    for (const GifFrameDraft &frame : draft.frames) {
        if (frame.control) {
            // The first byte packs the disposal above bit 1 and the transparency flag in bit 0:
            // disposal 3 with a transparent index gives 3 << 2 | 1 = 13. The delay follows in
            // hundredths of a second, low byte first, so 300 is written as 0x2C, 0x01. A negative
            // transparent index clears the flag and stores 0.
            const GifByteType block[] = {
                static_cast<GifByteType>((frame.disposal & 7) << 2 |
                                         (frame.transparent >= 0 ? 1 : 0)),
                static_cast<GifByteType>(frame.delay & 0xFF),
                static_cast<GifByteType>(frame.delay >> 8 & 0xFF),
                static_cast<GifByteType>(frame.transparent >= 0 ? frame.transparent : 0)};
            Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block), "a control block");
        }
        const Map local = MakeMap(frame.localTable);
        // giflib keeps a copy of the last frame's local table, and a frame without one would
        // drop that copy without freeing it.
        if (!local && gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        Check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height,
                               frame.interlaced, local.get()),
              "an image descriptor");
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
        // Rows are sent in stored order but drawn by their true y, so an index function need not
        // know about interlacing.
        for (int y : RowOrder(frame.height, frame.interlaced)) {
            for (int x = 0; x < frame.width; ++x)
                line[static_cast<std::size_t>(x)] = frame.index(x, y);
            Check(EGifPutLine(gif, line.data(), frame.width), "a row");
        }
    }
    // Closing writes the end of the file and frees `gif`, so the bytes are complete only after it.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        throw std::runtime_error("giflib could not finish the file");
    return bytes;
}

namespace {

// A disc of `ink` filling a size × size frame, `paper` around it.
std::function<std::uint8_t(int, int)> Ball(int size, std::uint8_t ink, std::uint8_t paper) {
    return [=](int x, int y) {
        // In a 16-pixel frame the centre is at 7.5, doubled to 15. Pixel (0, 5) gives 225 + 25 =
        // 250, within 256, so it is ink; (0, 4) gives 225 + 49 = 274, so it is paper.
        const int twice = size - 1; // the centre, doubled, so that even sizes stay symmetric
        const int dx = 2 * x - twice;
        const int dy = 2 * y - twice;
        return static_cast<std::uint8_t>(dx * dx + dy * dy <= size * size ? ink : paper);
    };
}

GifFrameDraft BallFrame(int left, int top, int size, std::uint8_t ink, int disposal, int delay) {
    // Must match the entry the global table sets aside for transparency; the corners around the
    // disc then leave the canvas as it was.
    constexpr std::uint8_t kClear = 7;
    GifFrameDraft frame;
    frame.left = left;
    frame.top = top;
    frame.width = size;
    frame.height = size;
    frame.disposal = disposal;
    frame.transparent = kClear;
    frame.delay = delay;
    frame.index = Ball(size, ink, kClear);
    return frame;
}

} // namespace

// Ten frames that between them use disposals 0 to 3, a zero delay, a local table, an interlaced
// frame, and frames smaller than the canvas. The first one covers the whole 84 × 48 canvas, so the
// later ones are drawn over known pixels.
AnimatedGifDraft DezQuadrosDraft() {
    AnimatedGifDraft draft;
    draft.width = 84;
    draft.height = 48;
    // Every colour is far from mid-grey, so that a threshold there makes it plainly dark or light.
    draft.globalTable = {
        {0x00, 0x00, 0x00}, // 0 black
        {0xFF, 0xFF, 0xFF}, // 1 white
        {0x10, 0x10, 0x60}, // 2 navy
        {0xD0, 0xD0, 0xD0}, // 3 light grey
        {0x70, 0x00, 0x00}, // 4 dark red
        {0xFF, 0xF0, 0x80}, // 5 pale yellow
        {0x00, 0x50, 0x00}, // 6 dark green
        {0xFF, 0xFF, 0xFF}, // 7 the transparent index of the frames that have one
    };
    draft.background = 1;

    GifFrameDraft ground;
    ground.width = 84;
    ground.height = 48;
    ground.disposal = 1;
    ground.delay = 20;
    // Navy from row 40 down, light grey above.
    ground.index = [](int, int y) { return static_cast<std::uint8_t>(y >= 40 ? 2 : 3); };
    draft.frames.push_back(ground);

    draft.frames.push_back(BallFrame(2, 20, 16, 0, 3, 10));
    draft.frames.push_back(BallFrame(14, 18, 16, 4, 2, 0));

    // Opaque, with a table of its own where black and white trade places.
    GifFrameDraft local = BallFrame(26, 16, 16, 1, 1, 15);
    // Without a transparent index the corners are painted too, so the whole 16 × 16 square covers
    // what lay below.
    local.transparent = -1;
    local.localTable = {
        {0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00}, {0x10, 0x10, 0x60}, {0xFF, 0xF0, 0x80}};
    // Through the local table, index 1 is black and 0 is white: a black disc on white. A reader
    // that wrongly used the global table would show the reverse.
    local.index = Ball(16, 1, 0);
    draft.frames.push_back(local);

    GifFrameDraft interlaced = BallFrame(40, 12, 20, 6, 3, 30);
    interlaced.interlaced = true;
    draft.frames.push_back(interlaced);

    draft.frames.push_back(BallFrame(52, 18, 16, 0, 0, 5));
    draft.frames.push_back(BallFrame(64, 20, 16, 4, 2, 7));

    GifFrameDraft bar;
    bar.left = 4;
    bar.top = 2;
    bar.width = 30;
    bar.height = 4;
    bar.disposal = 3;
    bar.delay = 25;
    // Stripes of four black columns and two pale yellow ones, five times across the 30 columns.
    bar.index = [](int x, int) { return static_cast<std::uint8_t>(x % 6 < 4 ? 0 : 5); };
    draft.frames.push_back(bar);

    draft.frames.push_back(BallFrame(66, 28, 16, 0, 1, 2));
    draft.frames.push_back(BallFrame(40, 28, 12, 2, 2, 40));
    return draft;
}

} // namespace velabrin::testing
