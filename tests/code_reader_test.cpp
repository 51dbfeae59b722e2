/*
 * Checks that ReadCode turns the C or assembler text of a converted picture back into its 504
 * bytes, six banks of 84, or refuses it with a problem, a line and a reason. The tests make their
 * texts by running the generator, by editing uniform texts whose values are all alike, or by
 * reading files from the test data folder. The bytes then go through DisplayFromBytes and
 * EncodeDisplayBitmap to a bitmap, which is decoded and converted again to close the circle. The
 * edit helpers search for exact text with CR LF line ends, so renaming comes first, the page-safe
 * rewrite second and the change to LF last.
 */
#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "child_process.h"
#include "code_reader.h"
#include "display_picture.h"
#include "expected_text.h"
#include "generator.h"
#include "sample_picture.h"
#include "text_edits.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::Layout;
using testing::ReadText;
using testing::ReplaceAll;
using testing::ReplaceNth;
using testing::UniformText;
using testing::WithoutLastLineEnds;

const fs::path kData = VELABRIN_TEST_DATA_DIR;

// One set of choices for a conversion. The first four go to the generator through
// FixedCodeOptions, while lf is applied by Convert to the finished text. EveryOptionSet fills the
// fields by position, so their order here matters: three of them are bool, and two that changed
// places would still compile.
struct Options {
    Language language = Language::C;
    NumberBase base = NumberBase::Hexadecimal;
    bool invert = false;
    bool imageOnly = false;
    bool lf = false;
};

// A conversion's text beside the bytes the generator reports for it, so that a reading of the text
// can be compared with bytes that never went through the reader.
struct Conversion {
    std::string code;
    std::vector<std::uint8_t> bytes;
};

// Runs the real generator over the picture with a state, surface and text of its own, so no
// conversion depends on one made before it. The generator writes into the text object, which is
// read only after ConvertImage has run.
Conversion Convert(const Picture &picture, const Options &options) {
    GeneratorState state;
    PictureSurface surface(kWhite);
    surface.SetPicture(picture);
    const FixedCodeOptions fixed(options.language, options.base, options.invert, options.imageOnly);
    StringCodeText text;
    Generator generator(state, surface, fixed, text);
    generator.ConvertImage();
    std::string code = text.text();
    // The LF form is the same text with its CR characters dropped, so both forms have the same
    // number of lines and a refusal would name the same line in either.
    if (options.lf) {
        std::string lf;
        for (char c : code)
            if (c != '\r')
                lf += c;
        code = lf;
    }
    return {code, generator.bytes()};
}

// Takes the decoded start-up picture without asking ok() first, unlike Decoded below, so it relies
// on the built-in sample being a bitmap the decoder accepts.
Picture SamplePictureDecoded() {
    LoadResult loaded = DecodeBitmap(SamplePicture().data(), SamplePicture().size());
    return loaded.takePicture();
}

// A function that returns a value cannot use ASSERT, so a failed decode is recorded with EXPECT
// and the test goes on with an empty 0 × 0 picture instead of taking one from a failed result.
Picture Decoded(const std::vector<std::uint8_t> &bitmap) {
    LoadResult loaded = DecodeBitmap(bitmap.data(), bitmap.size());
    EXPECT_TRUE(loaded.ok()) << loaded.reason();
    return loaded.ok() ? loaded.takePicture() : Picture(0, 0);
}

// The pictures of the round trips: the start-up drawing, noise that gives every byte value,
// the two plain fields, and grey tones on both sides of the conversion's lightness threshold.
std::vector<std::pair<std::string, Picture>> RoundTripPictures() {
    // The order matters to ReadsEachPictureOfSeveral, which pairs the first three pictures with
    // its three names by index.
    std::vector<std::pair<std::string, Picture>> pictures;
    pictures.emplace_back("start-up drawing", SamplePictureDecoded());

    // The pictures made here are 49 rows high although six banks of 8 bits give 48 rows: the
    // conversion skips picture row 8.
    Picture noise(84, 49, kWhite);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 84; ++x) {
            // The product wraps at 32 bits, which is well defined for unsigned numbers. The pixel
            // is taken from bit 16 because the low bits of such a sequence repeat quickly: with an
            // odd factor and an odd addend, bit 0 would just alternate between 0 and 1.
            seed = seed * 1103515245u + 12345u;
            noise.setPixel(x, y, (seed >> 16) & 1 ? kBlack : kWhite);
        }
    pictures.emplace_back("noise", noise);
    pictures.emplace_back("black", Picture(84, 49, kBlack));
    pictures.emplace_back("white", Picture(84, 49, kWhite));

    Picture greys(84, 49, kWhite);
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 84; ++x) {
            // The tones rise by 3 to the right and by 5 downwards and start again from 0 past 255.
            // The far corner gives 83 * 3 + 48 * 5 = 489, which becomes 233.
            const auto level = static_cast<std::uint8_t>((x * 3 + y * 5) % 256);
            greys.setPixel(x, y, MakePixelColor(level, level, level));
        }
    pictures.emplace_back("greys", greys);
    return pictures;
}

// Names an option set for failure messages. Language, base and line ends are always stated, the
// two flags only when set, so the default options read "C hex CRLF".
std::string Describe(const Options &o) {
    return std::string(o.language == Language::C ? "C" : "asm") +
           (o.base == NumberBase::Decimal ? " decimal" : " hex") + (o.invert ? " inverted" : "") +
           (o.imageOnly ? " image-only" : "") + (o.lf ? " LF" : " CRLF");
}

// Two choices for each of five settings give 32 sets. Code that cannot use some of them, such as
// the test with named tables, skips them itself.
std::vector<Options> EveryOptionSet() {
    std::vector<Options> sets;
    for (Language language : {Language::C, Language::Assembler})
        for (NumberBase base : {NumberBase::Hexadecimal, NumberBase::Decimal})
            for (bool invert : {false, true})
                for (bool imageOnly : {false, true})
                    for (bool lf : {false, true})
                        sets.push_back({language, base, invert, imageOnly, lf});
    return sets;
}

// Texts for named tables, several pictures and page-safe tables, put together from one-picture
// conversions as the program writes them.

// The tables under `name`: C arrays name1 … name6, assembler tables name_1 … name_6.
std::string Renamed(const std::string &code, Language language, const std::string &name) {
    // Only the part before the bank number is replaced, so the number stays: with the name foto,
    // grafico3 becomes foto3 and desenho_3 becomes foto_3. Image-only text has no tables and
    // nothing to rename.
    return language == Language::C ? ReplaceAll(code, "char const grafico", "char const " + name)
                                   : ReplaceAll(code, "desenho_", name + "_");
}

