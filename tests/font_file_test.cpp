// Font files read through FreeType: Debian's own fonts at a few sizes, the refusals, and the
// glyphs of X11's bitmap fonts held against what pcf2bdf makes of the same files, read by our
// BDF reader, which shares nothing with FreeType.

#include "bdf_font.h"
#include "character_set.h"
#include "child_process.h"
#include "font_file.h"
#include "freetype_bitmap.h"
#include "freetype_library.h"
#include "pixel_rows.h"
#include "test_folder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include FT_BITMAP_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using velabrin::testing::PixelRows;

// Drives LoadFontFile with bytes read from installed fonts, made with outside tools or built in
// memory, and checks the GlyphFont it returns or, on refusal, the fault and the Portuguese reason
// left in FontFileProblem. Four parameterized suites run one body over a table of rows; a row's
// name becomes the test's name and is what a failure prints. A missing font or tool skips a test
// rather than failing it. Two lower layers, the FreeType library with its memory budget and
// ReadInk, are also tested directly with hand-made input. Expected reasons are compared whole, so
// rewording a message means changing its row here.
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
const std::string kMisc = "/usr/share/fonts/X11/misc/";

// Only a file that will not open gives no value; an empty file gives a value holding zero bytes.
// READ_FONT_OR_SKIP relies on this difference to skip just the fonts that are not installed.
std::optional<Bytes> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // The empty braces make a default istreambuf_iterator, which marks the end of the stream. This
    // iterator takes raw bytes from the buffer, so bytes that happen to be whitespace are kept.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The font's bytes, or a skip naming the Debian package that brings it (make test installs it).
#define READ_FONT_OR_SKIP(bytes, path, package)                                                    \
    const std::optional<Bytes> bytes = ReadFile(path);                                             \
    if (!bytes)                                                                                    \
        GTEST_SKIP() << (path) << " not found (Debian package " << (package) << ")";

// Draws the whole font as text for failure messages: each glyph's character name, then its rows of
// pixels.
std::string Rows(const GlyphFont &font) {
    std::string text;
    for (const Glyph &glyph : font.glyphs)
        text += CharacterName(glyph.code) + "\n" + PixelRows(glyph.pixels);
    return text;
}

// Keeps the font's own glyph order, so one comparison with the characters asked for catches a
// missing, an extra, a doubled and a misplaced glyph alike.
std::u32string Codes(const GlyphFont &font) {
    std::u32string codes;
    for (const Glyph &glyph : font.glyphs)
        codes.push_back(glyph.code);
    return codes;
}

// A multi-strike bitmap font made as its users make one: fonttosfnt (xfonts-utils) joins three
// misc-fixed sizes into one OpenType bitmap font.
std::optional<Bytes> ThreeStrikeFont(const std::filesystem::path &folder) {
    // File names are relative because each command runs inside `folder`; the loop below appends
    // the three inputs after the output name.
    std::vector<std::string> command = {"fonttosfnt", "-o", "fixed.otb"};
    for (const char *name : {"6x10", "6x13", "7x14"}) {
        // With -c gzip writes to its standard output, so unpacked.out holds the binary PCF, and
        // the file under /usr/share is left as it is.
        const auto unpacked = velabrin::testing::RunIn(
            folder, {"gzip", "-dc", kMisc + name + ".pcf.gz"}, std::chrono::seconds(60));
        if (unpacked.status != 0)
            return std::nullopt;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before fonttosfnt opens it.
        std::ofstream(folder / (std::string(name) + ".pcf"), std::ios::binary) << unpacked.out;
        command.push_back(std::string(name) + ".pcf");
    }
    // A tool that fails gives no value, just as an unreadable result does, and the caller turns
    // either into a skip.
    if (velabrin::testing::RunIn(folder, command).status != 0)
        return std::nullopt;
    return ReadFile((folder / "fixed.otb").string());
}

// One font and what loading it must give; the package is named only in the skip message when the
// file is absent.
struct LoadCase {
    const char *name;
    std::string path;
    const char *package;
    // In pixels. Zero leaves the choice to the loader: DejaVu Sans Mono then comes out at 8, and
    // 6x13.pcf.gz, which has a single strike, at 13.
    int size;
    // Family, style and the pixel size really loaded, so a row with size 0 also proves which size
    // was chosen.
    std::string fontName;
    bool fixedWidth;
};

// GoogleTest finds this overload by argument-dependent lookup; without it a failing parameter
// would be printed as a dump of the struct's bytes.
void PrintTo(const LoadCase &row, std::ostream *out) {
    *out << row.name;
}

