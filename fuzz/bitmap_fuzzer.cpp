// libFuzzer entry point for the picture decoders (bitmaps of our own; PNG, GIF, JPEG and icons
// through their libraries, and a GIF's composed frames): any byte string must give either a whole
// picture or a reason, never a crash, a sanitizer report, a hang or a runaway allocation.

#include "bitmap_loader.h"
#include "browser_copy.h"
#include "display_catalog.h"
#include "display_layout.h"
#include "gif_animation.h"
#include "picture_decoding.h"
#include "picture_preparation.h"
#include "spooled_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velabrin::LoadResult;
using velabrin::Picture;
using velabrin::PixelColor;

// libFuzzer keeps an input only when the run dies, so a broken promise must abort.
void Require(bool holds, const char *promise) {
    if (!holds) {
        std::fprintf(stderr, "bitmap_fuzzer: broken promise: %s\n", promise);
        std::abort();
    }
}

// Touches every kept pixel: a decoder that wrote past its rows, or left the picture's storage
// shorter than its kept area, shows up here under AddressSanitizer even when it got away with
// it during decoding.
void CheckPicture(const Picture &picture, bool whole = false) {
    Require(picture.width() > 0 && picture.height() > 0, "a decoded picture has an area");
    Require(picture.keptWidth() ==
                (whole ? picture.width() : std::min(picture.width(), velabrin::kLayoutWidth)),
            "the kept width is the visible part of the width, or all of it");
    Require(picture.keptHeight() ==
                (whole ? picture.height() : std::min(picture.height(), velabrin::kLayoutHeight)),
            "the kept height is the visible part of the height, or all of it");
    for (std::int32_t y = 0; y < picture.keptHeight(); ++y)
        for (std::int32_t x = 0; x < picture.keptWidth(); ++x) {
            const PixelColor color = picture.pixel(x, y);
            Require(color == velabrin::kNoPixel || (color >= 0 && color <= 0xFFFFFF),
                    "a pixel is uncovered or a 24-bit colour");
        }
}

void CheckResult(const LoadResult &result, bool whole = false) {
    if (result.ok())
        CheckPicture(result.picture(), whole);
    else
        Require(!result.reason().empty(), "a refused file comes with a reason for the user");
}

// The surface's corner of a whole picture is the corner decode.
bool SameCorner(const Picture &corner, const Picture &whole) {
    for (std::int32_t y = 0; y < corner.keptHeight(); ++y)
        for (std::int32_t x = 0; x < corner.keptWidth(); ++x)
            if (corner.pixel(x, y) != whole.pixel(x, y))
                return false;
    return true;
}

// Small enough to decode whole on every run without slowing the search down.
constexpr std::int64_t kWholeFuzzPixels = 128 * 128;

