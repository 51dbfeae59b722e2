#include "font_file.h"

#include "character_set.h"
#include "freetype_bitmap.h"
#include "freetype_errors.h"
#include "freetype_library.h"
#include "gzip_member.h"
#include "word_list.h"

#include FT_BDF_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <string_view>

// What bounds the cost of a hostile file. FreeType checks its tables against the file's length,
// which it knows since it reads from memory and never inflates anything itself (gzip_member.h);
// its TrueType interpreter stops a glyph's or a size's program that loops or jumps back past
// limits of its own (Execution_Too_Long), and charstring subroutines nest to a fixed depth. On
// top of that: all it allocates comes out of one budget (freetype_library.h); at most
// kLargestCharacterSet glyphs are loaded, each outline measured before it is rendered, so a box
// out of all proportion to the size is never drawn; and the cell built from them is bounded.

namespace velabrin {
namespace {

// What FreeType may hold at once for one load: a face, one glyph's outline and bitmap, the
// interpreter's stacks. A real font needs a few megabytes of it.
constexpr std::size_t kFreeTypeBudget = 64 * 1024 * 1024;

// How far from the pen, in ems, a glyph, the baseline's ascender and descender, and an advance
// may reach: past any real font's accents, descenders and wide signs. Fonts under 8 pixels get
// the reach of 8.
constexpr int kGlyphReachInEms = 8;
constexpr int kSmallestReachedSize = 8;

// The most pixels the cell may give all the glyphs together (the height times the widths' sum):
// 256 glyphs of the largest size, each as wide as the size and a half as tall again, fit.
constexpr std::int64_t kLargestFontPixels = 96 * 1024 * 1024;

std::nullopt_t Refuse(FontFileProblem &problem, FontFileFault fault, std::string reason) {
    problem = {fault, std::move(reason)};
    return std::nullopt;
}

std::string TameName(const char *text) {
    return TameFontName(text != nullptr ? text : "");
}

std::string FontName(FT_Face face, int size) {
    std::string name = TameName(face->family_name);
    if (name.empty())
        name = "fonte";
    const std::string style = TameName(face->style_name);
    if (!style.empty())
        name += " " + style;
    return name + " " + std::to_string(size);
}

// Pixels from FreeType's 26.6 fixed point, rounded; in floating point, so that no value a file
// can give overflows.
double RoundedPixels(FT_Pos value) {
    return std::floor((static_cast<double>(value) + 32) / 64);
}

// A strike's size is its pixels to the em, as an outline font's is; its height where a file
// leaves that out. Kept within int's range, whatever the file says.
int StrikeSize(const FT_Bitmap_Size &strike) {
    if (strike.y_ppem == 0)
        return strike.height;
    return static_cast<int>(std::clamp(RoundedPixels(strike.y_ppem), -1e9, 1e9));
}

std::string SizeList(FT_Face face) {
    std::vector<int> sizes;
    for (int i = 0; i < face->num_fixed_sizes; ++i)
        sizes.push_back(StrikeSize(face->available_sizes[i]));
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    std::vector<std::string> words;
    for (const int size : sizes)
        words.push_back(std::to_string(size));
    return TogetherList(words);
}

// Sets the face's size; the size the name gives, and the ems a glyph is measured in, or nothing.
std::optional<int> ChooseSize(FT_Face face, int pixelSize, const FreeTypeLibrary &library,
                              FontFileProblem &problem) {
    if (FT_IS_SCALABLE(face)) {
        const int size = pixelSize != 0 ? pixelSize : kDefaultFontSize;
        const FT_Error error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        if (error != 0) {
            problem = ErrorProblem(error, library, " no tamanho " + std::to_string(size));
            return std::nullopt;
        }
        return size;
    }
    if (face->num_fixed_sizes <= 0 || face->available_sizes == nullptr)
        return Refuse(problem, FontFileFault::Damaged, "a fonte não tem contornos nem tamanhos");
    int chosen = -1;
    if (pixelSize == 0) {
        if (face->num_fixed_sizes > 1)
            return Refuse(problem, FontFileFault::SizeNeeded,
                          "a fonte tem os tamanhos " + SizeList(face) + ": escolha um deles");
        chosen = 0;
    } else {
        for (int i = 0; i < face->num_fixed_sizes && chosen < 0; ++i)
            if (StrikeSize(face->available_sizes[i]) == pixelSize)
                chosen = i;
        if (chosen < 0)
            return Refuse(problem, FontFileFault::NoSuchSize,
                          "a fonte não tem o tamanho " + std::to_string(pixelSize) + "; tem " +
                              SizeList(face));
    }
    const int size = StrikeSize(face->available_sizes[chosen]);
    if (size < 1 || size > kLargestFontSize ||
        face->available_sizes[chosen].height > kLargestFontSize)
        return Refuse(problem, FontFileFault::TooLarge,
                      "o tamanho da fonte, " + std::to_string(size) + " pixels, passa do maior, " +
                          std::to_string(kLargestFontSize));
    const FT_Error error = FT_Select_Size(face, chosen);
    if (error != 0) {
        problem = ErrorProblem(error, library, " no tamanho " + std::to_string(size));
        return std::nullopt;
    }
    return size;
}

// Glyph indices are looked up in a Unicode map: a font that has none (an X11 font of another
// encoding, a symbol font) would give other letters for the characters asked for.
bool MapsUnicode(FT_Face face) {
    return (face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_UNICODE) ||
           FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
}

std::string EncodingName(FT_Face face) {
    const char *encoding = nullptr;
    const char *registry = nullptr;
    if (FT_Get_BDF_Charset_ID(face, &encoding, &registry) != 0)
        return {};
    const std::string name = TameName(registry) + "-" + TameName(encoding);
    return name.size() > 1 ? " (" + name + ")" : std::string();
}

class GlyphLoader {
public:
    GlyphLoader(FT_Face face, FT_Library library, const FreeTypeLibrary &owner, int size)
        : m_face(face), m_library(library), m_owner(owner),
          m_reach(kGlyphReachInEms * std::max(size, kSmallestReachedSize)) {}

