/*
 * Turns a font into source text or raw bytes for a display's firmware: the glyphs' bytes in the
 * display's own order, the tables or index that find them, and a comment that explains them.
 * CheckFontRequest must come first: it refuses what the tables cannot carry, and the writers rely
 * on its limits without testing them again. FontTablesText then picks the writer by form, and each
 * text writer takes its measures from ShapeOf, so that comment and tables agree. Glyphs are
 * encoded as if each were a small display. The text preview and the sheet of pixels need only the
 * font.
 */
#include "font_tables.h"

#include "character_set.h"
#include "code_text.h"
#include "display_catalog.h"
#include "display_tables.h"
#include "table_names.h"

#include <algorithm>

namespace velabrin {
namespace {

// MPASM reads this many characters of a label; the rest would make two tables one.
constexpr std::size_t kAssemblerLabelLimit = 32;
// A glyph's start in its table and the sum of the glyphs' bytes are 16-bit numbers.
constexpr std::size_t kLargestFontBytes = 65535;
// The widths' table is of bytes.
constexpr int kWidestGlyph = 255;
// The assembler's index table answers this for a character the font lacks.
constexpr std::uint8_t kMissingGlyph = 0xFF;

std::string Plural(std::size_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string TableNameOf(const ConversionRequest &request) {
    return request.name.empty() ? kDefaultFontTableName : request.name;
}

// One code past 16 bits widens the whole table of codes. The type of the table, the macro that
// reads it and the comment that names the macro all depend on this answer and must agree.
bool HasWideCodes(const GlyphFont &font) {
    return std::any_of(font.glyphs.begin(), font.glyphs.end(),
                       [](const Glyph &glyph) { return glyph.code > 0xFFFF; });
}

// Counts from the sizes alone, so that CheckFontRequest can refuse a font before any glyph is
// encoded. Each glyph is counted as a display of its own, with its own padding, so this is not the
// total of the pixels divided by 8.
std::size_t FontByteCount(const DisplayDescription &display, const GlyphFont &font) {
    std::size_t total = 0;
    for (const Glyph &glyph : font.glyphs)
        total += DisplayByteCount(GlyphDisplay(display, glyph.pixels.width(), font.height));
    return total;
}

// The glyph drawn at the left of a cell `width` columns wide, as the assembler's tables hold
// every glyph: one table for each byte of the cell.
Glyph InCell(const Glyph &glyph, int width) {
    // Only the glyph's own columns are copied; those to its right stay as the new DisplayPixels
    // has them. `width` must be at least the glyph's, which the callers ensure by passing the
    // widest.
    Glyph cell{glyph.code, DisplayPixels(width, glyph.pixels.height())};
    for (int y = 0; y < glyph.pixels.height(); ++y)
        for (int x = 0; x < glyph.pixels.width(); ++x)
            cell.pixels.setDark(x, y, glyph.pixels.dark(x, y));
    return cell;
}

// The longest label of the assembler form: the largest table number or the widths' table,
// with "_dados" for the page-safe form.
std::string LongestAssemblerLabel(const ConversionRequest &request, const GlyphFont &font) {
    // The tables are numbered from 1 to the bytes of a cell, so the last number has the longest
    // label of them.
    const std::size_t cellBytes =
        DisplayByteCount(GlyphDisplay(request.display, WidestGlyph(font), font.height));
    std::string longest = TableNameOf(request) + "_" + std::to_string(cellBytes);
    for (const char *suffix : {"_indice", "_larguras"}) {
        // A font of fixed width gets no widths' table, and its label must not count. This list has
        // to follow the labels that AssemblerText writes.
        if (std::string(suffix) == "_larguras" && IsFixedWidth(font))
            continue;
        const std::string label = TableNameOf(request) + suffix;
        if (label.size() > longest.size())
            longest = label;
    }
    // With the name "fonte" and 14 bytes to a cell, "fonte_14" has 8 characters and "fonte_indice"
    // 12; the page-safe suffix makes that 18.
    return longest + (request.pageSafe ? "_dados" : "");
}

// The measures that the comment and the tables of one font share, taken once so that both tell the
// same story.
struct FontShape {
    std::string name; // the tables'
    std::size_t count;
    bool fixed;
    int width; // the widest glyph's
    int height;
    // In the forms with arrays this is the step from one glyph to the next only when the width is
    // fixed; otherwise the table of starts gives it. In the assembler form it is also the number
    // of byte tables.
    std::size_t cellBytes; // a glyph's of `width` columns
};

FontShape ShapeOf(const ConversionRequest &request, const GlyphFont &font) {
    const int width = WidestGlyph(font);
    return {
        TableNameOf(request), font.glyphs.size(),
        IsFixedWidth(font),   width,
        font.height,          DisplayByteCount(GlyphDisplay(request.display, width, font.height))};
}

std::string Opening(const DisplayDescription &display, const GlyphFont &font) {
    // The name comes from the font's file: it must not end the comment it stands in.
    std::string name = CommentSafeText(font.name);
    for (std::size_t at = name.find("*/"); at != std::string::npos; at = name.find("*/", at))
        name.replace(at, 2, "* /");
    return "Fonte " + (name.empty() ? std::string() : "\"" + name + "\" ") + "de " +
           Plural(font.glyphs.size(), "glifo", "glifos") + " para o " + DisplayTitle(display) +
           ", gerada pelo Velabrin.";
}

// How a glyph's bytes run, for a glyph `width` columns wide ("largura" when the widths differ).
std::string GlyphLayout(const DisplayDescription &display, const FontShape &shape, bool cellWide) {
    // The assembler pads its glyphs to the full cell, so there even a font of differing widths is
    // described by one width.
    const bool fixed = shape.fixed || cellWide;
    std::string text;
    if (InPages(display.run)) {
        // The number of banks depends on the height alone, so a width of 1 is enough to ask for
        // it.
        const int banks = PageCount(GlyphDisplay(display, 1, shape.height));
        text = banks == 1 ? " um banco de 8 linhas, um byte por coluna"
                          : " " + std::to_string(banks) +
                                " bancos de 8 linhas, de cima para baixo; em cada banco, um byte "
                                "por coluna";
        text += std::string(", da esquerda para a direita, com o bit ") +
                (display.run == ByteRun::PageColumnsTopBit0 ? "0" : "7") + " na linha de cima. " +
                OneBit(display);
        // A height of 14 takes two banks, and 14 % 8 = 6 lines of the last one belong to the
        // glyph.
        if (shape.height % 8 != 0)
            text += " O último banco tem só " + std::to_string(shape.height % 8) +
                    " linhas do glifo: os bits das outras são 0.";
        return text;
    }
    const std::string rowBytes =
        fixed ? Plural(RowByteCount(GlyphDisplay(display, shape.width, 1)), "byte", "bytes")
              : "(largura + 7) / 8 bytes";
    text = " " + std::to_string(shape.height) + " linhas de " + rowBytes +
           ", de cima para baixo; em cada byte, o bit " +
           (display.run == ByteRun::RowsLeftmostBit7 ? "7" : "0") + " é o pixel da esquerda. " +
           OneBit(display);
    if (!fixed)
        text += " Os bits depois da última coluna de cada linha são 0.";
    else if (shape.width % 8 != 0)
        text += " Cada linha termina no bit da coluna " + std::to_string(shape.width - 1) +
                "; os bits depois dela são 0.";
    return text;
}

std::string Cell(const FontShape &shape) {
    return " Cada glifo ocupa uma célula de " + std::to_string(shape.width) + " × " +
           std::to_string(shape.height) + " pixels, " + Plural(shape.cellBytes, "byte", "bytes") +
           ":";
}

// The comment of the C forms and MicroPython's, which find a glyph by its start.
std::string ArraysComment(const ConversionRequest &request, const GlyphFont &font,
                          const FontShape &shape) {
    const std::string &name = shape.name;
    const bool python = request.form == CodeForm::MicroPython;
    std::string text = Opening(request.display, font);
    text += shape.fixed ? Cell(shape)
                        : " Os glifos têm " + std::to_string(shape.height) +
                              " pixels de altura e larguras diferentes, em " + name +
                              "_larguras; cada um ocupa largura × " + std::to_string(shape.height) +
                              " pixels:";
    text += GlyphLayout(request.display, shape, false);
    const std::string bytes = std::to_string(shape.cellBytes);
    // Python needs both ends of a slice to take one glyph out, while in C the start is enough.
    // With 7 bytes to a glyph, number 2 is [2 * 7:(2 + 1) * 7], bytes 14 to 20.
    if (shape.fixed)
        text += python ? " O glifo número i são os bytes " + name + "[i * " + bytes +
                             ":(i + 1) * " + bytes + "]"
                       : " O glifo número i começa em " + name + "[i * " + bytes + "]";
    else
        text += " O glifo número i começa em " + name + "[" + name + "_inicios[i]] e tem " + name +
                "_larguras[i] colunas";
    text += "; " + name + "_codigos[i] é o código Unicode do seu caractere, em ordem crescente.";
    if (python)
        text += " " + name +
                "_glifo(caractere) devolve o número do glifo de um caractere (uma str de um só "
                "caractere), ou -1 quando a fonte não o tem.";
    else
        text += " " + name +
                "_glifo(&texto) lê um caractere UTF-8 em texto (de 1 a 4 bytes; um byte que não "
                "forma um caractere conta sozinho), avança texto para depois dele e devolve o "
                "número do seu glifo, ou -1 quando a fonte não o tem.";
    // On AVR boards an ordinary read of a PROGMEM array gets data from RAM instead, so the comment
    // has to name the macros. The one for codes must match the width of their table.
    if (request.form == CodeForm::Arduino)
        text += std::string(" As tabelas ficam na memória de programa (flash): leia-as com "
                            "pgm_read_byte e ") +
                (HasWideCodes(font) ? "pgm_read_dword" : "pgm_read_word") + ", e não direto.";
    return text + ReadBackSentence(request.display);
}

std::string AssemblerComment(const ConversionRequest &request, const GlyphFont &font,
                             const FontShape &shape) {
    const std::string &name = shape.name;
    std::string text = Opening(request.display, font);
    text += shape.fixed ? Cell(shape)
                        : " Os glifos têm larguras diferentes, em " + name +
                              "_larguras, e cada um ocupa uma célula de " +
                              std::to_string(shape.width) + " × " + std::to_string(shape.height) +
                              " pixels, " + Plural(shape.cellBytes, "byte", "bytes") +
                              ", em branco à direita da sua largura:";
    // The last argument says that the glyphs fill the whole cell, which InCell makes true for this
    // form.
    text += GlyphLayout(request.display, shape, true);
    text += " O número vai em coluna: " + name +
            "_indice devolve o número do glifo de um caractere pelo seu código de um byte "
            "(Latin-1, de 0 a 255), ou 0xFF quando a fonte não o tem; ";
    // With one byte to a cell there is a single table, and "name_1 a name_1" would make no sense.
    text += shape.cellBytes == 1
                ? name + "_1 devolve o byte do glifo desse número"
                : name + "_1 a " + name + "_" + std::to_string(shape.cellBytes) +
                      " devolvem os bytes do glifo desse número, um por tabela, na ordem acima";
    text += shape.fixed ? "." : "; " + name + "_larguras, a sua largura.";
    return text + ReadBackSentence(request.display);
}

using ValueLines = std::vector<std::vector<std::uint32_t>>;

// Each glyph starts a line of its own, and a line holds at most `per` values.
void AddLines(ValueLines &lines, const std::vector<std::uint32_t> &values, std::size_t per) {
    for (std::size_t at = 0; at < values.size(); at += per)
        lines.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(at),
                           values.begin() +
                               static_cast<std::ptrdiff_t>(std::min(values.size(), at + per)));
}

// The lines indented, a comma after every value but the last (and after the last too where a
// one-value tuple needs it).
void AppendLines(std::string &text, const ValueLines &lines, NumberBase base, int hexDigits,
                 bool trailingComma) {
    for (std::size_t line = 0; line < lines.size(); ++line) {
        text += "    ";
        for (std::size_t i = 0; i < lines[line].size(); ++i) {
            if (i > 0)
                text += ' ';
            AppendNumber(text, lines[line][i], base, hexDigits);
            // Without `trailingComma` the comma is left out only at the last value of the last
            // line. The end of any other line still needs one, because the list goes on below.
            if (trailingComma || line + 1 < lines.size() || i + 1 < lines[line].size())
                text += ',';
        }
        text += "\r\n";
    }
}

// Lists side by side, all indexed by the glyph's number, which is its place in the font.
// `byteCount` is the sum of the sizes of `glyphs`.
struct FontValues {
    std::vector<std::vector<std::uint8_t>> glyphs; // each glyph's bytes
    std::vector<std::uint32_t> codes, widths, starts;
    std::size_t byteCount = 0;
};

FontValues ValuesOf(const ConversionRequest &request, const GlyphFont &font) {
    FontValues values;
    for (const Glyph &glyph : font.glyphs) {
        values.codes.push_back(glyph.code);
        values.widths.push_back(static_cast<std::uint32_t>(glyph.pixels.width()));
        // The start is taken before the glyph's own bytes are added: glyphs of 7, 7 and 9 bytes
        // start at 0, 7 and 14, and the count ends at 23. CheckFontRequest has limited the total,
        // so that each start fits the 16-bit table.
        values.starts.push_back(static_cast<std::uint32_t>(values.byteCount));
        values.glyphs.push_back(GlyphBytes(request.display, glyph, request.invert));
        values.byteCount += values.glyphs.back().size();
    }
    return values;
}

constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kNumbersPerLine = 8;

ValueLines GlyphLines(const FontValues &values) {
    ValueLines lines;
    for (const auto &bytes : values.glyphs)
        AddLines(lines, {bytes.begin(), bytes.end()}, kBytesPerLine);
    return lines;
}

ValueLines NumberLines(const std::vector<std::uint32_t> &numbers) {
    ValueLines lines;
    AddLines(lines, numbers, kNumbersPerLine);
    return lines;
}

// How a C form reads a code out of its table.
struct CodeRead {
    const char *before;
    const char *after;
};

// Reads one UTF-8 character: the firmware's strings are UTF-8 literals. What is no well-formed
// character (a cut sequence, an overlong form, a surrogate, past U+10FFFF) is one byte without a
// glyph, so that a stray byte never swallows the characters after it.
std::string GlyphFunction(const FontShape &shape, CodeRead read) {
    // The generated code takes the length from the first byte and keeps its low bits: for "é",
    // bytes C3 A9, the length is 2, 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 is 0xE9. A length of 0
    // marks a malformed character: the text moves on by one byte and the answer is -1. The loop
    // over the following bytes stops at one that does not continue the character, so a string's
    // final zero also ends it.
    const std::string &name = shape.name;
    // The search halves the table of codes, so they must be ascending, and the place it finds is
    // the glyph's number. The upper limit is the count less 1, computed here in an unsigned type,
    // so the font must have a glyph. The generated limits are signed, so a code below the first
    // can bring the upper one to -1 and end the loop.
    return "static int " + name +
           "_glifo(const char **texto)\r\n"
           "{\r\n"
           "    const unsigned char *c = (const unsigned char *)*texto;\r\n"
           "    unsigned long codigo = c[0];\r\n"
           "    int tamanho = 1, i, baixo = 0, alto = " +
           std::to_string(shape.count - 1) +
           ", meio;\r\n"
           "    if (c[0] >= 0xC2 && c[0] <= 0xF4) {\r\n"
           "        tamanho = c[0] >= 0xF0 ? 4 : c[0] >= 0xE0 ? 3 : 2;\r\n"
           "        codigo &= 0x7F >> tamanho;\r\n"
           "        for (i = 1; i < tamanho && (c[i] & 0xC0) == 0x80; ++i)\r\n"
           "            codigo = codigo << 6 | (c[i] & 0x3F);\r\n"
           "        if (i < tamanho || (tamanho == 3 && codigo < 0x800) ||\r\n"
           "            (tamanho == 4 && codigo < 0x10000) ||\r\n"
           "            (codigo >= 0xD800 && codigo <= 0xDFFF) || codigo > 0x10FFFF)\r\n"
           "            tamanho = 0;\r\n"
           "    } else if (c[0] >= 0x80) {\r\n"
           "        tamanho = 0;\r\n"
           "    }\r\n"
           "    *texto += tamanho ? tamanho : 1;\r\n"
           "    if (tamanho == 0)\r\n"
           "        return -1;\r\n"
           "    while (baixo <= alto) {\r\n"
           "        unsigned long este;\r\n"
           "        meio = (baixo + alto) / 2;\r\n"
           "        este = " +
           read.before + name + "_codigos[meio]" + read.after +
           ";\r\n"
           "        if (este == codigo)\r\n"
           "            return meio;\r\n"
           "        if (este < codigo)\r\n"
           "            baixo = meio + 1;\r\n"
           "        else\r\n"
           "            alto = meio - 1;\r\n"
           "    }\r\n"
           "    return -1;\r\n"
           "}\r\n";
}

// The program's own C tables: each array on one line, as the pictures' banks are.
std::string OwnTablesText(const ConversionRequest &request, const GlyphFont &font) {
    const FontShape shape = ShapeOf(request, font);
    const FontValues values = ValuesOf(request, font);
    std::string text = Wrapped("// ", "// ", ArraysComment(request, font, shape));
    const auto table = [&](const char *type, const std::string &name,
                           const std::vector<std::uint32_t> &numbers) {
        text += std::string(type) + " const " + name + "[" + std::to_string(numbers.size()) + "]={";
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // The closing brace is written with the last value, so this relies on a table having
            // at least one.
            AppendTableValue(text, numbers[i], request.base);
            text += i + 1 < numbers.size() ? "," : "};";
        }
        text += "\r\n\r\n";
    };
    // The glyphs are joined in font order, the order in which ValuesOf counted their starts.
    std::vector<std::uint32_t> bytes;
    for (const auto &glyph : values.glyphs)
        bytes.insert(bytes.end(), glyph.begin(), glyph.end());
    table("char", shape.name, bytes);
    table(HasWideCodes(font) ? "unsigned long" : "unsigned short", shape.name + "_codigos",
          values.codes);
    // With a fixed width, a glyph's start is its number times the bytes of a cell, so both tables
    // would tell nothing new.
    if (!shape.fixed) {
        table("char", shape.name + "_larguras", values.widths);
        table("unsigned short", shape.name + "_inicios", values.starts);
    }
    // These tables are read as ordinary arrays, so nothing goes around the element.
    return text + GlyphFunction(shape, {"", ""});
}

// The guard leaves a macro that the platform already has as it is. Elsewhere the fallback reads
// through an ordinary pointer, so the same generated function works where constants share the
// address space of data.
const char *const kFlashWordBlock =
    "#ifndef pgm_read_word\r\n"
    "#define pgm_read_word(address) (*(const uint16_t *)(address))\r\n"
    "#endif\r\n";
// The same for codes of 32 bits; a font gets this block or the one above, never both.
const char *const kFlashDwordBlock =
    "#ifndef pgm_read_dword\r\n"
    "#define pgm_read_dword(address) (*(const uint32_t *)(address))\r\n"
    "#endif\r\n";

// Serves plain C with stdint.h and the Arduino form. They differ in the opening block, in the
// PROGMEM mark on each table and in how the lookup reads a code; the values and their layout are
// the same.
std::string StdintText(const ConversionRequest &request, const GlyphFont &font) {
    const FontShape shape = ShapeOf(request, font);
    const FontValues values = ValuesOf(request, font);
    const bool flash = request.form == CodeForm::Arduino;
    // Asked once, so that the macro block, the type of the table and the reading in the lookup
    // cannot disagree.
    const bool wide = HasWideCodes(font);
    std::string text = Wrapped("/* ", " * ", ArraysComment(request, font, shape)) + " */\r\n";
    text += flash ? std::string(kFlashBlock) + (wide ? kFlashDwordBlock : kFlashWordBlock)
                  : std::string("#include <stdint.h>\r\n");
    // The count is passed apart because `lines` has the values already split, and its own size is
    // the number of lines.
    const auto table = [&](const char *type, const std::string &name, std::size_t count,
                           const ValueLines &lines, int hexDigits) {
        text += std::string("\r\nconst ") + type + " " + name + "[" + std::to_string(count) + "]" +
                (flash ? " PROGMEM" : "") + " = {\r\n";
        AppendLines(text, lines, request.base, hexDigits, false);
        text += "};\r\n";
    };
    table("uint8_t", shape.name, values.byteCount, GlyphLines(values), 2);
    // Two hexadecimal digits for each byte of the type: eight for 32 bits, four for 16.
    table(wide ? "uint32_t" : "uint16_t", shape.name + "_codigos", shape.count,
          NumberLines(values.codes), wide ? 8 : 4);
    if (!shape.fixed) {
        table("uint8_t", shape.name + "_larguras", shape.count, NumberLines(values.widths), 2);
        table("uint16_t", shape.name + "_inicios", shape.count, NumberLines(values.starts), 4);
    }
    // The flash macros take an address, hence the "&" before the element: the search reads
    // pgm_read_word(&fonte_codigos[meio]) for a table named "fonte".
    return text + "\r\n" +
           GlyphFunction(shape, flash ? CodeRead{wide ? "pgm_read_dword(&" : "pgm_read_word(&", ")"}
                                      : CodeRead{"", ""});
}

std::string MicroPythonText(const ConversionRequest &request, const GlyphFont &font) {
    const FontShape shape = ShapeOf(request, font);
    const FontValues values = ValuesOf(request, font);
    const std::string &name = shape.name;
    const std::string format = std::string("framebuf.") + FramebufFormat(request.display.run);
    const std::string height = std::to_string(shape.height);
    std::string text = Wrapped("# ", "# ",
                               ArraysComment(request, font, shape) +
                                   " Para desenhar um glifo, no formato " + format + ":");
    // The example is added after Wrapped has done its work, so its lines keep their own breaks.
    // Each therefore brings its own "#" and line end.
    text += "#     import framebuf\r\n"
            "#     i = " +
            name + "_glifo('A')\r\n";
    if (shape.fixed) {
        const std::string bytes = std::to_string(shape.cellBytes);
        // A slice of a memoryview shares the bytes of the table, while slicing the bytearray
        // itself would copy them.
        text += "#     glifo = framebuf.FrameBuffer(memoryview(" + name + ")[i * " + bytes +
                ":(i + 1) * " + bytes + "], " + std::to_string(shape.width) + ", " + height + ", " +
                format + ")\r\n";
    } else {
        // The slice is left open at its end: the buffer is given the glyph's width and height, and
        // those decide how many of the bytes it uses.
        text += "#     glifo = framebuf.FrameBuffer(memoryview(" + name + ")[" + name +
                "_inicios[i]:], " + name + "_larguras[i], " + height + ", " + format + ")\r\n";
    }
    text += "#     fb.blit(glifo, x, y)\r\n";
    // A trailing comma everywhere: (0x41) would be a number, not a tuple of one.
    const auto tuple = [&](const std::string &tupleName, const char *open, const char *close,
                           const ValueLines &lines, int hexDigits) {
        text += "\r\n" + tupleName + " = " + open + "\r\n";
        AppendLines(text, lines, request.base, hexDigits, true);
        text += std::string(close) + "\r\n";
    };
    const int codeDigits = HasWideCodes(font) ? 8 : 4;
    tuple(name, "bytearray((", "))", GlyphLines(values), 2);
    tuple(name + "_codigos", "(", ")", NumberLines(values.codes), codeDigits);
    // The table of starts goes with the widths, since the example above uses both to cut a glyph
    // out.
    if (!shape.fixed) {
        tuple(name + "_larguras", "(", ")", NumberLines(values.widths), 2);
        tuple(name + "_inicios", "(", ")", NumberLines(values.starts), 4);
    }
    // The same search by halves as in C, so it needs ascending codes too. There is no UTF-8 to
    // decode, because ord() already gives the code of a one-character str, and it raises an error
    // for a longer or empty one.
    return text +
           "\r\n"
           "def " +
           name +
           "_glifo(caractere):\r\n"
           "    codigo = ord(caractere)\r\n"
           "    baixo, alto = 0, len(" +
           name +
           "_codigos) - 1\r\n"
           "    while baixo <= alto:\r\n"
           "        meio = (baixo + alto) // 2\r\n"
           "        if " +
           name +
           "_codigos[meio] == codigo:\r\n"
           "            return meio\r\n"
           "        if " +
           name +
           "_codigos[meio] < codigo:\r\n"
           "            baixo = meio + 1\r\n"
           "        else:\r\n"
           "            alto = meio - 1\r\n"
           "    return -1\r\n";
}

std::string AssemblerText(const ConversionRequest &request, const GlyphFont &font) {
    const FontShape shape = ShapeOf(request, font);
    std::string text = Wrapped("; ", "; ", AssemblerComment(request, font, shape));
    // Each table becomes a label's header, one RETLW for each value and the common ending. With
    // the page-safe form requested, the header takes care of it, so the callers pass the plain
    // label.
    const auto table = [&](const std::string &label, const std::vector<std::uint8_t> &values) {
        text += AssemblerTableHeader(label, request.pageSafe);
        for (const std::uint8_t value : values)
            AppendRetlw(text, value, request.base);
        text += std::string(kAssemblerTableEnd) + "\r\n\r\n";
    };
    // One entry for each possible byte, all marked as missing at first. CheckFontRequest keeps
    // codes to 0xFF, so each falls inside, and glyphs to 255, so the highest number is 254 and is
    // not mistaken for the mark.
    std::vector<std::uint8_t> index(256, kMissingGlyph);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i)
        index[font.glyphs[i].code] = static_cast<std::uint8_t>(i);
    table(shape.name + "_indice", index);

