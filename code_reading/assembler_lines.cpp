#include "assembler_lines.h"

#include "code_error.h"
#include "number_notations.h"

#include <array>
#include <string_view>

namespace velabrin::code_reading {
namespace {

// What comes before the values: the computed jump, and in page-safe tables the setting of
// PCLATH from the data label's address and the carry into it. Their operands name the program's
// own registers and labels, and are not read.
constexpr std::array<std::string_view, 6> kTableInstructions = {"MOVF",  "ADDWF", "MOVLW",
                                                                "MOVWF", "BTFSC", "INCF"};

bool IsTableInstruction(const Token &token) {
    for (std::string_view instruction : kTableInstructions)
        if (IsWord(token, instruction))
            return true;
    return false;
}

// "MOVF, ADDWF, ... e RETLW", from the list itself so that the reason cannot fall behind it.
std::string TableInstructionList() {
    std::string list;
    for (std::string_view instruction : kTableInstructions)
        list += std::string(instruction) + ", ";
    list.replace(list.size() - 2, 2, " e RETLW");
    return list;
}

} // namespace

bool IsMnemonic(const Token &token) {
    return IsWord(token, "RETLW") || IsTableInstruction(token);
}

AsmLine ReadAsmLine(const Line &tokens, int line) {
    AsmLine result;
    result.line = line;
    if (tokens.empty())
        return result;
    std::size_t at = 0;
    const Token &first = tokens[0];
    if (first.kind == Token::Word && !IsMnemonic(first)) {
        const bool colon = tokens.size() > 1 && tokens[1].text == ":";
        at = colon ? 2 : 1;
        if (at == tokens.size()) {
            result.kind = AsmLine::Label;
            result.label = std::string(first.text);
            return result;
        }
        // A label followed by an instruction on its line is not a layout we write.
        if (IsMnemonic(tokens[at]))
            Fail(line, "o rótulo " + Quoted(first.text) + " deve ficar sozinho na linha");
        at = 0;
    }
    const Token &start = tokens[at];
    if (IsWord(start, "RETLW")) {
        if (tokens.size() != at + 2 || tokens[at + 1].kind != Token::Number)
            Fail(line, "RETLW deve ter um só valor, como RETLW 0x3F ou RETLW .63");
        result.kind = AsmLine::Value;
        result.value = ParseValue(tokens[at + 1], Language::Assembler);
        result.bare = IsBare(tokens[at + 1]);
        return result;
    }
    if (IsTableInstruction(start)) {
        result.kind = AsmLine::TableInstruction;
        return result;
    }
    if (start.kind == Token::Number && tokens.size() == 1) {
        result.kind = AsmLine::Value;
        result.value = ParseValue(start, Language::Assembler);
        result.bare = IsBare(start);
        return result;
    }
    if (start.kind == Token::Word)
        Fail(line, "a instrução " + Quoted(start.text) +
                       " não faz parte das tabelas: elas têm só " + TableInstructionList());
    Fail(line, "esta linha não é de uma tabela: esperava um valor por linha");
}

} // namespace velabrin::code_reading
