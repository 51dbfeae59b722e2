// firmware/avr/oled.c with the header the conversion writes in the Arduino form for a 128 × 64
// OLED, compiled by avr-gcc and run on simavr's ATmega328P: the SSD1306 or SH1106 model follows
// the pins the AVR drove, and what its glass shows must be the conversion's preview, pixel for
// pixel. The faults the demo plants with its -D options must make that fail.

#include "avr_simulation.h"
#include "bitmap_loader.h"
#include "bmp_writer.h"
#include "child_process.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_picture.h"
#include "display_reading.h"
#include "lcd_report.h"
#include "picture_builder.h"
#include "sample_picture.h"
#include "ssd1306.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;

const fs::path kOledDemo = fs::path(VELABRIN_AVR_FIRMWARE_DIR) / "oled.c";
// make firmware-avr-oled's.
const char *const kAvrFlags[] = {"-mmcu=atmega328p", "-std=c99",  "-Os",     "-Wall",
                                 "-Wextra",          "-pedantic", "-Werror", "-DF_CPU=8000000UL"};

// The controller model for one of the display list's OLEDs, with the glass the list gives it.
Ssd1306 ModelOf(const DisplayDescription &display) {
    const bool sh1106 = display.memoryColumns == 132;
    return Ssd1306(sh1106 ? Ssd1306::Chip::Sh1106 : Ssd1306::Chip::Ssd1306,
                   {display.width, display.height, display.columnOffset});
}

// The picture decoded as velabrin-convert decodes a file for the display: at least the corner
// the conversion reads is kept.
Picture Decoded(const std::vector<std::uint8_t> &file, const DisplayDescription &display) {
    MemoryByteSource source(file.data(), file.size());
    PictureBuilder builder(PictureExtent::SurfaceCorner, PictureKind::Bitmap,
                           ReadingCorner(display, Mounting{}));
    const auto failure = DecodeBitmap(source, builder);
    EXPECT_FALSE(failure);
    return builder.take();
}

// A 128 × 64 picture with pixels scattered over every page, so that no page sent out of its place
// and no column shifted can pass unseen, and its last column dark from top to bottom.
std::vector<std::uint8_t> BusyOledBmp() {
    testing::BmpFixture fixture;
    fixture.width = 128;
    fixture.height = 64;
    fixture.pixel = [](int x, int y) {
        const unsigned mixed =
            static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
        return x == 127 || (mixed >> 7) % 3 == 0 ? 0x000000u : 0xFFFFFFu;
    };
    return testing::MakeBmp(fixture);
}

// The start-up picture, the LCD's 85 × 49, in the top left corner of the display's white glass.
std::vector<std::uint8_t> StartUpBmp() {
    return {SamplePicture().begin(), SamplePicture().end()};
}

struct OledRun {
    const char *name;
    const char *display; // the one the picture is converted for
    bool busy;
    std::vector<std::string> defines;
    const char *glass; // the display the firmware drives
    bool shows;        // whether the glass must show the conversion's preview
};

class AvrOledTest : public testing::FolderTest, public ::testing::WithParamInterface<OledRun> {
protected:
    AvrOledTest() : FolderTest("velabrin_avr_oled") {}

    // Compiles the demo with imagem.h from the folder into oled.elf; empty when it did, else what
    // the compiler said.
    std::string build(const std::vector<std::string> &defines) const {
        std::vector<std::string> command{VELABRIN_AVR_GCC};
        command.insert(command.end(), std::begin(kAvrFlags), std::end(kAvrFlags));
        for (const std::string &define : defines)
            command.push_back("-D" + define);
        command.insert(command.end(),
                       {"-I", m_folder.string(), "-o", elf().string(), kOledDemo.string()});
        const testing::ProcessOutcome built = testing::RunIn(m_folder, command);
        return built.status == 0 ? "" : "avr-gcc: " + built.out + built.err;
    }

    fs::path elf() const { return m_folder / "oled.elf"; }
};

