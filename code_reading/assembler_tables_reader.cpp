/*
 * Reads labelled tables line by line, keeping track of where in the current table it stands.
 * ReadAsmLine says what a line is, the loop decides whether it may come at that point, and
 * accepted values go to PictureTables, which hands back the pictures at the end. Within a table
 * the order is label, instructions, data label, values, closing RETLW; a new table label starts
 * the state over.
 */
#include "assembler_tables_reader.h"

#include "assembler_lines.h"
#include "code_error.h"

#include <string>

namespace velabrin::code_reading {

std::vector<PictureCode> ReadLabelledAssembler(const std::vector<Line> &lines,
                                               const BankLayout &banks) {
    PictureTables pictures(Language::Assembler, banks);
    bool inTable = false;
    std::size_t count = 0;
    bool closed = false;
    bool dataLabel = false;
    int lastLine = 0;
    std::string table;
    std::string dataName;
    // Does nothing before the first label. A short table is reported at `lastLine`, the last line
    // that was not empty, rather than at the line that revealed the gap.
    const auto finishTable = [&](const char *before) {
        if (inTable && count < pictures.tableValues())
            Fail(lastLine,
                 "a " + table + " tem só " + Values(count) + before + "; " + BankRule(banks));
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmLine line = ReadAsmLine(lines[i], static_cast<int>(i + 1));
        switch (line.kind) {
        case AsmLine::Empty:
            continue;
        case AsmLine::Label:
            // Under desenho_1 only the label desenho_1_dados belongs to the table; any other label
            // opens a new one.
            if (inTable && line.label == dataName) {
                // The computed jump lands on the data label plus the column: anything between
                // them would shift every column.
                if (dataLabel)
                    Fail(line.line, "a " + table + " já tem o rótulo " + dataName);
                if (count > 0)
                    Fail(line.line, "o rótulo " + dataName + " fica antes dos valores da " + table);
                dataLabel = true;
                break;
            }
            // Has to run before the state below is reset, while `count` and `table` still describe
            // the table that ends here.
            finishTable("");
            pictures.startTable(line.label, line.line);
            inTable = true;
            count = 0;
            closed = false;
            dataLabel = false;
            table = "tabela " + line.label;
            dataName = line.label + "_dados";
            break;
        case AsmLine::TableInstruction:
            if (!inTable)
                Fail(line.line, "falta o rótulo da tabela, como desenho_1, antes desta linha");
            if (count > 0)
                Fail(line.line,
                     "esta instrução fica no começo da " + table + ", antes dos valores");
            if (dataLabel)
                Fail(line.line, "esta instrução fica antes do rótulo " + dataName);
            break;
        case AsmLine::Value:
            if (!inTable)
                Fail(line.line, "falta o rótulo da tabela, como desenho_1, antes deste valor");
            // Each table ends with a RETLW 00 past its last column, written without a base where
            // the columns have one: a lost column cannot make it pass for the last column.
            if (line.bare && !closed) {
                finishTable(" antes do RETLW 00 que a fecha");
                closed = true;
                break;
            }
            if (count == pictures.tableValues() || closed)
                Fail(line.line, "a " + table + " tem mais de " + Values(pictures.tableValues()));
            pictures.addValue(line.value);
            ++count;
            break;
        }
        lastLine = line.line;
    }
    // No label follows the last table, so its count is checked here.
    finishTable("");
    return pictures.finish(lastLine);
}

} // namespace velabrin::code_reading
