#pragma once

#include "code_options.h"
#include "code_text.h"
#include "display_layout.h"
#include "generator_state.h"
#include "picture_surface.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velabrin {

// Bank 1..6 for a start row, or nothing for a row that starts no bank.
std::optional<int> BankNumber(std::int16_t startRow);

// One column of a bank read from the surface: the sum of its light rows' weights, and the last
// row's pixel, bit and weight, which the conversion leaves in its state.
struct ColumnReading {
    PixelColor pixel = 0;
    int bit = 0;
    int weight = 0;
    int sum = 0;
};

inline ColumnReading ReadColumn(const PictureSurface &surface, std::int32_t x, float startRow,
                                PixelColor pixelBefore) {
    ColumnReading column;
    column.pixel = pixelBefore;
    float y = startRow;
    for (int i = 1; i <= kBankRows; ++i) {
        column.pixel = surface.Point(x, static_cast<std::int32_t>(y));
        // Between the two thresholds the bit of the row above stands; -1 (no pixel) is dark.
        // Written without branches: on a busy picture they would be mispredicted half the time.
        column.bit = static_cast<int>(column.pixel > 100000) |
                     (column.bit & static_cast<int>(column.pixel >= 1000));
        column.weight = column.bit << (i - 1);
        column.sum += column.weight;
        y = y + 1;
    }
    return column;
}

// Reads the surface and writes the code text. The working values are borrowed: the window keeps
// one set for the program's run, a conversion outside it a set of its own; the surface, the
// choices and the text are lent by whoever shows them.
class Generator {
public:
    Generator(GeneratorState &state, const PictureSurface &surface, const CodeOptions &options,
              CodeText &text)
        : m_state(state), m_surface(surface), m_options(options), m_text(text) {}

    // The six banks, each behind its declaration or table header.
    void ConvertImage();
    // One bank: the 84 columns from StartRow, StartColumn.
    void Conversor();
    // The C array's declaration before column 0 and its closing after column 83 ("cabeçalho").
    void Cabecario_C();
    // The assembler table's label and jump into it, written before column 0.
    void Cabecario_Assembler();

    // Names and table form for the conversions to come; the defaults otherwise.
    void SetTableStyle(TableStyle style) { m_style = std::move(style); }

    // The column bytes of the last ConvertImage, bank by bank: what the display receives.
    const std::vector<std::uint8_t> &bytes() const { return m_bytes; }

private:
    int columnNumber() const;

    GeneratorState &m_state;
    const PictureSurface &m_surface;
    const CodeOptions &m_options;
    CodeText &m_text;
    TableStyle m_style;
    // A bank's lines gather here and reach the code text in one append: appending each piece as
    // it was made cost 10% more instructions in converting a thousand pictures (callgrind).
    std::string m_lines;
    std::vector<std::uint8_t> m_bytes;
};

} // namespace velabrin