// The assembler tables named `name` in the form that sets PCLATH from their data label's
// address, so that they work across a page boundary. CR LF line ends.
std::string PageSafe(std::string code, const std::string &name) {
    // The labels searched for already carry the given name, so a text under another name has to
    // pass through Renamed before it comes here.
    for (int bank = 1; bank <= 6; ++bank) {
        const std::string label = name + "_" + std::to_string(bank);
        const std::string data = label + "_dados";
        // ADDWF PCL,F changes only the low 8 bits of the address, so a table that crosses a
        // 256-word boundary would jump to the wrong place. The longer form carries the overflow
        // into PCLATH: with the data label at 0x1F0 and coluna at 20, 0xF0 + 0x14 gives 0x04 with
        // the carry set, PCLATH goes from 0x01 to 0x02, and the jump lands on 0x204. The search
        // takes in the instructions after the label, so both layouts differ only in this head.
        code = ReplaceAll(code, label + "\r\n    MOVF    coluna,W\r\n    ADDWF   PCL,F\r\n\r\n",
                          label + "\r\n    MOVLW   HIGH " + data +
                              "\r\n    MOVWF   PCLATH\r\n    MOVLW   LOW " + data +
                              "\r\n    ADDWF   coluna,W\r\n    BTFSC   STATUS,C\r\n"
                              "    INCF    PCLATH,F\r\n    MOVWF   PCL\r\n\r\n" +
                              data + "\r\n");
    }
    return code;
}

// Each picture's comment line naming its file, then its tables.
std::string Together(Language language,
                     const std::vector<std::pair<std::string, std::string>> &pictures) {
    // The comment sign has to suit the language. Each comment takes one line and moves the tables
    // after it down by one, which the line numbers expected in the tests of several pictures count
    // in.
    std::string text;
    for (const auto &[name, code] : pictures)
        text += (language == Language::C ? "// " : "; ") + name + ".bmp\r\n" + code;
    return text;
}

std::string WithoutCR(const std::string &text) {
    return ReplaceAll(text, "\r", "");
}

// picture -> code -> picture -> code, for every option set: the code read back gives the bytes
// that were written, and the picture made from them converts to the very same text.
TEST(CodeReaderTest, RoundTripsEveryOptionSet) {
    // Five pictures under 32 option sets make 160 round trips. The code texts are compared and not
    // the pictures, since a conversion loses the grey tones and the row it skips, so the second
    // picture need not equal the first.
    for (const auto &[name, picture] : RoundTripPictures()) {
        for (const Options &options : EveryOptionSet()) {
            SCOPED_TRACE(name + ", " + Describe(options));
            const Conversion first = Convert(picture, options);
            const CodeReading reading = ReadCode(first.code);
            // A refused text has no bytes to go on with, so the test stops here and shows the line
            // and reason the reader gave.
            ASSERT_TRUE(reading.ok()) << reading.line << ": " << reading.reason;
            EXPECT_EQ(reading.bytes, first.bytes);

            // The bytes do not say whether they were inverted, so the same flag that wrote them
            // has to be passed. Without it the second conversion would start from the negative of
            // the picture.
            const auto pixels = DisplayFromBytes(reading.bytes, options.invert);
            ASSERT_TRUE(pixels);
            // The picture goes through an encoded bitmap and the decoder, not straight from the
            // pixels, so the file a user would get is part of the circle.
            const Conversion second = Convert(Decoded(EncodeDisplayBitmap(*pixels)), options);
            EXPECT_EQ(second.code, first.code);
        }
    }
}

// Several pictures in one text, each under its own name, in every layout that has tables and in
// the page-safe assembler tables: each picture asked for by name gives its own bytes, and one
// picture alone needs no name, whether it has the default one or another.
TEST(CodeReaderTest, ReadsEachPictureOfSeveral) {
    // The three pictures used are the drawing, the noise and the black field. Their bytes differ,
    // so a reading that mixed up two names would show.
    const auto pictures = RoundTripPictures();
    const std::vector<std::string> names = {"foto", "icone", "seta"};
    for (const Options &options : EveryOptionSet()) {
        for (bool pageSafe : {false, true}) {
            // Image-only code has no tables to carry a name, and the page-safe form exists for
            // assembler alone. That leaves 24 of the 64 combinations: 8 for C and 16 for
            // assembler.
            if (options.imageOnly || (pageSafe && options.language == Language::C))
                continue;
            SCOPED_TRACE(Describe(options) + (pageSafe ? " page-safe" : ""));
            // Dropping the CRs is the last step, because PageSafe looks for text with CR LF and
            // would find nothing in an LF text.
            const auto written = [&](const std::string &crlf) {
                return options.lf ? WithoutCR(crlf) : crlf;
            };
            // The conversion is made with CR LF whatever the option set says, and the line ends
            // are settled by the lambda above once the texts are joined.
            Options crlf = options;
            crlf.lf = false;
            std::vector<std::pair<std::string, std::string>> codes;
            std::vector<std::vector<std::uint8_t>> bytes;
            for (std::size_t i = 0; i < names.size(); ++i) {
                const Conversion conversion = Convert(pictures[i].second, crlf);
                // Renaming comes before PageSafe, which needs the final labels both to find the
                // tables and to name their data labels.
                const std::string code = Renamed(conversion.code, options.language, names[i]);
                codes.emplace_back(names[i], pageSafe ? PageSafe(code, names[i]) : code);
                bytes.push_back(conversion.bytes);
            }

            const std::string several = written(Together(options.language, codes));
            for (std::size_t i = 0; i < names.size(); ++i) {
                const CodeReading reading = ReadCode(several, names[i]);
                ASSERT_TRUE(reading.ok())
                    << names[i] << ": " << reading.line << ": " << reading.reason;
                EXPECT_EQ(reading.bytes, bytes[i]) << names[i];
                // The names list covers the whole text in the order of its pictures, even when
                // only one of them was asked for.
                EXPECT_EQ(reading.names, names);
            }

            // With a single picture no name is passed, and the reader still reports the one it
            // found, here not the default one.
            const CodeReading alone = ReadCode(written(Together(options.language, {codes[1]})));
            ASSERT_TRUE(alone.ok()) << alone.line << ": " << alone.reason;
            EXPECT_EQ(alone.bytes, bytes[1]);
            EXPECT_EQ(alone.names, std::vector<std::string>{"icone"});

            // The picture's name is what its tables have in common without the bank: grafico1
            // belongs to grafico, and desenho_1 to desenho, with the underscore left out as well.
            const std::string defaultName = options.language == Language::C ? "grafico" : "desenho";
            // This text has no comment line before its tables, so the name can come only from the
            // tables themselves.
            const std::string plain = Convert(pictures[0].second, crlf).code;
            const CodeReading byDefaultName =
                ReadCode(written(pageSafe ? PageSafe(plain, defaultName) : plain), defaultName);
            ASSERT_TRUE(byDefaultName.ok()) << byDefaultName.line << ": " << byDefaultName.reason;
            EXPECT_EQ(byDefaultName.bytes, bytes[0]);
            EXPECT_EQ(byDefaultName.names, std::vector<std::string>{defaultName});
        }
    }
}

