#include "picture_tables.h"

#include "code_error.h"
#include "table_names.h"

#include <algorithm>
#include <utility>

namespace velabrin::code_reading {
namespace {

// A table's name split into its picture's name and its bank, from 1 to the display's count;
// bank 0 when the name ends in no bank (desenho_7 does not on a display of six).
struct TableIdentity {
    std::string_view picture;
    int bank = 0;
};

// A name read by itself: the longest number at its end, without a leading 0, that is one of the
// display's banks; in assembler it follows a "_". Names that end in digits of their own are told
// apart in C only by the display's bank count, and startTable reads them by the tables around
// them first: where banks go past 9, foto112 could be foto1's bank 12 or foto11's bank 2.
TableIdentity Identify(std::string_view identifier, Language language, int bankCount) {
    const std::size_t digits = identifier.find_last_not_of("0123456789") + 1;
    // No display has a thousand banks: longer numbers are no bank, and cannot overflow.
    for (std::size_t at = std::max(digits, identifier.size() > 3 ? identifier.size() - 3 : 0);
         at < identifier.size(); ++at) {
        if (identifier[at] == '0')
            continue;
        int bank = 0;
        for (const char digit : identifier.substr(at))
            bank = bank * 10 + (digit - '0');
        if (bank > bankCount)
            continue;
        const std::size_t separator = language == Language::C ? 0 : 1;
        if (at <= separator || (separator == 1 && identifier[at - 1] != '_'))
            return {identifier, 0};
        return {identifier.substr(0, at - separator), bank};
    }
    return {identifier, 0};
}

std::string Tables(int count) {
    return std::to_string(count) + (count == 1 ? " tabela" : " tabelas");
}

std::string OnePerBank(const BankLayout &banks) {
    return "são " + std::to_string(banks.count) + ", uma por banco";
}

} // namespace

void PictureTables::startTable(std::string_view identifier, int line) {
    const bool continuing = !m_pictures.empty() && m_tables < m_banks.count;
    // The name the table's place asks for is read as that place, whatever digits the picture's
    // own name ends in: in a picture's run its next bank's, before one any name that ends in
    // bank 1.
    const int place = continuing ? m_tables + 1 : 1;
    // What TableName puts after a picture's name.
    const std::string bank = TableName(m_language, "_", place).substr(1);
    const std::string_view picture =
        identifier.substr(0, identifier.size() - std::min(identifier.size(), bank.size()));
    const bool asked =
        identifier.size() > bank.size() && identifier.substr(picture.size()) == bank &&
        (!continuing || (!m_pictures.back().name.empty() && picture == m_pictures.back().name));
    const TableIdentity identity =
        asked ? TableIdentity{picture, place} : Identify(identifier, m_language, m_banks.count);
    if (continuing)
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
                       std::string(identifier) + "; " + OnePerBank(m_banks));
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
            Fail(line, "o código tem mais de " + Tables(m_banks.count) + "; são uma por banco");
        if (bank == 0)
            Fail(line, "a tabela " + std::string(identifier) +
                           " não é de nenhuma imagem: a imagem " + last + " já tem suas " +
                           Tables(m_banks.count) +
                           ", e as de outra imagem levam o nome dela e o banco, de " +
                           TableName(m_language, identifier, 1) + " a " +
                           TableName(m_language, identifier, m_banks.count));
        if (picture == last)
            Fail(line, "a imagem " + last + " tem mais de " + Tables(m_banks.count) +
                           "; são uma por banco");
    }
    if (bank > 1)
        outOfPlace(identifier, picture, 1, line);
    m_pictures.emplace_back();
    m_pictures.back().bytes.reserve(m_banks.total());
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
                   TableName(m_language, picture, m_banks.count));
}

std::string PictureTables::nextTable() const {
    if (m_pictures.empty() || m_tables == m_banks.count)
        return TableName(m_language, "", 1);
    return TableName(m_language, m_pictures.back().name, m_tables + 1);
}

std::vector<PictureCode> PictureTables::finish(int lastLine) {
    if (m_pictures.size() <= 1 && m_tables < m_banks.count)
        Fail(lastLine, "o código tem só " + Tables(m_tables) + "; " + OnePerBank(m_banks));
    if (m_tables < m_banks.count)
        Fail(lastLine, "a imagem " + m_pictures.back().name + " tem só " + Tables(m_tables) + "; " +
                           OnePerBank(m_banks));
    return std::move(m_pictures);
}

} // namespace velabrin::code_reading
