// Reading back the forms that hold each picture whole (stdint, Arduino, MicroPython, XBM and
// Adafruit GFX) as the conversion writes them, as hands edit them, and as they break.

#include "busy_picture.h"
#include "code_forms.h"
#include "code_reader.h"
#include "conversion_request.h"
#include "expected_text.h"
#include "picture.h"
#include "text_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::ReplaceAll;
using testing::ReplaceNth;
using testing::WithoutLastLineEnds;

// The loops over forms run through this list, so a form added here is covered by the round trip
// and by the choice among several pictures.
constexpr CodeForm kWholeForms[] = {CodeForm::Stdint, CodeForm::Arduino, CodeForm::MicroPython,
                                    CodeForm::Xbm, CodeForm::Gfx};

// The defaults are the plainest notation, so that a test spells out only what it varies.
ConversionRequest Request(CodeForm form, NumberBase base = NumberBase::Hexadecimal,
                          bool invert = false, bool lf = true) {
    // Fields not set here keep the defaults of ConversionRequest, the name among them: that is why
    // single pictures below are called "grafico".
    ConversionRequest request;
    request.form = form;
    request.base = base;
    request.invert = invert;
    request.lfLineEnds = lf;
    return request;
}

// CheckRequest gives something only when it objects, so a mistaken request shows up here and not
// as a puzzling reading later. It is an EXPECT because ASSERT returns without a value, which a
// function that returns a Conversion cannot do.
Conversion Converted(const ConversionRequest &request, const Picture &picture) {
    EXPECT_FALSE(CheckRequest(request));
    return Convert(request, picture);
}

// The text of several pictures, each converted apart for its bytes too.
struct Series {
    std::string text;
    // In the order of the names given: bytes[i] is what reading names[i] out of the text must
    // return.
    std::vector<std::vector<std::uint8_t>> bytes;
};

Series SeveralPictures(const ConversionRequest &request, const std::vector<std::string> &names) {
    Series series;
    CodeSeries code(request);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The number differs from picture to picture, starting at 1, to give each name its own
        // content. With equal pictures, a reader that picked the wrong one would still pass.
        const Picture picture =
            testing::BusyPicture(kLph7xxxDisplay, static_cast<std::uint32_t>(i + 1));
        // The file name goes into a comment line ahead of the picture, such as "// logo.bmp",
        // which one of the refusals below uses to find its line.
        code.add(names[i] + ".bmp", names[i], picture);
        // Converted apart under the default name, which is enough because the name changes the
        // code and not the bytes.
        series.bytes.push_back(Converted(request, picture).bytes);
    }
    // Taken once all pictures are in, as the table of pointers has to name every one of them.
    series.text = code.text();
    return series;
}

// Names a combination for SCOPED_TRACE, since a failure inside nested loops would not otherwise
// say which form and options it came from.
std::string Describe(const ConversionRequest &r) {
    return std::string(ChoiceOf(r.form, r.language).word) +
           (r.base == NumberBase::Decimal ? " decimal" : " hex") + (r.invert ? " inverted" : "") +
           (r.lfLineEnds ? " LF" : " CRLF");
}

// The line, from 1, where `piece` first stands in `text`.
int LineOf(const std::string &text, const std::string &piece) {
    const std::size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    // Counts the line ends before the piece and adds 1. When the piece is missing, `at` is npos,
    // and the min holds it to the text's length so that the iterator stays in range while the
    // EXPECT reports the failure.
    return static_cast<int>(
               std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n')) +
           1;
}

// picture -> code -> bytes, for every form in each notation it takes, plain and inverted, with
// both line ends: the code reads back as the bytes the conversion gave, under the default name.
TEST(FormReaderTest, RoundTripsEveryFormAndOption) {
    const Picture picture = testing::BusyPicture(kLph7xxxDisplay, 12345);
    for (const CodeForm form : kWholeForms)
        for (const NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal})
            for (const bool invert : {false, true})
                for (const bool lf : {false, true}) {
                    // Not every form has a decimal notation; asking for one that has none would
                    // trip the check in Converted.
                    if (base == NumberBase::Decimal && !FormTakesDecimal(form))
                        continue;
                    const ConversionRequest request = Request(form, base, invert, lf);
                    SCOPED_TRACE(Describe(request));
                    const Conversion conversion = Converted(request, picture);
                    // No name is given: a text with a single picture needs none, whatever that
                    // picture is called.
                    const CodeReading reading = ReadCode(conversion.code);
                    // An ASSERT ends the whole test, so the first combination that cannot be read
                    // hides those after it; the trace says which it was.
                    ASSERT_TRUE(reading.ok()) << reading.line << ": " << reading.reason;
                    EXPECT_EQ(reading.bytes, conversion.bytes);
                    EXPECT_EQ(reading.names, std::vector<std::string>{"grafico"});
                }
}

