#include "table_names.h"

#include "utf8.h"

#include <algorithm>

namespace velabrin {
namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsNameCharacter(char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_';
}

// Control characters, and the marks that make an editor show text in another order than it is
// stored (the "Trojan Source" trick: code that reads as a comment and is not).
bool IsHidden(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point < 0xA0) || ChangesTextDirection(point);
}

} // namespace

const char *DefaultTableName(Language language) {
    return language == Language::C ? "grafico" : "desenho";
}

std::string TableName(Language language, std::string_view name, int bank) {
    return std::string(name.empty() ? DefaultTableName(language) : name) +
           (language == Language::C ? "" : "_") + std::to_string(bank);
}

std::string AssemblerTableHeader(const std::string &label, bool pageSafe,
                                 const std::string &index) {
    if (!pageSafe)
        // ADDWF PCL,F adds to the low byte of the program counter alone: the high bits come from
        // PCLATH, which the caller sets, and the table must not cross a 256-word boundary.
        return label + "\r\n    MOVF    " + index +
               ",W\r\n"
               "    ADDWF   PCL,F\r\n"
               "\r\n";
    // The long form: the entry's whole address is computed from the values' own label, the carry
    // out of its low byte going into PCLATH, and written to PCL, which loads PCLATH into the
    // program counter's high bits. PCLATH keeps the table's page after the return.
    const std::string values = label + "_dados";
    return label +
           "\r\n"
           "    MOVLW   HIGH " +
           values +
           "\r\n"
           "    MOVWF   PCLATH\r\n"
           "    MOVLW   LOW " +
           values +
           "\r\n"
           "    ADDWF   " +
           index +
           ",W\r\n"
           "    BTFSC   STATUS,C\r\n"
           "    INCF    PCLATH,F\r\n"
           "    MOVWF   PCL\r\n"
           "\r\n" +
           values + "\r\n";
}

std::optional<std::string> TableNameProblem(std::string_view name) {
    const std::string allowed = "o nome das tabelas vale em C e em Assembler com até " +
                                std::to_string(kTableNameLimit) +
                                " letras sem acento, algarismos e _, sem começar com algarismo";
    if (name.empty())
        return "o nome está vazio; " + allowed;
    bool valid = name.size() <= kTableNameLimit && !IsAsciiDigit(name[0]);
    for (char c : name)
        valid = valid && IsNameCharacter(c);
    if (valid)
        return std::nullopt;
    return "\"" + std::string(name) + "\" não serve: " + allowed;
}

std::string TableNameForFile(std::string_view path) {
    std::string_view base = path.substr(path.find_last_of('/') + 1);
    // A leading dot is a hidden file's, not an extension's.
    if (const auto dot = base.find_last_of('.'); dot != std::string_view::npos && dot > 0)
        base = base.substr(0, dot);
    std::string name;
    while (!base.empty()) {
        char32_t point = 0;
        std::size_t length = Utf8SequenceLength(base, point);
        // One "_" per character, and one for each byte that is not UTF-8.
        if (length == 0)
            length = 1;
        name += length == 1 && IsNameCharacter(base[0]) ? base[0] : '_';
        base.remove_prefix(length);
    }
    if (name.empty() || IsAsciiDigit(name[0]))
        name.insert(name.begin(), '_');
    name.resize(std::min(name.size(), kTableNameLimit));
    return name;
}

std::string PictureComment(Language language, std::string_view fileName) {
    return PictureComment(language == Language::C ? "// " : "; ", fileName);
}

std::string PictureComment(std::string_view lead, std::string_view fileName) {
    return std::string(lead) + CommentSafeText(fileName) + "\r\n";
}

std::string CommentSafeText(std::string_view fileName) {
    std::string line;
    while (!fileName.empty()) {
        char32_t point = 0;
        std::size_t length = Utf8SequenceLength(fileName, point);
        if (length == 0) {
            line += '?';
            fileName.remove_prefix(1);
            continue;
        }
        // A backslash before the line's end would splice the next line into a C comment.
        if (IsHidden(point))
            line += '?';
        else if (point == '\\')
            line += '/';
        else
            line.append(fileName.substr(0, length));
        fileName.remove_prefix(length);
    }
    return line;
}

} // namespace velabrin
