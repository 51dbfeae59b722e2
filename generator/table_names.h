#pragma once

#include "code_options.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// The tables' name when none is given: grafico in C, desenho in assembler.
const char *DefaultTableName(Language language);

// The name of bank 1..6's table of the picture `name` (the default one when empty): name1 in C,
// name_1 in assembler.
std::string TableName(Language language, std::string_view name, int bank);

// An assembler table's label and the instructions that jump to its value number `index` (the
// register "coluna" unless told), CR LF ended: the values follow.
std::string AssemblerTableHeader(const std::string &label, bool pageSafe,
                                 const std::string &index = "coluna");

// The page-safe assembler form adds "_6_dados" to a name, and MPASM reads 32 characters of a
// label: 24 keep every label whole there, and are far more than a name needs.
constexpr std::size_t kTableNameLimit = 24;

// Why `name` cannot name the tables in both C and PIC assembler (a Portuguese phrase that says
// what is allowed), or nothing when it can.
std::optional<std::string> TableNameProblem(std::string_view name);

// The tables' name for a picture file: its base name without the extension, every other
// character than a letter, a digit or "_" turned into "_", a "_" before a leading digit, cut to
// kTableNameLimit.
std::string TableNameForFile(std::string_view path);

// The comment line, CR LF ended, that names a picture's file before its tables. The file's name
// is outside input: nothing in it can end the comment or carry code onto the next line, and
// characters that would show the code in another order than the compiler reads it are replaced.
std::string PictureComment(Language language, std::string_view fileName);
// The same after any comment mark: `lead` is the mark and its space ("# ").
std::string PictureComment(std::string_view lead, std::string_view fileName);
// Outside text as those comments carry it, without the mark and the line end.
std::string CommentSafeText(std::string_view text);

} // namespace velabrin
