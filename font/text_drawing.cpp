#include "text_drawing.h"

#include "character_set.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace velabrin {
namespace {

int GlyphWidth(const GlyphFont &font, char32_t code) {
    const Glyph *glyph = FindGlyph(font, code);
    return glyph != nullptr ? glyph->pixels.width() : 0;
}

// The lines one paragraph (text without '\n') wraps into. A run of spaces where a line breaks
// goes with the break, so that no wrapped line starts with a space or ends with one that would
// move it off its alignment; spaces inside a line stay as typed.
void WrapParagraph(const GlyphFont &font, std::u32string_view paragraph, int width,
                   std::vector<std::u32string> &lines) {
    const std::size_t size = paragraph.size();
    std::size_t start = 0;
    while (start < size) {
        long long used = 0;
        std::size_t end = start;
        std::size_t breakAt = std::u32string_view::npos; // where the last fitting space run starts
        std::size_t resumeAt = 0;                        // where the line after it starts
        while (end < size) {
            if (paragraph[end] == U' ' && end > start && paragraph[end - 1] != U' ') {
                std::size_t after = end;
                while (after < size && paragraph[after] == U' ')
                    ++after;
                breakAt = end;
                resumeAt = after;
            }
            const int advance = GlyphWidth(font, paragraph[end]);
            if (used + advance > width)
                break;
            used += advance;
            ++end;
        }
        if (end == size) {
            lines.emplace_back(paragraph.substr(start));
            return;
        }
        if (breakAt != std::u32string_view::npos) {
            lines.emplace_back(paragraph.substr(start, breakAt - start));
            start = resumeAt;
            continue;
        }
        // A word wider than the box: cut it where it stops fitting, but take a character at least
        // so that a glyph wider than the box still moves the text on.
        const std::size_t cut = std::max(end, start + 1);
        lines.emplace_back(paragraph.substr(start, cut - start));
        start = cut;
    }
}

} // namespace

std::u32string MissingCharacters(const GlyphFont &font, std::u32string_view text) {
    std::u32string missing;
    for (const char32_t code : text) {
        if (code == U'\n' || FindGlyph(font, code) != nullptr)
            continue;
        if (missing.find(code) == std::u32string::npos)
            missing += code;
    }
    return missing;
}

std::u32string DrawnCharacters(std::u32string_view text) {
    std::u32string drawn(text);
    drawn.erase(std::remove(drawn.begin(), drawn.end(), U'\n'), drawn.end());
    std::sort(drawn.begin(), drawn.end());
    drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
    return drawn;
}

std::string MissingCharactersReason(std::string_view fontWord, std::u32string_view missing) {
    return "a fonte " + std::string(fontWord) + " não tem " + CharacterList(missing);
}

std::optional<std::string> PlacementProblem(const GlyphFont &font, const TextPlacement &placement,
                                            int glassWidth, int glassHeight) {
    if (font.height > glassHeight)
        return "a fonte tem " + std::to_string(font.height) + " pixels de altura, mais que os " +
               std::to_string(glassHeight) + " do display";
    if (placement.x >= glassWidth || placement.y >= glassHeight)
        return "o texto começa em " + std::to_string(placement.x) + ", " +
               std::to_string(placement.y) + ", fora do display, de " + std::to_string(glassWidth) +
               " × " + std::to_string(glassHeight) + " pixels";
    return std::nullopt;
}

std::vector<std::u32string> TextLines(const GlyphFont &font, std::u32string_view text, int width,
                                      bool wrap) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(text.find(U'\n', start), text.size());
        const std::u32string_view paragraph = text.substr(start, end - start);
        if (!wrap || paragraph.empty())
            lines.emplace_back(paragraph);
        else
            WrapParagraph(font, paragraph, width, lines);
        if (end == text.size())
            return lines;
        start = end + 1;
    }
}

int TextWidth(const GlyphFont &font, std::u32string_view line) {
    // Summed wide: a pasted text can be long enough to pass an int's range.
    long long width = 0;
    for (const char32_t code : line)
        width = std::min<long long>(width + GlyphWidth(font, code), INT_MAX);
    return static_cast<int>(width);
}

void DrawText(DisplayPixels &pixels, const GlyphFont &font, std::u32string_view text,
              const TextPlacement &placement) {
    const int boxWidth = std::max(pixels.width() - placement.x, 0);
    const std::vector<std::u32string> lines = TextLines(font, text, boxWidth, placement.wrap);
    long long top = placement.y;
    for (const std::u32string &line : lines) {
        if (top >= pixels.height() || font.height <= 0)
            break;
        // A line wider than its box starts at the box's left, whatever the alignment: its start
        // is what a reader needs, and nothing lands left of x.
        const int spare = std::max(boxWidth - TextWidth(font, line), 0);
        long long pen = placement.x;
        if (placement.alignment == TextAlignment::Center)
            pen += spare / 2;
        else if (placement.alignment == TextAlignment::Right)
            pen += spare;
        for (const char32_t code : line) {
            if (pen >= pixels.width())
                break;
            const Glyph *glyph = FindGlyph(font, code);
            if (glyph == nullptr)
                continue;
            for (int gy = 0; gy < font.height; ++gy) {
                const long long y = top + gy;
                if (y < 0 || y >= pixels.height())
                    continue;
                for (int gx = 0; gx < glyph->pixels.width(); ++gx) {
                    const long long x = pen + gx;
                    if (x >= 0 && x < pixels.width() && glyph->pixels.dark(gx, gy))
                        pixels.setDark(static_cast<int>(x), static_cast<int>(y), true);
                }
            }
            pen += glyph->pixels.width();
        }
        top += font.height;
    }
}

} // namespace velabrin
