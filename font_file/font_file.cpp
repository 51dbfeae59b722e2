#include "font_file.h"

namespace velabrin {

std::optional<GlyphFont> LoadFontFile(const std::vector<std::uint8_t> &, int,
                                      const std::u32string &, FontFileProblem &problem) {
    problem = {FontFileFault::NotAFont, "a leitura de fontes ainda não existe"};
    return std::nullopt;
}

} // namespace velabrin
