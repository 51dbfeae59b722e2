#include "gif_decoder.h"

#include "gif_reading.h"
#include "picture_limits.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using gif_reading::Damaged;
using gif_reading::FailureBeforeImageData;
using gif_reading::FailureInRow;
using gif_reading::GifHandle;
using gif_reading::GifInput;
using gif_reading::InterlacePass;
using gif_reading::kInterlacePasses;
using gif_reading::LibraryFailure;
using gif_reading::ReadFailure;

// Reads the records up to the first image descriptor. Only a graphic control extension matters
// there, for the transparent index; as in Qt's reader, the last one before the image counts.
std::optional<LoadFailure> ReadToFirstImage(GifFileType &gif, const GifInput &input,
                                            int &transparentIndex) {
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(&gif, &type) == GIF_ERROR)
            return FailureBeforeImageData(input, gif.Error);
        if (type == TERMINATE_RECORD_TYPE)
            return Damaged("o arquivo termina sem nenhuma imagem");
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(&gif) == GIF_ERROR)
                return FailureBeforeImageData(input, gif.Error);
            return std::nullopt;
        }
        int code = 0;
        GifByteType *block = nullptr;
        if (DGifGetExtension(&gif, &code, &block) == GIF_ERROR)
            return FailureBeforeImageData(input, gif.Error);
        // block[0] is the sub-block's length; then the flags, the delay, the index.
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
            transparentIndex = (block[1] & 0x01) ? block[4] : -1;
        while (block != nullptr)
            if (DGifGetExtensionNext(&gif, &block) == GIF_ERROR)
                return FailureBeforeImageData(input, gif.Error);
    }
}

// What the first frame's pixels and the screen around it show, as Qt's reader shows them. Qt
// decodes a GIF that names a transparent index into an image with alpha, and any other into an
// opaque one; an index past the colour table reads as fully transparent white, which the opaque
// image shows as white.
struct GifColors {
    std::array<PixelColor, 256> byIndex{};
    PixelColor background = kBlack;
};

GifColors MakeColors(const GifFileType &gif, int transparentIndex, std::uint8_t screenFlags) {
    const bool hasAlpha = transparentIndex >= 0;
    GifColors colors;
    colors.byIndex.fill(hasAlpha ? kNoPixel : kWhite);
    const ColorMapObject *table = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
    if (table != nullptr) {
        const int count = std::min(table->ColorCount, 256);
        for (int i = 0; i < count; ++i) {
            const GifColorType &c = table->Colors[i];
            colors.byIndex[static_cast<std::size_t>(i)] = MakePixelColor(c.Red, c.Green, c.Blue);
        }
    } else {
        // With no colour table at all, Qt reads black for the indices up to the size the screen
        // declares for its absent table, that size itself included.
        const int declared = 2 << (screenFlags & 0x07);
        for (int i = 0; i <= declared && i < 256; ++i)
            colors.byIndex[static_cast<std::size_t>(i)] = hasAlpha ? kNoPixel : kBlack;
    }
    if (hasAlpha)
        colors.byIndex[static_cast<std::size_t>(transparentIndex)] = kNoPixel;

    // Where the first frame leaves the screen uncovered, Qt shows the transparent colour if there
    // is one, else the background colour of the global table (white when its index is past the
    // table), else black. Qt looks the background index up in the frame's local table when it
    // has one, before reading that table; the format puts it in the global one, as here.
    if (hasAlpha)
        colors.background = kNoPixel;
    else if (gif.SColorMap != nullptr)
        colors.background = gif.SBackGroundColor < gif.SColorMap->ColorCount
                                ? MakePixelColor(gif.SColorMap->Colors[gif.SBackGroundColor].Red,
                                                 gif.SColorMap->Colors[gif.SBackGroundColor].Green,
                                                 gif.SColorMap->Colors[gif.SBackGroundColor].Blue)
                                : kWhite;
    else
        colors.background = kBlack;
    return colors;
}

} // namespace

