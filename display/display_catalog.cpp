/*
 * Holds the table of known displays, finds one by its word, builds one from a bare size, and puts
 * displays into words for lists, titles and the command line. The small constexpr builders fill in
 * what a family of controllers shares, and kDisplays gathers their results in the order
 * DisplayListText prints them. A display from DisplayOfSize is not in the table and has no word or
 * name, so DisplayTitle and DisplayOptions describe it by its size instead.
 */
#include "display_catalog.h"

namespace velabrin {
namespace {

constexpr DisplayDescription Ssd1306(const char *word, const char *name, int width, int height,
                                     int columnOffset) {
    DisplayDescription display{word, name, width, height, ByteRun::PageColumnsTopBit0};
    display.memoryColumns = 128;
    // The controller has 128 columns of memory whatever the glass, and the narrow panels here sit
    // in the middle of it: (128 − 72) / 2 = 28 and (128 − 64) / 2 = 32.
    display.columnOffset = columnOffset;
    display.emitsLight = true;
    return display;
}

constexpr DisplayDescription EPaper(const char *word, const char *name, int width, int height) {
    DisplayDescription display{word, name, width, height, ByteRun::RowsLeftmostBit7};
    // On these panels a 1 bit is white, and DisplayListText says so in the display's line.
    display.oneIsWhite = true;
    return display;
}

constexpr DisplayDescription Sh1106() {
    DisplayDescription display{"sh1106-128x64", "OLED SH1106 128 × 64", 128, 64,
                               ByteRun::PageColumnsTopBit0};
    // Its memory is 132 columns wide for 128 on the glass, so 2 are left over on each side.
    display.memoryColumns = 132;
    display.columnOffset = 2;
    display.emitsLight = true;
    return display;
}

constexpr DisplayDescription Ks0108() {
    DisplayDescription display{"ks0108-128x64", "LCD KS0108 128 × 64", 128, 64,
                               ByteRun::PageColumnsTopBit0};
    // A 128-column panel is driven as two halves of 64 columns, each by its own controller.
    display.halfColumns = 64;
    return display;
}

constexpr DisplayDescription St7920() {
    DisplayDescription display{"st7920-128x64", "LCD ST7920 128 × 64", 128, 64,
                               ByteRun::RowsLeftmostBit7};
    // The controller takes its graphics memory in words of 16 pixels, two bytes at a time.
    display.wordBits = 16;
    return display;
}

constexpr DisplayDescription Pcd8544() {
    // Starts as a copy, so whatever is changed in kLph7xxxDisplay changes here too, except the
    // word, the name and the mapping.
    DisplayDescription display = kLph7xxxDisplay;
    display.word = "pcd8544";
    display.name = "LCD PCD8544 84 × 48, imagem pixel a pixel";
    display.mapping = PictureMapping::OneToOne;
    return display;
}

std::string Size(int width, int height) {
    return std::to_string(width) + " × " + std::to_string(height);
}

} // namespace

// The count is also in the header. More entries than it says do not compile; fewer do, and leave
// entries made of defaults at the end for the loops below to walk into.
const std::array<DisplayDescription, 15> kDisplays = {{
    kLph7xxxDisplay,
    Pcd8544(),
    Ssd1306("ssd1306-128x64", "OLED SSD1306 128 × 64", 128, 64, 0),
    Ssd1306("ssd1306-128x32", "OLED SSD1306 128 × 32", 128, 32, 0),
    Ssd1306("ssd1306-72x40", "OLED SSD1306 72 × 40", 72, 40, 28),
    Ssd1306("ssd1306-64x48", "OLED SSD1306 64 × 48", 64, 48, 32),
    Sh1106(),
    {"st7565-128x64", "LCD ST7565/ST7567/UC1701 128 × 64", 128, 64, ByteRun::PageColumnsTopBit0},
    Ks0108(),
    St7920(),
    EPaper("epaper-200x200", "e-paper 1,54\" 200 × 200", 200, 200),
    EPaper("epaper-122x250", "e-paper 2,13\" 122 × 250", 122, 250),
    EPaper("epaper-128x296", "e-paper 2,9\" 128 × 296", 128, 296),
    EPaper("epaper-152x296", "e-paper 2,66\" 152 × 296", 152, 296),
    EPaper("epaper-400x300", "e-paper 4,2\" 400 × 300", 400, 300),
}};

std::optional<DisplayDescription> DisplayNamed(std::string_view word) {
    // The first match wins, so a word used twice would hide the later display.
    for (const DisplayDescription &display : kDisplays)
        if (word == display.word)
            return display;
    return std::nullopt;
}

SizedDisplay DisplayOfSize(int width, int height, ByteRun run) {
    // The sides are tested before the area: −10 × −20 is 200 and would pass the area test alone.
    // They also bound the product below.
    if (width < 1 || height < 1 || width > kLargestDisplaySide || height > kLargestDisplaySide)
        return {std::nullopt,
                "cada lado vai de 1 a " + std::to_string(kLargestDisplaySide) + " pixels"};
    if (static_cast<long>(width) * height > kLargestDisplayArea)
        return {std::nullopt, Size(width, height) + " passa de " +
                                  std::to_string(kLargestDisplayArea) +
                                  " pixels, o maior display que o Velabrin escreve"};
    return {DisplayDescription{"", "", width, height, run}, {}};
}

std::string RunPhrase(ByteRun run) {
    switch (run) {
    case ByteRun::PageColumnsTopBit0:
        return "páginas de 8 linhas, um byte por coluna, bit 0 em cima";
    case ByteRun::PageColumnsTopBit7:
        return "páginas de 8 linhas, um byte por coluna, bit 7 em cima";
    case ByteRun::RowsLeftmostBit7:
        return "linhas, 8 pixels por byte, bit 7 à esquerda";
    case ByteRun::RowsLeftmostBit0:
        return "linhas, 8 pixels por byte, bit 0 à esquerda";
    }
    return {};
}

std::string DisplayTitle(const DisplayDescription &display) {
    // An empty name marks a display given by its size. The pointer itself is read, so it must not
    // be null.
    if (*display.name != '\0')
        return display.name;
    return "display de " + Size(display.width, display.height);
}

std::string DisplayOptions(const DisplayDescription &display) {
    if (*display.word != '\0')
        return std::string("--display ") + display.word;
    std::string options =
        "--size " + std::to_string(display.width) + "x" + std::to_string(display.height);
    // Only what departs from the defaults is written: pages have bit 0 on top without an option,
    // and rows have bit 7 on the left. A 128 × 64 display in rows with bit 0 on the left gives
    // `--size 128x64 --bytes horizontal --bit-order lsb`.
    switch (display.run) {
    case ByteRun::PageColumnsTopBit0:
        return options;
    case ByteRun::PageColumnsTopBit7:
        return options + " --bit-order msb";
    case ByteRun::RowsLeftmostBit7:
        return options + " --bytes horizontal";
    case ByteRun::RowsLeftmostBit0:
        return options + " --bytes horizontal --bit-order lsb";
    }
    return options;
}

std::string DisplayListText() {
    std::string text;
    for (const DisplayDescription &display : kDisplays) {
        std::string line = display.word;
        // resize() cuts as well as pads: a word of 16 characters would touch the size, and a
        // longer one would lose its end.
        line.resize(16, ' ');
        // `128 × 64` is 9 bytes and gets three spaces. A size of 12 bytes or more keeps its
        // length, so it is not cut.
        std::string size = Size(display.width, display.height);
        // "×" takes two bytes and one column.
        size.resize(size.size() < 12 ? 12 : size.size(), ' ');
        text += line + size + RunPhrase(display.run) + (display.oneIsWhite ? ", 1 = branco" : "") +
                "; " + display.name + "\n";
    }
    return text;
}

} // namespace velabrin