    std::optional<GlyphInk> load(char32_t code, FT_UInt index, FontFileProblem &problem) {
        const std::string where = " no glifo de " + CharacterName(code);
        // Hinted for black and white, as the glyphs are drawn.
        FT_Error error = FT_Load_Glyph(m_face, index, FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
        FT_GlyphSlot slot = m_face->glyph;
        if (error == 0 && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            if (!reaches(std::ceil(box.xMax / 64.0) - std::floor(box.xMin / 64.0)) ||
                !reaches(std::ceil(box.yMax / 64.0) - std::floor(box.yMin / 64.0)))
                return outOfProportion(code, problem);
            error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        } else if (error == 0 && slot->format != FT_GLYPH_FORMAT_BITMAP) {
            error = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
        }
        if (error != 0) {
            problem = ErrorProblem(error, m_owner, where);
            return std::nullopt;
        }
        const FT_Bitmap &bitmap = slot->bitmap;
        const double advance = RoundedPixels(slot->advance.x);
        if (!reaches(bitmap.width) || !reaches(bitmap.rows) || !reaches(std::abs(advance)) ||
            !reaches(std::abs(static_cast<double>(slot->bitmap_left))) ||
            !reaches(std::abs(static_cast<double>(slot->bitmap_top))))
            return outOfProportion(code, problem);
        m_inked += std::int64_t{bitmap.width} * bitmap.rows;
        if (m_inked > kLargestFontPixels)
            return tooManyPixels(problem);
        GlyphInk ink;
        ink.code = code;
        ink.advance = static_cast<int>(advance);
        ink.left = slot->bitmap_left;
        ink.top = slot->bitmap_top;
        ink.width = static_cast<int>(bitmap.width);
        ink.height = static_cast<int>(bitmap.rows);
        if (!ReadInk(m_library, bitmap, ink.dark))
            return Refuse(problem, FontFileFault::Damaged,
                          "a fonte tem pixels que não se leem" + where);
        return ink;
    }

    // Whether a length in pixels stays within the size's reach.
    bool reaches(double pixels) const { return pixels <= m_reach; }

    std::nullopt_t tooManyPixels(FontFileProblem &problem) const {
        return Refuse(problem, FontFileFault::TooLarge,
                      "os glifos pedidos passariam de " + std::to_string(kLargestFontPixels) +
                          " pixels neste tamanho");
    }

private:
    std::nullopt_t outOfProportion(char32_t code, FontFileProblem &problem) const {
        return Refuse(problem, FontFileFault::Damaged,
                      "a fonte está corrompida: o glifo de " + CharacterName(code) +
                          " vai muito além do tamanho pedido");
    }

    FT_Face m_face;
    FT_Library m_library;
    const FreeTypeLibrary &m_owner;
    int m_reach;
    std::int64_t m_inked = 0;
};

// The pixels BuildGlyphFont would give the glyphs, counted before it allocates them.
std::int64_t CellPixels(int ascent, int descent, const std::vector<GlyphInk> &inks) {
    std::int64_t widths = 0;
    for (const GlyphInk &ink : inks) {
        if (ink.width != 0 && ink.height != 0) {
            ascent = std::max(ascent, ink.top);
            descent = std::max(descent, ink.height - ink.top);
        }
        const int shift = std::max(0, -ink.left);
        widths += std::max(0, std::max(ink.advance, ink.left + ink.width) + shift);
    }
    return widths * (std::int64_t{std::max(ascent, 0)} + std::max(descent, 0));
}

// A monospaced font's hinted ink can reach a column past its advance ('m' at small sizes): every
// glyph gets the widest cell, so the font keeps one width and every pixel.
void ShareOneCell(std::vector<GlyphInk> &inks) {
    const auto shift = [](const GlyphInk &ink) { return std::max(0, -ink.left); };
    int widest = 0;
    for (const GlyphInk &ink : inks)
        widest = std::max(widest, std::max(ink.advance, ink.left + ink.width) + shift(ink));
    // BuildGlyphFont moves a box that starts left of the pen right by its overhang.
    for (GlyphInk &ink : inks)
        ink.advance = widest - shift(ink);
}

std::optional<GlyphFont> LoadFace(const std::vector<std::uint8_t> &bytes, int pixelSize,
                                  const std::u32string &wanted, FontFileProblem &problem) {
    FreeTypeLibrary library(kFreeTypeBudget);
    if (library.get() == nullptr) {
        problem = ErrorProblem(library.error(), library, " ao iniciar o FreeType");
        return std::nullopt;
    }
    FT_Face opened = nullptr;
    const FT_Error error = FT_New_Memory_Face(library.get(), bytes.data(),
                                              static_cast<FT_Long>(bytes.size()), 0, &opened);
    if (error != 0) {
        problem = OpeningProblem(error, library, bytes);
        return std::nullopt;
    }
    const FacePointer face(opened);
    const std::optional<int> size = ChooseSize(face.get(), pixelSize, library, problem);
    if (!size)
        return std::nullopt;
    if (!MapsUnicode(face.get()))
        return Refuse(problem, FontFileFault::MissingCharacters,
                      "a fonte não diz que caracteres Unicode seus glifos desenham" +
                          EncodingName(face.get()));

    std::vector<FT_UInt> indices;
    std::u32string missing;
    for (const char32_t code : wanted) {
        indices.push_back(FT_Get_Char_Index(face.get(), code));
        if (indices.back() == 0)
            missing.push_back(code);
    }
    if (!missing.empty())
        return Refuse(problem, FontFileFault::MissingCharacters,
                      "a fonte não tem " + CharacterList(missing));

    GlyphLoader loader(face.get(), library.get(), library, *size);
    std::vector<GlyphInk> inks;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        std::optional<GlyphInk> ink = loader.load(wanted[i], indices[i], problem);
        if (!ink)
            return std::nullopt;
        inks.push_back(std::move(*ink));
    }

