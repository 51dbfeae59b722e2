#pragma once

#include "code_tokens.h"
#include "picture_tables.h"

#include <vector>

namespace velabrin::code_reading {

// desenho_1, its table instructions, a RETLW for each of its bank's values and a closing
// RETLW 00, for each bank of each picture.
// The instructions are MOVF coluna,W and ADDWF PCL,F; or, in tables that work across a page
// boundary, the seven that set PCLATH from the address of the data label desenho_1_dados, which
// then comes before the values.
std::vector<PictureCode> ReadLabelledAssembler(const std::vector<Line> &lines,
                                               const BankLayout &banks);

} // namespace velabrin::code_reading
