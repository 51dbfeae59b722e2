#include "gif_animation.h"

#include "gif_reading.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using gif_reading::Damaged;
using gif_reading::FailureBeforeImageData;
using gif_reading::FailureInRow;
using gif_reading::GifHandle;
using gif_reading::GifInput;
using gif_reading::kInterlacePasses;
using gif_reading::LibraryFailure;
using gif_reading::ReadFailure;

constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;

// What a frame's data may bring beyond kMostDataBytesPerPixel a pixel: giflib's reading ahead
// stays inside the frame's own sub-blocks, all of which are passed in the end, so this covers
// only the clear and end codes, a few length bytes and the closing empty sub-block of the tiniest
// frames. It adds up over the frames on top of the one kDataSlack, so that an animation of
// thousands of tiny frames whose data is padded with clear codes (each costing giflib a reset of
// its 4096 codes) costs no more than the still decoder allows one picture.
constexpr std::uint64_t kFrameDataSlack = 16;

std::uint16_t Little16(const std::uint8_t *bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::string Megapixels(std::int64_t pixels) {
    return std::to_string(pixels / 1000000) + " megapixels";
}

// Walks the blocks of a GIF front to back, reading only their headers and the sub-blocks'
// lengths: the cost is linear in the file's size whatever it declares.
class BlockWalker {
public:
    explicit BlockWalker(ByteSource &source) : m_source(source) {}

    enum class Read { Done, Ended, Failed };

    Read bytes(void *destination, std::size_t count) {
        const std::uint64_t size = m_source.size();
        if (m_offset > size || count > size - m_offset)
            return Read::Ended;
        if (!m_source.read(m_offset, destination, count))
            return Read::Failed;
        m_offset += count;
        return Read::Done;
    }

    Read skip(std::uint64_t count) {
        const std::uint64_t size = m_source.size();
        if (m_offset > size || count > size - m_offset)
            return Read::Ended;
        m_offset += count;
        return Read::Done;
    }

    bool atEnd() const { return m_offset >= m_source.size(); }

    // Sub-blocks up to the empty one. As in the still decoder, the file's end where a length
    // byte is due closes the data.
    Read skipSubBlocks() {
        for (;;) {
            if (atEnd())
                return Read::Done;
            std::uint8_t length = 0;
            if (const Read read = bytes(&length, 1); read != Read::Done)
                return read;
            if (length == 0)
                return Read::Done;
            if (const Read read = skip(length); read != Read::Done)
                return read;
        }
    }

private:
    ByteSource &m_source;
    std::uint64_t m_offset = 0;
};

LoadFailure TooLarge(std::string what) {
    return {BitmapError::PictureTooLarge, "animação GIF grande demais: " + std::move(what)};
}

LoadFailure CutShort(std::string where) {
    return {BitmapError::PixelDataTruncated, "o arquivo GIF termina " + std::move(where)};
}

// What a frame is on the screen, and how the screen is left after it.
struct FrameControl {
    int disposal = 0;
    int transparent = -1;
    int delay = 0; // hundredths of a second
};

enum Disposal { kClearToBackground = 2, kRestorePrevious = 3 };

// The kept part of the screen as the frames so far have left it.
class Canvas {
public:
    Canvas(std::int32_t width, std::int32_t height)
        : m_width(width), m_height(height),
          m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kNoPixel) {}

    std::int32_t width() const { return m_width; }
    std::int32_t height() const { return m_height; }
    PixelColor *row(std::int32_t y) {
        return m_pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width);
    }

    void copyInto(Picture &picture) const {
        for (std::int32_t y = 0; y < m_height; ++y)
            for (std::int32_t x = 0; x < m_width; ++x)
                picture.setPixel(x, y, m_pixels[static_cast<std::size_t>(y) * m_width + x]);
    }

private:
    std::int32_t m_width;
    std::int32_t m_height;
    std::vector<PixelColor> m_pixels;
};

// A frame's rectangle cut to the kept part of the screen: columns [left, right), rows
// [top, bottom).
struct Box {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    bool empty() const { return left >= right || top >= bottom; }
};

Box KeptBox(const GifImageDesc &frame, const Canvas &canvas) {
    Box box{frame.Left, frame.Top, std::min(frame.Left + frame.Width, canvas.width()),
            std::min(frame.Top + frame.Height, canvas.height())};
    if (box.empty())
        return {};
    return box;
}

