/*
 * Turns FreeType error codes into a fault and a Portuguese sentence for the user. Errors met while
 * opening a face go first through a check of the file's leading bytes, which decides between a
 * damaged font and no font at all; the rest are sorted by code alone. Both ways end in the same
 * switch, which also asks the library whether its memory budget was what ran out.
 */
#include "freetype_errors.h"

#include <algorithm>
#include <string_view>

namespace velabrin {
namespace {

// FT_ERROR_BASE drops the module bits above the low byte, so base code 8 reads "erro 8 do
// FreeType" whichever module raised it.
std::string FreeTypeError(FT_Error error) {
    return "erro " + std::to_string(FT_ERROR_BASE(error)) + " do FreeType";
}

bool IsStreamError(FT_Error error) {
    switch (FT_ERROR_BASE(error)) {
    case FT_Err_Invalid_Stream_Seek:
    case FT_Err_Invalid_Stream_Skip:
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Stream_Operation:
    case FT_Err_Invalid_Frame_Operation:
    case FT_Err_Invalid_Frame_Read:
    case FT_Err_Invalid_Offset:
        return true;
    default:
        return false;
    }
}

struct Signature {
    // A view carries its own length, so a signature may hold zero bytes, which a plain C string
    // would end at.
    std::string_view start;
    const char *kind;
};

// How the kinds FreeType reads begin.
constexpr Signature kSignatures[] = {
    {std::string_view("\0\1\0\0", 4), "TrueType ou OpenType"},
    {"true", "TrueType ou OpenType"},
    {"OTTO", "TrueType ou OpenType"},
    {"ttcf", "TrueType ou OpenType"},
    {"wOFF", "WOFF"},
    {"wOF2", "WOFF"},
    {"STARTFONT", "BDF"},
    {"\1fcp", "PCF"},
    {"%!PS-AdobeFont", "Type 1"},
    {"%!FontType1", "Type 1"},
    {"\x80\x01", "Type 1"},
};

// The length is checked before comparing, since std::equal reads as many bytes as the signature
// has. Both sides are compared unsigned: where char is signed, 0x80 would be -128 and never equal
// the file's 128. Null when nothing matches, as for an empty file.
const char *KindOf(const std::vector<std::uint8_t> &bytes) {
    for (const Signature &signature : kSignatures)
        if (bytes.size() >= signature.start.size() &&
            std::equal(signature.start.begin(), signature.start.end(), bytes.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            return signature.kind;
    return nullptr;
}

} // namespace

FontFileProblem ErrorProblem(FT_Error error, const FreeTypeLibrary &library,
                             const std::string &where) {
    if (IsStreamError(error))
        return {FontFileFault::Damaged, "a fonte está cortada" + where +
                                            ": o arquivo acaba antes dos dados que ela diz ter"};
    switch (FT_ERROR_BASE(error)) {
    case FT_Err_Unknown_File_Format:
        return {FontFileFault::NotAFont, "o arquivo não é uma fonte que se leia (TrueType, "
                                         "OpenType, Type 1, WOFF, BDF ou PCF)"};
    case FT_Err_Out_Of_Memory:
        // The flag stays set once the budget has refused a block; a failed malloc alone leaves it
        // clear and falls to the next return. The shift gives whole MiB: 67108864 >> 20 is 64.
        if (library.spentBudget())
            return {FontFileFault::TooLarge, "ler a fonte exigiria mais de " +
                                                 std::to_string(library.budget() >> 20) +
                                                 " MiB de memória"};
        return {FontFileFault::Damaged, "faltou memória para ler a fonte"};
    case FT_Err_Table_Missing:
    case FT_Err_Horiz_Header_Missing:
    case FT_Err_Locations_Missing:
    case FT_Err_Name_Table_Missing:
    case FT_Err_CMap_Table_Missing:
    case FT_Err_Hmtx_Table_Missing:
    case FT_Err_Post_Table_Missing:
        return {FontFileFault::Damaged, "falta à fonte uma tabela de que ela precisa" + where +
                                            " (" + FreeTypeError(error) + ")"};
    case FT_Err_Unimplemented_Feature:
    case FT_Err_Missing_Module:
    case FT_Err_Cannot_Render_Glyph:
    case FT_Err_Missing_SVG_Hooks:
        return {FontFileFault::Damaged, "a fonte usa algo que o FreeType não lê" + where + " (" +
                                            FreeTypeError(error) + ")"};
    default:
        return {FontFileFault::Damaged,
                "a fonte está corrompida" + where + " (" + FreeTypeError(error) + ")"};
    }
}

FontFileProblem OpeningProblem(FT_Error error, const FreeTypeLibrary &library,
                               const std::vector<std::uint8_t> &bytes) {
    if (FT_ERROR_BASE(error) != FT_Err_Unknown_File_Format && !IsStreamError(error))
        return ErrorProblem(error, library, "");
    if (const char *kind = KindOf(bytes))
        return {FontFileFault::Damaged, std::string("o arquivo começa como uma fonte ") + kind +
                                            ", mas está cortado ou corrompido"};
    // The code is replaced on purpose: a stream error passed on as it came would be reported as a
    // font cut short, though these bytes begin like no known font.
    return ErrorProblem(FT_Err_Unknown_File_Format, library, "");
}

} // namespace velabrin
