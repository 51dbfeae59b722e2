// libFuzzer entry point for reading generated code back: any text must give either six whole
// banks, or the pictures' names when it holds several, or a line and a reason; never a crash, a
// sanitizer report or a hang.

#include "code_reader.h"
#include "display_picture.h"
#include "font_code_reader.h"
#include "font_tables.h"

#include "bitmap_loader.h"
#include "conversion_request.h"
#include "display_reading.h"
#include "picture_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace velabrin;

// libFuzzer keeps an input only when the run dies, so a broken promise must abort.
void Require(bool holds, const char *promise) {
    if (!holds) {
        std::fprintf(stderr, "code_reader_fuzzer: broken promise: %s\n", promise);
        std::abort();
    }
}

// Any text read as font tables gives a sound font or a line and a reason; a font read writes
// tables that read back as the same glyphs.
void TryFontReader(std::string_view text) {
    const FontReading reading = ReadFontCode(text, std::nullopt, false);
    if (!reading.ok()) {
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Require(!reading.reason.empty() && reading.line >= 0 && reading.line <= lines,
                "a refused font has a reason and a line of the text, or none");
        return;
    }
    const GlyphFont &font = *reading.font;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        Require(font.glyphs[i].pixels.height() == font.height &&
                    (i == 0 || font.glyphs[i - 1].code < font.glyphs[i].code),
                "a font read has glyphs of its height, ascending");
    ConversionRequest request;
    request.form = CodeForm::Stdint;
    request.display = DisplayNamedInCode(text).value_or(kLph7xxxDisplay);
    if (CheckFontRequest(request, font))
        return;
    const FontReading again = ReadFontCode(FontTablesText(request, font), request.display, false);
    Require(again.ok() && again.font->glyphs.size() == font.glyphs.size(),
            "a font read writes tables that read back");
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        Require(again.font->glyphs[i].code == font.glyphs[i].code &&
                    again.font->glyphs[i].pixels == font.glyphs[i].pixels,
                "a font read back keeps its glyphs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    TryFontReader(text);
    // A text that names another display is read for it, as --decode reads it.
    const DisplayDescription display = DisplayNamedInCode(text).value_or(kLph7xxxDisplay);
    const CodeReading reading = ReadCode(text, std::nullopt, display);
    const std::size_t wholeBanks = DisplayByteCount(display);
    if (!reading.ok())
        Require(reading.bytes.empty(), "a refusal gives no bytes");
    if (reading.problem == CodeReading::Problem::Code) {
        Require(reading.names.empty(), "code refused gives no names");
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Require(reading.line >= 1 && reading.line <= lines, "a refusal names a line of the text");
        return 0;
    }
    if (reading.problem == CodeReading::Problem::SeveralPictures) {
        Require(reading.names.size() >= 2, "several pictures have their names");
        // Names are identifiers, with no comma of their own.
        Require(std::count(reading.reason.begin(), reading.reason.end(), ',') < 20,
                "a reason lists at most 20 names");
        // The first and last stand for the rest.
        for (const std::string &name : {reading.names.front(), reading.names.back()}) {
            const CodeReading picked = ReadCode(text, std::string_view(name), display);
            Require(picked.ok() && picked.bytes.size() == wholeBanks,
                    "each picture named is read by its name");
        }
        return 0;
    }
    Require(reading.ok(), "without a name, only the code or several pictures are refused");
    Require(reading.bytes.size() == wholeBanks, "code read whole gives the display's bytes");
    Require(reading.names.size() <= 1, "code read without a name holds one picture");
    if (!reading.names.empty())
        Require(ReadCode(text, std::string_view(reading.names[0]), display).bytes == reading.bytes,
                "the one picture reads alike by its name");

    // The picture made from the bytes converts to code that reads back as the same bytes.
    const auto pixels = DisplayFromBytes(display, reading.bytes, false);
    Require(pixels.has_value(), "the display's bytes make a picture");
    const std::vector<std::uint8_t> bitmap = EncodePictureFor(display, *pixels);
    MemoryByteSource source(bitmap.data(), bitmap.size());
    PictureBuilder builder(PictureExtent::SurfaceCorner, PictureKind::Bitmap,
                           ReadingCorner(display, Mounting{}));
    Require(!DecodeBitmap(source, builder), "the written bitmap decodes");
    ConversionRequest request;
    request.language = Language::Assembler;
    request.base = NumberBase::Decimal;
    request.imageOnly = true;
    request.display = display;
    const Conversion conversion = Convert(request, builder.take());
    Require(conversion.bytes == reading.bytes, "the picture converts to the bytes it came from");
    Require(ReadCode(conversion.code, std::nullopt, display).bytes == reading.bytes,
            "the new code reads back alike");
    return 0;
}
