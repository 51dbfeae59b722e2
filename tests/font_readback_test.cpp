// An outline font's tables read back: velabrin-convert writes a TrueType font's tables, reads them
// back with --decode, and every glyph's ink must be what FreeType renders for it in black and
// white, called here on its own, and sit on one baseline. The cell and the spacing around the ink
// are the program's; the ink is FreeType's, pixel for pixel.

#include "character_set.h"
#include "convert_folder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;

// Rows of '#' and '.', cut to the box of the '#'s; `top` is the row the box starts at.
struct Ink {
    std::vector<std::string> rows;
    int top = 0;
};

Ink CutToInk(const std::vector<std::string> &rows) {
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
            if (rows[y][x] == '#') {
                top = top < 0 ? y : top;
                bottom = y;
                left = left < 0 || x < left ? x : left;
                right = x > right ? x : right;
            }
    Ink ink;
    if (top < 0)
        return ink;
    ink.top = top;
    for (int y = top; y <= bottom; ++y)
        ink.rows.push_back(rows[y].substr(left, right - left + 1));
    return ink;
}

// The glyph listing --preview writes, by code point: each header names "(U+XXXX)" or starts with
// "U+XXXX", the rows follow to the blank line.
std::map<char32_t, std::vector<std::string>> ListedGlyphs(const std::string &listing) {
    std::map<char32_t, std::vector<std::string>> glyphs;
    std::istringstream lines(listing);
    std::string line;
    std::vector<std::string> *current = nullptr;
    while (std::getline(lines, line)) {
        const std::size_t code = line.find("U+");
        if (current == nullptr || line.empty()) {
            current = nullptr;
            if (code != std::string::npos)
                current = &glyphs[static_cast<char32_t>(
                    std::stoul(line.substr(code + 2, 6), nullptr, 16))];
            continue;
        }
        current->push_back(line);
    }
    return glyphs;
}

class FontReadbackTest : public testing::ConvertFolderTest,
                         public ::testing::WithParamInterface<std::pair<const char *, int>> {
protected:
    FontReadbackTest() : ConvertFolderTest("font_readback", VELABRIN_CONVERT) {}
};

TEST_P(FontReadbackTest, DecodedGlyphsAreFreeTypesOwnRendering) {
    const auto [file, size] = GetParam();
    const fs::path font = fs::path("/usr/share/fonts/truetype") / file;
    if (!fs::exists(font))
        GTEST_SKIP() << font << " is not installed";
    const std::string pixels = std::to_string(size);
    const ProcessOutcome written =
        convert({"--font", font.string(), "--size", pixels, "--format", "stdint", "-o", "f.h"});
    ASSERT_EQ(written.status, 0) << written.err;
    const ProcessOutcome decoded = convert({"--decode", "--preview", "f.h"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const auto glyphs = ListedGlyphs(decoded.out);

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, font.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
    std::optional<int> baseline;
    for (const char32_t code : DefaultCharacters()) {
        SCOPED_TRACE(CharacterName(code));
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO), 0);
        const FT_Bitmap &bitmap = face->glyph->bitmap;
        std::vector<std::string> rendered;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            std::string row;
            const unsigned char *bits = bitmap.buffer + static_cast<long>(y) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x)
                row += (bits[x / 8] >> (7 - x % 8)) & 1 ? '#' : '.';
            rendered.push_back(row);
        }
        const Ink theirs = CutToInk(rendered);
        ASSERT_EQ(glyphs.count(code), 1u) << "not read back";
        const Ink ours = CutToInk(glyphs.at(code));
        EXPECT_EQ(ours.rows, theirs.rows);
        if (ours.rows.empty())
            continue;
        // The row of the cell the baseline runs under: the same for every glyph.
        const int under = ours.top + (face->glyph->bitmap_top - theirs.top);
        if (!baseline)
            baseline = under;
        EXPECT_EQ(under, *baseline) << "off the baseline";
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

INSTANTIATE_TEST_SUITE_P(DejaVuAndLiberation, FontReadbackTest,
                         ::testing::Values(std::make_pair("dejavu/DejaVuSans.ttf", 8),
                                           std::make_pair("dejavu/DejaVuSans.ttf", 13),
                                           std::make_pair("dejavu/DejaVuSansMono.ttf", 10),
                                           std::make_pair("dejavu/DejaVuSerif.ttf", 16),
                                           std::make_pair("liberation2/LiberationSans-Regular.ttf",
                                                          11)),
                         [](const auto &info) {
                             std::string name = fs::path(info.param.first).stem().string() + "_" +
                                                std::to_string(info.param.second);
                             for (char &c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
} // namespace velabrin
