// The assembler tables of displays wider than the LCD, run on gpsim's PIC16F628A: tables of 128
// or 200 values, placed from 0x0D0 on, cross 256-word boundaries, and the page-safe tables must
// still give every value. tests/data/pic/leitura_tabelas.asm calls each table for each of its
// values and writes the value to PORTB; the writes must be the bytes of --format raw.

#include "bmp_writer.h"
#include "convert_folder.h"
#include "gpsim_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace velabrin {
namespace {

namespace fs = std::filesystem;
using testing::ProcessOutcome;
using testing::ReadText;
using testing::WriteBytes;

const fs::path kPrograms = VELABRIN_PIC_TEST_DIR;

struct TablesCase {
    const char *row;
    std::vector<std::string> options; // the display and the code's choices
    int width, height;
    std::size_t tableValues; // each table's, the last one's may be fewer
    const char *name;
};

class PicTablesTest : public testing::ConvertFolderTest,
                      public ::testing::WithParamInterface<TablesCase> {
protected:
    PicTablesTest() : ConvertFolderTest("velabrin_pic_tables", VELABRIN_CONVERT) {}

    // Converts busy.bmp with `tables` options into tabelas.inc and the raw bytes; false when
    // either fails.
    bool convertTables(const TablesCase &c, const std::vector<std::string> &tables,
                       std::string &raw) const {
        WriteBytes(m_folder / "busy.bmp", testing::MakeBusyBmp(c.width, c.height));
        std::vector<std::string> code = c.options;
        code.insert(code.end(), tables.begin(), tables.end());
        code.insert(code.end(), {"-o", "tabelas.inc", "busy.bmp"});
        const ProcessOutcome converted = convert(code);
        EXPECT_EQ(converted.status, 0) << converted.err;
        std::vector<std::string> bytes;
        for (std::size_t i = 0; i < c.options.size(); ++i)
            if (c.options[i] != "--name" && c.options[i] != "--decimal" &&
                (i == 0 || c.options[i - 1] != "--name"))
                bytes.push_back(c.options[i]);
        bytes.insert(bytes.end(), {"--format", "raw", "-o", "bytes.bin", "busy.bmp"});
        const ProcessOutcome written = convert(bytes);
        EXPECT_EQ(written.status, 0) << written.err;
        raw = ReadText(m_folder / "bytes.bin");
        return converted.status == 0 && written.status == 0;
    }

    // What the PIC wrote to PORTB, in order; nothing when it did not read every table.
    std::optional<std::string> run(const TablesCase &c, std::size_t total) const {
        std::ofstream calls(m_folder / "chamadas.inc", std::ios::binary);
        int table = 0;
        for (std::size_t first = 0; first < total; first += c.tableValues)
            calls << "        LEIA_TABELA " << c.name << "_" << ++table << ", ."
                  << std::min(c.tableValues, total - first) << "\r\n";
        calls.close();
        fs::copy_file(kPrograms / "leitura_tabelas.asm", m_folder / "leitura_tabelas.asm",
                      fs::copy_options::overwrite_existing);
        fs::remove(m_folder / "portb.log");
        const ProcessOutcome assembled =
            ConvertFolderTest::run({VELABRIN_GPASM, "-q", "leitura_tabelas.asm"});
        EXPECT_EQ(assembled.status, 0) << assembled.out << assembled.err;
        const ProcessOutcome simulated = ConvertFolderTest::run(
            {VELABRIN_GPSIM, "-i", "-S", "disable", "-s", "leitura_tabelas.cod", "-I",
             (kPrograms / "leitura.stc").string()});
        if (simulated.out.find("leitura: fim das tabelas") == std::string::npos)
            return std::nullopt;
        const std::string log = ReadText(m_folder / "portb.log");
        return testing::PortWrites(log, "portb");
    }
};

TEST_P(PicTablesTest, PageSafeTablesGiveEveryValueAcrossPageBoundaries) {
    const TablesCase c = GetParam();
    std::string raw;
    ASSERT_TRUE(convertTables(c, {"--asm", "--page-safe"}, raw));
    const auto written = run(c, raw.size());
    ASSERT_TRUE(written) << "the PIC did not read every table";
    EXPECT_EQ(*written, raw);
}

// The plain tables jump with ADDWF PCL,F inside the caller's page: called as the page-safe ones
// are, across a boundary, they must not pass.
TEST_P(PicTablesTest, PlainTablesCalledWithoutTheirPageAreCaught) {
    const TablesCase c = GetParam();
    std::string raw;
    ASSERT_TRUE(convertTables(c, {"--asm"}, raw));
    EXPECT_NE(run(c, raw.size()), std::optional<std::string>(raw));
}

INSTANTIATE_TEST_SUITE_P(
    Displays, PicTablesTest,
    ::testing::Values(
        TablesCase{"Lcd", {}, 85, 49, 84, "desenho"},
        TablesCase{"Ssd1306", {"--display", "ssd1306-128x64"}, 128, 64, 128, "desenho"},
        TablesCase{"St7920Rows", {"--display", "st7920-128x64"}, 128, 64, 128, "desenho"},
        TablesCase{"OddPages", {"--size", "100x30"}, 100, 30, 100, "desenho"},
        TablesCase{
            "RowsOf200", {"--size", "200x16", "--bytes", "horizontal"}, 200, 16, 200, "desenho"},
        TablesCase{"NamedDecimalInverted",
                   {"--display", "ssd1306-128x32", "--decimal", "--invert", "--name", "tela"},
                   128,
                   32,
                   128,
                   "tela"}),
    [](const ::testing::TestParamInfo<TablesCase> &info) { return info.param.row; });

} // namespace
} // namespace velabrin
