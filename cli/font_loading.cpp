/*
 * Finds the font for a text and works out which characters that font must hold. LoadFont first
 * takes the --font word as a built-in font's name and only then as a file path; either way the
 * result is a GlyphFont, or nothing with a reason. TextCharacters gives a character set in the
 * form LoadFont takes.
 */
#include "font_loading.h"

#include "builtin_fonts.h"
#include "character_set.h"
#include "font_file.h"
#include "input_file.h"
#include "text_drawing.h"
#include "utf8.h"

#include <algorithm>
#include <filesystem>
#include <variant>

namespace velabrin {
namespace {

// Null means the word names no built-in font, and LoadFont then reads it as a path. The pointer
// leads into kBuiltinFonts, so nobody frees it.
const BuiltinFontChoice *BuiltinChoice(const std::string &word) {
    const auto found =
        std::find_if(kBuiltinFonts.begin(), kBuiltinFonts.end(),
                     [&](const BuiltinFontChoice &font) { return word == font.word; });
    return found != kBuiltinFonts.end() ? &*found : nullptr;
}

std::optional<GlyphFont> LoadBuiltinFont(const BuiltinFontChoice &choice, int size,
                                         const std::u32string &characters, std::string &problem) {
    // The result is dereferenced at once, so BuiltinFont must know every word listed in
    // kBuiltinFonts.
    const GlyphFont &drawn = *BuiltinFont(choice.word);
    // Our fonts are bitmaps of one size: a larger one is each pixel made a square block.
    if (size != 0 && size % drawn.height != 0) {
        problem = std::string("a fonte ") + choice.word + " tem " + std::to_string(drawn.height) +
                  " pixels de altura; --size pede um múltiplo deles (" +
                  std::to_string(drawn.height) + ", " + std::to_string(2 * drawn.height) + ", " +
                  std::to_string(3 * drawn.height) + "...)";
        return std::nullopt;
    }
    // Checked before the font is cut down, so the message can name the characters it lacks.
    if (const std::u32string missing = MissingCharacters(drawn, characters); !missing.empty()) {
        problem = MissingCharactersReason(choice.word, missing);
        return std::nullopt;
    }
    // Cut down first, then enlarged, so only the glyphs kept are scaled. For a font 8 pixels high,
    // size 24 gives a factor of 3.
    return ScaledFont(FontOfCharacters(drawn, characters), size / drawn.height);
}

} // namespace

std::optional<GlyphFont> LoadFont(const FontArguments &arguments, const std::u32string &characters,
                                  std::string &problem) {
    // Built-in names win over files of the same name; a path such as "./name" still reaches the
    // file, since the lookup compares whole words.
    const std::string word = arguments.font.value_or(kSmallFontWord);
    if (const BuiltinFontChoice *choice = BuiltinChoice(word))
        return LoadBuiltinFont(*choice, arguments.size, characters, problem);
    // Opened once and read whole, bounded: a FIFO or a device gets no second look.
    auto read = ReadSmallFile(std::filesystem::u8path(word), kLargestFontFile);
    if (auto *failure = std::get_if<FileFailure>(&read)) {
        problem = word + ": " +
                  (failure->problem == FileProblem::TooLarge
                       ? "o arquivo passa de " + std::to_string(kLargestFontFile / (1024 * 1024)) +
                             " MB, mais do que uma fonte para display"
                       : failure->reason);
        return std::nullopt;
    }
    const std::string &text = std::get<std::string>(read);
    // Conversion to uint8_t keeps each byte's value even where char is signed: 0xFF is -1 as a
    // char and becomes 255 again.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    FontFileProblem fileProblem;
    std::optional<GlyphFont> font = LoadFontFile(bytes, arguments.size, characters, fileProblem);
    if (!font)
        problem = word + ": " + fileProblem.reason;
    return font;
}

std::optional<std::u32string> TextCharacters(const std::u32string &text, std::string &problem) {
    const std::u32string drawn = DrawnCharacters(text);
    if (drawn.empty()) {
        problem = "--text: o texto está vazio";
        return std::nullopt;
    }
    // CharactersOfText reads UTF-8, so the drawn characters are encoded again before it sees them.
    std::string utf8;
    for (const char32_t code : drawn)
        utf8 += Utf8Of(code);
    std::optional<std::u32string> characters = CharactersOfText(utf8, problem);
    if (!characters)
        problem = "--text: " + problem;
    return characters;
}

} // namespace velabrin
