/*
 * Draws synthetic pictures pixel by pixel and saves them as PNG, JPEG, BMP or GIF files that later
 * runs reuse. Each writer returns early when its target exists; otherwise it asks a caller's
 * callback for the colour at each position, encodes into the partial file and lets Finish settle
 * the outcome. The two pattern functions at the end are pure functions of position, so they can
 * serve as such callbacks and give the same picture on every run.
 */
#include "fixture_files.h"

#include "bmp_writer.h"
#include "gif_writer.h"

#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

namespace velabrin::bench {
namespace {

struct FileCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
    void operator()(std::FILE *file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Written under a temporary name and renamed, so an interrupted run leaves no half file that a
// later run would take for a fixture.
std::filesystem::path Partial(const std::filesystem::path &path) {
    // The suffix keeps the partial file in the target's own folder, so the rename stays within one
    // file system.
    return path.string() + ".partial";
}

// The caller must have closed the partial file first. A failed write removes it and reports false,
// and a failed rename also gives false.
bool Finish(const std::filesystem::path &path, bool written) {
    std::error_code error;
    if (!written) {
        std::filesystem::remove(Partial(path), error);
        return false;
    }
    std::filesystem::rename(Partial(path), path, error);
    return !error;
}

// Red sits in the lowest byte: 0xFF8040 splits into red 0x40, green 0x80 and blue 0xFF.
std::uint8_t Red(PixelColor c) {
    return static_cast<std::uint8_t>(c & 0xFF);
}
std::uint8_t Green(PixelColor c) {
    return static_cast<std::uint8_t>((c >> 8) & 0xFF);
}
std::uint8_t Blue(PixelColor c) {
    return static_cast<std::uint8_t>((c >> 16) & 0xFF);
}

bool EncodePng(std::FILE *file, int width, int height, const PixelAt &pixel, PngKind kind) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Sized for RGB, the widest kind; grey fills the first third and one-bit less still. It is
    // built before setjmp so that a jump back does not skip its destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. The file
    // stays open for the caller to close.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 kind == PngKind::OneBit ? 1 : 8,
                 kind == PngKind::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // One-bit pixels are only ever OR-ed in, so bits left from the previous row would
        // otherwise show through.
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < width; ++x) {
            const PixelColor c = pixel(x, y);
            if (kind == PngKind::OneBit) {
                // The leftmost pixel takes the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte
                // 1.
                if (Red(c) >= 128)
                    row[static_cast<std::size_t>(x) / 8] |= static_cast<png_byte>(0x80 >> x % 8);
            } else if (kind == PngKind::Grey) {
                row[static_cast<std::size_t>(x)] = Red(c);
            } else {
                row[3 * static_cast<std::size_t>(x)] = Red(c);
                row[3 * static_cast<std::size_t>(x) + 1] = Green(c);
                row[3 * static_cast<std::size_t>(x) + 2] = Blue(c);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::filesystem::path FixtureFolder() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without the link, the folder is relative to the working directory. The choice is made before
    // the next call overwrites the error code.
    const std::filesystem::path folder =
        (error ? std::filesystem::path("build/bin") : self.parent_path()) / "bench-fixtures";
    std::filesystem::create_directories(folder, error);
    return folder;
}

bool WritePng(const std::filesystem::path &path, int width, int height, const PixelAt &pixel,
              PngKind kind) {
    // Only the name is checked, so a changed pattern or size takes effect once the old file is
    // deleted.
    if (std::filesystem::exists(path))
        return true;
    bool written = false;
    {
        // The inner scope closes the file before Finish renames it.
        File file(std::fopen(Partial(path).c_str(), "wb"));
        written = file && EncodePng(file.get(), width, height, pixel, kind);
    }
    return Finish(path, written);
}

bool WriteJpeg(const std::filesystem::path &path, int width, int height, const PixelAt &pixel,
               int quality) {
    if (std::filesystem::exists(path))
        return true;
    File file(std::fopen(Partial(path).c_str(), "wb"));
    if (!file)
        return false;
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    // The fixtures are ours and well formed; libjpeg's default error handler exits on failure.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file.get());
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space set above, and they reset the quality, so the
    // quality must follow them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const PixelColor c = pixel(x, y);
            row[3 * static_cast<std::size_t>(x)] = Red(c);
            row[3 * static_cast<std::size_t>(x) + 1] = Green(c);
            row[3 * static_cast<std::size_t>(x) + 2] = Blue(c);
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The deleter discards fclose's result, so buffered data is flushed first to learn whether it
    // was written.
    const bool written = std::fflush(file.get()) == 0;
    file.reset();
    return Finish(path, written);
}

bool WriteOneBitBmp(const std::filesystem::path &path, int width, int height,
                    const PixelAt &pixel) {
    if (std::filesystem::exists(path))
        return true;
    testing::BmpFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.bitsPerPixel = 1;
    fixture.palette = {kBlack, kWhite};
    // Palette index 0 is black and 1 is white; every colour other than exact black becomes white.
    fixture.pixel = [&](int x, int y) { return pixel(x, y) == kBlack ? 0u : 1u; };
    testing::WriteBytes(Partial(path), testing::MakeBmp(fixture));
    return Finish(path, true);
}

bool WriteAnimatedGif(const std::filesystem::path &path, int width, int height, int frames,
                      const FramePixelAt &pixel) {
    if (std::filesystem::exists(path))
        return true;
    GifWriter writer(width, height);
    for (int k = 0; k < frames; ++k) {
        Picture frame(width, height, kWhite, PictureExtent::Whole);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame.setPixel(x, y, pixel(x, y, k));
        writer.add(frame, 100);
    }
    // The bytes are fetched once, after the last frame has been added.
    testing::WriteBytes(Partial(path), writer.bytes());
    return Finish(path, true);
}

PixelColor ScreenshotPixel(int x, int y, int width, int height) {
    // A status bar, then a header panel, then rows of text on white, and a photo at the bottom.
    if (y < height / 30)
        return MakePixelColor(20, 20, 30);
    if (y < height / 6) {
        // Fades from 200 at the left edge to 81 at the right one when the width is 6000.
        const int shade = 200 - 120 * x / width;
        return MakePixelColor(static_cast<std::uint8_t>(shade), 90, 160);
    }
    if (y < height * 2 / 3) {
        // Lines repeat every 60 rows with ink in rows 16 to 44. Every seventh 18-pixel cell stays
        // blank like a word gap, the modulo 11 test breaks up the strokes, and a twentieth of the
        // width is left as margin on each side.
        const int line = (y - height / 6) % 60;
        const bool ink = line > 15 && line < 45 && (x / 18) % 7 != 0 &&
                         ((x * 7 + y * 3) % 11) < 6 && x > width / 20 && x < width * 19 / 20;
        return ink ? MakePixelColor(30, 30, 30) : kWhite;
    }
    const double u = static_cast<double>(x) / width;
    const double v = static_cast<double>(y) / height;
    // Maps a sine of -1 to 1 onto 0 to 255, so the rounded value fits a byte.
    const auto level = [](double value) {
        return static_cast<std::uint8_t>(std::lround(127.5 + 127.5 * std::sin(value)));
    };
    return MakePixelColor(level(9 * u + 3 * v), level(5 * u * v + 1), level(7 * v - 4 * u));
}

PixelColor DrawingPixel(int x, int y) {
    // The inequality acts as exclusive or between an ellipse around (42, 24) and a stripe in every
    // ninth column, so stripes are black outside and white inside: (42, 24) is black, (45, 24)
    // white.
    return ((x - 42) * (x - 42) + (y - 24) * (y - 24) * 3 < 400) != (x % 9 == 0) ? kBlack : kWhite;
}

} // namespace velabrin::bench