std::optional<LoadFailure> DecodeGif(ByteSource &source, PixelSink &sink) {
    GifInput input(source);
    int openError = D_GIF_SUCCEEDED;
    GifHandle gif(DGifOpen(&input, &GifInput::Read, &openError));
    if (!gif) {
        if (input.readFailed())
            return ReadFailure();
        if (input.ranOut())
            return LoadFailure{BitmapError::HeaderTruncated,
                               "cabeçalho GIF incompleto: o arquivo termina dentro dele"};
        return LibraryFailure(openError);
    }
    // giflib keeps no record of the size the screen declares for a global table it lacks.
    std::uint8_t screenFlags = 0;
    if (!source.read(10, &screenFlags, 1))
        return ReadFailure();

    int transparentIndex = -1;
    if (auto failure = ReadToFirstImage(*gif, input, transparentIndex))
        return failure;
    const GifImageDesc &frame = gif->Image;

    // Some writers leave the screen's size 0; Qt then takes the screen to reach as far as the
    // first frame does. Both sizes are 16-bit fields, so their sums fit.
    const std::int32_t width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
    const std::int32_t height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
    if (width <= 0 || height <= 0)
        return Damaged("dimensões impossíveis (" + std::to_string(width) + " × " +
                       std::to_string(height) + " pixels)");
    if (auto failure = sink.begin(width, height, Orientation::Upright))
        return failure;
    const std::int32_t keptRows = std::min(sink.keptRows(), height);
    const std::int32_t keptColumns = std::min(sink.keptColumns(), width);
    if (keptRows <= 0 || keptColumns <= 0)
        return std::nullopt;

    const GifColors colors = MakeColors(*gif, transparentIndex, screenFlags);
    // The picture is the screen: a frame that reaches past it is cut at its edges, as in Qt.
    const std::int32_t frameEnd = std::min(frame.Left + frame.Width, keptColumns);
    const std::int32_t neededRows =
        frame.Left < frameEnd ? std::clamp(keptRows - frame.Top, 0, frame.Height) : 0;

    std::vector<PixelColor> row(static_cast<std::size_t>(keptColumns), colors.background);
    for (std::int32_t y = 0; y < keptRows; ++y)
        if (y < frame.Top || y >= frame.Top + neededRows)
            sink.put(0, y, row.data(), keptColumns);
    if (neededRows == 0)
        return std::nullopt;

    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
    const auto give = [&](std::int32_t frameRow) {
        for (std::int32_t x = frame.Left; x < frameEnd; ++x)
            row[static_cast<std::size_t>(x)] =
                colors.byIndex[line[static_cast<std::size_t>(x - frame.Left)]];
        sink.put(0, frame.Top + frameRow, row.data(), keptColumns);
    };
    input.startImageData();

    if (!frame.Interlace) {
        // Rows come top to bottom: the ones below the kept rows are never read.
        for (std::int32_t r = 0; r < neededRows; ++r) {
            input.allowPixels(frame.Width);
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return FailureInRow(input, gif->Error, std::int64_t{frame.Top} + r, 0);
            give(r);
        }
        return std::nullopt;
    }

    // Even the top rows need the last pass, so at least every even row of the frame is decoded
    // whatever the sink keeps: the time grows with the frame's area.
    const std::int64_t area = std::int64_t{frame.Width} * frame.Height;
    if (area > kStreamedPicturePixels)
        return LoadFailure{BitmapError::PictureTooLarge,
                           "imagem GIF entrelaçada grande demais (" + std::to_string(frame.Width) +
                               " × " + std::to_string(frame.Height) +
                               " pixels; o limite para imagens entrelaçadas é de " +
                               std::to_string(kStreamedPicturePixels / 1000000) + " megapixels)"};
    std::int32_t given = 0;
    for (std::size_t pass = 0; pass < kInterlacePasses.size(); ++pass) {
        const InterlacePass &rows = kInterlacePasses[pass];
        for (std::int32_t r = rows.first; r < frame.Height; r += rows.step) {
            input.allowPixels(frame.Width);
            if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR)
                return FailureInRow(input, gif->Error, std::int64_t{frame.Top} + r,
                                    static_cast<int>(pass) + 1);
            if (r < neededRows) {
                give(r);
                if (++given == neededRows)
                    return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

} // namespace velabrin
