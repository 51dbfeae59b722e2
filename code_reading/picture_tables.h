#pragma once

#include "code_options.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace velabrin::code_reading {

// One picture's six banks as the code holds them.
struct PictureCode {
    // The tables' name without the bank: foto for foto1 … foto6 (C) or foto_1 … foto_6
    // (assembler); empty when the tables carry no bank in their names, or there are no tables.
    std::string name;
    std::vector<std::uint8_t> bytes; // 6 × 84, bank by bank
};

// Tables, in the order the code has them, gathered into pictures: six to a picture, named after
// it with their bank at the end, banks in order. A table out of its place would put a whole bank
// on the wrong rows of the display, or in another picture.
class PictureTables {
public:
    explicit PictureTables(Language language) : m_language(language) {}

    // A table named `identifier` on `line` starts; its values follow. Fails when the table cannot
    // be where it is, which is said before anything its values lack.
    void startTable(std::string_view identifier, int line);
    void addValue(std::uint8_t value) { m_pictures.back().bytes.push_back(value); }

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
    std::vector<PictureCode> m_pictures;
    int m_tables = 0; // in the last picture
    std::unordered_set<std::string> m_names;
};

} // namespace velabrin::code_reading
