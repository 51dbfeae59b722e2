// Code written for any display read back: every form the conversion writes for it, the display
// its own words name, and the texts that do not fit the display, each refused on its line.

#include "busy_picture.h"
#include "code_forms.h"
#include "code_reader.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "text_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::ReplaceAll;
using testing::ReplaceNth;

DisplayDescription Sized(int width, int height, ByteRun run) {
    return *DisplayOfSize(width, height, run).display;
}

// The named displays, and 100 × 30 in each byte order: neither side a multiple of 8, so that the
// last page, or each row's last byte and the last table, is cut short.
std::vector<DisplayDescription> EveryDisplay() {
    std::vector<DisplayDescription> displays(kDisplays.begin(), kDisplays.end());
    for (const ByteRun run : {ByteRun::PageColumnsTopBit0, ByteRun::PageColumnsTopBit7,
                              ByteRun::RowsLeftmostBit7, ByteRun::RowsLeftmostBit0})
        displays.push_back(Sized(100, 30, run));
    return displays;
}

ConversionRequest Request(const DisplayDescription &display, const FormChoice &choice) {
    ConversionRequest request;
    request.display = display;
    request.form = choice.form;
    request.language = choice.language;
    return request;
}

std::string Describe(const ConversionRequest &r) {
    return DisplayOptions(r.display) + " " + ChoiceOf(r.form, r.language).word +
           (r.base == NumberBase::Decimal ? " decimal" : " hex") + (r.invert ? " inverted" : "") +
           (r.imageOnly ? " image-only" : "") + (r.pageSafe ? " page-safe" : "") +
           (r.lfLineEnds ? " LF" : " CRLF");
}

// Every request of every form the display can be written in: each notation, inverted or not,
// both line ends, and for the tables their values alone and the page-safe assembler.
std::vector<ConversionRequest> EveryRequest(const DisplayDescription &display) {
    std::vector<ConversionRequest> requests;
    for (const FormChoice &choice : kFormChoices)
        for (const NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal})
            for (const bool invert : {false, true})
                for (const bool lf : {false, true})
                    for (const bool imageOnly : {false, true})
                        for (const bool pageSafe : {false, true}) {
                            ConversionRequest request = Request(display, choice);
                            request.base = base;
                            request.invert = invert;
                            request.lfLineEnds = lf;
                            request.imageOnly = imageOnly;
                            request.pageSafe = pageSafe;
                            if (!CheckRequest(request))
                                requests.push_back(request);
                        }
    return requests;
}

// What a text's own words say of its display: the comment's command in every form that has one,
// an X bitmap's size (but the LCD's own), and nothing in the tables, which carry no comment.
std::string NamedBy(const ConversionRequest &request) {
    const DisplayDescription &display = request.display;
    if (request.form == CodeForm::Xbm)
        return display.width == 84 && display.height == 48
                   ? ""
                   : DisplayOptions(
                         Sized(display.width, display.height, ByteRun::RowsLeftmostBit0));
    if (display.mapping == PictureMapping::SkippedRow)
        return "";
    return DisplayOptions(display);
}

std::string Named(std::string_view text) {
    const auto display = DisplayNamedInCode(text);
    return display ? DisplayOptions(*display) : "";
}

// picture -> code -> bytes for every display in every form and option it takes: the code read
// for the display gives the bytes the conversion sent it, and the text names the display
// wherever its words say it, its comment wrapped as the forms wrap it.
TEST(DisplayReaderTest, RoundTripsEveryDisplayInEveryForm) {
    for (const DisplayDescription &display : EveryDisplay()) {
        const Picture picture = testing::BusyPicture(display, 4242);
        for (const ConversionRequest &request : EveryRequest(display)) {
            SCOPED_TRACE(Describe(request));
            const Conversion conversion = Convert(request, picture);
            ASSERT_EQ(conversion.bytes.size(), DisplayByteCount(display));
            if (request.form == CodeForm::Raw) {
                EXPECT_EQ(conversion.code.size(), DisplayByteCount(display));
                EXPECT_FALSE(RawBytesProblem(conversion.code.size(), display));
                continue;
            }
            const CodeReading reading = ReadCode(conversion.code, std::nullopt, display);
            ASSERT_TRUE(reading.ok()) << reading.line << ": " << reading.reason;
            EXPECT_EQ(reading.bytes, conversion.bytes);
            EXPECT_EQ(Named(conversion.code), NamedBy(request));
        }
    }
}