// Each layout as written to disk, and two that were edited by hand: comments of every kind,
// other spacing and line breaks, other notations for the same numbers (C octal and binary,
// assembler H'' D'' B''), labels with colons, lower-case instructions, LF in the C file, and
// no empty line at the end.
TEST(CodeReaderTest, ReadsEveryLayoutFixture) {
    // The default options serve for all the files, since language, number base and layout change
    // how the values are written but not the bytes. Only inversion changes those.
    const std::vector<std::uint8_t> expected = Convert(SamplePictureDecoded(), {}).bytes;
    // An inverted conversion flips every bit, so its bytes are the complements. The operator ~
    // works on int and gives a negative number, which the cast brings back to 8 bits: 0x81 becomes
    // 0x7E.
    const std::vector<std::uint8_t> inverted = [&] {
        std::vector<std::uint8_t> bytes = expected;
        for (std::uint8_t &byte : bytes)
            byte = static_cast<std::uint8_t>(~byte);
        return bytes;
    }();
    // The cases hold references to the two vectors above, which therefore have to outlive the
    // array.
    const struct {
        const char *file;
        const std::vector<std::uint8_t> &bytes;
    } cases[] = {
        {"sample_c.txt", expected},
        {"sample_c_image_only.txt", expected},
        {"sample_c_decimal_image_only.txt", expected},
        {"sample_asm.txt", expected},
        {"sample_asm_decimal_inverted_image_only.txt", inverted},
        {"sample_asm_page_safe.txt", expected},
        {"sample_asm_page_safe_decimal_inverted_logo.txt", inverted},
        {"decode_hand_edited_c.txt", expected},
        {"decode_hand_edited_asm.txt", expected},
    };
    for (const auto &c : cases) {
        // No name is passed, so each file has to hold exactly one picture: a text with several
        // would be refused until one was chosen.
        const CodeReading reading = ReadCode(ReadText(kData / c.file));
        // EXPECT lets the loop go on, so one run reports all the files that fail, with file and
        // line in the form an editor can follow.
        EXPECT_TRUE(reading.ok()) << c.file << ":" << reading.line << ": " << reading.reason;
        EXPECT_EQ(reading.bytes, c.bytes) << c.file;
    }
}

// Small, deliberate edits of generated code that stay readable.
TEST(CodeReaderTest, ToleratesEditsWithinReason) {
    // 0x81, .129 and 129 are one value in three notations, so a single expected vector serves for
    // all four layouts. As all the bytes are equal, these cases show that the edits are accepted
    // and the count is right, but not that the order is kept; the round trips check that.
    const std::string c = UniformText(Layout::CWithCommands, "0x81");
    const std::string asmTable = UniformText(Layout::AsmWithCommands, "0x81");
    const std::string asmBare = UniformText(Layout::AsmImageOnly, ".129");
    const std::string cBare = UniformText(Layout::CImageOnly, "129");
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"C without the last empty lines", WithoutLastLineEnds(c)},
        {"C with a byte order mark", "\xEF\xBB\xBF" + c},
        {"C with a trailing comma in a table",
         std::string(c).replace(c.find("0x81};"), 6, "0x81,};")},
        {"C tables without the closing semicolon", std::string(c).replace(c.find("};"), 2, "}")},
        {"C with a comment between declarations", "// logo\r\n" + c + "/* fim */"},
        {"C header with include guards",
         "#ifndef LOGO_H\n  #define LOGO_H\n\n" + c + "#endif /* LOGO_H */\n"},
        {"assembler with directives", "#include <p16f628a.inc>\r\n" + asmTable},
        {"C without declarations, all on one line",
         [&] {
             // Only the line ends go. The comma after a bank's last value keeps it apart from the
             // first value of the next, so the numbers do not run together.
             std::string one;
             for (char ch : cBare)
                 if (ch != '\r' && ch != '\n')
                     one += ch;
             return one;
         }()},
        {"C without declarations, no comma after a bank",
         std::string(cBare).replace(cBare.find(",\r\n"), 1, "")},
        {"assembler without the last empty lines", WithoutLastLineEnds(asmTable)},
        {"assembler tables without their RETLW 00",
         [&] {
             // The erased length of 16 is that of the searched text: four blanks, RETLW, three
             // blanks, 00 and the CR LF. The two have to change together. The search starts from
             // the beginning each time and ends because each pass removes one match.
             std::string text = asmTable;
             for (std::size_t at; (at = text.find("    RETLW   00\r\n")) != std::string::npos;)
                 text.erase(at, 16);
             return text;
         }()},
        {"assembler with tabs and a comment on every line",
         [&] {
             // Each CR gets the comment before it, which puts the comment at the end of the line,
             // and each blank of the original becomes a tab. The LF after the CR is copied as it
             // is.
             std::string text;
             for (char ch : asmBare)
                 text += ch == '\r' ? std::string(" ; coluna\r")
                                    : std::string(1, ch == ' ' ? '\t' : ch);
             return text;
         }()},
        {"assembler with a comment line inside a bank",
         std::string(asmBare).insert(asmBare.find("   .129\r\n") + 9, "; meio\r\n")},
        {"page-safe assembler tables", PageSafe(asmTable, "desenho")},
        {"page-safe assembler in lower case, the data labels with colons",
         [&] {
             // MOVF is not in the list because PageSafe has already replaced the head that used
             // it. Register names such as PCLATH stay in capitals, so the text mixes both cases.
             std::string text = PageSafe(asmTable, "desenho");
             for (const char *mnemonic : {"MOVLW", "MOVWF", "ADDWF", "BTFSC", "INCF", "RETLW"}) {
                 std::string lower = mnemonic;
                 for (char &ch : lower)
                     ch = static_cast<char>(ch - 'A' + 'a');
                 text = ReplaceAll(text, mnemonic, lower);
             }
             // This has to follow the loop, as it looks for retlw in lower case. The instruction
             // in the pattern limits the colon to the label line and leaves the operands of HIGH
             // and LOW alone.
             return ReplaceAll(text, "_dados\r\n    retlw", "_dados:\r\n    retlw");
         }()},
        {"a named picture after the comment line with its file",
         Together(Language::Assembler,
                  {{"logo", PageSafe(Renamed(asmTable, Language::Assembler, "logo"), "logo")}})},
    };
    // Six banks of 84 values are 504 bytes.
    const std::vector<std::uint8_t> expected(504, 0x81);
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text);
        EXPECT_TRUE(reading.ok()) << c.name << ": " << reading.line << ": " << reading.reason;
        EXPECT_EQ(reading.bytes, expected) << c.name;
    }
}

// Gives the text up to and including its count-th LF: from "a\nb\n" a count of 1 gives "a\n". The
// text must have at least that many lines, since a search that finds nothing returns npos, and
// npos + 1 is 0, which would start again from the top.
std::string FirstLines(const std::string &text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count; ++i)
        at = text.find('\n', at) + 1;
    return text.substr(0, at);
}