    std::vector<std::vector<std::uint8_t>> cells;
    // Padding to the widest glyph gives each cell the same number of bytes, which the loop below
    // counts on when it takes the same byte from each.
    for (const Glyph &glyph : font.glyphs)
        cells.push_back(GlyphBytes(request.display, InCell(glyph, shape.width), request.invert));
    // Turns the cells on their side: the table for byte 2, labelled "_3", has the third byte of
    // each glyph in order of number. The glyph's number alone is then the index, with no
    // multiplication, and no table is longer than the font has glyphs.
    for (std::size_t byte = 0; byte < shape.cellBytes; ++byte) {
        std::vector<std::uint8_t> column;
        for (const auto &cell : cells)
            column.push_back(cell[byte]);
        table(shape.name + "_" + std::to_string(byte + 1), column);
    }
    // The widths fit a byte because CheckFontRequest refuses a glyph of more than 255 columns.
    if (!shape.fixed) {
        std::vector<std::uint8_t> widths;
        for (const Glyph &glyph : font.glyphs)
            widths.push_back(static_cast<std::uint8_t>(glyph.pixels.width()));
        table(shape.name + "_larguras", widths);
    }
    return text;
}

} // namespace

// The first broken rule is the one reported, and the order matters: an empty font is refused
// before the last glyph is looked at, and a font with too many glyphs before the test for exactly
// 256.
std::optional<FontProblem> CheckFontRequest(const ConversionRequest &request,
                                            const GlyphFont &font) {
    const auto problem = [](FontConflict conflict, std::string reason) {
        return std::optional<FontProblem>(FontProblem{conflict, std::move(reason)});
    };
    if (request.form == CodeForm::Xbm || request.form == CodeForm::Gfx)
        return problem(FontConflict::FormWithoutFont,
                       "um X bitmap e um desenho da Adafruit GFX guardam uma imagem só, não as "
                       "tabelas de uma fonte");
    // The writers do not look at this setting and would give the full tables, so the request is
    // refused instead of being ignored.
    if (request.imageOnly)
        return problem(FontConflict::ImageOnly,
                       "os valores sozinhos não dizem qual glifo é qual: uma fonte vai com as "
                       "suas tabelas inteiras");
    // Encoding a glyph takes no account of the mounting either, so a turned display would get
    // upright glyphs without a word.
    if (!request.mounting.none())
        return problem(FontConflict::Mounted,
                       "os glifos de uma fonte são escritos de pé, sem girar nem espelhar");
    // The lookup in C depends on this too: its upper limit is the number of glyphs less 1.
    if (font.glyphs.empty())
        return problem(FontConflict::EmptyFont, "a fonte não tem nenhum glifo");
    if (font.glyphs.size() > kLargestCharacterSet)
        return problem(FontConflict::FontTooLarge, "a fonte tem " +
                                                       std::to_string(font.glyphs.size()) +
                                                       " glifos; as tabelas guardam no máximo " +
                                                       std::to_string(kLargestCharacterSet));
    const DisplayDescription &display = request.display;
    if (font.height > display.height)
        return problem(FontConflict::GlyphTallerThanDisplay,
                       "os glifos têm " + std::to_string(font.height) +
                           " pixels de altura, mais que as " + std::to_string(display.height) +
                           " linhas do " + DisplayTitle(display));
    for (const Glyph &glyph : font.glyphs) {
        if (glyph.pixels.width() > display.width)
            return problem(FontConflict::GlyphWiderThanDisplay,
                           "o glifo de " + CharacterName(glyph.code) + " tem " +
                               std::to_string(glyph.pixels.width()) + " colunas, mais que as " +
                               std::to_string(display.width) + " do " + DisplayTitle(display));
        // Reached only on a display of more than 255 columns, since a narrower one has already
        // refused the glyph above.
        if (glyph.pixels.width() > kWidestGlyph)
            return problem(FontConflict::FontTooLarge,
                           "o glifo de " + CharacterName(glyph.code) + " tem " +
                               std::to_string(glyph.pixels.width()) +
                               " colunas; a tabela de larguras guarda até " +
                               std::to_string(kWidestGlyph));
    }
    // Done after the checks of each size, so the sum is made of glyphs known to fit the display.
    if (const std::size_t bytes = FontByteCount(display, font); bytes > kLargestFontBytes)
        return problem(FontConflict::FontTooLarge,
                       "os glifos somam " + std::to_string(bytes) +
                           " bytes; o início de um glifo nas tabelas vai até " +
                           std::to_string(kLargestFontBytes));
    // With a fixed width a reader can find a glyph in the raw bytes by multiplying; with differing
    // widths nothing there says where one ends.
    if (request.form == CodeForm::Raw && !IsFixedWidth(font))
        return problem(FontConflict::RawNeedsFixedWidth,
                       "os bytes crus não têm tabela de larguras: só uma fonte de largura fixa "
                       "vai em binário");
    if (request.form == CodeForm::Tables && request.language == Language::Assembler) {
        // Looks only at the last glyph, so it relies on the glyphs being in ascending order of
        // code.
        if (font.glyphs.back().code > 0xFF)
            return problem(FontConflict::AssemblerPastLatin1,
                           "o índice do Assembler vai pelo código de um byte (Latin-1, até 255), "
                           "e a fonte tem " +
                               CharacterName(font.glyphs.back().code));
        // With 255 glyphs the last number is 254 and 0xFF stays free; a 256th glyph would get the
        // number that means "missing". Larger fonts were refused above, so equality is enough.
        if (font.glyphs.size() == kLargestCharacterSet)
            return problem(FontConflict::AssemblerPastLatin1,
                           "no Assembler o número 255 (0xFF) quer dizer que a fonte não tem o "
                           "caractere: cabem até 255 glifos, e a fonte tem 256");
        // When the longest label fits, the shorter ones do too, so one test covers all the tables.
        const std::string label = LongestAssemblerLabel(request, font);
        if (label.size() > kAssemblerLabelLimit)
            return problem(FontConflict::LabelTooLong,
                           "o rótulo " + label + " tem " + std::to_string(label.size()) +
                               " caracteres, e o MPASM lê só " +
                               std::to_string(kAssemblerLabelLimit) + "; escolha um nome menor");
    }
    return std::nullopt;
}

