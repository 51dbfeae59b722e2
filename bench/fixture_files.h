#pragma once

#include "picture.h"

#include <filesystem>
#include <functional>
#include <string>

namespace velabrin::bench {

// A pixel of a fixture, by position.
using PixelAt = std::function<PixelColor(int x, int y)>;

// The folder the benchmarks keep their fixtures in, beside the programs: the large ones take
// seconds to write, so they are written once.
std::filesystem::path FixtureFolder();

enum class PngKind { Rgb, Grey, OneBit };

// Writes the file unless it is already there; false when it cannot be written. Grey PNG files
// take the red channel; JPEG files are baseline, 4:2:0.
bool WritePng(const std::filesystem::path &path, int width, int height, const PixelAt &pixel,
              PngKind kind = PngKind::Rgb);
bool WriteJpeg(const std::filesystem::path &path, int width, int height, const PixelAt &pixel,
               int quality = 90);
bool WriteOneBitBmp(const std::filesystem::path &path, int width, int height, const PixelAt &pixel);
// An animated GIF of `frames` black-and-white frames, each a full frame with a delay of 100 ms;
// frame k's pixel (x, y) is pixel(x, y, k).
using FramePixelAt = std::function<PixelColor(int x, int y, int frame)>;
bool WriteAnimatedGif(const std::filesystem::path &path, int width, int height, int frames,
                      const FramePixelAt &pixel);

// A phone's screenshot: flat panels, a gradient, lines of "text" and a photo-like corner, so
// that it compresses as such pictures do.
PixelColor ScreenshotPixel(int x, int y, int width, int height);
// A drawing of the surface's size, black on white.
PixelColor DrawingPixel(int x, int y);

} // namespace velabrin::bench