bool SamePicture(const Picture &a, const Picture &b) {
    if (a.width() != b.width() || a.height() != b.height() || a.keptWidth() != b.keptWidth() ||
        a.keptHeight() != b.keptHeight())
        return false;
    for (std::int32_t y = 0; y < a.keptHeight(); ++y)
        for (std::int32_t x = 0; x < a.keptWidth(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A GIF's frames: every one the screen's size, kept as asked, as many as the scan counted when
// the whole animation decodes; and each whole frame's corner is the corner decode's frame, as
// far as the whole decode goes.
void CheckGifFrames(const std::uint8_t *data, std::size_t size) {
    velabrin::MemoryByteSource source(data, size);
    velabrin::AnimationScreen screen;
    const auto scanned = velabrin::ScanGifAnimation(source, screen);
    std::vector<Picture> corners;
    const auto failure = velabrin::DecodeGifFrames(
        source, velabrin::PictureExtent::SurfaceCorner, velabrin::kLayoutCorner,
        [&](const Picture &frame, int delayMs) -> std::optional<velabrin::LoadFailure> {
            Require(!scanned, "frames come only from a file the scan lets through");
            Require(frame.width() == screen.width && frame.height() == screen.height,
                    "every frame is the screen's size");
            Require(delayMs >= 20, "a frame's delay is at least 20 ms");
            CheckPicture(frame);
            corners.push_back(frame);
            return std::nullopt;
        });
    if (failure) {
        Require(!failure->reason.empty(), "a refused animation comes with a reason for the user");
        return;
    }
    Require(corners.size() == screen.frames && screen.frames <= velabrin::kMostFrames,
            "an animation decodes as many frames as the scan counts, within the limit");
    if (std::int64_t{screen.width} * screen.height > kWholeFuzzPixels)
        return;
    std::size_t k = 0;
    const auto whole = velabrin::DecodeGifFrames(
        source, velabrin::PictureExtent::Whole, velabrin::kLayoutCorner,
        [&](const Picture &frame, int) -> std::optional<velabrin::LoadFailure> {
            CheckPicture(frame, true);
            Require(k < corners.size() && SameCorner(corners[k], frame),
                    "a whole frame's corner is the corner decode's frame");
            ++k;
            return std::nullopt;
        });
    // Rows below the corner are never decoded for it, so only the whole decode finds damage there.
    if (whole)
        Require(!whole->reason.empty(), "a refused animation comes with a reason for the user");
    else
        Require(k == corners.size(), "an animation decoded whole has the corner decode's frames");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const LoadResult bitmap = velabrin::DecodeBitmap(data, size);
    CheckResult(bitmap);
    const LoadResult picture = velabrin::DecodePicture(data, size);
    CheckResult(picture);
    if (size >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F')
        CheckGifFrames(data, size);

    // Content sniffing must hand a "BM" file to the bitmap decoder. Decoding it twice also
    // catches pixels that depend on uninitialised memory rather than on the file.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        Require(bitmap.ok() == picture.ok(), "a BM file decodes alike by kind and by content");
        if (bitmap.ok())
            Require(SamePicture(bitmap.picture(), picture.picture()),
                    "a BM file gives the same picture by kind and by content");
        else
            Require(bitmap.error() == picture.error(),
                    "a BM file is refused alike by kind and by content");
    }

    // The copy the web page hands the browser is the file itself but for the orientations it
    // sets to upright, whichever of the kinds the browser decodes it is taken for.
    for (const velabrin::PictureKind kind :
         {velabrin::PictureKind::Jpeg, velabrin::PictureKind::Gif}) {
        const velabrin::BrowserCopy copy = velabrin::MakeBrowserCopy(data, size, kind);
        Require(copy.bytes.size() == size, "the browser's copy is as long as the file");
        Require(copy.declaredWidth >= 0 && copy.declaredHeight >= 0,
                "a declared size is never negative");
        const velabrin::BrowserCopy again =
            velabrin::MakeBrowserCopy(copy.bytes.data(), copy.bytes.size(), kind);
        Require(again.bytes == copy.bytes, "a copy already upright stays as it is");
    }

    // Standard input stops where the headers say the picture ends; wherever that is, the
    // result is a picture or a reason.
    std::istringstream stream(std::string(reinterpret_cast<const char *>(data), size));
    CheckResult(velabrin::LoadStandardInput(stream));

    // Any kind decoded whole streams through the preparation to its end, whatever it holds.
    if (picture.ok() &&
        std::int64_t{picture.picture().width()} * picture.picture().height() <= kWholeFuzzPixels) {
        const LoadResult whole =
            velabrin::DecodePicture(data, size, velabrin::PictureExtent::Whole);
        CheckResult(whole, true);
        velabrin::MemoryByteSource source(data, size);
        velabrin::PicturePreparation preparation({}, velabrin::SniffPictureKind(source));
        if (!velabrin::DecodePicture(source, preparation))
            preparation.result();
    }

    // A bitmap decoded whole agrees with its corner, and --prepare makes something of it.
    if (bitmap.ok() &&
        std::int64_t{bitmap.picture().width()} * bitmap.picture().height() <= kWholeFuzzPixels) {
        const LoadResult whole = velabrin::DecodeBitmap(data, size, velabrin::PictureExtent::Whole);
        // Pixels past the corner may hold what the corner decode never sees: a colour outside
        // the palette, rows cut short.
        CheckResult(whole, true);
        if (!whole.ok())
            return 0;
        Require(SameCorner(bitmap.picture(), whole.picture()),
                "a whole picture's corner is the corner decode");
        // The LCD, and an odd-sized OLED turned a quarter with each dithering, filled and fitted.
        velabrin::PrepareOptions options;
        velabrin::PreparePicture(whole.picture(), options);
        options.fill = true;
        options.threshold = 128;
        velabrin::PreparePicture(whole.picture(), options);
        options.threshold.reset();
        options.display = *velabrin::DisplayNamed("ssd1306-72x40");
        options.mounting.rotation = 90;
        for (const auto dithering : {velabrin::Dithering::FloydSteinberg,
                                     velabrin::Dithering::Bayer, velabrin::Dithering::Atkinson}) {
            options.dithering = dithering;
            options.fill = !options.fill;
            velabrin::PreparePicture(whole.picture(), options);
        }
    }
    return 0;
}