// Every refusal says which line is wrong and why, and gives no bytes at all.
TEST(CodeReaderTest, RefusesWhatIsNotSixBanksOfBytes) {
    // Values 0..83 are 1..84 on one line per bank (C) or lines 5..88 of the first table (asm).
    const std::string c = UniformText(Layout::CWithCommands, "0x1");
    const std::string cBare = UniformText(Layout::CImageOnly, "1");
    const std::string asmTable = UniformText(Layout::AsmWithCommands, "0x1");
    const std::string asmBare = UniformText(Layout::AsmImageOnly, ".1");
    // Each case is a text with one thing wrong. The line is the one the reader has to name,
    // counted from 1, even for an empty text.
    const struct {
        const char *name;
        std::string text;
        int line;
        std::string reason;
    } cases[] = {
        {"empty file", "", 1, "o arquivo não tem código, só espaços ou comentários"},
        {"only comments", "// nada\r\n/* ainda nada */\r\n", 1,
         "o arquivo não tem código, só espaços ou comentários"},
        {"prose", "Lista de compras\r\n", 1,
         "não parece código do Velabrin: o código termina antes do fim: esperava \"=\" na "
         "declaração da tabela compras"},
        {"a picture", std::string(SamplePicture().begin(), SamplePicture().end()), 1,
         "o arquivo não é texto"},
        {"a control character", "\x01\x02", 1,
         "o byte 0x01 não é texto: o arquivo não parece ser código"},
        {"an unclosed comment", "/* logo\r\n\r\n" + c, 1,
         "o comentário /* não tem o */ que o fecha"},
        {"C value over 255", ReplaceNth(c, "0x1,", 100, "0x100,"), 3,
         "o valor \"0x100\" passa de 255: cada valor é um byte"},
        {"C negative value", ReplaceNth(c, "0x1,", 2, "-1,"), 1,
         "o valor \"-1\" é negativo: cada valor é um byte, de 0 a 255"},
        {"C value that is no number", ReplaceNth(c, "0x1,", 5, "0x1G,"), 1,
         "\"0x1G\" não é um número"},
        {"C octal with an 8", ReplaceNth(cBare, "1,", 7, "08,"), 1, "\"08\" não é um número"},
        {"C table with 83 values", ReplaceNth(c, "0x1,", 90, ""), 3,
         "a tabela grafico2 tem só 83 valores; cada banco tem 84 valores"},
        {"C table with 85 values", ReplaceNth(c, "0x1,", 200, "0x1,0x1,"), 5,
         "a tabela grafico3 tem mais de 84 valores"},
        {"C with five tables", FirstLines(c, 10), 9,
         "o código tem só 5 tabelas; são 6, uma por banco"},
        {"C with seven tables", c + c.substr(0, c.find("\r\n")), 13,
         "o código tem mais de 6 tabelas; são uma por banco"},
        {"C tables out of order",
         ReplaceNth(ReplaceNth(c, "grafico2", 0, "graficoX"), "grafico3", 0, "grafico2"), 5,
         "a tabela grafico2 está no lugar do banco 3: as tabelas vêm em ordem, de grafico1 a "
         "grafico6"},
        {"C table declared with another size", ReplaceNth(c, "[84]", 3, "[80]"), 7,
         "a tabela grafico4 declara \"80\" valores; cada banco tem 84 valores"},
        {"C values without a comma", ReplaceNth(c, "0x1,", 3, "0x1 "), 1,
         "esperava uma vírgula ou \"}\" depois de \"0x1\", e não \"0x1\""},
        {"C without declarations: bank cut short", ReplaceNth(cBare, "1,", 84 * 2 + 5, ""), 5,
         "o banco 3 termina aqui com só 83 valores; cada banco tem 84 valores"},
        {"C without declarations: bank too long", ReplaceNth(cBare, "1,", 84 * 2 + 5, "1,1,"), 5,
         "o banco 3 tem mais de 84 valores"},
        {"C without declarations: a missing comma", ReplaceNth(cBare, "1,", 10, "1 "), 1,
         "falta uma vírgula antes de \"1\""},
        {"C without declarations: two commas", ReplaceNth(cBare, "1,", 10, "1,,"), 1,
         "há uma vírgula sem valor antes dela"},
        {"C without declarations: a declaration later", cBare + "char x[84]={1};\r\n", 13,
         "\"char\" não cabe aqui: sem declarações, o código C tem só valores separados por "
         "vírgulas"},
        {"C without declarations: five banks", FirstLines(cBare, 10), 9,
         "o código tem só 5 bancos de 84 valores; são 6"},
        {"C without declarations: 505 values", cBare + "1,", 13,
         "o código tem mais de 6 bancos de 84 valores"},
        {"assembler table with 83 values", ReplaceNth(asmTable, "    RETLW   0x1\r\n", 10, ""), 87,
         "a tabela desenho_1 tem só 83 valores antes do RETLW 00 que a fecha; cada banco tem "
         "84 valores"},
        {"assembler table with 85 values",
         ReplaceNth(asmTable, "    RETLW   0x1\r\n", 10, "    RETLW   0x1\r\n    RETLW   0x1\r\n"),
         89, "a tabela desenho_1 tem mais de 84 valores"},
        {"assembler value over 255", ReplaceNth(asmTable, "RETLW   0x1", 3, "RETLW   .256"), 8,
         "o valor \".256\" passa de 255: cada valor é um byte"},
        {"assembler number without its base", ReplaceNth(asmBare, ".1", 0, "12"), 1,
         "o número \"12\" não diz sua base: escreva 0x12 (hexadecimal) ou .12 (decimal)"},
        {"assembler unclosed radix", ReplaceNth(asmBare, ".1", 4, "H'01"), 5,
         "o número \"H'01\" não tem o apóstrofo que o fecha"},
        {"assembler other instruction", ReplaceNth(asmTable, "RETLW   0x1", 6, "GOTO    0x1"), 11,
         "a instrução \"GOTO\" não faz parte das tabelas: elas têm só MOVF, ADDWF, MOVLW, MOVWF, "
         "BTFSC, INCF e RETLW"},
        {"assembler RETLW without a value", ReplaceNth(asmTable, "RETLW   0x1", 6, "RETLW"), 11,
         "RETLW deve ter um só valor, como RETLW 0x3F ou RETLW .63"},
        {"assembler table instruction among the values",
         ReplaceNth(asmTable, "RETLW   0x1", 6, "ADDWF   PCL,F"), 11,
         "esta instrução fica no começo da tabela desenho_1, antes dos valores"},
        {"assembler label followed by an instruction",
         ReplaceNth(asmTable, "desenho_2\r\n", 0, "desenho_2 RETLW 0x1\r\n"), 94,
         "o rótulo \"desenho_2\" deve ficar sozinho na linha"},
        {"assembler tables out of order", ReplaceNth(asmTable, "desenho_1", 0, "desenho_4"), 1,
         "a tabela desenho_4 está no lugar do banco 1: as tabelas vêm em ordem, de desenho_1 a "
         "desenho_6"},
        {"assembler with five tables", asmTable.substr(0, asmTable.find("desenho_6")), 462,
         "o código tem só 5 tabelas; são 6, uma por banco"},
        {"assembler with seven tables", asmTable + "desenho_7\r\n", 559,
         "o código tem mais de 6 tabelas; são uma por banco"},
        {"assembler without labels: bank cut short", ReplaceNth(asmBare, "   .1\r\n", 84 + 10, ""),
         169, "o banco 2 termina aqui com só 83 valores; cada banco tem 84 valores"},
        {"assembler without labels: bank too long",
         ReplaceNth(asmBare, "   .1\r\n", 84 + 10, "   .1\r\n   .1\r\n"), 171,
         "o banco 2 tem mais de 84 valores"},
        {"assembler without labels: a label later", asmBare + "desenho_1\r\n", 517,
         "o código começou sem rótulos de tabela; esta linha não é um valor"},
        {"assembler without labels: two values on a line",
         ReplaceNth(asmBare, "   .1\r\n", 3, "   .1 .1\r\n"), 4,
         "esta linha não é de uma tabela: esperava um valor por linha"},
        {"accented letter in code", ReplaceNth(c, "grafico2", 0, "gráfico2"), 3,
         "o caractere \"á\" não faz parte do código"},
    };
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text);
        EXPECT_FALSE(reading.ok()) << c.name;
        EXPECT_TRUE(reading.bytes.empty()) << c.name;
        EXPECT_EQ(reading.line, c.line) << c.name;
        // The reason is compared letter by letter, so a change to the wording of a message has to
        // be made here as well.
        EXPECT_EQ(reading.reason, c.reason) << c.name;
        // Only a zero byte makes it no text at all, which a front end words as it reads texts.
        EXPECT_EQ(reading.notText, std::string_view(c.name) == "a picture") << c.name;
    }
}

