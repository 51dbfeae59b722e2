#pragma once

#include "conversion_request.h"
#include "display_picture.h"
#include "picture.h"

namespace velabrin {

// Text goes onto the glass as it is seen, before the display's mounting turns it: these carry a
// picture to those upright pixels and back, the same way for the command line and the page.

// The glass of the request's display as seen, all light.
DisplayPixels BlankGlass(const ConversionRequest &request);

// What the request's conversion of the picture shows on the glass, as seen.
DisplayPixels GlassOf(const ConversionRequest &request, Picture picture);

// The picture whose conversion by the request shows these pixels on the glass: for the LPH7XXX
// its 84 × 49 drawing, whose skipped row a line of text must not fall into.
Picture PictureShowing(const ConversionRequest &request, const DisplayPixels &glass);

} // namespace velabrin