// The tables are named picture and bank: a picture whose own name ends in digits keeps its
// banks where a display has ten or more (foto1's bank 11 is foto111, and so is foto11's bank
// 1), and several pictures are each read by their name.
TEST(DisplayReaderTest, ReadsEachPictureOfSeveralByName) {
    const struct {
        const char *row;
        const char *display;
        std::vector<std::string> names;
    } cases[] = {
        {"25 banks, a name that ends in 1", "epaper-200x200", {"foto1"}},
        {"25 banks, a name that ends in 11", "epaper-200x200", {"foto11"}},
        {"25 banks, two pictures", "epaper-200x200", {"foto2", "logo"}},
        {"8 banks, a name that ends in 11", "ssd1306-128x64", {"foto11"}},
        {"8 banks, two pictures", "st7565-128x64", {"foto", "logo"}},
    };
    for (const auto &c : cases)
        for (const Language language : {Language::C, Language::Assembler})
            for (const bool pageSafe : {false, true}) {
                if (pageSafe && language == Language::C)
                    continue;
                const DisplayDescription display = *DisplayNamed(c.display);
                ConversionRequest request;
                request.display = display;
                request.language = language;
                request.pageSafe = pageSafe;
                SCOPED_TRACE(std::string(c.row) + ": " + Describe(request));
                CodeSeries series(request);
                std::vector<std::vector<std::uint8_t>> bytes;
                for (std::size_t i = 0; i < c.names.size(); ++i) {
                    const Picture picture =
                        testing::BusyPicture(display, static_cast<std::uint32_t>(i + 7));
                    series.add(c.names[i] + ".png", c.names[i], picture);
                    request.name = c.names[i];
                    bytes.push_back(Convert(request, picture).bytes);
                }
                const std::string text = series.text();
                const CodeReading all = ReadCode(text, std::nullopt, display);
                EXPECT_EQ(all.names, c.names) << all.line << ": " << all.reason;
                for (std::size_t i = 0; i < c.names.size(); ++i) {
                    const CodeReading one = ReadCode(text, std::string_view(c.names[i]), display);
                    ASSERT_TRUE(one.ok()) << c.names[i] << ": " << one.line << ": " << one.reason;
                    EXPECT_EQ(one.bytes, bytes[i]) << c.names[i];
                }
            }
}

