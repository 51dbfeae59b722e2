#pragma once

#include "bank_layout.h"
#include "code_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velabrin::code_reading {

// One picture's banks as the code holds them.
struct PictureCode {
    // The tables' name without the bank: foto for foto1 … foto6 (C) or foto_1 … foto_6
    // (assembler); empty when the tables carry no bank in their names, or there are no tables.
    std::string name;
    std::vector<std::uint8_t> bytes; // the display's, bank by bank
};

// Tables, in the order the code has them, gathered into pictures: one a bank, named after the
// picture with their bank at the end, banks in order. A table out of its place would put a whole
// bank on the wrong rows of the display, or in another picture.
class PictureTables {
public:
    PictureTables(Language language, const BankLayout &banks)
        : m_language(language), m_banks(banks) {}

    // A table named `identifier` on `line` starts; its values follow. Fails when the table cannot
    // be where it is, which is said before anything its values lack.
    void startTable(std::string_view identifier, int line);
    void addValue(std::uint8_t value) { m_pictures.back().bytes.push_back(value); }

    // How many values the table started last holds.
    std::size_t tableValues() const { return m_banks.valuesOf(m_tables); }
    const BankLayout &banks() const { return m_banks; }

    // What the next table would be called, for reasons that show an example.
    std::string nextTable() const;

    // The pictures, once the code ends on `lastLine`; fails when the last one lacks tables.
    std::vector<PictureCode> finish(int lastLine);

private:
    void continuePicture(std::string_view identifier, std::string_view picture, int bank, int line);
    void startPicture(std::string_view identifier, std::string_view picture, int bank, int line);
    void claim(std::string_view picture, int line);
    [[noreturn]] void outOfPlace(std::string_view identifier, std::string_view picture, int place,
                                 int line) const;

    Language m_language;
    BankLayout m_banks;
    std::vector<PictureCode> m_pictures;
    int m_tables = 0; // in the last picture
    std::unordered_set<std::string> m_names;
};

} // namespace velabrin::code_reading
