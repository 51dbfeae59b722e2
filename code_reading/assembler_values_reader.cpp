/*
 * Passes the values of assembler without labels, in line order, to SequentialBanks, which gets the
 * empty lines and the layout beforehand and gives back the bytes.
 */
#include "assembler_values_reader.h"

#include "assembler_lines.h"
#include "code_error.h"
#include "sequential_banks.h"

namespace velabrin::code_reading {

std::vector<std::uint8_t> ReadBareAssembler(const std::vector<Line> &lines,
                                            const std::vector<bool> &emptyLines,
                                            const BankLayout &layout) {
    SequentialBanks banks(emptyLines, layout);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmLine line = ReadAsmLine(lines[i], static_cast<int>(i + 1));
        if (line.kind == AsmLine::Empty)
            continue;
        // Labels and table instructions are refused here, since without a first label there is no
        // table they could belong to.
        if (line.kind != AsmLine::Value)
            Fail(line.line, "o código começou sem rótulos de tabela; esta linha não é um valor");
        banks.add(line.value, line.line);
    }
    return banks.finish();
}

} // namespace velabrin::code_reading