std::string Described(const AvrRun &run, const Ssd1306 &oled) {
    const char *const ends[] = {"slept", "reached the cycle limit", "crashed"};
    std::string text = "simavr: " + run.error + "; " + ends[static_cast<int>(run.end)] + " after " +
                       std::to_string(run.cycles) + " cycles; the OLED took " +
                       std::to_string(oled.received().size()) + " bytes";
    for (const std::string &message : run.simulatorMessages)
        text += "\nsimavr: " + message;
    const LcdReport report = ReportOn(oled);
    for (const std::string &error : report.errors)
        text += "\nOLED: " + error;
    for (const std::string &warning : report.warnings)
        text += "\nOLED: " + warning;
    return text;
}

TEST_P(AvrOledTest, GlassIsThePreview) {
    const OledRun r = GetParam();
    const DisplayDescription display = *DisplayNamed(r.display);
    ConversionRequest request;
    request.form = CodeForm::Arduino;
    request.display = display;
    ASSERT_FALSE(CheckRequest(request));
    const Conversion conversion =
        Convert(request, Decoded(r.busy ? BusyOledBmp() : StartUpBmp(), display));
    std::ofstream(m_folder / "imagem.h", std::ios::binary) << conversion.code;
    const std::string expected = PreviewText(display, conversion.bytes);
    ASSERT_EQ(expected.size(), 64u * 129u);
    if (r.busy) {
        // Every page and the last column hold lit pixels.
        for (int page = 0; page < 8; ++page)
            EXPECT_NE(expected.substr(static_cast<std::size_t>(page) * 8 * 129, 8 * 129).find('#'),
                      std::string::npos)
                << "page " << page;
        for (int y = 0; y < 64; ++y)
            ASSERT_EQ(expected[static_cast<std::size_t>(y) * 129 + 127], '#') << "row " << y;
    }

    ASSERT_EQ(build(r.defines), "");
    const AvrRun run = RunAvrFirmware(elf().string());
    ASSERT_EQ(run.error, "");
    Ssd1306 oled = ModelOf(*DisplayNamed(r.glass));
    oled.apply(run.changes);
    ASSERT_EQ(run.end, AvrEnd::Slept) << Described(run, oled);
    if (r.shows) {
        const LcdReport report = ReportOn(oled);
        EXPECT_TRUE(report.errors.empty() && report.warnings.empty()) << Described(run, oled);
        EXPECT_EQ(oled.preview(), expected);
    } else {
        EXPECT_NE(oled.preview(), expected) << Described(run, oled);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AvrOledTest,
    ::testing::Values(
        OledRun{"Ssd1306StartUp", "ssd1306-128x64", false, {}, "ssd1306-128x64", true},
        OledRun{"Ssd1306Busy", "ssd1306-128x64", true, {}, "ssd1306-128x64", true},
        OledRun{"Sh1106StartUp", "sh1106-128x64", false, {"SH1106"}, "sh1106-128x64", true},
        OledRun{"Sh1106Busy", "sh1106-128x64", true, {"SH1106"}, "sh1106-128x64", true},
        OledRun{"Ssd1306PagesInTheWrongOrder",
                "ssd1306-128x64",
                true,
                {"PAGINAS_INVERTIDAS"},
                "ssd1306-128x64",
                false},
        OledRun{"Sh1106PagesInTheWrongOrder",
                "sh1106-128x64",
                true,
                {"SH1106", "PAGINAS_INVERTIDAS"},
                "sh1106-128x64",
                false},
        OledRun{"Sh1106OffsetForgotten",
                "sh1106-128x64",
                true,
                {"SH1106", "SEM_DESLOCAMENTO"},
                "sh1106-128x64",
                false},
        // The commonest mix-up: an SH1106 module driven as an SSD1306.
        OledRun{"Ssd1306FirmwareOnAnSh1106", "ssd1306-128x64", true, {}, "sh1106-128x64", false}),
    [](const ::testing::TestParamInfo<OledRun> &info) { return std::string(info.param.name); });

} // namespace
} // namespace velabrin