// The display a comment names is held to the words the forms write: anything else names none,
// rather than a display the text was not written for.
TEST(DisplayReaderTest, NamesOnlyTheDisplayTheCommandSays) {
    const std::string before = "/* Para ler de volta: velabrin-convert --decode ";
    const std::string xbm = "#define foto_width 100\n#define foto_height 30\n"
                            "static unsigned char foto_bits[] = {\n0x00 };\n";
    const struct {
        const char *row;
        std::string text;
        std::string named; // DisplayOptions of the display; empty for none
    } cases[] = {
        {"a named display", before + "--display ssd1306-128x32. */", "--display ssd1306-128x32"},
        {"a size, at the text's end", before + "--size 100x30", "--size 100x30"},
        {"a size in rows, bit 0 on the left",
         before + "--size 100x30 --bytes horizontal --bit-order lsb.\n */",
         "--size 100x30 --bytes horizontal --bit-order lsb"},
        {"a size in pages, bit 7 on top",
         "# velabrin-convert --decode --size 64x32 --bit-order msb.",
         "--size 64x32 --bit-order msb"},
        {"the same command twice",
         before +
             "--display st7920-128x64. */\n// velabrin-convert --decode --display st7920-128x64",
         "--display st7920-128x64"},
        {"two commands that disagree",
         before + "--display st7920-128x64. */\n// velabrin-convert --decode --size 128x64", ""},
        {"a display no one makes", before + "--display ssd1306. */", ""},
        {"a display's name run on", before + "--display ssd1306-128x64b. */", ""},
        {"the default bit order said", before + "--size 100x30 --bit-order lsb. */", ""},
        {"rows with bit 7 said", before + "--size 100x30 --bytes horizontal --bit-order msb.", ""},
        {"a side of 0", before + "--size 0x30. */", ""},
        {"a side past the largest", before + "--size 100x900. */", ""},
        {"an area past the largest", before + "--size 800x800. */", ""},
        {"a side with a leading 0", before + "--size 0100x30. */", ""},
        {"a side with too many digits", before + "--size 100x300000000000. */", ""},
        {"no size", before + "--size x30. */", ""},
        {"a size run on", before + "--size 100x30x2. */", ""},
        {"the command wrapped by hand", before + "--size 100x30\n * --bytes horizontal. */", ""},
        {"the command in capitals", "/* VELABRIN-CONVERT --DECODE --DISPLAY SSD1306-128X64 */", ""},
        {"an X bitmap states its size", xbm, "--size 100x30 --bytes horizontal --bit-order lsb"},
        {"an X bitmap of the LCD's size",
         ReplaceAll(ReplaceAll(xbm, "_width 100", "_width 84"), "_height 30", "_height 48"), ""},
        {"an X bitmap whose width is said twice", "#define foto_width 100\n" + xbm, ""},
        {"an X bitmap whose height is no number", ReplaceAll(xbm, "_height 30", "_height ALTURA"),
         ""},
        {"an X bitmap past the largest side", ReplaceAll(xbm, "_width 100", "_width 0xFFFFFFFF"),
         ""},
        {"an X bitmap whose comment does not close", "/* " + xbm, ""},
        {"a stdint array's count alone", "const uint8_t foto[1024] = {0};", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Named(c.text), c.named) << c.row;
}

// The line, from 1, where `piece` first stands in `text`, moved by `lines`.
std::pair<std::string, int> At(const std::string &text, const std::string &piece, int lines = 0) {
    const std::size_t at = text.find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    return {text,
            static_cast<int>(std::count(
                text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(at, text.size())),
                '\n')) +
                1 + lines};
}

