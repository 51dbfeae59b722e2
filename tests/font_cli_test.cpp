// velabrin-convert's fonts and text as a user meets them: what a line of options asks for that
// cannot be, each refused with its reason; a font file that is no font, damaged, or lacks a
// character, each a one-line reason and nothing written; and hostile font files under a memory
// limit, which must end in that reason, never in a crash.

#include "convert_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;

// Debian's fonts-dejavu-core, which the tests install.
const fs::path kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

std::string ReadFile(const fs::path &path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class FontCliTest : public testing::ConvertFolderTest {
protected:
    FontCliTest() : ConvertFolderTest("font_cli", VELABRIN_CONVERT) {}

    void write(const std::string &name, const std::string &bytes) const {
        std::ofstream(m_folder / name, std::ios::binary) << bytes;
    }
};

struct Refusal {
    const char *name;
    std::vector<std::string> arguments;
    int status;
    const char *reason; // a part of the one line on the error stream
};

void PrintTo(const Refusal &refusal, std::ostream *out) {
    *out << refusal.name;
}

// `count` characters from `first` on, in UTF-8 (two bytes each below U+0800).
std::string CharactersFrom(unsigned first, unsigned count) {
    std::string text;
    for (unsigned code = first; code < first + count; ++code) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    return text;
}

class FontRefusalTest : public FontCliTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FontRefusalTest, SaysWhyAndWritesNothing) {
    const Refusal &refusal = GetParam();
    std::vector<std::string> arguments = refusal.arguments;
    arguments.insert(arguments.end(), {"-o", "saida.txt"});
    const ProcessOutcome outcome = convert(arguments);
    EXPECT_EQ(outcome.status, refusal.status) << outcome.err;
    EXPECT_NE(outcome.err.find(refusal.reason), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(m_folder / "saida.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, FontRefusalTest,
    ::testing::Values(
        Refusal{"FontSizeWithoutFont", {"--size", "12"}, 2, "use LARGURAxALTURA"},
        Refusal{"SizeZero", {"--font", "--size", "0"}, 2, "--size pede os pixels da fonte"},
        Refusal{"CharsWithoutFont", {"--chars", "abc"}, 2, "--chars só vale com --font"},
        Refusal{
            "CharsAndRange", {"--font", "--chars", "a", "--range", "32-40"}, 2, "não vão juntos"},
        Refusal{"CharsWithText", {"--font", "--text", "a", "--chars", "a"}, 2, "não vão juntos"},
        Refusal{"RangeBackwards", {"--font", "--range", "126-32"}, 2, "PRIMEIRO-ÚLTIMO"},
        Refusal{"RangeNotARange", {"--font", "--range", "a-z"}, 2, "PRIMEIRO-ÚLTIMO"},
        Refusal{"CharsPastTheLimit",
                {"--font", "--chars", CharactersFrom(0x100, 257)},
                1,
                "uma fonte tem no máximo 256"},
        Refusal{"RangePastTheLimit", {"--font", "--range", "0x100-0x300"}, 1, "no máximo 256"},
        Refusal{"ControlCharacter", {"--font", "--chars", "a\tb"}, 1, "caractere de controle"},
        Refusal{"MalformedChars", {"--font", "--chars", "a\xC3"}, 1, "não são um texto UTF-8"},
        Refusal{"AtWithoutText", {"--at", "1,2"}, 2, "--at só vale com --text"},
        Refusal{"AlignWithoutText", {"--align", "center"}, 2, "--align só vale com --text"},
        Refusal{"WrapWithoutText", {"--wrap"}, 2, "--wrap só vale com --text"},
        Refusal{
            "UnknownAlignment", {"--text", "a", "--align", "centro"}, 2, "left, center ou right"},
        Refusal{"PositionNotXY", {"--text", "a", "--at", "3"}, 2, "--at pede a posição X,Y"},
        Refusal{"FontWithPicture", {"--font", "pequena", "foto.bmp"}, 2, "use --text"},
        Refusal{"FontAndDecode", {"--font", "--decode", "x.c"}, 2, "não vão juntos"},
        Refusal{"FontAndPrepare", {"--font", "--prepare"}, 2, "com --prepare, use --text"},
        Refusal{"TextOverSeveralPictures", {"--text", "a", "a.bmp", "b.bmp"}, 2, "uma imagem só"},
        Refusal{"FontTwice", {"--font", "pequena", "--font", "grande"}, 2, "uma vez"},
        Refusal{"EmptyText", {"--text", ""}, 1, "o texto está vazio"},
        Refusal{"TextOffTheGlass",
                {"--text", "a", "--at", "84,0"},
                1,
                "--text: o texto começa em 84, 0, fora do display"},
        Refusal{"MissingFile", {"--font", "nenhuma.ttf"}, 1, "nenhuma.ttf: "},
        Refusal{"OwnFontOtherSize", {"--font", "pequena", "--size", "12"}, 1, "um múltiplo deles"},
        Refusal{"OwnFontLacksCharacter", {"--font", "--chars", "a€"}, 1, "não tem '€' (U+20AC)"},
        Refusal{"TextWithCharacterNoFontHas", {"--text", "preço: 5 €"}, 1, "'€' (U+20AC)"},
        Refusal{"GlyphTallerThanDisplay",
                {"--text", "a", "--size", "64"},
                1,
                "mais que os 48 do display"}),
    [](const ::testing::TestParamInfo<Refusal> &info) { return info.param.name; });

// A digits-only --size beside --text is the font's, and goes with a display named or sized.
TEST_F(FontCliTest, FontSizeGoesWithAnyDisplay) {
    for (const std::vector<std::string> &display :
         {std::vector<std::string>{"--display", "ssd1306-128x64"},
          std::vector<std::string>{"--size", "128x64", "--bytes", "horizontal"}}) {
        std::vector<std::string> arguments = display;
        arguments.insert(arguments.end(), {"--text", "a", "--size", "16", "--preview"});
        const ProcessOutcome outcome = convert(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out.size(), 64u * 129u);
    }
}

// A font's tables given as a picture are most often meant for --decode, which reads them back.
TEST_F(FontCliTest, FontTablesGivenAsAPictureSayHowToReadThem) {
    ASSERT_EQ(convert({"--font", "--chars", "ab", "-o", "fonte.h"}).status, 0);
    const ProcessOutcome outcome = convert({"fonte.h"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("fonte.h: "), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("para ver os glifos, use --decode --preview"), std::string::npos)
        << outcome.err;
    const ProcessOutcome decoded = convert({"--decode", "--preview", "fonte.h"});
    EXPECT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_EQ(decoded.out, convert({"--font", "--chars", "ab", "--preview"}).out);
}

// 256 MiB of address space: the program and FreeType need a small part of it. AddressSanitizer
// reserves terabytes for its shadow before main, so its build runs the files unlimited, where it
// watches every access instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char *kMemoryLimit = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char *kMemoryLimit = "";
#else
constexpr const char *kMemoryLimit = "ulimit -v 262144 && ";
#endif
#else
constexpr const char *kMemoryLimit = "ulimit -v 262144 && ";
#endif

// Bytes that are no font, a real font cut short, and one with its tables overwritten: FreeType
// must say no without taking the program down, within a memory limit far under what a stray
// allocation from a forged size would ask for.
TEST_F(FontCliTest, HostileFontFilesEndInAReasonUnderAMemoryLimit) {
    std::vector<std::pair<std::string, std::string>> files;
    std::mt19937 random(27);
    std::string noise(4096, '\0');
    for (char &byte : noise)
        byte = static_cast<char>(random());
    files.emplace_back("ruido.ttf", noise);
    files.emplace_back("vazio.ttf", "");
    files.emplace_back("png.ttf", std::string("\x89PNG\r\n\x1a\n", 8) + noise);
    files.emplace_back("bdf.bdf", "STARTFONT 2.1\nCHARS 99999999\nSTARTCHAR a\nENCODING 97\n"
                                  "BBX 999999 999999 0 0\nBITMAP\n");
    if (fs::exists(kDejaVuMono)) {
        const std::string font = ReadFile(kDejaVuMono);
        files.emplace_back("cortada.ttf", font.substr(0, font.size() / 3));
        // Every table's offset and length in the directory forged, the glyphs' data scrambled.
        std::string forged = font;
        for (std::size_t at = 12; at + 16 <= 12 + 16 * 20 && at + 16 <= forged.size(); at += 16)
            for (std::size_t i = 8; i < 16; ++i)
                forged[at + i] = static_cast<char>(0xFF - i);
        files.emplace_back("forjada.ttf", forged);
        std::string scrambled = font;
        for (std::size_t at = scrambled.size() / 4; at < scrambled.size(); at += 97)
            scrambled[at] = static_cast<char>(random());
        files.emplace_back("embaralhada.ttf", scrambled);
    }
    for (const auto &[name, bytes] : files) {
        write(name, bytes);
        const ProcessOutcome outcome =
            run({"sh", "-c",
                 std::string(kMemoryLimit) + "exec \"$0\" --font \"$1\" --size 12 -o saida.c",
                 VELABRIN_CONVERT, name});
        SCOPED_TRACE(name);
        // A scrambled font may still be read; what it must never do is crash or hang.
        EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status << outcome.err;
        if (outcome.status == 1) {
            EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
            EXPECT_EQ(outcome.err.rfind("velabrin-convert: " + name + ": ", 0), 0u) << outcome.err;
            EXPECT_FALSE(fs::exists(m_folder / "saida.c"));
        }
        fs::remove(m_folder / "saida.c");
    }
}

} // namespace
} // namespace velabrin