// Several pictures in one text, behind their files' comment lines and before the table of
// pointers: without a name the text says which it holds, each one named gives its own bytes,
// and the table of pointers is no picture.
TEST(FormReaderTest, PicksOnePictureOfSeveralByName) {
    using Problem = CodeReading::Problem;
    const std::vector<std::string> names = {"foto", "icone", "seta"};
    for (const CodeForm form : kWholeForms)
        for (const bool lf : {false, true}) {
            // Ties the base to the line ends so that both notations are tried without a third
            // loop: LF goes with decimal where the form takes it, CR LF with hexadecimal.
            const ConversionRequest request = Request(
                form, lf && FormTakesDecimal(form) ? NumberBase::Decimal : NumberBase::Hexadecimal,
                false, lf);
            SCOPED_TRACE(Describe(request));
            const Series series = SeveralPictures(request, names);

            // Several pictures and no name is a problem of its own kind, apart from broken code:
            // the names still come back, in the order of the text, so that a caller can offer a
            // choice, but no bytes do.
            const CodeReading unnamed = ReadCode(series.text);
            EXPECT_EQ(unnamed.problem, Problem::SeveralPictures) << unnamed.reason;
            EXPECT_EQ(unnamed.reason, "o código tem 3 imagens: foto, icone, seta");
            EXPECT_EQ(unnamed.names, names);
            EXPECT_TRUE(unnamed.bytes.empty());

            for (std::size_t i = 0; i < names.size(); ++i) {
                // The bytes are checked against the same index in the series, so taking a
                // neighbour's table fails even though every picture has the same size.
                const CodeReading picked = ReadCode(series.text, std::string_view(names[i]));
                ASSERT_TRUE(picked.ok())
                    << names[i] << ": " << picked.line << ": " << picked.reason;
                EXPECT_EQ(picked.bytes, series.bytes[i]) << names[i];
            }

            // "imagens" is what the generated code calls its table of pointers. Asking for it must
            // fail as an unknown name, and the answer lists the real pictures without it.
            const CodeReading table = ReadCode(series.text, std::string_view("imagens"));
            EXPECT_EQ(table.problem, Problem::UnknownName);
            EXPECT_EQ(table.reason, "o código não tem a imagem imagens; tem foto, icone, seta");

            // A series of one still has the comment line and the table of pointers around its
            // picture. Neither may count as a second one, or this unnamed reading would be
            // refused.
            const Series alone = SeveralPictures(request, {"logo"});
            const CodeReading one = ReadCode(alone.text);
            ASSERT_TRUE(one.ok()) << one.line << ": " << one.reason;
            EXPECT_EQ(one.bytes, alone.bytes[0]);
            EXPECT_EQ(one.names, std::vector<std::string>{"logo"});
        }
}

// What only looks like the new forms stays the tables per bank, read as they always were.
TEST(FormReaderTest, KeepsReadingTheTablesPerBank) {
    const std::string tables = testing::UniformText(testing::Layout::CWithCommands, "0x81");
    // The first case has a width as an X bitmap does, the second a bytearray as MicroPython does,
    // but in a comment. A reader that settled the form on such a first sign would refuse both.
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"a header that defines a width first", "#define lcd_width 84\n" + tables},
        {"a comment that shows a bytearray first", "// foto = bytearray((\n" + tables},
    };
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text);
        EXPECT_TRUE(reading.ok()) << c.name << ": " << reading.line << ": " << reading.reason;
        // Six banks of 84 columns make 504 bytes, all equal because the tables were filled with
        // one value.
        EXPECT_EQ(reading.bytes, std::vector<std::uint8_t>(504, 0x81)) << c.name;
    }
}

