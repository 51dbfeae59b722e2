// The row layouts of displays in rows, proven by netpbm: the raw bytes behind a P4 header, the X
// bitmap and the Adafruit GFX rows, as netpbm reads them, are the glass the preview shows.

#include "busy_picture.h"
#include "child_process.h"
#include "conversion_request.h"
#include "display_catalog.h"
#include "display_picture.h"
#include "pbm_rows.h"
#include "test_folder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

using testing::ProcessOutcome;

const char *const kXbmToPbm = VELABRIN_XBMTOPBM;
const char *const kPnmToPlainPnm = VELABRIN_PNMTOPLAINPNM;

struct DisplayCase {
    const char *row;
    DisplayDescription display;
};

void PrintTo(const DisplayCase &c, std::ostream *out) {
    *out << c.row;
}

std::vector<DisplayCase> RowDisplays() {
    return {
        {"st7920", *DisplayNamed("st7920-128x64")},
        {"epaper", *DisplayNamed("epaper-122x250")},
        {"custom 100 x 30", *DisplayOfSize(100, 30, ByteRun::RowsLeftmostBit7).display},
    };
}

class DisplayFormsTest : public testing::FolderTest,
                         public ::testing::WithParamInterface<DisplayCase> {
protected:
    DisplayFormsTest() : FolderTest("display_forms") {}

    void SetUp() override {
        if (*kXbmToPbm == '\0' || *kPnmToPlainPnm == '\0')
            GTEST_SKIP() << "xbmtopbm or pnmtoplainpnm not found (Debian package netpbm)";
        FolderTest::SetUp();
    }

    const DisplayDescription &display() const { return GetParam().display; }

    Conversion converted(CodeForm form, bool invert) const {
        ConversionRequest request;
        request.display = display();
        request.form = form;
        request.invert = invert;
        EXPECT_FALSE(CheckRequest(request));
        return Convert(request, testing::BusyPicture(display(), 99));
    }

    // What netpbm shows of the display's rows, packed as a PBM packs them.
    std::string asPbm(const std::string &rows) const {
        const std::string header =
            "P4 " + std::to_string(display().width) + " " + std::to_string(display().height) + "\n";
        std::ofstream(m_folder / "rows.pbm", std::ios::binary) << header << rows;
        return read({kPnmToPlainPnm, "rows.pbm"});
    }

    std::string asXbm(const std::string &text) const {
        std::ofstream(m_folder / "rows.xbm", std::ios::binary) << text;
        return read({kXbmToPbm, "-plain", "rows.xbm"});
    }

    // A PBM's 1 is black: on a display whose 1 bit is a lit pixel that is PreviewText's '#', and
    // on e-paper, whose 1 bit is white, the glass is the negative of what netpbm shows.
    std::string glassAsPbm(const std::vector<std::uint8_t> &bytes) const {
        std::string preview = PreviewText(display(), bytes);
        if (display().oneIsWhite)
            for (char &c : preview)
                c = c == '#' ? '.' : c == '.' ? '#' : c;
        return preview;
    }

private:
    std::string read(const std::vector<std::string> &command) const {
        const ProcessOutcome outcome = testing::RunIn(m_folder, command);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return testing::PlainPbmRows(outcome.out, display().width, display().height);
    }
};

TEST_P(DisplayFormsTest, NetpbmReadsTheGlassFromEveryRowForm) {
    for (const bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "plain");
        const Conversion raw = converted(CodeForm::Raw, invert);
        const std::string expected = glassAsPbm(raw.bytes);
        EXPECT_EQ(asPbm(raw.code), expected);
        EXPECT_EQ(asXbm(converted(CodeForm::Xbm, invert).code), expected);
        EXPECT_EQ(asPbm(testing::ArrayBytes(converted(CodeForm::Gfx, invert).code)), expected);
    }
}

// The readers tell the bit orders apart: rows in the other order do not show the glass.
TEST_P(DisplayFormsTest, RowsInTheOtherBitOrderDoNotShowTheGlass) {
    const Conversion raw = converted(CodeForm::Raw, false);
    const std::string expected = glassAsPbm(raw.bytes);
    const std::string xbm = converted(CodeForm::Xbm, false).code;
    const std::string gfx = converted(CodeForm::Gfx, false).code;
    const std::size_t values = xbm.find("= {");
    ASSERT_NE(values, std::string::npos);
    EXPECT_NE(asPbm(testing::ArrayBytes(xbm)), expected);
    EXPECT_NE(asXbm(xbm.substr(0, values + 3) + gfx.substr(gfx.find("= {") + 3)), expected);
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayFormsTest, ::testing::ValuesIn(RowDisplays()),
                         [](const ::testing::TestParamInfo<DisplayCase> &info) {
                             std::string name = info.param.row;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
} // namespace velabrin