// Six tables of 84 values 0x81, each on three lines (declaration, values, close), so that table
// k's values stand on line 3k - 1, and the whole is C that a compiler takes as it is.
std::string TablesOnThreeLines(const std::string &lineEnd) {
    // The arrays are declared without a size, so the compiler counts the values it really sees,
    // and a line lost to a comment shows in the size. The last value stands apart from the 83
    // repeated ones because it has no comma after it.
    std::string text;
    for (int bank = 1; bank <= 6; ++bank)
        text += "char const grafico" + std::to_string(bank) + "[]={" + lineEnd +
                testing::Repeat("0x81,", 83) + "0x81" + lineEnd + "};" + lineEnd;
    return text;
}

// One text with two answers, the reader's and the C compiler's, kept together so that both tests
// below work from the same list. The two may differ in one direction only: the reader can refuse a
// text the compiler takes, but what it accepts must give the same bytes.
struct SpliceCase {
    const char *name;
    std::string text;
    int line;           // of the refusal; 0 when the text reads as six banks of 0x81
    std::string reason; // of the refusal
    // How many bytes the C compiler's arrays hold (the six tables, or the values included into
    // one array); -1 where it refuses the text, nothing for assembler.
    std::optional<int> compiled;
};

// Backslashes at line ends, as C's translation joins the lines before it looks for comments,
// and the assembler does not. Each C text is what a compiler reads the same way: where the
// reader cannot follow it, it refuses with the line the user sees.
std::vector<SpliceCase> SpliceCases() {
    // The same tables with both line ends, since a backslash before CR LF has to join lines just
    // as one before LF does.
    const std::string lf = TablesOnThreeLines("\n");
    const std::string crlf = TablesOnThreeLines("\r\n");
    const std::string bare = UniformText(Layout::CImageOnly, "0x81"); // a bank on lines 1, 3 … 11
    const std::string swallowed =
        "a tabela grafico3 tem só 0 valores; cada banco tem 84 valores; para o compilador C, a "
        "linha 8 continua o comentário da linha 7, que termina com \\";
    // A compiled size of 504 means that no value was lost; 420 is 504 - 84, one bank swallowed by
    // a comment or a directive. Where a refused text has 504, the compiler sees all the values and
    // the reader still asks for the lines to be written plainly.
    return {
        {"a // comment that ends in a backslash takes the next line in",
         ReplaceNth(lf, "grafico3[]={\n", 0, "grafico3[]={ // banco 3 \\\n"), 9, swallowed, 420},
        {"the same with CR LF line ends",
         ReplaceNth(crlf, "grafico3[]={\r\n", 0, "grafico3[]={ // banco 3 \\\r\n"), 9, swallowed,
         420},
        {"values without declarations, a bank taken into a comment",
         ReplaceNth(bare, "\r\n\r\n", 0, "\r\n// banco 1 \\\r\n"), 11,
         "o código tem só 5 bancos de 84 valores; são 6; para o compilador C, a linha 3 continua "
         "o comentário da linha 2, que termina com \\",
         420},
        {"values without declarations, a bank taken into a directive",
         ReplaceNth(bare, "\r\n\r\n", 0, "\r\n#define LOGO \\\r\n"), 11,
         "o código tem só 5 bancos de 84 valores; são 6; para o compilador C, a linha 3 continua "
         "a diretiva da linha 2, que termina com \\",
         420},
        {"blanks after the backslash that ends a // comment",
         ReplaceNth(lf, "grafico3[]={\n", 0, "grafico3[]={ // banco 3 \\ \n"), 7,
         "há espaços depois da barra invertida no fim da linha: uns compiladores C juntam a linha "
         "seguinte a esta, outros não; apague os espaços, ou a barra",
         420},
        {"a // comment that ends in a backslash before an empty line",
         ReplaceNth(lf, "};\nchar const grafico2", 0, "};\n// fim \\\n\nchar const grafico2"), 0,
         "", 504},
        {"a directive that goes on over the next line", "#define BANCOS \\\n6\n" + lf, 0, "", 504},
        {"a /* */ comment closed across a backslash", "/* logo \\\n*\\\r\n/\n" + lf, 0, "", 504},
        {"blanks after a backslash between the * and the / that close a comment",
         "/* logo *\\ \n/\n" + lf, 1,
         "há espaços depois da barra invertida no fim da linha: uns compiladores C juntam a linha "
         "seguinte a esta, outros não; apague os espaços, ou a barra",
         504},
        {"a backslash between two values", ReplaceNth(lf, "0x81,", 10, "0x81,\\\n"), 0, "", 504},
        {"a backslash in the middle of a hexadecimal number",
         ReplaceNth(lf, "0x81,", 10, "0x\\\n81,"), 2,
         "a barra invertida no fim da linha emenda \"0x\" a \"81\", da linha seguinte; "
         "escreva-os juntos numa linha só",
         504},
        {"a backslash in the middle of a name, CR LF line ends",
         ReplaceNth(crlf, "grafico4", 0, "grafi\\\r\nco4"), 10,
         "a barra invertida no fim da linha emenda \"grafi\" a \"co4\", da linha seguinte; "
         "escreva-os juntos numa linha só",
         504},
        {"a backslash as the file's last character, in a comment", lf + "// fim \\", 0, "", 504},
        {"a backslash as the file's last character, in code", lf + "\\", 19,
         "o caractere \"\\\" não faz parte do código", -1},
        // gpasm (gputils 1.4.0) ends a ; comment at its line's end, backslash or not.
        {"assembler, a ; comment that ends in a backslash",
         ReplaceNth(UniformText(Layout::AsmImageOnly, ".129"), "   .129\r\n", 5,
                    "   .129 ; coluna 6 \\\r\n"),
         0, "", std::nullopt},
    };
}

