// libFuzzer entry point for reading generated code back: any text must give either six whole
// banks or a line and a reason, never a crash, a sanitizer report or a hang.

#include "code_reader.h"
#include "display_picture.h"

#include "bitmap_loader.h"
#include "generator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const CodeReading reading = ReadCode(text);
    if (!reading.ok()) {
        Require(reading.bytes.empty(), "a refusal gives no bytes");
        const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
        Require(reading.line >= 1 && reading.line <= lines, "a refusal names a line of the text");
        return 0;
    }
    Require(reading.bytes.size() == static_cast<std::size_t>(kBankCount * kBankColumns),
            "code read whole gives six banks of 84 bytes");

    // The picture made from the bytes converts to code that reads back as the same bytes.
    const auto pixels = DisplayFromBytes(reading.bytes, false);
    Require(pixels.has_value(), "six banks make a picture");
    const std::vector<std::uint8_t> bitmap = EncodeDisplayBitmap(*pixels);
    LoadResult loaded = DecodeBitmap(bitmap.data(), bitmap.size());
    Require(loaded.ok(), "the written bitmap decodes");
    GeneratorState state;
    PictureSurface surface(kWhite);
    surface.SetPicture(loaded.takePicture());
    const FixedCodeOptions options(Language::Assembler, NumberBase::Decimal, false, true);
    StringCodeText code;
    Generator generator(state, surface, options, code);
    generator.ConvertImage();
    Require(generator.bytes() == reading.bytes, "the picture converts to the bytes it came from");
    Require(ReadCode(code.text()).bytes == reading.bytes, "the new code reads back alike");
    return 0;
}