class FontFileLoadTest : public ::testing::TestWithParam<LoadCase> {};

// Every character asked for is there, in order, each glyph as tall as the font. A monospaced
// font gives one width, also at the small sizes where hinting takes some glyphs' ink a column
// past the advance; an advance taken unrounded or from the unhinted metrics would show.
TEST_P(FontFileLoadTest, GivesEveryCharacter) {
    const LoadCase &row = GetParam();
    READ_FONT_OR_SKIP(bytes, row.path, row.package);
    FontFileProblem problem{};
    // `problem` matters only when no font comes back; the ASSERT after the call must stay ahead of
    // the checks that dereference `font`.
    const std::optional<GlyphFont> font =
        LoadFontFile(*bytes, row.size, DefaultCharacters(), problem);
    ASSERT_TRUE(font) << problem.reason;
    EXPECT_EQ(font->name, row.fontName);
    EXPECT_EQ(Codes(*font), DefaultCharacters());
    EXPECT_EQ(IsFixedWidth(*font), row.fixedWidth) << Rows(*font);
    // A row with size 0 is held against the default size. For 6x13.pcf.gz this is a looser bound
    // than its real 13 rows, and its exact size is checked through the name instead.
    const int size = row.size != 0 ? row.size : kDefaultFontSize;
    EXPECT_GE(font->height, size);
    // Strictly less, so at least one row of the cell is left below the baseline.
    EXPECT_LT(font->ascent, font->height);
    for (const Glyph &glyph : font->glyphs)
        ASSERT_EQ(glyph.pixels.height(), font->height) << CharacterName(glyph.code);
    // Ink on every letter: a bitmap read with the wrong pitch or bit order would lose some.
    for (const char32_t letter : std::u32string(U"AZaz09ãÇ"))
        EXPECT_NE(PixelRows(FindGlyph(*font, letter)->pixels).find('#'), std::string::npos)
            << CharacterName(letter);
}

