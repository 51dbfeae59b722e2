#pragma once

#include "display_description.h"
#include "display_picture.h"

#include <optional>

namespace velabrin {

// A display mounted turned or mirrored: the picture, drawn as the glass is seen, is turned by
// `rotation` degrees clockwise and then mirrored, as the last step before it becomes bytes, so
// that the controller's rows and columns draw it the right way up.
struct Mounting {
    int rotation = 0;            // 0, 90, 180 or 270
    bool flipHorizontal = false; // left and right swapped
    bool flipVertical = false;   // top and bottom swapped

    bool none() const { return rotation == 0 && !flipHorizontal && !flipVertical; }
    bool operator==(const Mounting &other) const {
        return rotation == other.rotation && flipHorizontal == other.flipHorizontal &&
               flipVertical == other.flipVertical;
    }
};

constexpr bool IsRotation(int degrees) {
    return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// The picture a conversion for the mounted display reads: the display's picture (its layout's,
// for the LPH7XXX's skipped row), its sides swapped by a quarter turn.
struct PictureSize {
    int width;
    int height;
};
PictureSize ReadingSize(const DisplayDescription &display, const Mounting &mounting);
// The upright picture's pixels, before mounting: the display's sides, swapped by a quarter turn.
PictureSize UprightSize(const DisplayDescription &display, const Mounting &mounting);

// The glass's pixels for an upright picture of UprightSize, and back.
DisplayPixels Mount(const DisplayPixels &upright, const Mounting &mounting);
DisplayPixels Unmount(const DisplayPixels &glass, const Mounting &mounting);

} // namespace velabrin