TEST(CodeReaderTest, ReadsBackslashLineEndsAsTheCompilerDoes) {
    for (const SpliceCase &c : SpliceCases()) {
        const CodeReading reading = ReadCode(c.text);
        EXPECT_EQ(reading.line, c.line) << c.name;
        EXPECT_EQ(reading.reason, c.reason) << c.name;
        EXPECT_EQ(reading.bytes,
                  c.line == 0 ? std::vector<std::uint8_t>(504, 0x81) : std::vector<std::uint8_t>())
            << c.name;
    }
}

#ifdef VELABRIN_C_COMPILER
// The bytes a C program built from `code` holds: its six tables, or the values included into
// one array; nothing when the compiler refuses it.
std::optional<std::vector<std::uint8_t>> CompiledBytes(const std::string &code, bool declared,
                                                       const fs::path &folder) {
    // The folder is used again for each case. Its files are overwritten, and a program left from
    // an earlier case is not run, because a failed compilation returns before that.
    fs::create_directories(folder);
    // The unnamed stream is destroyed at the end of the statement, which writes and closes the
    // file before the compiler opens it. Binary mode keeps CR LF and LF as the case has them.
    std::ofstream(folder / "code.txt", std::ios::binary) << code;
    std::ofstream program(folder / "dump.c", std::ios::binary);
    program << "#include <stdio.h>\n";
    // Declared tables can be included at file scope, but bare values are no C by themselves and
    // become the initializer of one array, where a comma after the last value is allowed. The line
    // end after the #include keeps the closing brace out of the directive.
    if (declared)
        program << "#include \"code.txt\"\n";
    else
        program << "static char const valores[] = {\n#include \"code.txt\"\n};\n";
    // The elements are char, so sizeof t is the number of values. The cast matters where char is
    // signed: 0x81 would otherwise print as -127 instead of 129.
    program << "#define DUMP(t) for (size_t i = 0; i < sizeof t; ++i) printf(\"%d\\n\", "
               "(unsigned char)t[i]);\n"
               "int main(void) {\n";
    // All six names have to be declared, or the program does not compile and the result is the
    // same as for a text the compiler refuses.
    if (declared)
        program << "DUMP(grafico1) DUMP(grafico2) DUMP(grafico3) DUMP(grafico4) DUMP(grafico5) "
                   "DUMP(grafico6)\n";
    else
        program << "DUMP(valores)\n";
    program << "return 0;\n}\n";
    // Unlike the unnamed stream above, this one lives to the end of the function, so it is closed
    // by hand; otherwise the compiler could read a file whose last part is still in the buffer.
    program.close();
    const std::string dump = (folder / "dump").string();
    // A failed compilation is a result here and not a test failure: some cases expect it, and the
    // caller turns it into -1.
    if (testing::RunToFiles({VELABRIN_C_COMPILER, "-o", dump, (folder / "dump.c").string()}) != 0)
        return std::nullopt;
    const fs::path output = folder / "bytes.txt";
    EXPECT_EQ(testing::RunToFiles({dump}, output.string()), 0);
    std::vector<std::uint8_t> bytes;
    std::ifstream in(output);
    // The numbers are read as int because >> into a byte type would take single characters: "129"
    // would give '1', '2' and '9'. The loop ends with the file.
    for (int value; in >> value;)
        bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

// The C compiler itself reads every C text of the cases: what the reader reads is what the
// compiled firmware holds, and a refusal stands where the compiler reads something else than
// the lines show, or nothing.
TEST(CodeReaderTest, ReadsBackslashLineEndsAsTheCCompilerShows) {
    // The process number in the name keeps test processes that run at the same time out of each
    // other's files.
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("velabrin_splices_" + std::to_string(getpid()));
    for (const SpliceCase &c : SpliceCases()) {
        // The case in assembler has no compiled size, as a C compiler could not read it.
        if (!c.compiled)
            continue;
        // The texts without declarations hold only values, comments and directives, so these words
        // tell the two forms apart.
        const bool declared = c.text.find("char const") != std::string::npos;
        const auto compiled = CompiledBytes(c.text, declared, folder);
        // The compiler's size is checked even for texts the reader refuses. That confirms the
        // expectation written in the case, so a refusal rests on what the compiler really does.
        EXPECT_EQ(compiled ? static_cast<int>(compiled->size()) : -1, *c.compiled) << c.name;
        const CodeReading reading = ReadCode(c.text);
        // Only two readings can be compared. A refusal of a text that compiles is accepted here,
        // since the test above already checks which texts are refused.
        if (reading.ok() && compiled) {
            EXPECT_EQ(reading.bytes, *compiled) << c.name;
        }
    }
    fs::remove_all(folder);
}
#endif

// Code for several pictures read whole, and one picture asked for by its tables' name: a text
// with several needs a name, and a name the text lacks is refused with the names it has, a
// bounded list of them.
TEST(CodeReaderTest, ChoosesOnePictureByName) {
    using Problem = CodeReading::Problem;
    // The value tells the pictures apart: foto is filled with 1, icone with 2 and seta with 3, so
    // the bytes show which one was read.
    const auto cTables = [](const std::string &name, const std::string &value) {
        return Renamed(UniformText(Layout::CWithCommands, value), Language::C, name);
    };
    const auto asmTables = [](const std::string &name, const std::string &value) {
        return Renamed(UniformText(Layout::AsmWithCommands, value), Language::Assembler, name);
    };
    const std::string cThree = Together(Language::C, {{"foto", cTables("foto", "0x1")},
                                                      {"icone", cTables("icone", "0x2")},
                                                      {"seta", cTables("seta", "0x3")}});
    const std::string asmThree =
        Together(Language::Assembler, {{"foto", asmTables("foto", "0x1")},
                                       {"icone", asmTables("icone", "0x2")},
                                       {"seta", asmTables("seta", "0x3")}});
    // The tables become parte_a to parte_f. They are still six in a row, but with no bank number
    // at the end of the names there is nothing to take a picture's name from, so the text reads
    // only when no name is asked for.
    const std::string handNamed = [] {
        std::string text = UniformText(Layout::CWithCommands, "0x4");
        for (int bank = 1; bank <= 6; ++bank)
            text = ReplaceAll(text, "grafico" + std::to_string(bank),
                              std::string("parte_") + static_cast<char>('a' + bank - 1));
        return text;
    }();
    // More pictures than a message lists, to show where the list is cut.
    std::vector<std::string> many;
    std::vector<std::pair<std::string, std::string>> manyCodes;
    for (int i = 1; i <= 25; ++i) {
        // The names end in digits themselves, so their tables do too: bank 3 of p01 is p013. The
        // reader has to take only the last digit as the bank.
        many.push_back((i < 10 ? "p0" : "p") + std::to_string(i));
        manyCodes.emplace_back(many.back(), cTables(many.back(), "0x1"));
    }
    const std::string manyText = Together(Language::C, manyCodes);
    // A message names the first 20 pictures and counts the others, so 25 end in "e mais 5". The
    // names list of the reading is not shortened.
    const std::string firstTwenty = "p01, p02, p03, p04, p05, p06, p07, p08, p09, p10, p11, p12, "
                                    "p13, p14, p15, p16, p17, p18, p19, p20 e mais 5";
    const std::vector<std::string> three = {"foto", "icone", "seta"};
    const std::vector<std::string> none;

    const struct {
        const char *name;
        std::string text;
        // Nothing here means that ReadCode is called without a name, which is not the same as
        // asking for a name the text lacks: the first can give SeveralPictures, the second
        // UnknownName.
        std::optional<std::string> asked;
        Problem problem;
        std::string reason;
        std::vector<std::string> names;
        std::uint8_t value; // of every byte, when the picture is read
    } cases[] = {
        {"C, several pictures, none asked", cThree, std::nullopt, Problem::SeveralPictures,
         "o código tem 3 imagens: foto, icone, seta", three, 0},
        {"C, several pictures, the last asked", cThree, "seta", Problem::None, "", three, 0x3},
        {"C, several pictures, another asked", cThree, "x", Problem::UnknownName,
         "o código não tem a imagem x; tem foto, icone, seta", three, 0},
        {"C, a name in other letter case", cThree, "Foto", Problem::UnknownName,
         "o código não tem a imagem Foto; tem foto, icone, seta", three, 0},
        {"assembler, several pictures, none asked", asmThree, std::nullopt,
         Problem::SeveralPictures, "o código tem 3 imagens: foto, icone, seta", three, 0},
        {"assembler, several pictures, one asked", asmThree, "icone", Problem::None, "", three,
         0x2},
        {"one picture under the default name, another asked",
         UniformText(Layout::AsmWithCommands, "0x1"),
         "foto",
         Problem::UnknownName,
         "o código não tem a imagem foto; tem desenho",
         {"desenho"},
         0},
        {"tables named by hand, none asked", handNamed, std::nullopt, Problem::None, "", none, 0x4},
        {"tables named by hand, a name asked", handNamed, "parte", Problem::UnknownName,
         "o código não tem a imagem parte: suas tabelas não têm nome", none, 0},
        {"C without declarations, a name asked", UniformText(Layout::CImageOnly, "4"), "foto",
         Problem::UnknownName, "o código não tem a imagem foto: suas tabelas não têm nome", none,
         0},
        {"25 pictures, none asked", manyText, std::nullopt, Problem::SeveralPictures,
         "o código tem 25 imagens: " + firstTwenty, many, 0},
        {"25 pictures, another asked", manyText, "x", Problem::UnknownName,
         "o código não tem a imagem x; tem " + firstTwenty, many, 0},
        {"25 pictures, the last asked", manyText, "p25", Problem::None, "", many, 0x1},
    };
    for (const auto &c : cases) {
        const CodeReading reading =
            c.asked ? ReadCode(c.text, std::string_view(*c.asked)) : ReadCode(c.text);
        // The problem is what a caller can branch on without reading the message, so it is checked
        // apart from the reason.
        EXPECT_EQ(reading.problem, c.problem)
            << c.name << ": " << reading.line << ": " << reading.reason;
        EXPECT_EQ(reading.reason, c.reason) << c.name;
        // The code itself is sound in all these cases and only the choice of picture can fail, so
        // no line is to blame and the line stays 0, refused or not.
        EXPECT_EQ(reading.line, 0) << c.name;
        // The names come back with a refusal too, so a caller can offer them. A text whose tables
        // carry no picture name gives an empty list.
        EXPECT_EQ(reading.names, c.names) << c.name;
        // A refused choice gives no bytes, not those of the first picture. A successful one gives
        // 504 copies of the value that marks the picture asked for.
        const std::vector<std::uint8_t> bytes = c.problem == Problem::None
                                                    ? std::vector<std::uint8_t>(504, c.value)
                                                    : std::vector<std::uint8_t>();
        EXPECT_EQ(reading.bytes, bytes) << c.name;
    }
}

// A picture's tables are six, named after it, banks in order; a table out of its place would put
// a bank on the wrong rows or in another picture. Without declarations nothing says where one
// picture ends, and more than six banks stay refused.
TEST(CodeReaderTest, RefusesPicturesWhoseTablesAreOutOfPlace) {
    // C: the comment line, then tables 1..6 on the even lines; the next picture's comment is on
    // line 14. Assembler: 93 lines to a table, the second picture's first label on line 561.
    const auto cTables = [](const std::string &name) {
        return Renamed(UniformText(Layout::CWithCommands, "0x1"), Language::C, name);
    };
    const auto asmTables = [](const std::string &name) {
        return Renamed(UniformText(Layout::AsmWithCommands, "0x1"), Language::Assembler, name);
    };
    // Exchanges two names by way of a third, as replacing one with the other directly would make
    // them equal and the second step would then change both. The text must not contain the "@"
    // used in between.
    const auto swapped = [](std::string text, const std::string &one, const std::string &other) {
        text = ReplaceAll(text, one, "@");
        text = ReplaceAll(text, other, one);
        return ReplaceAll(text, "@", other);
    };
    const std::string twoC =
        Together(Language::C, {{"foto", cTables("foto")}, {"icone", cTables("icone")}});
    // One comment line and 6 * 93 lines of tables make 559 lines a picture. The second picture's
    // bank 2 is on 561 + 93 = 654, and a third picture's first label on 2 * 559 + 2 = 1120.
    const std::string twoAsm =
        Together(Language::Assembler, {{"foto", asmTables("foto")}, {"icone", asmTables("icone")}});
    const std::string pageSafe = PageSafe(UniformText(Layout::AsmWithCommands, "0x1"), "desenho");
    const std::string cBare = UniformText(Layout::CImageOnly, "1");
    const std::string asmBare = UniformText(Layout::AsmImageOnly, ".1");
    const struct {
        const char *name;
        std::string text;
        int line;
        std::string reason;
    } cases[] = {
        {"C that is not ours, a name ending in a digit", "int x2 = 5;\r\n", 1,
         "não parece código do Velabrin: esperava \"{\" na declaração da tabela x2, e não "
         "\"5\""},
        {"C, a picture with five tables before the next",
         Together(Language::C,
                  {{"foto", FirstLines(cTables("foto"), 10)}, {"icone", cTables("icone")}}),
         13, "a imagem foto tem só 5 tabelas antes da tabela icone1; são 6, uma por banco"},
        {"C, the last picture with five tables",
         Together(Language::C,
                  {{"foto", cTables("foto")}, {"icone", FirstLines(cTables("icone"), 10)}}),
         23, "a imagem icone tem só 5 tabelas; são 6, uma por banco"},
        {"C, a picture with seven tables", twoC + FirstLines(cTables("icone"), 1), 27,
         "a imagem icone tem mais de 6 tabelas; são uma por banco"},
        {"C, banks out of order in the second picture", swapped(twoC, "icone2", "icone3"), 17,
         "a tabela icone3 está no lugar do banco 2: as tabelas vêm em ordem, de icone1 a icone6"},
        {"C, a picture that starts past its first bank",
         Together(Language::C,
                  {{"foto", cTables("foto")},
                   {"icone", cTables("icone").substr(cTables("icone").find("char const icone2"))}}),
         15,
         "a tabela icone2 está no lugar do banco 1: as tabelas vêm em ordem, de icone1 a icone6"},
        {"C, another picture's table among the banks",
         Together(Language::C, {{"foto", ReplaceNth(cTables("foto"), "foto4", 0, "icone4")}}), 8,
         "a imagem foto tem só 3 tabelas antes da tabela icone4; são 6, uma por banco"},
        {"C, two pictures of one name", twoC + Together(Language::C, {{"foto", cTables("foto")}}),
         28, "a imagem foto já veio antes no código: cada imagem tem um nome só seu"},
        {"C, a table without a bank after whole pictures",
         twoC + ReplaceNth(FirstLines(cTables("icone"), 1), "icone1", 0, "logo"), 27,
         "a tabela logo não é de nenhuma imagem: a imagem icone já tem suas 6 tabelas, e as de "
         "outra imagem levam o nome dela e o banco, de logo1 a logo6"},
        {"assembler, banks out of order in the second picture",
         swapped(twoAsm, "icone_2", "icone_3"), 654,
         "a tabela icone_3 está no lugar do banco 2: as tabelas vêm em ordem, de icone_1 a "
         "icone_6"},
        {"assembler, the last picture with five tables",
         Together(Language::Assembler,
                  {{"foto", asmTables("foto")},
                   {"icone", asmTables("icone").substr(0, asmTables("icone").find("icone_6"))}}),
         1022, "a imagem icone tem só 5 tabelas; são 6, uma por banco"},
        {"assembler, two pictures of one name",
         twoAsm + Together(Language::Assembler, {{"foto", asmTables("foto")}}), 1120,
         "a imagem foto já veio antes no código: cada imagem tem um nome só seu"},
        {"page-safe, an instruction after the data label",
         ReplaceNth(pageSafe, "\r\ndesenho_1_dados\r\n", 0,
                    "\r\ndesenho_1_dados\r\n    MOVWF   PCL\r\n"),
         11, "esta instrução fica antes do rótulo desenho_1_dados"},
        {"page-safe, the data label after a value",
         ReplaceNth(pageSafe, "desenho_1_dados\r\n    RETLW   0x1\r\n", 0,
                    "    RETLW   0x1\r\ndesenho_1_dados\r\n"),
         11, "o rótulo desenho_1_dados fica antes dos valores da tabela desenho_1"},
        {"page-safe, the data label twice",
         ReplaceNth(pageSafe, "\r\ndesenho_1_dados\r\n", 0,
                    "\r\ndesenho_1_dados\r\ndesenho_1_dados\r\n"),
         11, "a tabela desenho_1 já tem o rótulo desenho_1_dados"},
        {"C without declarations, two pictures",
         Together(Language::C, {{"foto", cBare}, {"icone", cBare}}), 15,
         "o código tem mais de 6 bancos de 84 valores"},
        {"assembler without labels, two pictures",
         Together(Language::Assembler, {{"foto", asmBare}, {"icone", asmBare}}), 519,
         "o código tem mais de 6 bancos de 84 valores"},
    };
    for (const auto &c : cases) {
        const CodeReading reading = ReadCode(c.text);
        // Problem::Code marks an error in the text itself, as against a picture that could not be
        // chosen.
        EXPECT_EQ(reading.problem, CodeReading::Problem::Code) << c.name;
        EXPECT_TRUE(reading.bytes.empty()) << c.name;
        // No names are given even when whole pictures come before the error, so a caller is not
        // offered part of a text that was refused.
        EXPECT_TRUE(reading.names.empty()) << c.name;
        EXPECT_EQ(reading.line, c.line) << c.name;
        EXPECT_EQ(reading.reason, c.reason) << c.name;
    }
}

// The bitmap a decode writes: a 1-bit 84 × 49 file, black on white, each byte's bits going down
// its bank's column from bit 0, with the row that the conversion skips left white.
TEST(DisplayPictureTest, BitmapLaysOutTheBanksAsTheConversionReadsThem) {
    // A byte's index is (bank - 1) * 84 + column, and bit n is row n of that bank. The few bits
    // set below try both ends of a byte, the first and last column, and the first and last bank.
    std::vector<std::uint8_t> bytes(504, 0);
    bytes[0] = 0x01;           // bank 1, column 0: display row 0
    bytes[83] = 0x80;          // bank 1, column 83: display row 7
    bytes[84 + 5] = 0x01;      // bank 2, column 5: display row 8, picture row 9
    bytes[5 * 84 + 40] = 0x81; // bank 6, column 40: display rows 40 and 47

    const auto pixels = DisplayFromBytes(bytes, false);
    ASSERT_TRUE(pixels);
    const std::vector<std::uint8_t> bitmap = EncodeDisplayBitmap(*pixels);
    // The length is asserted first so that the header bytes read below exist. In a BMP the bits
    // per pixel are at offset 28, after the 14 bytes of the file header and 14 of the next one.
    ASSERT_GE(bitmap.size(), 30u);
    EXPECT_EQ(bitmap[0], 'B');
    EXPECT_EQ(bitmap[28], 1) << "bits per pixel";

    const Picture picture = Decoded(bitmap);
    ASSERT_EQ(picture.width(), 84);
    ASSERT_EQ(picture.height(), 49);
    // Display rows 0 to 7 keep their number, and those from 8 on move down by one past the skipped
    // row: 8 becomes 9, 40 becomes 41 and 47 becomes 48. The last byte has two bits set and gives
    // two of the five pixels.
    const std::vector<std::pair<int, int>> black = {{0, 0}, {83, 7}, {5, 9}, {40, 41}, {40, 48}};
    // All 84 * 49 pixels are compared, not just the five, so a stray dark pixel or a shifted row
    // fails as well.
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 84; ++x) {
            const bool dark = std::find(black.begin(), black.end(), std::pair(x, y)) != black.end();
            EXPECT_EQ(picture.pixel(x, y), dark ? kBlack : kWhite) << x << ", " << y;
        }

    // An inverted conversion wrote light pixels as 1 bits: the same bytes, the other picture,
    // with row 8 white all the same.
    const Picture inverted = Decoded(EncodeDisplayBitmap(*DisplayFromBytes(bytes, true)));
    for (int y = 0; y < 49; ++y)
        for (int x = 0; x < 84; ++x) {
            // The opposite of the test above except on row 8, which no byte describes: without the
            // first condition it would be expected black.
            const bool dark =
                y != 8 && std::find(black.begin(), black.end(), std::pair(x, y)) == black.end();
            EXPECT_EQ(inverted.pixel(x, y), dark ? kBlack : kWhite) << x << ", " << y;
        }

    // One byte short of the 504 gives no picture at all, not one with a column filled in.
    EXPECT_FALSE(DisplayFromBytes(std::vector<std::uint8_t>(503), false));
}

} // namespace
} // namespace velabrin