DisplayDescription GlyphDisplay(const DisplayDescription &display, int width, int height) {
    // The glyph becomes a small display of its own size with the same byte order and polarity, so
    // the code that encodes whole pictures encodes glyphs too. The two names are left empty, as
    // nobody is shown this display.
    DisplayDescription cell{"", "", width, height, display.run};
    cell.oneIsWhite = display.oneIsWhite;
    return cell;
}

// Uses the glyph's own width, so the result is as narrow as the glyph; the assembler passes one
// already padded by InCell. `invert` is applied while encoding, and the font's pixels stay as they
// are.
std::vector<std::uint8_t> GlyphBytes(const DisplayDescription &display, const Glyph &glyph,
                                     bool invert) {
    return DisplayBytesOf(GlyphDisplay(display, glyph.pixels.width(), glyph.pixels.height()),
                          glyph.pixels, invert);
}

std::string FontTablesText(const ConversionRequest &request, const GlyphFont &font) {
    std::string text;
    switch (request.form) {
    case CodeForm::Raw:
        // These bytes are data, not text, so they are returned before the change of line ends: a
        // glyph may well have 0x0D followed by 0x0A.
        for (const Glyph &glyph : font.glyphs) {
            const auto bytes = GlyphBytes(request.display, glyph, request.invert);
            text.append(bytes.begin(), bytes.end());
        }
        return text;
    case CodeForm::Tables:
        text = request.language == Language::C ? OwnTablesText(request, font)
                                               : AssemblerText(request, font);
        break;
    case CodeForm::Stdint:
    case CodeForm::Arduino:
        text = StdintText(request, font);
        break;
    case CodeForm::MicroPython:
        text = MicroPythonText(request, font);
        break;
    // CheckFontRequest refuses both forms, so a checked request does not get here.
    case CodeForm::Xbm:
    case CodeForm::Gfx:
        return {};
    }
    // The writers all end their lines in CRLF, and one change at the end serves those who asked
    // for LF.
    return request.lfLineEnds ? WithLfLineEnds(text) : text;
}

