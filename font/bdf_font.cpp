/*
 * Turns the text of a BDF font into a GlyphFont of the requested characters and, separately,
 * builds a title from the font's properties. Reading is one forward pass: the font level passes
 * control to the glyph level at STARTCHAR, and that one to the row level at BITMAP, all taking
 * lines from one shared position. A refusal puts its reason in `problem`; an empty glyph without a
 * reason is only one left out. The title does not go through the reader: it scans the properties
 * block by itself and ignores what it cannot use.
 */
#include "bdf_font.h"

#include "hex_digit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velabrin {
namespace {

// A line's words, split at spaces and tabs.
std::vector<std::string_view> Words(std::string_view line) {
    // The words are views into `line`, not copies, so they are good only while the text behind it
    // lives.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        // Blanks at the end of a line make no empty word, and a blank line gives an empty list,
        // which callers must rule out before they take words[0].
        if (start == std::string_view::npos)
            break;
        // For the last word the search gives npos, the largest size_t, and the minimum turns that
        // into the line's end.
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// A whole word as a decimal int. from_chars takes a minus sign but no plus sign, and reports a
// number too large for int as an error. It would read "12x" as 12, so the word counts only when
// the reading stops at its end.
std::optional<int> Number(std::string_view word) {
    int value = 0;
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A box as BBX and FONTBOUNDINGBOX give it: its size, then where its bottom left corner is from
// the pen on the baseline.
struct Box {
    int width = 0;
    int height = 0;
    int left = 0;
    int bottom = 0;
};

// The box of a BBX or FONTBOUNDINGBOX line; nothing past the sides a glyph may have, which also
// keeps the sums of its numbers far from overflowing.
std::optional<Box> BoxOf(const std::vector<std::string_view> &words) {
    // A line without exactly five words leaves all four values empty, so the one test below
    // refuses a wrong count and a bad number alike.
    std::optional<int> values[4];
    for (int i = 0; i < 4; ++i)
        values[i] = words.size() == 5 ? Number(words[i + 1]) : std::nullopt;
    const auto within = [](const std::optional<int> &value, int low) {
        return value && *value >= low && *value <= kLargestBdfGlyphSide;
    };
    // Sizes run from 0 to 1024 and offsets from -1024 to 1024, so height plus bottom stays between
    // -1024 and 2048.
    if (!within(values[0], 0) || !within(values[1], 0) ||
        !within(values[2], -kLargestBdfGlyphSide) || !within(values[3], -kLargestBdfGlyphSide))
        return std::nullopt;
    return Box{*values[0], *values[1], *values[2], *values[3]};
}

// The numbers in the message come from the constant that BoxOf tests, so the two stay in step when
// the limit changes.
std::string BoxRule(std::string_view key) {
    return std::string(key) + " deve ter largura e altura de 0 a " +
           std::to_string(kLargestBdfGlyphSide) + " e deslocamentos de no máximo " +
           std::to_string(kLargestBdfGlyphSide);
}

// One object reads one text once: the position only moves forward, so a second read() would go on
// from where the first stopped. It holds a view of the text and a reference to the characters, and
// both must outlive it.
class BdfReader {
public:
    BdfReader(std::string_view text, const std::u32string &characters)
        : m_text(text), m_characters(characters) {}

    std::optional<GlyphFont> read(std::string &problem) {
        // The order of the tests matters: there must be a line, then a word in it, before the
        // first word can be looked at.
        if (!nextLine() || Words(m_line).empty() || Words(m_line)[0] != "STARTFONT") {
            problem = "o arquivo não é uma fonte BDF (não começa com STARTFONT)";
            return std::nullopt;
        }
        // Optionals keep a stated 0 apart from a metric the file does not give.
        std::optional<int> ascent, descent, boxHeight, boxBottom;
        std::string name;
        std::vector<GlyphInk> inks;
        // A font may draw a character twice; the first drawing is the one kept, whatever order
        // the glyphs are sorted in later.
        std::set<char32_t> drawn;
        bool ended = false;
        while (!ended && nextLine()) {
            const std::vector<std::string_view> words = Words(m_line);
            if (words.empty())
                continue;
            const std::string_view key = words[0];
            if (key == "FONT" && words.size() > 1) {
                // The name is the rest of the line from its first word, spaces and all; a search
                // for that word would find it in FONT itself when it starts like it.
                name = std::string(m_line.substr(words[1].data() - m_line.data()));
            } else if (key == "FONTBOUNDINGBOX") {
                const std::optional<Box> box = BoxOf(words);
                if (!box)
                    return fail(problem, BoxRule(key));
                // Only the height and the bottom are kept, for the case of a missing metric after
                // the loop.
                boxHeight = box->height;
                boxBottom = box->bottom;
            } else if ((key == "FONT_ASCENT" || key == "FONT_DESCENT") && words.size() == 2) {
                const std::optional<int> value = Number(words[1]);
                if (!value || *value < 0 || *value > kLargestBdfGlyphSide)
                    return fail(problem, std::string(key) + " deve ser um número de 0 a " +
                                             std::to_string(kLargestBdfGlyphSide));
                (key == "FONT_ASCENT" ? ascent : descent) = value;
            } else if (key == "STARTCHAR") {
                std::optional<GlyphInk> ink = readGlyph(problem);
                // An empty `ink` has two meanings, and `problem` tells them apart: with a reason
                // the whole file is refused, without one the glyph was just not wanted. This works
                // only if `problem` was empty when reading began.
                if (!problem.empty())
                    return std::nullopt;
                if (ink && drawn.insert(ink->code).second)
                    inks.push_back(std::move(*ink));
            } else if (key == "ENDFONT") {
                // Nothing after ENDFONT is read, so text that follows it cannot cause a refusal.
                ended = true;
            }
        }
        // The loop also stops when the text runs out; the flag tells a complete file from a cut
        // one.
        if (!ended)
            return fail(problem, "o arquivo termina antes de ENDFONT");
        // A stated metric stands; only a missing one comes from the box.
        if (!ascent || !descent) {
            if (!boxHeight || !boxBottom)
                return fail(problem, "faltam FONT_ASCENT e FONT_DESCENT, e FONTBOUNDINGBOX");
            // FONTBOUNDINGBOX 6 8 0 -1 gives an ascent of 8 - 1 = 7 and a descent of 1, together
            // the height of the box.
            if (!ascent)
                ascent = std::clamp(*boxHeight + *boxBottom, 0, kLargestBdfGlyphSide);
            // A box wholly above the baseline, with a bottom of 2 say, would give a descent of -2;
            // the clamp makes it 0.
            if (!descent)
                descent = std::clamp(-*boxBottom, 0, kLargestBdfGlyphSide);
        }
        return BuildGlyphFont(name, *ascent, *descent, std::move(inks));
    }

private:
    // At the end of the text the line and its number stay as they were, so a message about a cut
    // file names the last line there is.
    bool nextLine() {
        if (m_at >= m_text.size())
            return false;
        const std::size_t end = std::min(m_text.find('\n', m_at), m_text.size());
        m_line = m_text.substr(m_at, end - m_at);
        // Words splits at spaces and tabs only, so in a file with CRLF ends a kept '\r' would make
        // "ENDFONT\r" match no key.
        if (!m_line.empty() && m_line.back() == '\r')
            m_line.remove_suffix(1);
        // After a last line without a newline this is one past the size, which the test at the top
        // allows for. A text that ends in a newline gives no extra empty line.
        m_at = end + 1;
        ++m_lineNumber;
        return true;
    }

    // The result type converts to an empty optional of any kind, so `return fail(...)` serves
    // functions with different results. readRows returns a bool and calls this for the message
    // alone.
    std::nullopt_t fail(std::string &problem, const std::string &reason) const {
        problem =
            "a fonte BDF está corrompida na linha " + std::to_string(m_lineNumber) + ": " + reason;
        return std::nullopt;
    }

    // The glyph from STARTCHAR to ENDCHAR; nothing for one not asked for or not encoded, and
    // nothing with `problem` set for one that breaks the rules.
    std::optional<GlyphInk> readGlyph(std::string &problem) {
        // ENCODING, DWIDTH and BBX may come in any order, since they are put together only at
        // ENDCHAR. BITMAP alone needs BBX before it, because the box says how many rows to read
        // and how wide they are.
        std::optional<int> encoding, advance;
        std::optional<GlyphInk> box;
        while (nextLine()) {
            const std::vector<std::string_view> words = Words(m_line);
            if (words.empty())
                continue;
            const std::string_view key = words[0];
            if (key == "ENCODING") {
                // Only the first number counts: "ENCODING -1 200" reads as -1, a valid number that
                // makes the glyph unwanted at ENDCHAR.
                encoding = words.size() > 1 ? Number(words[1]) : std::nullopt;
                if (!encoding)
                    return fail(problem, "ENCODING deve ser um número");
            } else if (key == "DWIDTH") {
                // Both the horizontal and the vertical step must be there, but only the horizontal
                // one is read.
                advance = words.size() == 3 ? Number(words[1]) : std::nullopt;
                if (!advance || *advance < 0 || *advance > kLargestBdfGlyphSide)
                    return fail(problem, "DWIDTH deve ter uma largura de 0 a " +
                                             std::to_string(kLargestBdfGlyphSide));
            } else if (key == "BBX") {
                box = readBox(words, problem);
                if (!box)
                    return std::nullopt;
            } else if (key == "BITMAP") {
                if (!box)
                    return fail(problem, "BITMAP antes de BBX");
                if (!readRows(*box, problem))
                    return std::nullopt;
            } else if (key == "ENDCHAR") {
                if (!encoding || !box)
                    return fail(problem, "um caractere sem ENCODING ou sem BBX");
                // The sign is tested first because the cast would turn -1 into 0xFFFFFFFF. The
                // choice falls only here, after the rows were read, so a broken glyph refuses the
                // file even when nobody asked for it.
                const bool wanted =
                    *encoding >= 0 &&
                    m_characters.find(static_cast<char32_t>(*encoding)) != std::u32string::npos;
                if (!wanted)
                    return std::nullopt;
                box->code = static_cast<char32_t>(*encoding);
                // Without a DWIDTH the glyph advances by the width of its box.
                box->advance = advance.value_or(box->width);
                return box;
            } else if (key == "ENDFONT" || key == "STARTCHAR") {
                // Either key here means that ENDCHAR is missing, so it ends in the same refusal as
                // running out of lines.
                break;
            }
        }
        return fail(problem, "um caractere sem ENDCHAR");
    }

    std::optional<GlyphInk> readBox(const std::vector<std::string_view> &words,
                                    std::string &problem) {
        const std::optional<Box> box = BoxOf(words);
        if (!box)
            return fail(problem, BoxRule(words[0]));
        // The code and the advance are not known here; readGlyph fills them in at ENDCHAR.
        GlyphInk ink;
        ink.width = box->width;
        ink.height = box->height;
        ink.left = box->left;
        // The top edge as a distance above the baseline: BBX 5 7 0 -2 gives 7 - 2 = 5, five rows
        // above the baseline and two below.
        ink.top = box->height + box->bottom;
        // One entry per pixel, row after row, all 0 until readRows fills them. The limits in BoxOf
        // keep this to 1024 × 1024 = 1048576 entries.
        ink.dark.assign(static_cast<std::size_t>(ink.width) * ink.height, 0);
        return ink;
    }

    // A row is hexadecimal, the leftmost pixel in the first digit's high bit, padded to a whole
    // byte.
    bool readRows(GlyphInk &ink, std::string &problem) {
        // The division must come before the multiplication: a width of 5 gives 12 / 8 * 2 = 2
        // digits, and a width of 9 gives 16 / 8 * 2 = 4.
        const std::size_t digits = (static_cast<std::size_t>(ink.width) + 7) / 8 * 2;
        // Each line taken here counts as a row; a blank one is refused, not skipped as it is
        // between keys.
        for (int y = 0; y < ink.height; ++y) {
            if (!nextLine()) {
                fail(problem, "o arquivo termina dentro de um BITMAP");
                return false;
            }
            const std::vector<std::string_view> words = Words(m_line);
            // ENDCHAR would fail the hexadecimal test below too. It is caught apart so that the
            // message can say how many rows came, which is `y`, against how many the box asks for.
            if (words.size() == 1 && words[0] == "ENDCHAR") {
                fail(problem, "o BITMAP tem " + std::to_string(y) +
                                  (y == 1 ? " linha" : " linhas") + ", e o BBX pede " +
                                  std::to_string(ink.height));
                return false;
            }
            // A row may be longer than needed if its digits are even in number; the extra ones
            // must still be hexadecimal, but no pixel is taken from them.
            if (words.size() != 1 || words[0].size() < digits || words[0].size() % 2 != 0 ||
                std::any_of(words[0].begin(), words[0].end(),
                            [](char c) { return HexDigitValue(c) < 0; })) {
                fail(problem, "uma linha do BITMAP deve ter " + std::to_string(digits) +
                                  " algarismos hexadecimais");
                return false;
            }
            for (int x = 0; x < ink.width; ++x) {
                // A digit holds four pixels: column 5 is in digit 5 / 4 = 1, at bit 3 - 5 % 4 = 2.
                const int digit = HexDigitValue(words[0][static_cast<std::size_t>(x) / 4]);
                ink.dark[static_cast<std::size_t>(y) * ink.width + x] = (digit >> (3 - x % 4)) & 1;
            }
        }
        return true;
    }

    std::string_view m_text;
    const std::u32string &m_characters;
    std::size_t m_at = 0;
    std::string_view m_line;
    int m_lineNumber = 0;
};

// A BDF file's properties by name, their values as written: a string without its quotes.
std::vector<std::pair<std::string_view, std::string_view>> BdfProperties(std::string_view bdf) {
    // Keys and values are views into the caller's text, so the list must not outlive it.
    std::vector<std::pair<std::string_view, std::string_view>> properties;
    bool inside = false;
    while (!bdf.empty()) {
        const std::size_t end = std::min(bdf.find('\n'), bdf.size());
        std::string_view line = bdf.substr(0, end);
        // On a last line without a newline, `end` + 1 would go past the text, which remove_prefix
        // does not allow.
        bdf.remove_prefix(std::min(end + 1, bdf.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        // A key that stands alone takes the whole line, and its value comes out empty.
        const std::size_t keyEnd = std::min(line.find_first_of(" \t"), line.size());
        const std::string_view key = line.substr(0, keyEnd);
        if (key == "STARTPROPERTIES") {
            inside = true;
        } else if (key == "ENDPROPERTIES" || key == "STARTCHAR") {
            // Stopping at STARTCHAR too keeps a font without a properties block from being scanned
            // through all its glyphs.
            break;
        } else if (inside) {
            std::string_view value = line.substr(keyEnd);
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            properties.emplace_back(key, value);
        }
    }
    return properties;
}

} // namespace

std::string BdfFontTitle(std::string_view bdf, int height) {
    std::string_view family, addStyle, weight, slant, setWidth;
    std::optional<double> pixels, points, resolution;
    // Whole numbers, as the format writes them; in floating point below, where no value a file
    // gives overflows.
    const auto number = [](std::string_view text) -> std::optional<double> {
        // More lenient than Number: text after the digits is ignored, so "14px" gives 14, and a
        // number that does not fit counts as missing.
        long long value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() ? std::optional(static_cast<double>(value)) : std::nullopt;
    };
    // When a key appears twice, its last value stands.
    for (const auto &[key, value] : BdfProperties(bdf)) {
        if (key == "FAMILY_NAME")
            family = value;
        else if (key == "ADD_STYLE_NAME")
            addStyle = value;
        else if (key == "WEIGHT_NAME")
            weight = value;
        else if (key == "SLANT")
            slant = value;
        else if (key == "SETWIDTH_NAME")
            setWidth = value;
        else if (key == "PIXEL_SIZE")
            pixels = number(value);
        else if (key == "POINT_SIZE")
            points = number(value);
        else if (key == "RESOLUTION_Y")
            resolution = number(value);
    }
    const auto first = [](std::string_view word, std::string_view letters) {
        return !word.empty() && letters.find(word.front()) != std::string_view::npos;
    };
    // Spaces inside the free-form parts would read as more parts.
    const auto dashed = [](std::string_view word) {
        std::string text(word);
        std::replace(text.begin(), text.end(), ' ', '-');
        return text;
    };
    std::vector<std::string> parts;
    // A value that begins with N, such as "Normal", adds nothing to the style.
    if (!addStyle.empty() && !first(addStyle, "Nn"))
        parts.push_back(dashed(addStyle));
    // Only the first letter is looked at: "Bold" with a slant of "O" gives "Bold Oblique", while
    // "Medium" with "R" adds nothing and ends as "Regular".
    if (first(weight, "Bb"))
        parts.emplace_back("Bold");
    if (first(slant, "OoIi"))
        parts.emplace_back(first(slant, "Oo") ? "Oblique" : "Italic");
    if (!setWidth.empty() && !first(setWidth, "Nn"))
        parts.push_back(dashed(setWidth));
    std::string style;
    for (const std::string &part : parts)
        style += (style.empty() ? "" : " ") + part;
    if (style.empty())
        style = "Regular";

    // FreeType keeps the size in 26.6 fixed point and the name gives it rounded.
    double size = height * 64.0;
    if (pixels) {
        size = *pixels * 64;
    } else if (points) {
        // POINT_SIZE is in tenths of a point, 72.27 points to the inch. A size of 130 gives 829
        // here, a RESOLUTION_Y of 75 makes it 864, and the rounding below gives 14 pixels. Without
        // a resolution, a point counts as a pixel.
        size = std::round(*points * 64 * 7200 / 72270);
        if (resolution)
            size = std::round(size * *resolution / 72);
    }
    // Adding 32, half of 64, before the floor rounds to the nearest pixel. The clamp comes before
    // lround because a long may have only 32 bits.
    const long rounded = std::lround(std::clamp(std::floor((size + 32) / 64), -1e9, 1e9));

    std::string name = TameFontName(family);
    if (name.empty())
        name = "fonte";
    const std::string tameStyle = TameFontName(style);
    if (!tameStyle.empty())
        name += " " + tameStyle;
    return name + " " + std::to_string(rounded);
}

std::optional<GlyphFont> ReadBdfFont(std::string_view text, const std::u32string &characters,
                                     std::string &problem) {
    // Cleared first, because the reader takes a reason already in `problem` for a refusal of its
    // own.
    problem.clear();
    return BdfReader(text, characters).read(problem);
}

} // namespace velabrin