// Colour by index for one frame; kNoPixel for its transparent index. An index past the frame's
// table draws black, as the still decoder draws those of a missing table (ImageMagick refuses
// such a file).
std::array<PixelColor, 256> FrameColors(const GifFileType &gif, int transparent) {
    std::array<PixelColor, 256> colors{};
    colors.fill(kBlack);
    if (const ColorMapObject *table = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap) {
        const int count = std::min(table->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType &c = table->Colors[i];
            colors[static_cast<std::size_t>(i)] = MakePixelColor(c.Red, c.Green, c.Blue);
        }
    }
    if (transparent >= 0)
        colors[static_cast<std::size_t>(transparent)] = kNoPixel;
    return colors;
}

std::string FramePlace(std::size_t frame) {
    return "no quadro " + std::to_string(frame + 1) + ", ";
}

LoadFailure InFrame(std::size_t frame, LoadFailure failure) {
    failure.reason = FramePlace(frame) + failure.reason;
    return failure;
}

class FrameComposer {
public:
    FrameComposer(GifFileType &gif, GifInput &input, const AnimationScreen &screen,
                  PictureExtent extent, CornerSize corner)
        : m_gif(gif), m_input(input), m_screen(screen), m_extent(extent), m_corner(corner),
          m_canvas(extent == PictureExtent::Whole ? screen.width
                                                  : std::min(screen.width, corner.width),
                   extent == PictureExtent::Whole ? screen.height
                                                  : std::min(screen.height, corner.height)) {}

    std::optional<LoadFailure> run(const FrameConsumer &each) {
        FrameControl control;
        for (std::size_t frame = 0;;) {
            GifRecordType type = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(&m_gif, &type) == GIF_ERROR) {
                // The scan let a file end after its last frame without the trailer.
                if (m_input.ranOut() && !m_input.readFailed() && frame == m_screen.frames)
                    return std::nullopt;
                return InFrame(frame, FailureBeforeImageData(m_input, m_gif.Error));
            }
            if (type == TERMINATE_RECORD_TYPE)
                return std::nullopt;
            if (type == EXTENSION_RECORD_TYPE) {
                if (auto failure = readExtension(control))
                    return InFrame(frame, *failure);
                continue;
            }
            if (DGifGetImageDesc(&m_gif) == GIF_ERROR)
                return InFrame(frame, FailureBeforeImageData(m_input, m_gif.Error));
            if (auto failure = compose(control))
                return InFrame(frame, *failure);
            Picture picture(m_screen.width, m_screen.height, kNoPixel, m_extent, m_corner);
            m_canvas.copyInto(picture);
            if (auto failure = each(picture, PlayedDelay(control.delay)))
                return failure;
            dispose(control);
            control = {};
            ++frame;
        }
    }

