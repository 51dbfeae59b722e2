#pragma once

#include <cstdint>
#include <string>

namespace velabrin {

// The working values that the conversion and the two header routines share. They live as long as
// the program: `CHeader` and `CSeparator` in particular carry over from one conversion to the
// next, and the layouts of the generated text depend on what they carry.
struct GeneratorState {
    float PosX = 0;
    float PosY = 0;
    std::int32_t PixelValue = 0;
    std::int16_t PixelBit = 0;
    std::int16_t ColumnSum = 0;
    std::int16_t BitWeight = 0;
    std::int16_t StartColumn = 0;
    std::int16_t StartRow = 0;
    std::string CHeader;
    std::string CSeparator;
    std::string ValueText;
    std::string ColumnText;
    std::string CPrefix;
    std::string AsmPrefix;
    std::string AsmLead;
};

} // namespace velabrin