std::string FontPreviewText(const GlyphFont &font) {
    std::string text;
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const DisplayPixels &pixels = font.glyphs[i].pixels;
        // The glyph before has already ended its last row, so the extra line break leaves an empty
        // line between the two.
        text += (i == 0 ? "" : "\n") + CharacterName(font.glyphs[i].code) + ": glifo " +
                std::to_string(i) + ", largura " + std::to_string(pixels.width()) + "\n";
        for (int y = 0; y < pixels.height(); ++y) {
            for (int x = 0; x < pixels.width(); ++x)
                text += pixels.dark(x, y) ? '#' : '.';
            text += '\n';
        }
    }
    return text;
}

DisplayPixels FontSheet(const GlyphFont &font) {
    const int width = WidestGlyph(font);
    const int count = static_cast<int>(font.glyphs.size());
    // A font with fewer glyphs than a full row gets a sheet only as wide as it needs.
    const int across = std::min(count, kFontSheetColumns);
    // Rounds up, so a single glyph past a full row opens another; a font without glyphs gives 0
    // rows.
    const int rows = (count + kFontSheetColumns - 1) / kFontSheetColumns;
    DisplayPixels sheet(across * width, rows * font.height);
    for (int i = 0; i < count; ++i) {
        const DisplayPixels &pixels = font.glyphs[static_cast<std::size_t>(i)].pixels;
        // The operators run from left to right: the remainder picks the column and the quotient
        // the row, and only then are they multiplied into pixels.
        const int left = i % kFontSheetColumns * width, top = i / kFontSheetColumns * font.height;
        // The minimum keeps a glyph taller than the font's cell from drawing over the row below or
        // past the sheet's end. Narrower glyphs stand at the left of their cell.
        for (int y = 0; y < std::min(pixels.height(), font.height); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                sheet.setDark(left + x, top + y, pixels.dark(x, y));
    }
    return sheet;
}

} // namespace velabrin