// The rows mix outline fonts, hinted at several sizes, with gzipped bitmap fonts that have fixed
// sizes. The ISO8859-1 font can serve Unicode requests because Latin-1 codes are equal to the
// first 256 code points. GoogleTest needs the generated names to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Fonts, FontFileLoadTest,
    ::testing::Values(LoadCase{"dejavu_sans_mono_at_the_default_size",
                               kDejaVu + "DejaVuSansMono.ttf", "fonts-dejavu-core", 0,
                               "DejaVu Sans Mono Book 8", true},
                      LoadCase{"dejavu_sans_mono_7", kDejaVu + "DejaVuSansMono.ttf",
                               "fonts-dejavu-core", 7, "DejaVu Sans Mono Book 7", true},
                      LoadCase{"dejavu_sans_mono_16", kDejaVu + "DejaVuSansMono.ttf",
                               "fonts-dejavu-core", 16, "DejaVu Sans Mono Book 16", true},
                      LoadCase{"dejavu_sans_mono_18", kDejaVu + "DejaVuSansMono.ttf",
                               "fonts-dejavu-core", 18, "DejaVu Sans Mono Book 18", true},
                      LoadCase{"dejavu_sans_at_the_default_size", kDejaVu + "DejaVuSans.ttf",
                               "fonts-dejavu-core", 0, "DejaVu Sans Book 8", false},
                      LoadCase{"dejavu_sans_12", kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core",
                               12, "DejaVu Sans Book 12", false},
                      LoadCase{"liberation_sans_10", kLiberation + "LiberationSans-Regular.ttf",
                               "fonts-liberation2", 10, "Liberation Sans Regular 10", false},
                      LoadCase{"liberation_mono_20", kLiberation + "LiberationMono-Regular.ttf",
                               "fonts-liberation2", 20, "Liberation Mono Regular 20", true},
                      LoadCase{"misc_fixed_pcf_gz_at_its_only_size", kMisc + "6x13.pcf.gz",
                               "xfonts-base", 0, "Fixed SemiCondensed 13", true},
                      LoadCase{"latin1_pcf_gz_by_its_size", kMisc + "9x15-ISO8859-1.pcf.gz",
                               "xfonts-base", 15, "Fixed Regular 15", true},
                      LoadCase{"terminus_pcf_gz", kMisc + "ter-u14n_unicode.pcf.gz",
                               "xfonts-terminus", 14, "Terminus Regular 14", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FontFileTest, PicksTheStrikeAskedForOfSeveral) {
    const std::filesystem::path folder = velabrin::testing::FreshTestFolder("font_file");
    const std::optional<Bytes> otb = ThreeStrikeFont(folder);
    if (!otb)
        GTEST_SKIP() << "gzip or fonttosfnt (Debian package xfonts-utils) did not make the font";
    FontFileProblem problem{};
    // The second number of each misc-fixed name is its height, so 6x10, 6x13 and 7x14 give strikes
    // of 10, 13 and 14 rows. Demanding exactly that height shows that the strike itself was
    // picked.
    for (const int size : {10, 13, 14}) {
        const std::optional<GlyphFont> font =
            LoadFontFile(*otb, size, DefaultCharacters(), problem);
        ASSERT_TRUE(font) << size << ": " << problem.reason;
        EXPECT_EQ(font->height, size);
        EXPECT_EQ(font->glyphs.size(), DefaultCharacters().size());
    }
    // Zero is enough for a font with one strike, but here three would fit, so the loader must ask
    // instead of picking one. The same `problem` is passed to each call, so every refusal has to
    // overwrite both its fault and its reason.
    EXPECT_FALSE(LoadFontFile(*otb, 0, DefaultCharacters(), problem));
    EXPECT_EQ(problem.fault, FontFileFault::SizeNeeded);
    EXPECT_EQ(problem.reason, "a fonte tem os tamanhos 10, 13 e 14: escolha um deles");
    // 12 lies between two strikes; the loader must neither take the nearest one nor scale, and its
    // reason lists what there is in ascending order.
    EXPECT_FALSE(LoadFontFile(*otb, 12, DefaultCharacters(), problem));
    EXPECT_EQ(problem.fault, FontFileFault::NoSuchSize);
    EXPECT_EQ(problem.reason, "a fonte não tem o tamanho 12; tem 10, 13 e 14");
    // An ASSERT that fails or a skip returns before this line and leaves the folder in place.
    std::filesystem::remove_all(folder);
}

TEST(FontFileTest, NamesEveryCharacterTheFontLacks) {
    READ_FONT_OR_SKIP(bytes, kDejaVu + "DejaVuSansMono.ttf", "fonts-dejavu-core");
    FontFileProblem problem{};
    // The font has the first two characters and lacks the last two. The reason must name only the
    // missing ones, all of them and in the order asked, and must write U+1F600 with five digits.
    EXPECT_FALSE(LoadFontFile(*bytes, 8, U"aã\U00004E2D\U0001F600", problem));
    EXPECT_EQ(problem.fault, FontFileFault::MissingCharacters);
    EXPECT_EQ(problem.reason, "a fonte não tem '中' (U+4E2D) e '😀' (U+1F600)");
}

// The same character asked twice is one glyph, and no more than the set's limit is loaded.
TEST(FontFileTest, CountsEachCharacterOnce) {
    READ_FONT_OR_SKIP(bytes, kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core");
    std::u32string many;
    // Adds each code from U+0100 to U+01FF twice: 512 entries but 256 distinct characters, exactly
    // the limit.
    for (char32_t code = 0x100; code < 0x100 + kLargestCharacterSet; ++code)
        many += {code, code};
    FontFileProblem problem{};
    const std::optional<GlyphFont> font = LoadFontFile(*bytes, 8, many, problem);
    ASSERT_TRUE(font) << problem.reason;
    EXPECT_EQ(font->glyphs.size(), kLargestCharacterSet);
    // U+0200 is the 257th distinct character. The string now has 513 entries, so a reason that
    // says 257 proves the limit counts characters and not entries.
    many.push_back(0x100 + kLargestCharacterSet);
    EXPECT_FALSE(LoadFontFile(*bytes, 8, many, problem));
    EXPECT_EQ(problem.fault, FontFileFault::TooLarge);
    EXPECT_EQ(problem.reason, "o conjunto tem 257 caracteres; uma fonte tem no máximo 256");
}

Bytes Gzipped(const Bytes &plain) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    // EXPECT is used because an ASSERT returns nothing from the function, which does not compile
    // in one that returns bytes.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst case for this stream's settings, so it must follow
    // deflateInit2. With that much room a single deflate call with Z_FINISH reaches the end.
    Bytes packed(deflateBound(&stream, plain.size()));
    // zlib declares next_in without const by default, though deflate only reads from it.
    stream.next_in = const_cast<Bytef *>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Drops the unused tail of the worst-case buffer; otherwise zero bytes would follow the gzip
    // trailer.
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

Bytes Gunzipped(const Bytes &packed) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 16 + MAX_WBITS), Z_OK);
    // Fixed room of 4 MiB for the whole result. A larger font would not reach Z_STREAM_END in the
    // one call below, and the EXPECT there would report it.
    Bytes plain(4 * 1024 * 1024);
    stream.next_in = const_cast<Bytef *>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = plain.data();
    stream.avail_out = static_cast<uInt>(plain.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    plain.resize(stream.total_out);
    inflateEnd(&stream);
    return plain;
}

