#include "picture_tables.h"

#include "code_error.h"
#include "display_layout.h"
#include "table_names.h"

#include <utility>

namespace velabrin::code_reading {
namespace {

// A table's name split into its picture's name and its bank, 1 to 6; bank 0 when the name ends
// in no bank (desenho_7 does not: the display has six).
struct TableIdentity {
    std::string_view picture;
    int bank = 0;
};

TableIdentity Identify(std::string_view identifier, Language language) {
    // C arrays end in the bank's digit, assembler labels in "_" and the digit.
    const std::size_t suffix = language == Language::C ? 1 : 2;
    if (identifier.size() <= suffix)
        return {identifier, 0};
    const char digit = identifier.back();
    if (digit < '1' || digit > '0' + kBankCount)
        return {identifier, 0};
    if (language == Language::Assembler && identifier[identifier.size() - 2] != '_')
        return {identifier, 0};
    return {identifier.substr(0, identifier.size() - suffix), digit - '0'};
}

std::string Tables(int count) {
    return std::to_string(count) + (count == 1 ? " tabela" : " tabelas");
}

std::string OnePerBank() {
    return "são " + std::to_string(kBankCount) + ", uma por banco";
}

} // namespace

void PictureTables::startTable(std::string_view identifier, int line) {
    const TableIdentity identity = Identify(identifier, m_language);
    if (!m_pictures.empty() && m_tables < kBankCount)
        continuePicture(identifier, identity.picture, identity.bank, line);
    else
        startPicture(identifier, identity.picture, identity.bank, line);
}

void PictureTables::continuePicture(std::string_view identifier, std::string_view picture, int bank,
                                    int line) {
    const int place = m_tables + 1;
    const std::string &current = m_pictures.back().name;
    // A table named by hand, without a bank, takes the next place wherever it is.
    if (bank != 0 && !current.empty() && picture != current)
        Fail(line, "a imagem " + current + " tem só " + Tables(m_tables) + " antes da tabela " +
                       std::string(identifier) + "; " + OnePerBank());
    if (bank != 0 && bank != place)
        outOfPlace(identifier, picture, place, line);
    if (bank != 0 && current.empty())
        claim(picture, line);
    ++m_tables;
}

void PictureTables::startPicture(std::string_view identifier, std::string_view picture, int bank,
                                 int line) {
    if (!m_pictures.empty()) {
        const std::string &last = m_pictures.back().name;
        // Code for one picture that runs on is most likely a table too many, not a second
        // picture; and a picture without a name can be the only one.
        if (m_pictures.size() == 1 && (last.empty() || bank == 0 || picture == last))
            Fail(line, "o código tem mais de " + Tables(kBankCount) + "; são uma por banco");
        if (bank == 0)
            Fail(line, "a tabela " + std::string(identifier) +
                           " não é de nenhuma imagem: a imagem " + last + " já tem suas " +
                           Tables(kBankCount) +
                           ", e as de outra imagem levam o nome dela e o banco, de " +
                           TableName(m_language, identifier, 1) + " a " +
                           TableName(m_language, identifier, kBankCount));
        if (picture == last)
            Fail(line,
                 "a imagem " + last + " tem mais de " + Tables(kBankCount) + "; são uma por banco");
    }
    if (bank > 1)
        outOfPlace(identifier, picture, 1, line);
    m_pictures.emplace_back();
    m_pictures.back().bytes.reserve(kBankCount * kBankColumns);
    m_tables = 1;
    if (bank != 0)
        claim(picture, line);
}

void PictureTables::claim(std::string_view picture, int line) {
    if (!m_names.emplace(picture).second)
        Fail(line, NameTaken(picture));
    m_pictures.back().name = std::string(picture);
}

void PictureTables::outOfPlace(std::string_view identifier, std::string_view picture, int place,
                               int line) const {
    Fail(line, "a tabela " + std::string(identifier) + " está no lugar do banco " +
                   std::to_string(place) + ": as tabelas vêm em ordem, de " +
                   TableName(m_language, picture, 1) + " a " +
                   TableName(m_language, picture, kBankCount));
}

std::string PictureTables::nextTable() const {
    if (m_pictures.empty() || m_tables == kBankCount)
        return TableName(m_language, "", 1);
    return TableName(m_language, m_pictures.back().name, m_tables + 1);
}

std::vector<PictureCode> PictureTables::finish(int lastLine) {
    if (m_pictures.size() <= 1 && m_tables < kBankCount)
        Fail(lastLine, "o código tem só " + Tables(m_tables) + "; " + OnePerBank());
    if (m_tables < kBankCount)
        Fail(lastLine, "a imagem " + m_pictures.back().name + " tem só " + Tables(m_tables) + "; " +
                           OnePerBank());
    return std::move(m_pictures);
}

} // namespace velabrin::code_reading
