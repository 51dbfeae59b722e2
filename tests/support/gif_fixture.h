#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace velabrin::testing {

// Animated GIFs of our choosing, written with giflib's encoder: what the animation's tests feed
// the decoder and ImageMagick alike.
struct GifColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct GifFrameDraft {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool interlaced = false;
    std::vector<GifColor> localTable;
    // The graphic control extension before the frame, unless `control` is false.
    bool control = true;
    int disposal = 0;     // 0 to 7, as the file stores it
    int transparent = -1; // the transparent index, or -1 for none
    int delay = 0;        // hundredths of a second
    // The index at (x, y) of the frame, rows top to bottom whatever the interlacing.
    std::function<std::uint8_t(int x, int y)> index = [](int, int) { return 0; };
};

struct AnimatedGifDraft {
    int width = 1;
    int height = 1;
    std::vector<GifColor> globalTable;
    int background = 0;
    bool loops = true; // the NETSCAPE2.0 extension, looping for ever
    std::vector<GifFrameDraft> frames;
};

std::vector<std::uint8_t> WriteAnimatedGif(const AnimatedGifDraft &draft);

// tests/data/animation/dez_quadros.gif, which the make_dez_quadros program writes.
AnimatedGifDraft DezQuadrosDraft();

} // namespace velabrin::testing