// A big-endian 16-bit field of a TrueType table, found through the table directory.
void SetTableField(Bytes &font, const char *tag, std::size_t offset, std::uint16_t value) {
    // Builds a number from its most significant byte on: bytes 0x01 0x02 give 1 << 8 | 2 = 258.
    const auto be = [&](std::size_t at, int bytes) {
        std::uint32_t number = 0;
        for (int i = 0; i < bytes; ++i)
            number = number << 8 | font[at + i];
        return number;
    };
    const std::uint32_t tables = be(4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        // A 12-byte header comes first, then 16 bytes per table: tag, checksum, offset and length,
        // four bytes each. The second entry thus starts at byte 28.
        const std::size_t entry = 12 + 16 * i;
        if (std::string(font.begin() + entry, font.begin() + entry + 4) == tag) {
            // The directory's offset counts from the start of the file, so the field's own offset
            // within the table is simply added to it.
            const std::size_t at = be(entry + 8, 4) + offset;
            // Stored high byte first: 16 becomes 0x00 0x10. The checksum in the directory entry is
            // left as it was.
            font[at] = value >> 8;
            font[at + 1] = value & 0xFF;
            return;
        }
    }
    // Reached only if no tag matched. The font is then unchanged, and without this failure the
    // case would go on to test an intact font.
    ADD_FAILURE() << "no table " << tag;
}

// A BDF font of every default character, a dot each; `bare` has its box but no BITMAP lines.
Bytes DotsBdf(char32_t bare) {
    // The two CHARSET properties declare the ENCODING numbers to be Unicode code points; the
    // refusal of the ISO8859-2 font shows that the loader cares about this. CHARS has to match the
    // number of glyphs the loop writes.
    std::string text =
        "STARTFONT 2.1\nFONT pontos\nSIZE 8 75 75\nFONTBOUNDINGBOX 2 2 0 0\n"
        "STARTPROPERTIES 2\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\nENDPROPERTIES\n"
        "CHARS " +
        std::to_string(DefaultCharacters().size()) + "\n";
    for (const char32_t code : DefaultCharacters()) {
        text += "STARTCHAR c" + std::to_string(code) + "\nENCODING " + std::to_string(code) +
                "\nSWIDTH 500 0\nDWIDTH 2 0\nBBX 1 1 0 0\n";
        // A bitmap row is written in hex and padded to whole bytes, so 80 sets the top bit, the
        // single pixel of a box 1 wide.
        text += code == bare ? "ENDCHAR\n" : "BITMAP\n80\nENDCHAR\n";
    }
    text += "ENDFONT\n";
    return Bytes(text.begin(), text.end());
}

// One input that LoadFontFile must refuse, with the exact fault and reason expected.
struct RefusalCase {
    const char *name;
    std::string path; // the font the bytes are made from; none for bytes of their own
    const char *package;
    // Receives the file's bytes, or none when `path` is empty, and returns what is loaded. It runs
    // inside the test body, so inputs past 32 MiB are not built while the table is set up.
    std::function<Bytes(Bytes)> bytes;
    int size;
    FontFileFault fault;
    std::string reason;
};

void PrintTo(const RefusalCase &row, std::ostream *out) {
    *out << row.name;
}

class FontFileRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FontFileRefusalTest, SaysWhy) {
    const RefusalCase &row = GetParam();
    Bytes source;
    if (!row.path.empty()) {
        // The macro expands to a declaration and an if, so it needs a block around it. Its
        // variable ends with that block, hence the copy into `source`, and its skip leaves the
        // whole test.
        READ_FONT_OR_SKIP(font, row.path, row.package);
        source = *font;
    }
    FontFileProblem problem{};
    const std::optional<GlyphFont> font =
        LoadFontFile(row.bytes(source), row.size, DefaultCharacters(), problem);
    // The message is evaluated only if the assertion fails, which is when `font` does hold a
    // value, so font->name never reads an empty optional.
    ASSERT_FALSE(font) << font->name;
    EXPECT_EQ(problem.fault, row.fault);
    EXPECT_EQ(problem.reason, row.reason);
}

