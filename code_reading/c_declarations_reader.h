#pragma once

#include "code_tokens.h"
#include "picture_tables.h"

#include <vector>

namespace velabrin::code_reading {

// char const grafico1[84]={0x0,...,0x0}; for each bank, in the banks' order, for each picture.
std::vector<PictureCode> ReadDeclaredC(TokenStream &tokens, const BankLayout &banks);

} // namespace velabrin::code_reading
