#pragma once

// What the still-picture decoder and the animation's share of reading a GIF with giflib: feeding
// it the source's bytes, bounding the LZW data a frame may bring, and giflib's failures in the
// user's words. Private to this library.

#include "byte_source.h"
#include "load_result.h"

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace velabrin::gif_reading {

// The rows of an interlaced frame come in four passes: every eighth row from row 0, every eighth
// from row 4, every fourth from row 2, then the odd rows. These are counted over the frame's
// declared height; Qt's reader counts them over the part inside the screen, and misplaces the
// rows of frames of 3 or 4 rows, so it shows those two kinds of frame scrambled.
struct InterlacePass {
    std::int32_t first;
    std::int32_t step;
};
constexpr std::array<InterlacePass, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// No encoder spends more than 18 bits on a pixel: a clear code before every pixel, both 9 bits
// wide, is the most an undamaged stream of 8-bit indices can take. giflib resets its 4096-entry
// table on every clear code, so a hostile stream of nothing but clear codes costs about a second a
// megabyte; allowing the image data this much per pixel asked for, with room for giflib reading a
// sub-block ahead, keeps the work proportional to the pixels the frame declares.
constexpr std::uint64_t kMostDataBytesPerPixel = 3;
constexpr std::uint64_t kDataSlack = 4096;

LoadFailure Damaged(const std::string &what);
LoadFailure LibraryFailure(int error);
LoadFailure ReadFailure();

// Hands giflib the source's bytes front to back, and remembers why a read failed, which giflib's
// own error code does not tell: the file ended, the device failed, or the image data ran past
// what its pixels can need. The allowance starts at kDataSlack and grows with the pixels allowed;
// it is one for all the frames read through this input.
class GifInput {
public:
    explicit GifInput(ByteSource &source) : m_source(source) {}

    static int Read(GifFileType *gif, GifByteType *destination, int count) {
        return static_cast<GifInput *>(gif->UserData)->read(destination, count);
    }

    // From here on giflib reads a frame's LZW data: sub-blocks, each a length byte and as many
    // bytes after it, up to an empty one. endImageData() marks the end of that frame's data.
    void startImageData() {
        m_inImageData = true;
        m_blockLeft = 0;
        m_dataEnded = false;
    }
    void endImageData() { m_inImageData = false; }
    void allowPixels(std::int64_t pixels) {
        m_dataAllowance += kMostDataBytesPerPixel * static_cast<std::uint64_t>(pixels);
    }
    void allowBytes(std::uint64_t bytes) { m_dataAllowance += bytes; }

    bool ranOut() const { return m_ranOut; }
    bool readFailed() const { return m_readFailed; }
    bool dataEnded() const { return m_dataEnded; }
    bool tooMuchData() const { return m_tooMuchData; }

private:
    int read(GifByteType *destination, int count);

    ByteSource &m_source;
    std::uint64_t m_offset = 0;
    bool m_ranOut = false;
    bool m_readFailed = false;
    bool m_inImageData = false;
    int m_blockLeft = 0;
    bool m_dataEnded = false;
    std::uint64_t m_dataBytes = 0;
    std::uint64_t m_dataAllowance = kDataSlack;
    bool m_tooMuchData = false;
};

struct GifCloser {
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// Why giflib stopped before a frame's pixels.
LoadFailure FailureBeforeImageData(const GifInput &input, int error);

// Why giflib stopped inside a frame's pixels, screen row `row` not yet complete; `pass` is the
// interlacing's pass from 1, or 0.
LoadFailure FailureInRow(const GifInput &input, int error, std::int64_t row, int pass);

} // namespace velabrin::gif_reading