// For rows whose file is intact and whose refusal comes from the size or the characters asked for.
Bytes Same(Bytes bytes) {
    return bytes;
}

// resize would pad with zeros if `size` were above the current length, so a cut needs a size below
// it.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

const std::string kCutTrueType =
    "o arquivo começa como uma fonte TrueType ou OpenType, mas está cortado ou corrompido";
const std::string kNotAFont =
    "o arquivo não é uma fonte que se leia (TrueType, OpenType, Type 1, WOFF, BDF ou PCF)";

// The damaged rows aim at different layers. A cut at 100 bytes leaves the 12-byte header, five
// whole table entries and half of the sixth; one at 20000 is past the directory. The PCF is
// unpacked, cut and packed again, so its gzip wrapping is sound and the fault found is the font's,
// while gzip_cut_short damages the wrapping itself.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FontFileRefusalTest,
    ::testing::Values(
        RefusalCase{"empty", "", "", Same, 0, FontFileFault::NotAFont, "o arquivo está vazio"},
        RefusalCase{"random_bytes", "", "",
                    [](Bytes) {
                        // A fixed seed gives the same bytes on every run, since the standard
                        // defines this generator's sequence.
                        std::mt19937 random(7);
                        Bytes bytes(3000);
                        for (std::uint8_t &byte : bytes)
                            byte = static_cast<std::uint8_t>(random());
                        return bytes;
                    },
                    0, FontFileFault::NotAFont, kNotAFont},
        RefusalCase{"png_picture", "", "",
                    [](Bytes) {
                        return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0,    0,
                                     13,   'I', 'H', 'D', 'R',  0,    0,    0,    1,    0,    0,
                                     0,    1,   1,   0,   0,    0,    0,    0x37, 0x6E, 0xF9, 0x24};
                    },
                    0, FontFileFault::NotAFont, kNotAFont},
        RefusalCase{"ttf_cut_in_its_table_directory", kDejaVu + "DejaVuSans.ttf",
                    "fonts-dejavu-core", [](Bytes bytes) { return Cut(bytes, 100); }, 0,
                    FontFileFault::Damaged, kCutTrueType},
        RefusalCase{"ttf_cut_in_its_tables", kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core",
                    [](Bytes bytes) { return Cut(bytes, 20000); }, 0, FontFileFault::Damaged,
                    kCutTrueType},
        RefusalCase{"pcf_cut_in_its_tables", kMisc + "6x13.pcf.gz", "xfonts-base",
                    [](Bytes bytes) { return Gzipped(Cut(Gunzipped(bytes), 30000)); }, 0,
                    FontFileFault::Damaged,
                    "o arquivo começa como uma fonte PCF, mas está cortado ou corrompido"},
        RefusalCase{"file_too_large", "", "", [](Bytes) { return Bytes(kLargestFontFile + 1, 0); },
                    0, FontFileFault::TooLarge,
                    "o arquivo tem mais de 32 MiB, muito para uma fonte"},
        RefusalCase{"size_too_large", kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core", Same,
                    kLargestFontSize + 1, FontFileFault::TooLarge,
                    "o tamanho da fonte deve ser de 1 a 480 pixels"},
        RefusalCase{"negative_size", kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core", Same, -8,
                    FontFileFault::TooLarge, "o tamanho da fonte deve ser de 1 a 480 pixels"},
        // 16 units to the em instead of 2048: every outline 128 times its size.
        RefusalCase{"outlines_out_of_all_proportion", kDejaVu + "DejaVuSans.ttf",
                    "fonts-dejavu-core",
                    [](Bytes bytes) {
                        // Offset 18 of 'head' holds the units per em. At size 8 an outline one em
                        // wide becomes 8 * 2048 / 16 = 1024 pixels.
                        SetTableField(bytes, "head", 18, 16);
                        return bytes;
                    },
                    8, FontFileFault::Damaged,
                    "a fonte está corrompida: o glifo de ' ' (U+0020) vai muito além do tamanho "
                    "pedido"},
        RefusalCase{"bdf_glyph_without_its_bitmap", "", "", [](Bytes) { return DotsBdf(U'A'); }, 0,
                    FontFileFault::Damaged,
                    "a fonte tem pixels que não se leem no glifo de 'A' (U+0041)"},
        RefusalCase{"pcf_without_the_size", kMisc + "6x13.pcf.gz", "xfonts-base", Same, 12,
                    FontFileFault::NoSuchSize, "a fonte não tem o tamanho 12; tem 13"},
        // Its glyphs are Latin-2 letters at Latin-2 codes: 0xE3 is 'ă', not 'ã'.
        RefusalCase{"pcf_of_another_encoding", kMisc + "6x13-ISO8859-2.pcf.gz", "xfonts-base", Same,
                    0, FontFileFault::MissingCharacters,
                    "a fonte não diz que caracteres Unicode seus glifos desenham (ISO8859-2)"},
        RefusalCase{"gzip_cut_short", kMisc + "6x13.pcf.gz", "xfonts-base",
                    [](Bytes bytes) { return Cut(bytes, bytes.size() / 2); }, 0,
                    FontFileFault::Damaged,
                    "o arquivo comprimido com gzip está corrompido ou cortado"},
        RefusalCase{"gzip_inflating_past_the_largest_file", "", "",
                    [](Bytes) { return Gzipped(Bytes(kLargestFontFile + 1, 0)); }, 0,
                    FontFileFault::TooLarge,
                    "o arquivo descomprimido tem mais de 32 MiB, muito para uma fonte"},
        RefusalCase{"gzip_within_gzip", kMisc + "6x13.pcf.gz", "xfonts-base", Gzipped, 0,
                    FontFileFault::NotAFont, "o arquivo descomprimido está comprimido de novo"},
        RefusalCase{"compress_dot_z", "", "",
                    [](Bytes) {
                        return Bytes{0x1F, 0x9D, 0x90, 'S'};
                    },
                    0, FontFileFault::NotAFont,
                    "o arquivo está comprimido com compress (.Z), que não se lê: descomprima-o "
                    "antes"}),
    [](const auto &info) { return std::string(info.param.name); });