private:
    // A graphic control extension sets the next frame's; as in the still decoder, the last one
    // before the frame counts.
    std::optional<LoadFailure> readExtension(FrameControl &control) {
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(&m_gif, &code, &block) == GIF_ERROR)
            return FailureBeforeImageData(m_input, m_gif.Error);
        // block[0] is the sub-block's length; then the flags, the delay, the index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
            control.disposal = block[1] >> 2 & 0x07;
            control.delay = Little16(block + 2);
            control.transparent = (block[1] & 0x01) ? block[4] : -1;
        }
        while (block != nullptr)
            if (DGifGetExtensionNext(&m_gif, &block) == GIF_ERROR)
                return FailureBeforeImageData(m_input, m_gif.Error);
        return std::nullopt;
    }

    std::optional<LoadFailure> compose(const FrameControl &control) {
        const GifImageDesc &frame = m_gif.Image;
        const Box box = KeptBox(frame, m_canvas);
        m_box = box;
        if (control.disposal == kRestorePrevious)
            saveBox(box);

        // Every frame's data is passed, to reach the next frame; only the rows and columns kept
        // are drawn, and rows below them are skipped undecoded.
        m_input.allowPixels(std::int64_t{frame.Width} * frame.Height);
        m_input.allowBytes(kFrameDataSlack);
        m_input.startImageData();
        const std::array<PixelColor, 256> colors = FrameColors(m_gif, control.transparent);
        std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
        const std::int32_t neededRows = box.empty() ? 0 : box.bottom - frame.Top;
        const auto draw = [&](std::int32_t frameRow) {
            PixelColor *row = m_canvas.row(frame.Top + frameRow);
            for (std::int32_t x = box.left; x < box.right; ++x) {
                const PixelColor color = colors[line[static_cast<std::size_t>(x - frame.Left)]];
                if (color != kNoPixel)
                    row[x] = color;
            }
        };

        std::int32_t given = 0;
        std::int32_t decoded = 0;
        if (!frame.Interlace) {
            for (; decoded < neededRows; ++decoded) {
                if (DGifGetLine(&m_gif, line.data(), frame.Width) == GIF_ERROR)
                    return FailureInRow(m_input, m_gif.Error, std::int64_t{frame.Top} + decoded, 0);
                draw(decoded);
            }
        } else {
            // Even the top rows need the last pass, so at least every even row is decoded.
            for (std::size_t pass = 0; pass < kInterlacePasses.size() && given < neededRows;
                 ++pass) {
                const auto &rows = kInterlacePasses[pass];
                for (std::int32_t r = rows.first; r < frame.Height && given < neededRows;
                     r += rows.step) {
                    if (DGifGetLine(&m_gif, line.data(), frame.Width) == GIF_ERROR)
                        return FailureInRow(m_input, m_gif.Error, std::int64_t{frame.Top} + r,
                                            static_cast<int>(pass) + 1);
                    ++decoded;
                    if (r < neededRows) {
                        draw(r);
                        ++given;
                    }
                }
            }
        }
        // giflib passes the rest of the data itself once the last row is read; short of it, the
        // rest is skipped a sub-block at a time, within the same allowance.
        const bool passedByGiflib = frame.Width > 0 && frame.Height > 0 && decoded == frame.Height;
        if (!passedByGiflib) {
            GifByteType *block = nullptr;
            do {
                if (DGifGetCodeNext(&m_gif, &block) == GIF_ERROR)
                    return FailureInRow(m_input, m_gif.Error,
                                        std::int64_t{frame.Top} + std::min(decoded, frame.Height),
                                        0);
            } while (block != nullptr);
        }
        m_input.endImageData();
        return std::nullopt;
    }

    // Only the frames that restore the screen keep a copy, and only of what they cover.
    void saveBox(const Box &box) {
        m_saved.clear();
        for (std::int32_t y = box.top; y < box.bottom; ++y)
            m_saved.insert(m_saved.end(), m_canvas.row(y) + box.left, m_canvas.row(y) + box.right);
    }

    void dispose(const FrameControl &control) {
        const Box &box = m_box;
        if (box.empty())
            return;
        const auto width = static_cast<std::size_t>(box.right - box.left);
        for (std::int32_t y = box.top; y < box.bottom; ++y) {
            PixelColor *row = m_canvas.row(y) + box.left;
            if (control.disposal == kClearToBackground)
                std::fill(row, row + width, kNoPixel);
            else if (control.disposal == kRestorePrevious)
                std::copy_n(m_saved.begin() + static_cast<std::ptrdiff_t>(
                                                  static_cast<std::size_t>(y - box.top) * width),
                            width, row);
        }
    }

    GifFileType &m_gif;
    GifInput &m_input;
    const AnimationScreen &m_screen;
    PictureExtent m_extent;
    CornerSize m_corner;
    Canvas m_canvas;
    Box m_box;
    std::vector<PixelColor> m_saved;
};

// The limits that depend on how much of the screen is composed.
std::optional<LoadFailure> CheckComposedExtent(const AnimationScreen &screen, PictureExtent extent,
                                               CornerSize corner) {
    std::int64_t width = screen.width;
    std::int64_t height = screen.height;
    if (extent == PictureExtent::SurfaceCorner) {
        width = std::min<std::int64_t>(width, corner.width);
        height = std::min<std::int64_t>(height, corner.height);
    }
    if (auto problem =
            AnimationExtentProblem(width, height, static_cast<std::int64_t>(screen.frames)))
        return TooLarge(std::move(*problem));
    return std::nullopt;
}

} // namespace

