/*
 * Turns and mirrors pictures between the upright view and the glass. Landing holds the geometry as
 * a map from an upright pixel to its glass pixel; Mount writes through that map and Unmount reads
 * through the same one, so they undo each other without a separate inverse formula. Both loop over
 * the upright's sides, which a quarter turn swaps relative to the glass.
 */
#include "display_mounting.h"

namespace velabrin {
namespace {

bool QuarterTurn(const Mounting &mounting) {
    return mounting.rotation == 90 || mounting.rotation == 270;
}

struct Point {
    int x;
    int y;
};

// Where the upright picture's pixel (x, y) lands on the glass, the upright being width × height.
Point Landing(const Mounting &mounting, int x, int y, int width, int height) {
    int gx = x, gy = y, gw = width, gh = height;
    switch (mounting.rotation) {
    case 90: // clockwise: the left column becomes the top row
        // For an upright 48 wide and 84 high, (0, 0) lands on (83, 0) and (0, 83) on (0, 0).
        gx = height - 1 - y;
        gy = x;
        gw = height;
        gh = width;
        break;
    case 180:
        gx = width - 1 - x;
        gy = height - 1 - y;
        break;
    case 270:
        gx = y;
        gy = width - 1 - x;
        gw = height;
        gh = width;
        break;
    default:
        break;
    }
    // The flips follow the turn, so they mirror within the turned sides gw and gh; using width and
    // height here would put pixels outside the glass after a quarter turn.
    if (mounting.flipHorizontal)
        gx = gw - 1 - gx;
    if (mounting.flipVertical)
        gy = gh - 1 - gy;
    return {gx, gy};
}

} // namespace

PictureSize UprightSize(const DisplayDescription &display, const Mounting &mounting) {
    return QuarterTurn(mounting) ? PictureSize{display.height, display.width}
                                 : PictureSize{display.width, display.height};
}

PictureSize ReadingSize(const DisplayDescription &display, const Mounting &mounting) {
    // A quarter turn leaves the 84 × 49 layout aside: the LPH7XXX's reading size is then 48 × 84.
    if (display.mapping == PictureMapping::SkippedRow && !QuarterTurn(mounting))
        return {kLayoutWidth, kLayoutHeight};
    return UprightSize(display, mounting);
}

DisplayPixels Mount(const DisplayPixels &upright, const Mounting &mounting) {
    if (mounting.none())
        return upright;
    const int width = upright.width(), height = upright.height();
    DisplayPixels glass =
        QuarterTurn(mounting) ? DisplayPixels(height, width) : DisplayPixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Point at = Landing(mounting, x, y, width, height);
            glass.setDark(at.x, at.y, upright.dark(x, y));
        }
    return glass;
}

DisplayPixels Unmount(const DisplayPixels &glass, const Mounting &mounting) {
    if (mounting.none())
        return glass;
    const bool quarter = QuarterTurn(mounting);
    // Landing expects the upright's sides, so they are worked back from the glass: 84 × 48 under a
    // quarter turn gives 48 × 84.
    const int width = quarter ? glass.height() : glass.width();
    const int height = quarter ? glass.width() : glass.height();
    DisplayPixels upright(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Point at = Landing(mounting, x, y, width, height);
            upright.setDark(x, y, glass.dark(at.x, at.y));
        }
    return upright;
}

} // namespace velabrin