// FreeType takes every block from the load's budget and gives it back; past the budget it fails
// as out of memory, and the library says it was the budget.
TEST(FreeTypeLibraryTest, RefusesPastItsBudget) {
    READ_FONT_OR_SKIP(bytes, kDejaVu + "DejaVuSans.ttf", "fonts-dejavu-core");
    // The first budget is too small to open the face, the second is ample. Creating the library
    // must succeed under both, so that the refusal falls on FT_New_Memory_Face.
    for (const std::size_t budget : {std::size_t{1024}, std::size_t{64} * 1024 * 1024}) {
        FreeTypeLibrary library(budget);
        ASSERT_NE(library.get(), nullptr);
        FT_Face face = nullptr;
        // FreeType does not copy this memory, so `bytes` has to outlive the face; it is declared
        // outside the loop.
        const FT_Error error = FT_New_Memory_Face(library.get(), bytes->data(),
                                                  static_cast<FT_Long>(bytes->size()), 0, &face);
        const bool small = budget < 1024 * 1024;
        EXPECT_EQ(error, small ? FT_Err_Out_Of_Memory : FT_Err_Ok) << budget;
        EXPECT_EQ(library.spentBudget(), small) << budget;
        // The face must be closed here, before `library` goes out of scope at the end of the turn;
        // after a failed open there is none to close.
        if (face != nullptr)
            FT_Done_Face(face);
    }
}

struct InkCase {
    const char *name;
    FT_Pixel_Mode mode;
    unsigned int width;
    // Bytes from one row to the next, negative when the bottom row is stored first.
    int pitch;
    // Goes into num_grays; the two-bit row sets it to 4, and the others leave it at 0.
    unsigned char levels;
    Bytes stored;
    std::string ink; // rows from the top, '#' inked
};

void PrintTo(const InkCase &row, std::ostream *out) {
    *out << row.name;
}

class ReadInkTest : public ::testing::TestWithParam<InkCase> {};