std::optional<LoadFailure> ScanGifAnimation(ByteSource &source, AnimationScreen &screen) {
    screen = {};
    BlockWalker walker(source);
    std::uint8_t header[13] = {};
    if (const auto read = walker.bytes(header, 6); read != BlockWalker::Read::Done) {
        if (read == BlockWalker::Read::Failed)
            return ReadFailure();
        return LoadFailure{BitmapError::HeaderTruncated,
                           "cabeçalho GIF incompleto: o arquivo termina dentro dele"};
    }
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
        return LibraryFailure(D_GIF_ERR_NOT_GIF_FILE);
    if (const auto read = walker.bytes(header + 6, 7); read != BlockWalker::Read::Done) {
        if (read == BlockWalker::Read::Failed)
            return ReadFailure();
        return LoadFailure{BitmapError::HeaderTruncated,
                           "cabeçalho GIF incompleto: o arquivo termina dentro dele"};
    }
    const std::int32_t screenWidth = Little16(header + 6);
    const std::int32_t screenHeight = Little16(header + 8);
    const std::uint8_t screenFlags = header[10];

    // What went wrong at a read: the device, or the file's end inside `where`.
    const auto failed = [](BlockWalker::Read read, const std::string &where) {
        if (read == BlockWalker::Read::Failed)
            return ReadFailure();
        return CutShort(where);
    };
    if (screenFlags & 0x80)
        if (const auto read = walker.skip(3u << ((screenFlags & 0x07) + 1));
            read != BlockWalker::Read::Done)
            return failed(read, "dentro da paleta de cores global");

    std::int64_t framePixels = 0;
    for (;;) {
        const std::string place = "no quadro " + std::to_string(screen.frames + 1);
        if (walker.atEnd()) {
            // Many writers leave the trailer out; nothing is lost.
            if (screen.frames > 0)
                break;
            return Damaged("o arquivo termina sem nenhuma imagem");
        }
        std::uint8_t introducer = 0;
        if (const auto read = walker.bytes(&introducer, 1); read != BlockWalker::Read::Done)
            return failed(read, place);
        if (introducer == kTrailer) {
            if (screen.frames == 0)
                return Damaged("o arquivo termina sem nenhuma imagem");
            break;
        }
        if (introducer == kExtensionIntroducer) {
            std::uint8_t label = 0;
            BlockWalker::Read read = walker.bytes(&label, 1);
            if (read == BlockWalker::Read::Done)
                read = walker.skipSubBlocks();
            if (read != BlockWalker::Read::Done)
                return failed(read, "dentro de um bloco de extensão, antes do quadro " +
                                        std::to_string(screen.frames + 1));
            continue;
        }
        if (introducer != kImageSeparator)
            return LibraryFailure(D_GIF_ERR_WRONG_RECORD);

        if (++screen.frames > kMostFrames)
            return TooLarge(
                *AnimationExtentProblem(0, 0, static_cast<std::int64_t>(screen.frames)));
        std::uint8_t descriptor[9] = {};
        if (const auto read = walker.bytes(descriptor, sizeof descriptor);
            read != BlockWalker::Read::Done)
            return failed(read, place);
        const std::int32_t left = Little16(descriptor);
        const std::int32_t top = Little16(descriptor + 2);
        const std::int32_t width = Little16(descriptor + 4);
        const std::int32_t height = Little16(descriptor + 6);
        if (screen.frames == 1) {
            // As in the still decoder, a screen of size 0 reaches as far as the first frame.
            // Both are 16-bit fields, so their sums fit.
            screen.width = screenWidth > 0 ? screenWidth : left + width;
            screen.height = screenHeight > 0 ? screenHeight : top + height;
            if (screen.width <= 0 || screen.height <= 0)
                return Damaged("dimensões impossíveis (" + std::to_string(screen.width) + " × " +
                               std::to_string(screen.height) + " pixels)");
        }
        framePixels += std::int64_t{width} * height;
        if (framePixels > kMostAnimationPixels)
            return TooLarge("os quadros somam mais de " + Megapixels(kMostAnimationPixels));
        if (descriptor[8] & 0x80)
            if (const auto read = walker.skip(3u << ((descriptor[8] & 0x07) + 1));
                read != BlockWalker::Read::Done)
                return failed(read, place);
        std::uint8_t codeSize = 0;
        if (const auto read = walker.bytes(&codeSize, 1); read != BlockWalker::Read::Done)
            return failed(read, place);
        // giflib's code for this, as the still decoder words it.
        if (codeSize > 8)
            return LibraryFailure(D_GIF_ERR_READ_FAILED);
        if (const auto read = walker.skipSubBlocks(); read != BlockWalker::Read::Done)
            return failed(read, place);
    }
    return std::nullopt;
}

std::optional<LoadFailure> DecodeGifFrames(ByteSource &source, PictureExtent extent,
                                           CornerSize corner, const FrameConsumer &each) {
    AnimationScreen screen;
    if (auto failure = ScanGifAnimation(source, screen))
        return failure;
    if (auto failure = CheckComposedExtent(screen, extent, corner))
        return failure;

    GifInput input(source);
    int openError = D_GIF_SUCCEEDED;
    GifHandle gif(DGifOpen(&input, &GifInput::Read, &openError));
    if (!gif) {
        if (input.readFailed())
            return ReadFailure();
        return LibraryFailure(openError);
    }
    return FrameComposer(*gif, input, screen, extent, corner).run(each);
}

} // namespace velabrin
