#pragma once

#include <cstdint>
#include <string>

namespace velabrin {

// The working values that the conversion and the two header routines share. The window keeps them
// for the program's run, so `CHeader` and `CSeparator` carry over from one conversion to the
// next; every conversion sets both before it writes them, so no layout depends on what an earlier
// one left.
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