TEST_P(ReadInkTest, ReadsRowsFromTheTop) {
    const InkCase &row = GetParam();
    FreeTypeLibrary library(1024 * 1024);
    FT_Bitmap bitmap;
    FT_Bitmap_Init(&bitmap);
    // FT_Bitmap's buffer is not const while the parameter is, so the test hands over its own copy.
    Bytes stored = row.stored;
    bitmap.width = row.width;
    // The height follows from the bytes given: 8 bytes at a pitch of -4 make two rows.
    bitmap.rows = static_cast<unsigned int>(stored.size() / std::abs(row.pitch));
    bitmap.pitch = row.pitch;
    // Points to the lowest address for either sign of the pitch; with a negative one, the bytes
    // found there are the bottom row.
    bitmap.buffer = stored.data();
    bitmap.pixel_mode = static_cast<unsigned char>(row.mode);
    bitmap.num_grays = row.levels;
    std::vector<std::uint8_t> dark;
    ASSERT_TRUE(ReadInk(library.get(), bitmap, dark));
    std::string ink;
    // `dark` has one entry per pixel and no row padding, so a line ends after every `width`
    // entries; a wrong pixel count would change the text too.
    for (std::size_t i = 0; i < dark.size(); ++i)
        ink += std::string(dark[i] != 0 ? "#" : ".") + ((i + 1) % row.width == 0 ? "\n" : "");
    EXPECT_EQ(ink, row.ink);
}

