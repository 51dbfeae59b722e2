/*
 * Throws the reader's faults and builds the Portuguese phrases that their reasons share. Fail
 * never returns, so callers need no code after it to leave their own work.
 */
#include "code_error.h"

#include <utility>

namespace velabrin::code_reading {

void Fail(int line, std::string reason) {
    throw CodeError{line, std::move(reason)};
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

const char *DisplayNoun(const DisplayDescription &display) {
    return display.mapping == PictureMapping::SkippedRow ? "LCD" : "display";
}

std::string NameTaken(std::string_view picture) {
    return "a imagem " + std::string(picture) +
           " já veio antes no código: cada imagem tem um nome só seu";
}

// Only 1 takes the singular; 0 gives "0 valores".
std::string Values(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " valor" : " valores");
}

} // namespace velabrin::code_reading
