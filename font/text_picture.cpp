#include "text_picture.h"

#include "bitmap_loader.h"
#include "byte_source.h"
#include "display_mounting.h"
#include "display_reading.h"
#include "picture_builder.h"

namespace velabrin {

DisplayPixels BlankGlass(const ConversionRequest &request) {
    const PictureSize size = UprightSize(request.display, request.mounting);
    return DisplayPixels(size.width, size.height);
}

DisplayPixels GlassOf(const ConversionRequest &request, Picture picture) {
    const Conversion conversion = Convert(request, std::move(picture));
    // The conversion's own bytes always have the display's count.
    return Unmount(*DisplayFromBytes(request.display, conversion.bytes, request.invert),
                   request.mounting);
}

Picture PictureShowing(const ConversionRequest &request, const DisplayPixels &glass) {
    const std::vector<std::uint8_t> bitmap = EncodePictureFor(request.display, glass);
    // A bitmap of our own making, of the display's size: it always decodes. The bitmap decoder
    // alone reads it, which the web page has too (it leaves the other kinds to the browser).
    MemoryByteSource source(bitmap.data(), bitmap.size());
    PictureBuilder builder(PictureExtent::SurfaceCorner, PictureKind::Bitmap,
                           ReadingCorner(request.display, request.mounting));
    (void)DecodeBitmap(source, builder);
    return builder.take();
}

} // namespace velabrin