// Counts, names and bits that do not fit the display are refused on their line, with the
// display's own numbers in the reason.
TEST(DisplayReaderTest, RefusesWhatDoesNotFitTheDisplay) {
    // 100 × 30 in rows: four tables, 104 values each but the last, which has 78.
    const DisplayDescription rows = Sized(100, 30, ByteRun::RowsLeftmostBit7);
    const DisplayDescription pages = Sized(100, 30, ByteRun::PageColumnsTopBit0);
    const DisplayDescription epaper = *DisplayNamed("epaper-200x200");
    const DisplayDescription oled = *DisplayNamed("ssd1306-128x64");
    const Picture white(200, 200, kWhite, PictureExtent::SurfaceCorner, {200, 200});
    const auto code = [&](const DisplayDescription &display, const char *form,
                          bool imageOnly = false) {
        ConversionRequest request = Request(display, *FormChoiceNamed(form));
        request.imageOnly = imageOnly;
        request.lfLineEnds = true;
        EXPECT_FALSE(CheckRequest(request)) << form;
        return Convert(request, white).code;
    };
    const std::string c = code(rows, "c");
    const std::string asmTables = code(rows, "asm");
    const std::string values = code(rows, "c", true);
    // A bank's values stand on a line of their own, an empty line after each, below the display's
    // comment: bank 4's six lines below bank 1's.
    const int fourthBank = static_cast<int>(std::count(
                               values.begin(), values.begin() + values.find("\n0x") + 1, '\n')) +
                           7;
    const std::string rule = "cada banco tem 104 valores, menos o último, que tem 78";
    const std::string rowsInDisplay = code(rows, "stdint");
    const std::string epaperC = code(epaper, "c");
    const struct {
        const char *row;
        DisplayDescription display;
        std::pair<std::string, int> text; // and the line of the refusal
        std::string reason;
    } cases[] = {
        {"the short last table declared as long as the others", rows,
         At(ReplaceAll(c, "grafico4[78]", "grafico4[104]"), "grafico4"),
         "a tabela grafico4 declara \"104\" valores; " + rule},
        {"a table of a size no bank has", rows,
         At(ReplaceAll(c, "grafico2[104]", "grafico2[100]"), "grafico2"),
         "a tabela grafico2 declara \"100\" valores; " + rule},
        {"a fifth table", rows, At(c + "char const grafico5[78]={0x0};\n", "grafico5"),
         "o código tem mais de 4 tabelas; são uma por banco"},
        // A table's last value stands six lines above the next table's label, past the RETLW 00
        // that closes it and the empty lines around it.
        {"an assembler table a value short", rows,
         At(ReplaceNth(asmTables, "    RETLW   0x0\n", 150, ""), "desenho_3", -6),
         "a tabela desenho_2 tem só 103 valores antes do RETLW 00 que a fecha; " + rule},
        {"the values alone, one too many",
         rows,
         {ReplaceNth(values, "0x0,", 389, "0x0,0x0,"), fourthBank},
         "o código tem mais de 4 bancos (" + rule + ")"},
        {"the values alone, the last bank short",
         rows,
         {ReplaceNth(values, "0x0,", 389, ""), fourthBank},
         "o banco 4 tem só 77 valores; " + rule},
        {"e-paper tables out of their order", epaper,
         At(ReplaceAll(epaperC, "grafico11[", "grafico12["), "grafico12[", 0),
         "a tabela grafico12 está no lugar do banco 11: as tabelas vêm em ordem, de grafico1 a "
         "grafico25"},
        {"rows in the display's order, a bit past the last column", rows,
         At(ReplaceNth(rowsInDisplay, "0x00", 12, "0x01"), "0x01"),
         "o valor \"0x01\" tem bits em 1 além da coluna 99, que o display não tem: no último byte "
         "de cada linha, só 4 bits são pixels, e os outros ficam em 0"},
        {"pages, a bit below the last row", pages,
         At(ReplaceNth(code(pages, "stdint"), "0x00", 350, "0x40"), "0x40"),
         "o valor \"0x40\" tem bits em 1 abaixo da linha 29, que o display não tem: no último "
         "banco, só 6 bits de cada byte são pixels, e os outros ficam em 0"},
        {"rows in the display's order, a value short", rows,
         At(ReplaceNth(rowsInDisplay, "0x00, ", 0, ""), "};"),
         "a imagem grafico tem só 389 valores; são 390: 30 linhas de 13 bytes"},
        {"MicroPython a value over", pages,
         At(ReplaceAll(code(pages, "micropython"), "0x00\n))", "0x00, 0x00\n))"), "))", -1),
         "a imagem grafico tem mais de 400 valores"},
        {"an X bitmap of another display", oled, At(code(epaper, "xbm"), "_width"),
         "o bitmap XBM grafico tem 200 pixels de largura; o display tem 128"},
        {"another display's array", oled, At(code(epaper, "gfx"), "[5000]"),
         "não parece código do Velabrin: a tabela grafico declara \"5000\" valores; cada banco "
         "tem 128 valores"},
    };
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text.first, std::nullopt, c.display);
        EXPECT_EQ(reading.problem, CodeReading::Problem::Code) << c.row;
        EXPECT_TRUE(reading.bytes.empty()) << c.row;
        EXPECT_EQ(reading.line, c.text.second) << c.row;
        EXPECT_EQ(reading.reason, c.reason) << c.row;
    }
}

TEST(DisplayReaderTest, RawBytesAreTheDisplaysCount) {
    const struct {
        const char *row;
        DisplayDescription display;
        std::uint64_t size;
        std::optional<std::string> problem;
    } cases[] = {
        {"the LCD's", kLph7xxxDisplay, 504, std::nullopt},
        {"the LCD's, one short", kLph7xxxDisplay, 503,
         "tem 503 bytes, e os bytes crus de uma imagem do LCD são 504"},
        {"an OLED's", *DisplayNamed("ssd1306-128x64"), 1024, std::nullopt},
        {"the LCD's for an OLED", *DisplayNamed("ssd1306-128x32"), 504,
         "tem 504 bytes, e os bytes crus de uma imagem do OLED SSD1306 128 × 32 são 512"},
        {"rows of 100 × 30", Sized(100, 30, ByteRun::RowsLeftmostBit0), 390, std::nullopt},
        {"pages of 100 × 30", Sized(100, 30, ByteRun::PageColumnsTopBit0), 390,
         "tem 390 bytes, e os bytes crus de uma imagem do display de 100 × 30 são 400"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RawBytesProblem(c.size, c.display), c.problem) << c.row;
}

} // namespace
} // namespace velabrin
