#pragma once

#include "code_tokens.h"
#include "picture_tables.h"

#include <vector>

namespace velabrin::code_reading {

// char const grafico1[84]={0x0,...,0x0}; six times, in the banks' order, for each picture.
std::vector<PictureCode> ReadDeclaredC(TokenStream &tokens);

} // namespace velabrin::code_reading