// Changes only what follows `from`, so that the declaration ahead of the values keeps its
// spelling. `from` must be a position inside the text, not npos.
std::string Lowered(std::string text, std::size_t from) {
    std::transform(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                   text.begin() + static_cast<std::ptrdiff_t>(from),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string WithoutDirectives(const std::string &text) {
    std::string kept;
    for (std::size_t at = 0; at < text.size();) {
        // One past the line's end, so each kept line brings its own line end along, CR included. A
        // last line without '\n' makes find return npos, and the min then gives the text's size:
        // with 10 characters, 9 + 1. The loop's condition rules out an empty text, for which
        // size() - 1 would wrap.
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        // Looks at the first column alone, so an indented directive would be kept.
        if (text[at] != '#')
            kept += text.substr(at, end - at);
        at = end;
    }
    return kept;
}

// Edits that hands make to generated code, and that leave the same bytes.
TEST(FormReaderTest, ToleratesEditsWithinReason) {
    const Picture picture = testing::BusyPicture(kLph7xxxDisplay, 777);
    const auto code = [&](CodeForm form, bool lf = true) {
        return Converted(Request(form, NumberBase::Hexadecimal, false, lf), picture).code;
    };
    const std::string stdint = code(CodeForm::Stdint);
    // Made with CR LF, unlike the other texts here, so that the edits to it are also tried with
    // those line ends.
    const std::string arduino = code(CodeForm::Arduino, false);
    const std::string python = code(CodeForm::MicroPython);
    const std::string xbm = code(CodeForm::Xbm);
    const std::string gfx = code(CodeForm::Gfx);
    // Each case is one edit of freshly generated code. The sizes are true ones in another
    // spelling: 0x54 is 84, and 528 is 48 rows of 11 bytes. ReplaceNth counts from 0, so the comma
    // and line end numbered 10 close the eleventh line of values, as the inserted comment says.
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"stdint without its comment and #include", stdint.substr(stdint.find("const uint8_t"))},
        {"Arduino without any preprocessor line", WithoutDirectives(arduino)},
        {"Arduino without the last line end", WithoutLastLineEnds(arduino)},
        {"Adafruit GFX without PROGMEM", ReplaceAll(gfx, " PROGMEM", "")},
        {"stdint with a comma after the last value", ReplaceAll(stdint, "\n};", ",\n};")},
        {"stdint with every value on one line, no spaces",
         ReplaceAll(ReplaceAll(stdint, ",\n    ", ","), ", ", ",")},
        {"stdint in lower-case hexadecimal", Lowered(stdint, stdint.find('{'))},
        {"Adafruit GFX written 0X", ReplaceAll(gfx, "0x", "0X")},
        {"stdint with comments among the values",
         ReplaceNth(ReplaceNth(stdint, ",\n", 10, ", // linha 11\n"), ", ", 300, ", /* meio */ ")},
        {"stdint with tabs", ReplaceAll(stdint, "    ", "\t")},
        {"X bitmap without the last line end", WithoutLastLineEnds(xbm)},
        {"X bitmap with its array's size", ReplaceAll(xbm, "_bits[]", "_bits[528]")},
        {"X bitmap with its size in hexadecimal, and a comment after it",
         ReplaceAll(xbm, "_width 84", "_width 0x54 /* 84 */")},
        {"X bitmap with a const array",
         ReplaceAll(xbm, "static unsigned", "static const unsigned")},
        {"MicroPython importing framebuf first", "import framebuf\n" + python},
        {"MicroPython with comments after values and a comma after the last",
         ReplaceNth(ReplaceAll(python, "\n))", ",\n))"), ",\n", 40, ", # meio\n")},
        {"MicroPython with a list for bytearray",
         ReplaceAll(ReplaceAll(python, "bytearray((", "bytearray(["), "\n))", "\n])")},
        {"MicroPython with CR LF and without the last line end",
         WithoutLastLineEnds(code(CodeForm::MicroPython, false))},
    };
    // One expected value serves every form. Arduino, X bitmap, Adafruit GFX and MicroPython code
    // must all come back as the same bytes in the display's order, even where the text holds 528
    // values and the result 504.
    const std::vector<std::uint8_t> expected = Converted(Request(CodeForm::Stdint), picture).bytes;
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text);
        EXPECT_TRUE(reading.ok()) << c.name << ": " << reading.line << ": " << reading.reason;
        EXPECT_EQ(reading.bytes, expected) << c.name;
    }
}