// The two mono rows hold the same picture with their stored rows swapped. Their padding is 0xFF,
// so reading it as pixels would show up as ink. The grey row fixes the threshold: 127 is light and
// 128 dark. In two-bit grey, values 0 and 1 are light, 2 and 3 dark.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, ReadInkTest,
    ::testing::Values(
        // Ten pixels a row spill into a second byte, and rows are padded to four bytes.
        InkCase{"mono_rows_down", FT_PIXEL_MODE_MONO, 10, 4, 0,
                Bytes{0b10000001, 0b01000000, 0xFF, 0xFF, 0b01111110, 0b10000000, 0xFF, 0xFF},
                "#......#.#\n.######.#.\n"},
        InkCase{"mono_rows_up", FT_PIXEL_MODE_MONO, 10, -4, 0,
                Bytes{0b01111110, 0b10000000, 0xFF, 0xFF, 0b10000001, 0b01000000, 0xFF, 0xFF},
                "#......#.#\n.######.#.\n"},
        InkCase{"grey_at_least_half_dark", FT_PIXEL_MODE_GRAY, 4, 4, 0,
                Bytes{0, 127, 128, 255, 255, 0, 1, 200}, "..##\n#..#\n"},
        InkCase{"grey_rows_up", FT_PIXEL_MODE_GRAY, 2, -2, 0, Bytes{0, 255, 255, 0, 128, 128},
                "##\n#.\n.#\n"},
        // Four levels, four pixels to the byte.
        InkCase{"two_bit_grey", FT_PIXEL_MODE_GRAY2, 4, 1, 4, Bytes{0b00011011, 0b11100100},
                "..##\n##..\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Subpixels are no picture of a glyph; a bitmap with an area must have rows that hold it.
TEST(ReadInkTest, RefusesWhatIsNoGlyphsPicture) {
    FreeTypeLibrary library(1024 * 1024);
    Bytes stored(6, 255);
    struct {
        const char *name;
        FT_Pixel_Mode mode;
        int pitch;
        bool stored;
    } const rows[] = {{"subpixels", FT_PIXEL_MODE_LCD, 6, true},
                      {"no pixels", FT_PIXEL_MODE_MONO, 1, false},
                      {"mono rows shorter than the width", FT_PIXEL_MODE_MONO, 1, true},
                      {"grey rows shorter than the width", FT_PIXEL_MODE_GRAY, -5, true}};
    for (const auto &row : rows) {
        FT_Bitmap bitmap;
        FT_Bitmap_Init(&bitmap);
        bitmap.width = 6;
        // Gives 1, 6, 6 and 1 rows, so rows times pitch stays within the six bytes of `stored`.
        bitmap.rows = 6 / std::abs(row.pitch);
        bitmap.pitch = row.pitch;
        bitmap.buffer = row.stored ? stored.data() : nullptr;
        bitmap.pixel_mode = static_cast<unsigned char>(row.mode);
        // Nine one-bit pixels need two bytes, one more than the pitch of 1. The grey row likewise
        // needs six bytes and has five, while the subpixel row fits exactly, which leaves its mode
        // as the ground for refusal.
        if (row.mode == FT_PIXEL_MODE_MONO)
            bitmap.width = 9;
        std::vector<std::uint8_t> dark;
        EXPECT_FALSE(ReadInk(library.get(), bitmap, dark)) << row.name;
    }
}

struct ProofCase {
    const char *name;
    const char *file; // under /usr/share/fonts/X11/misc/
    const char *package;
};

void PrintTo(const ProofCase &row, std::ostream *out) {
    *out << row.name;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// beside the one FolderTest already provides.
class BitmapFontProofTest : public velabrin::testing::FolderTest,
                            public ::testing::WithParamInterface<ProofCase> {
protected:
    BitmapFontProofTest() : FolderTest("font_file_proof") {}
};

// The glyphs FreeType gives of a PCF file are the file's own bitmaps: pcf2bdf writes the same
// file as BDF text, and our reader of that text must find every glyph's pixels and width, the
// height and the ascent, alike.
TEST_P(BitmapFontProofTest, FreeTypeGivesTheFilesOwnBitmaps) {
    const ProofCase &row = GetParam();
    const std::string path = kMisc + row.file;
    READ_FONT_OR_SKIP(packed, path, row.package);
    const auto unpacked = velabrin::testing::RunIn(m_folder, {"gzip", "-dc", path});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    // As a temporary, the stream is closed by the end of the statement, before pcf2bdf reads the
    // file.
    std::ofstream(m_folder / "font.pcf", std::ios::binary) << unpacked.out;
    const auto converted =
        velabrin::testing::RunIn(m_folder, {"pcf2bdf", "-o", "font.bdf", "font.pcf"});
    // A status of -1 is taken to mean that the tool is absent and skips; any other nonzero status
    // is a failed conversion and fails the test.
    if (converted.status == -1)
        GTEST_SKIP() << "pcf2bdf not found (Debian package pcf2bdf)";
    ASSERT_EQ(converted.status, 0) << converted.err;
    std::ifstream bdfFile(m_folder / "font.bdf", std::ios::binary);
    const std::string bdf{std::istreambuf_iterator<char>(bdfFile), {}};

    std::string bdfProblem;
    const std::optional<GlyphFont> expected = ReadBdfFont(bdf, DefaultCharacters(), bdfProblem);
    ASSERT_TRUE(expected) << bdfProblem;
    // Stops here if the BDF side lacks a character, so that a gap in the font is not reported as a
    // difference between the two readers.
    ASSERT_EQ(Codes(*expected), DefaultCharacters()) << "the font lacks some of them";
    FontFileProblem problem{};
    // Loads the gzipped bytes as installed, so the loader's own unpacking is compared with gzip's
    // as well. Size 0 is enough because each of these files holds one strike.
    const std::optional<GlyphFont> font = LoadFontFile(*packed, 0, DefaultCharacters(), problem);
    ASSERT_TRUE(font) << problem.reason;

    EXPECT_EQ(font->height, expected->height);
    EXPECT_EQ(font->ascent, expected->ascent);
    // The page names a BDF font from its properties, as FreeType names it here.
    EXPECT_EQ(BdfFontTitle(bdf, expected->height), font->name);
    // An ASSERT because the loop below uses one index for both glyph lists, which needs the same
    // length and order.
    ASSERT_EQ(Codes(*font), Codes(*expected));
    for (std::size_t i = 0; i < font->glyphs.size(); ++i) {
        const Glyph &glyph = font->glyphs[i];
        const Glyph &wanted = expected->glyphs[i];
        EXPECT_TRUE(glyph.pixels == wanted.pixels &&
                    glyph.pixels.height() == wanted.pixels.height())
            << CharacterName(glyph.code) << ", FreeType:\n"
            << PixelRows(glyph.pixels) << "pcf2bdf:\n"
            << PixelRows(wanted.pixels);
    }
}

// The fixed fonts' cells are 5 to 10 pixels wide: under a byte, exactly one byte at 8x13, and into
// a second byte at 9x15 and 10x20, where a wrong pitch or bit order would show.
INSTANTIATE_TEST_SUITE_P(
    MiscFixedAndTerminus, BitmapFontProofTest,
    ::testing::Values(ProofCase{"fixed_5x7", "5x7.pcf.gz", "xfonts-base"},
                      ProofCase{"fixed_6x13", "6x13.pcf.gz", "xfonts-base"},
                      ProofCase{"fixed_7x14_bold", "7x14B.pcf.gz", "xfonts-base"},
                      ProofCase{"fixed_8x13_latin1", "8x13-ISO8859-1.pcf.gz", "xfonts-base"},
                      ProofCase{"fixed_9x15", "9x15.pcf.gz", "xfonts-base"},
                      ProofCase{"fixed_10x20", "10x20.pcf.gz", "xfonts-base"},
                      ProofCase{"terminus_12", "ter-u12n_unicode.pcf.gz", "xfonts-terminus"},
                      ProofCase{"terminus_16_bold", "ter-u16b_unicode.pcf.gz", "xfonts-terminus"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace velabrin