    const FT_Size_Metrics &metrics = face->size->metrics;
    const double ascent = RoundedPixels(metrics.ascender);
    const double descent = -RoundedPixels(metrics.descender);
    if (!loader.reaches(std::abs(ascent)) || !loader.reaches(std::abs(descent)))
        return Refuse(problem, FontFileFault::Damaged,
                      "a fonte está corrompida: sua altura acima ou abaixo da linha de base vai "
                      "muito além do tamanho pedido");
    if (FT_IS_FIXED_WIDTH(face.get()))
        ShareOneCell(inks);
    if (CellPixels(static_cast<int>(ascent), static_cast<int>(descent), inks) > kLargestFontPixels)
        return loader.tooManyPixels(problem);
    return BuildGlyphFont(FontName(face.get(), *size), static_cast<int>(ascent),
                          static_cast<int>(descent), std::move(inks));
}

} // namespace

std::optional<GlyphFont> LoadFontFile(const std::vector<std::uint8_t> &bytes, int pixelSize,
                                      const std::u32string &characters, FontFileProblem &problem) {
    if (bytes.size() > kLargestFontFile)
        return Refuse(problem, FontFileFault::TooLarge,
                      "o arquivo tem mais de " + std::to_string(kLargestFontFile >> 20) +
                          " MiB, muito para uma fonte");
    if (pixelSize < 0 || pixelSize > kLargestFontSize)
        return Refuse(problem, FontFileFault::TooLarge,
                      "o tamanho da fonte deve ser de 1 a " + std::to_string(kLargestFontSize) +
                          " pixels");
    std::u32string wanted = characters;
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    if (wanted.size() > kLargestCharacterSet)
        return Refuse(problem, FontFileFault::TooLarge,
                      "o conjunto tem " + std::to_string(wanted.size()) +
                          " caracteres; uma fonte tem no máximo " +
                          std::to_string(kLargestCharacterSet));
    if (bytes.empty())
        return Refuse(problem, FontFileFault::NotAFont, "o arquivo está vazio");

    if (StartsAsGzip(bytes)) {
        std::vector<std::uint8_t> inflated;
        switch (InflateGzip(bytes, kLargestFontFile, inflated)) {
        case GzipOutcome::Damaged:
            return Refuse(problem, FontFileFault::Damaged,
                          "o arquivo comprimido com gzip está corrompido ou cortado");
        case GzipOutcome::TooLarge:
            return Refuse(problem, FontFileFault::TooLarge,
                          "o arquivo descomprimido tem mais de " +
                              std::to_string(kLargestFontFile >> 20) +
                              " MiB, muito para uma fonte");
        case GzipOutcome::Inflated:
            break;
        }
        if (StartsAsGzip(inflated) || StartsAsCompress(inflated))
            return Refuse(problem, FontFileFault::NotAFont,
                          "o arquivo descomprimido está comprimido de novo");
        return LoadFace(inflated, pixelSize, wanted, problem);
    }
    if (StartsAsCompress(bytes))
        return Refuse(problem, FontFileFault::NotAFont,
                      "o arquivo está comprimido com compress (.Z), que não se lê: descomprima-o "
                      "antes");
    return LoadFace(bytes, pixelSize, wanted, problem);
}

} // namespace velabrin
