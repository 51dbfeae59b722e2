#include "window_text.h"

#include "builtin_fonts.h"
#include "conversion_request.h"
#include "display_reading.h"
#include "text_picture.h"

namespace velabrin {

namespace {

// The core's reasons are phrases; the window writes sentences.
QString Sentence(QString phrase) {
    if (!phrase.isEmpty())
        phrase[0] = phrase[0].toUpper();
    return phrase + u'.';
}

} // namespace

GlyphFont FontOf(const WindowText &text) {
    return ScaledFont(*BuiltinFont(kBuiltinFonts.at(text.font).word), text.factor);
}

std::optional<QString> MissingCharactersProblem(const WindowText &text, const GlyphFont &font) {
    const std::u32string missing = MissingCharacters(font, text.text);
    if (missing.empty())
        return std::nullopt;
    return Sentence(
        QString::fromStdString(MissingCharactersReason(kBuiltinFonts.at(text.font).word, missing)));
}

std::optional<QString> GlassPlacementProblem(const GlyphFont &font, const TextPlacement &placement,
                                             PictureSize glass) {
    if (auto problem = PlacementProblem(font, placement, glass.width, glass.height))
        return Sentence(QString::fromStdString(*problem));
    return std::nullopt;
}

PictureSurface SurfaceWithText(const PictureSurface &surface, const DisplayDescription &display,
                               const Mounting &mounting, const GlyphFont &font,
                               const WindowText &text) {
    // Read from the window's own surface, not from its picture alone: where the picture does not
    // reach, the desktop's background is what the conversion reads.
    DisplayPixels glass = Unmount(ReadDisplayPixels(surface, display, mounting), mounting);
    DrawText(glass, font, text.text, text.placement);
    ConversionRequest request;
    request.display = display;
    request.mounting = mounting;
    PictureSurface withText(surface.background(), ReadingCorner(display, mounting));
    withText.SetPicture(PictureShowing(request, glass));
    return withText;
}

} // namespace velabrin