// Every refusal says which line is wrong and why, and gives neither bytes nor names.
TEST(FormReaderTest, RefusesWhatIsNotOnePictureOfTheDisplay) {
    // A white picture: every value 0x00 (0 in decimal), so that any value can be changed.
    const Picture white(84, 49, kWhite);
    const auto code = [&](CodeForm form, NumberBase base = NumberBase::Hexadecimal) {
        return Converted(Request(form, base), white).code;
    };
    // Two pictures in one text, for the faults that need a second one: a repeated name, a wrong
    // size after a good picture, a table of pointers with a number in it.
    const auto two = [&](CodeForm form) {
        return SeveralPictures(Request(form), {"foto", "logo"}).text;
    };
    const std::string stdint = code(CodeForm::Stdint);
    const std::string python = code(CodeForm::MicroPython);
    const std::string xbm = code(CodeForm::Xbm);
    const std::string gfx = code(CodeForm::Gfx);
    const std::string gfxDecimal = code(CodeForm::Gfx, NumberBase::Decimal);
    // The name has to be set after Request has built the rest, and the lambda, called on the spot,
    // lets the result stay const. Its name, not the default, gives cases where the sizes belong to
    // one picture and the array to another.
    const std::string named = [&] {
        ConversionRequest request = Request(CodeForm::Xbm);
        request.name = "logo";
        return Converted(request, white).code;
    }();
    const std::string tables = testing::UniformText(testing::Layout::CWithCommands, "0x0");
    // Pairs the edited text with the line where the refusal is due, found in that same text so
    // that nothing has to be counted by hand. `line` is an offset for when the piece found is only
    // a neighbour: -1 from "};" is the last row of values, +1 from a comment is the declaration
    // under it.
    const auto at = [](const std::string &text, const std::string &piece, int line) {
        return std::pair(text, LineOf(text, piece) + line);
    };
    // The reason for mixed forms is put together from these pieces: the table's name, the form it
    // is in, and the form the text began with.
    const std::string mixed = "está em outra forma que o começo do código: ";
    const std::string displayOrder = "a imagem inteira na ordem do LCD (504 bytes)";
    const std::string gfxRows = "as linhas da Adafruit GFX (528 bytes)";
    const std::string onlyOne = "; um texto tem uma forma só";
    // A row of 84 pixels takes 11 bytes, or 88 bits, so the last byte has four to spare. X bitmaps
    // put the leftmost pixel in the lowest bit, so 0x10 is column 84. Adafruit GFX puts it in the
    // highest, so 0x01 is column 87 and 15 covers 84 to 87.
    const std::string pad = " tem bits em 1 além da coluna 83, que o LCD não tem: no último byte "
                            "de cada linha, só 4 bits são pixels, e os outros ficam em 0";

    // Too few values are noticed where the table closes, too many on the row that holds the extra
    // one. Values are numbered from 0 at eleven a row, so 11 * 4 + 10 is the last byte of row 4,
    // and 11 * 47 + 10 that of row 47. In the mixed texts the first form sets the rule and the
    // second table is the one refused.
    const struct {
        const char *name;
        std::pair<std::string, int> text; // and the line of the refusal
        // The whole reason, compared exactly: a change of wording in the reader has to be made
        // here as well.
        std::string reason;
    } cases[] = {
        {"stdint value over 255", at(ReplaceNth(stdint, "0x00", 100, "0x100"), "0x100", 0),
         "o valor \"0x100\" passa de 255: cada valor é um byte"},
        {"Adafruit GFX decimal value over 255",
         at(ReplaceNth(gfxDecimal, " 0,", 200, " 256,"), "256", 0),
         "o valor \"256\" passa de 255: cada valor é um byte"},
        {"MicroPython negative value", at(ReplaceNth(python, "0x00", 7, "-1"), "-1", 0),
         "o valor \"-1\" é negativo: cada valor é um byte, de 0 a 255"},
        {"stdint with 503 values", at(ReplaceNth(stdint, "0x00, ", 0, ""), "};", 0),
         "a imagem grafico tem só 503 valores; são 504: 6 bancos de 84 colunas"},
        {"MicroPython with 503 values", at(ReplaceNth(python, "0x00, ", 0, ""), "))", 0),
         "a imagem grafico tem só 503 valores; são 504: 6 bancos de 84 colunas"},
        {"Adafruit GFX with 529 values",
         at(ReplaceAll(gfx, "0x00\n};", "0x00, 0x00\n};"), "};", -1),
         "a imagem grafico tem mais de 528 valores"},
        {"a second picture that declares another size",
         at(ReplaceAll(two(CodeForm::Stdint), "logo[504]", "logo[500]"), "logo[500]", 0),
         "a tabela logo declara \"500\" valores; são 504: 6 bancos de 84 colunas"},
        {"X bitmap that declares the size of the display's order",
         at(ReplaceAll(xbm, "_bits[]", "_bits[504]"), "_bits", 0),
         "a tabela grafico_bits declara \"504\" valores; são 528: 48 linhas de 11 bytes"},
        {"X bitmap of another width", at(ReplaceAll(xbm, "_width 84", "_width 80"), "_width", 0),
         "o bitmap XBM grafico tem 80 pixels de largura; o LCD tem 84"},
        {"X bitmap of another height",
         at(ReplaceAll(xbm, "_height 48", "_height 64"), "_height", 0),
         "o bitmap XBM grafico tem 64 pixels de altura; o LCD tem 48"},
        {"X bitmap whose width is no number",
         at(ReplaceAll(xbm, "_width 84", "_width LARGURA"), "_width", 0),
         "o #define grafico_width deve dizer a largura em pixels, e não \"LARGURA\""},
        {"X bitmap without its height",
         at(ReplaceAll(xbm, "#define grafico_height 48\n", ""), "_bits", 0),
         "falta o #define grafico_height, que diz a altura do bitmap XBM grafico"},
        {"X bitmap whose sizes are another picture's",
         at(ReplaceAll(named, "logo_bits", "grafico_bits"), "_bits", 0),
         "falta o #define grafico_width, que diz a largura do bitmap XBM grafico"},
        {"X bitmap, a bit set past the last column",
         at(ReplaceNth(xbm, "0x00", 11 * 4 + 10, "0x10"), "0x10", 0), "o valor \"0x10\"" + pad},
        {"Adafruit GFX, a bit set past the last column",
         at(ReplaceNth(gfx, "0x00", 11 * 47 + 10, "0x01"), "0x01", 0), "o valor \"0x01\"" + pad},
        {"Adafruit GFX decimal, a bit set past the last column",
         at(ReplaceNth(gfxDecimal, " 0\n", 0, " 15\n"), " 15\n", 0), "o valor \"15\"" + pad},
        {"two pictures of one name",
         at(ReplaceAll(two(CodeForm::Arduino), "logo[504]", "foto[504]"), "// logo.bmp", 1),
         "a imagem foto já veio antes no código: cada imagem tem um nome só seu"},
        {"MicroPython, the list named like a picture",
         at(ReplaceAll(two(CodeForm::MicroPython), "imagens = [", "foto = ["), "foto = [", 0),
         "a imagem foto já veio antes no código: cada imagem tem um nome só seu"},
        {"a table of pointers to a number",
         at(ReplaceAll(two(CodeForm::Gfx), "{foto, logo}", "{foto, 5}"), "{foto, 5}", 0),
         "a tabela imagens aponta para as imagens pelos nomes delas, e \"5\" não é um nome"},
        {"stdint, then an Adafruit GFX array",
         at(stdint + gfx.substr(gfx.find("const uint8_t grafico")), "[528]", 0),
         "a tabela grafico " + mixed + gfxRows + ", e não " + displayOrder + onlyOne},
        {"Adafruit GFX, then the tables per bank", at(gfx + tables, "grafico1", 0),
         "a tabela grafico1 " + mixed + "as tabelas por banco (84 valores cada), e não " + gfxRows +
             onlyOne},
        {"X bitmap, then a stdint array",
         at(xbm + stdint.substr(stdint.find("const uint8_t")), "[504]", 0),
         "a tabela grafico " + mixed + displayOrder + ", e não o bitmap XBM" + onlyOne},
        {"stdint, then an X bitmap", at(stdint + named, "logo_bits", 0),
         "a tabela logo_bits " + mixed + "o bitmap XBM, e não " + displayOrder + onlyOne},
        {"X bitmap, then an array without an X bitmap's name",
         at(ReplaceAll(two(CodeForm::Xbm), "logo_bits[]", "logo_pixels[]"), "_pixels", 0),
         "a tabela logo_pixels não é de um bitmap XBM: o nome da tabela de um é o do bitmap e "
         "_bits, como grafico_bits"},
    };
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text.first);
        // These are all faults of the code itself, unlike the two problems of choosing a picture,
        // so no names may come back even if a good picture stood before the fault.
        EXPECT_EQ(reading.problem, CodeReading::Problem::Code) << c.name;
        EXPECT_TRUE(reading.bytes.empty()) << c.name;
        EXPECT_TRUE(reading.names.empty()) << c.name;
        EXPECT_EQ(reading.line, c.text.second) << c.name;
        EXPECT_EQ(reading.reason, c.reason) << c.name;
    }
}

} // namespace
} // namespace velabrin
