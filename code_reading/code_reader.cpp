/*
 * Turns a text into one picture's bytes or a reason for refusing it. ReadCode drops a byte order
 * mark, refuses a text with a zero byte, and has Read pick the language; the language's reader
 * then picks the form from the start of the code and returns every picture. Faults travel as
 * CodeError up to ReadCode, the one place here that turns them into an answer. Only then is a
 * picture chosen, by name or because it is the only one.
 */
#include "code_reader.h"

#include "assembler_lines.h"
#include "assembler_tables_reader.h"
#include "assembler_values_reader.h"
#include "bank_layout.h"
#include "c_arrays_reader.h"
#include "c_declarations_reader.h"
#include "c_values_reader.h"
#include "code_error.h"
#include "code_forms.h"
#include "code_tokens.h"
#include "comment_stripping.h"
#include "display_catalog.h"
#include "display_description.h"
#include "language_detection.h"
#include "micropython_reader.h"
#include "picture_tables.h"

#include <algorithm>
#include <utility>

namespace velabrin {
namespace {

using namespace code_reading;

constexpr const char *kNoCode = "o arquivo não tem código, só espaços ou comentários";
constexpr const char *kNotText = "o arquivo não é texto";

// A hostile file can name thousands of pictures; a reason lists this many and counts the rest.
constexpr std::size_t kListedNames = 20;

// Values without declarations carry no name. The empty one left here keeps the picture out of
// `names` and out of reach of a search by name.
std::vector<PictureCode> Unnamed(std::vector<std::uint8_t> bytes) {
    std::vector<PictureCode> pictures(1);
    pictures[0].bytes = std::move(bytes);
    return pictures;
}

std::vector<PictureCode> ReadAssembler(std::string_view text, const BankLayout &banks) {
    const StrippedText stripped = StripComments(text, Language::Assembler);
    const std::vector<Line> lines = Tokenize(stripped, false);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty())
            continue;
        // The first line with tokens settles the form for the whole text: a value means bare
        // values, and anything else goes to the reader of labelled tables. Lines count from 1,
        // hence i + 1.
        if (ReadAsmLine(lines[i], static_cast<int>(i + 1)).kind == AsmLine::Value)
            return Unnamed(ReadBareAssembler(lines, EmptyLines(lines, stripped), banks));
        return ReadLabelledAssembler(lines, banks);
    }
    // Reached only when no line holds a token.
    Fail(1, kNoCode);
}

std::vector<PictureCode> ReadC(std::string_view text, const DisplayDescription &display) {
    const StrippedText stripped = StripComments(text, Language::C);
    try {
        // The comments are gone from the stripped text, and only they tell the forms apart.
        const bool drawBitmap = text.find("drawBitmap") != std::string_view::npos;
        if (const auto form = ArrayFormOf(stripped, display, drawBitmap))
            return ReadPictureArrays(stripped, *form, display);
        // Tokenized only after the whole forms are ruled out: `*` is not a symbol here, so a table
        // of pointers would fail.
        const std::vector<Line> lines = Tokenize(stripped, true);
        TokenStream tokens(lines);
        // Has to come before the peek below, which needs a token to look at.
        if (tokens.atEnd())
            Fail(1, kNoCode);
        if (tokens.peek()->kind == Token::Number)
            return Unnamed(ReadBareC(tokens, EmptyLines(lines, stripped), BankLayoutOf(display)));
        return ReadDeclaredC(tokens, BankLayoutOf(display));
    } catch (CodeError &error) {
        // The user sees code on that line, and the compiler does not: the likeliest cause of
        // the fault, wherever it shows.
        error.reason += SwallowedLineNote(stripped);
        // The error was caught by reference, so the rethrown one carries the longer reason.
        throw;
    }
}

std::vector<PictureCode> Read(std::string_view text, const DisplayDescription &display) {
    // Python's first: its comments start with '#', which C reads as a directive and the
    // assembler as a value.
    if (LooksLikeMicroPython(text))
        return ReadMicroPython(text, display);
    return LooksLikeAssembler(text) ? ReadAssembler(text, BankLayoutOf(display))
                                    : ReadC(text, display);
}

std::string NameList(const std::vector<std::string> &names) {
    std::string list;
    const std::size_t listed = std::min(names.size(), kListedNames);
    for (std::size_t i = 0; i < listed; ++i)
        list += (i == 0 ? "" : ", ") + names[i];
    // With 25 names, 20 are listed and " e mais 5" follows.
    if (names.size() > listed)
        list += " e mais " + std::to_string(names.size() - listed);
    return list;
}

// Leaves `bytes` alone; callers refuse only where they have not filled it, which keeps a failed
// reading without bytes.
void Refuse(CodeReading &reading, CodeReading::Problem problem, std::string reason) {
    reading.problem = problem;
    reading.reason = std::move(reason);
}

} // namespace

std::string ReadableCode() {
    return "o código que o Velabrin gera, em qualquer forma de texto (" + FormWords(true) + ")";
}

CodeReading ReadCode(std::string_view text, std::optional<std::string_view> name) {
    return ReadCode(text, name, kLph7xxxDisplay);
}

CodeReading ReadCode(std::string_view text, std::optional<std::string_view> name,
                     const DisplayDescription &display) {
    // Editors on Windows often start a UTF-8 file with a byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    CodeReading reading;
    // No text file holds a zero byte; a picture or a program does, on its first line already.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        reading.line = static_cast<int>(std::count(text.begin(), text.begin() + zero, '\n') + 1);
        reading.notText = true;
        Refuse(reading, CodeReading::Problem::Code, kNotText);
        return reading;
    }
    std::vector<PictureCode> pictures;
    try {
        pictures = Read(text, display);
    } catch (const CodeError &error) {
        reading.line = error.line;
        Refuse(reading, CodeReading::Problem::Code, error.reason);
        return reading;
    }
    // Gathered before a picture is chosen, so that the refusals below can list the names and also
    // return them.
    for (const PictureCode &picture : pictures)
        if (!picture.name.empty())
            reading.names.push_back(picture.name);

    if (!name) {
        if (pictures.size() == 1)
            reading.bytes = std::move(pictures[0].bytes);
        else
            Refuse(reading, CodeReading::Problem::SeveralPictures,
                   "o código tem " + std::to_string(pictures.size()) +
                       " imagens: " + NameList(reading.names));
        return reading;
    }
    const auto found = std::find_if(pictures.begin(), pictures.end(), [&](const PictureCode &p) {
        // The test for an empty name keeps a request for "" from matching a picture without a
        // name.
        return !p.name.empty() && p.name == *name;
    });
    if (found != pictures.end())
        reading.bytes = std::move(found->bytes);
    else if (reading.names.empty())
        Refuse(reading, CodeReading::Problem::UnknownName,
               "o código não tem a imagem " + std::string(*name) + ": suas tabelas não têm nome");
    else
        Refuse(reading, CodeReading::Problem::UnknownName,
               "o código não tem a imagem " + std::string(*name) + "; tem " +
                   NameList(reading.names));
    return reading;
}

// For the LPH7XXX, with six banks of 84 bytes, 504 gives nothing and 505 gives a reason that
// states both counts.
std::optional<std::string> RawBytesProblem(std::uint64_t size, const DisplayDescription &display) {
    const std::size_t expected = DisplayByteCount(display);
    if (size == expected)
        return std::nullopt;
    const std::string whose =
        display.mapping == PictureMapping::SkippedRow ? "LCD" : DisplayTitle(display);
    return "tem " + std::to_string(size) + " bytes, e os bytes crus de uma imagem do " + whose +
           " são " + std::to_string(expected);
}

} // namespace velabrin
