#pragma once

#include "load_result.h"
#include "picture.h"

#include <cstdint>
#include <optional>

namespace velabrin {

// How a stored picture is turned to be seen upright: the values of Exif's orientation tag.
// Cameras store a portrait photo on its side and say so here.
enum class Orientation : std::uint8_t {
    Upright = 1,
    Mirrored = 2, // left and right swapped
    Turned180 = 3,
    MirroredVertically = 4,
    Transposed = 5, // mirrored about the top-left to bottom-right diagonal
    TurnedClockwise = 6,
    Transversed = 7, // mirrored about the other diagonal
    TurnedAnticlockwise = 8,
};

struct Position {
    std::int32_t x;
    std::int32_t y;
};

// Where the stored pixel (x, y) of a width × height picture lands once the picture is upright.
constexpr Position UprightPosition(Orientation orientation, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height) {
    switch (orientation) {
    case Orientation::Upright:
        break;
    case Orientation::Mirrored:
        return {width - 1 - x, y};
    case Orientation::Turned180:
        return {width - 1 - x, height - 1 - y};
    case Orientation::MirroredVertically:
        return {x, height - 1 - y};
    case Orientation::Transposed:
        return {y, x};
    case Orientation::TurnedClockwise:
        return {height - 1 - y, x};
    case Orientation::Transversed:
        return {height - 1 - y, width - 1 - x};
    case Orientation::TurnedAnticlockwise:
        return {y, width - 1 - x};
    }
    return {x, y};
}

// Whether the upright picture's rows are the stored picture's columns.
constexpr bool SwapsSides(Orientation orientation) {
    return orientation >= Orientation::Transposed;
}

// Where a decoder puts a picture's pixels as it decodes them, so that neither it nor the sink
// need hold the whole picture: the surface keeps its corner, the preparation averages rows as
// they come.
class PixelSink {
public:
    virtual ~PixelSink() = default;

    // A decoder that can reduce a picture cheaply while decoding it (JPEG's DCT scaling) may
    // deliver it reduced in the same proportions, its longer side no shorter than this; 0 asks
    // for the stored size.
    virtual std::int32_t reducibleTo() const { return 0; }

    // Called once, before any pixel, with the size the pixels come at, in the order they are
    // stored, and how to turn them upright. A failure refuses the picture before it is decoded.
    virtual std::optional<LoadFailure> begin(std::int32_t width, std::int32_t height,
                                             Orientation orientation) = 0;

    // The stored rows from the top, and columns from the left, that this sink keeps; valid
    // after begin. A decoder need give no pixel beyond them, and may stop as soon as it has given
    // every pixel of these rows it has.
    virtual std::int32_t keptRows() const = 0;
    virtual std::int32_t keptColumns() const = 0;

    // `count` pixels of stored row y, from column x on, all within the kept rows and columns.
    // Rows may come in any order (interlaced passes, bottom-up bitmaps) and in pieces, but each
    // pixel at most once. kNoPixel marks a transparent one; a pixel never given stays uncovered.
    virtual void put(std::int32_t x, std::int32_t y, const PixelColor *colors,
                     std::int32_t count) = 0;
};

} // namespace velabrin
