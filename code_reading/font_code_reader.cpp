/*
 * Rebuilds a bitmap font from the source code that holds its tables, in C, Python or assembler.
 * ReadFontCode turns away unfit input, settles the display layout and picks one of two readers.
 * Each reader gathers the named tables into a map, finds the font's common name through a suffix,
 * checks the tables against one another and makes one GlyphPlan per glyph; BuildFont then decodes
 * the plans into pixels for both. What the tables leave out, such as a fixed cell's width, is
 * taken from the opening comment. A failed check leaves through CodeError, which ReadFontCode
 * turns into a line and a reason.
 */
#include "font_code_reader.h"

#include "assembler_lines.h"
#include "code_error.h"
#include "code_reader.h"
#include "code_tokens.h"
#include "comment_stripping.h"
#include "display_picture.h"
#include "font_tables.h"
#include "language_detection.h"
#include "micropython_reader.h"
#include "number_notations.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace velabrin {
namespace {

using namespace code_reading;

// The tables hold at most this many glyphs, and their bytes at most this many values: the
// limits the writer keeps, so that a hostile text's arrays are refused before they are kept.
constexpr std::size_t kLargestGlyphCount = 256;
constexpr std::size_t kLargestByteCount = 65535;
// An index entry with this value means that the code has no glyph. Glyph numbers in an index
// therefore stop at 254.
constexpr std::uint8_t kMissingGlyph = 0xFF;
// The last Unicode code point. ParseWide holds every value to it, and the narrower limits of bytes
// and widths are checked later by the readers.
constexpr char32_t kLargestCode = 0x10FFFF;

// The code's own tables, by the suffix the writer gives each.
constexpr std::string_view kCodes = "_codigos";
// Present when the glyphs differ in width. In C and Python it must come together with the starts;
// in assembler it stands without them, as the cells there share one width.
constexpr std::string_view kWidths = "_larguras";
constexpr std::string_view kStarts = "_inicios";
// Assembler's counterpart of the codes' table: the position is the character's code and the value
// is the glyph's number.
constexpr std::string_view kIndex = "_indice";

// The line is where the table's name or label stands, so that a check made long after the parsing
// can still point into the text.
struct Table {
    int line = 0;
    std::vector<std::uint32_t> values;
};

// The size is compared first because the subtraction would wrap round for a text shorter than the
// ending.
bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// A value of C or Python: decimal, 0x hexadecimal or 0b binary, up to a code point's size.
std::uint32_t ParseWide(const Token &token) {
    // Strips the prefix, then the suffix, then adds up the digits: 0x41u becomes 41 in base 16,
    // which is 4 * 16 + 1 = 65. None of the suffix letters is a hexadecimal digit, so no digit is
    // lost with them.
    std::string_view digits = token.text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    } else if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        base = 2;
        digits.remove_prefix(2);
    }
    // A C suffix such as 0x41u is how a hand may write an unsigned value.
    while (!digits.empty() &&
           std::string_view("uUlL").find(digits.back()) != std::string_view::npos)
        digits.remove_suffix(1);
    // Nothing is left of a text such as 0xu once its prefix and suffix are gone.
    if (digits.empty())
        Fail(token.line, Quoted(token.text) + " não é um número");
    std::uint64_t value = 0;
    for (const char c : digits) {
        // 99 is above every base, so a sign, a quote or a stray letter fails the same test as a
        // digit too large for the base, such as the 2 in 0b12.
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : 99;
        if (digit >= base)
            Fail(token.line, Quoted(token.text) + " não é um número");
        // The limit is tested after each digit, not at the end: the value before this step is at
        // most 0x10FFFF, so the product cannot overflow 64 bits however long the number is.
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > kLargestCode)
            Fail(token.line, "o valor " + Quoted(token.text) + " é grande demais para uma fonte");
    }
    return static_cast<std::uint32_t>(value);
}

// The values of one array up to its closing symbol, a trailing comma allowed.
Table ReadValues(const std::vector<Token> &tokens, std::size_t &at, char close, int line) {
    // Expects `at` just past the opening symbol and leaves it just past the closing one. An empty
    // array gives an empty table, which the callers judge.
    Table table{line, {}};
    while (true) {
        if (at == tokens.size())
            Fail(line, "a tabela começada aqui não se fecha");
        const Token &token = tokens[at++];
        if (token.kind == Token::Symbol && token.text[0] == close)
            return table;
        if (token.kind != Token::Number)
            Fail(token.line, "esperava um valor, e veio " + Quoted(token.text));
        table.values.push_back(ParseWide(token));
        // Tested as the values come in, so an oversized array stops the reading early instead of
        // filling memory first.
        if (table.values.size() > kLargestByteCount)
            Fail(line, "a tabela tem mais valores que uma fonte");
        // After a value comes a comma or the closing symbol. If the tokens run out here neither
        // branch fails: the next turn of the loop does, and blames the line where the table
        // starts.
        if (at < tokens.size() && tokens[at].kind == Token::Symbol && tokens[at].text[0] == ',')
            ++at;
        else if (at < tokens.size() &&
                 !(tokens[at].kind == Token::Symbol && tokens[at].text[0] == close))
            Fail(tokens[at].line, "esperava uma vírgula depois do valor");
    }
}

// False past the end, which lets ReadArrays look one or two tokens ahead without checking the size
// itself.
bool IsSymbol(const std::vector<Token> &tokens, std::size_t at, char symbol) {
    return at < tokens.size() && tokens[at].kind == Token::Symbol && tokens[at].text[0] == symbol;
}

bool IsWordAt(const std::vector<Token> &tokens, std::size_t at, std::string_view word) {
    return at < tokens.size() && tokens[at].kind == Token::Word && tokens[at].text == word;
}

// Every array the text declares with values, C's NAME[N] = {…} (PROGMEM or not) and Python's
// NAME = bytearray((…)) or NAME = (…); the rest of the code (the lookup function) is passed over.
std::map<std::string, Table, std::less<>> ReadArrays(std::string_view text, bool python) {
    // Python goes through C's stripping as well: a line that starts with '#' is taken for a
    // directive and blanked. The tokens point into this object's text, so it has to stay alive
    // until the function returns.
    const StrippedText stripped = StripComments(text, Language::C);
    std::vector<Token> tokens;
    // The lines are joined into one list because an array's values run over many of them. The
    // extra symbols let the lookup function's expressions be split into tokens along with the
    // tables, to be passed over below.
    for (const Line &line : Tokenize(stripped, true, "()*&<>|!?+-/%^~.'\""))
        tokens.insert(tokens.end(), line.begin(), line.end());
    std::map<std::string, Table, std::less<>> arrays;
    for (std::size_t at = 0; at < tokens.size(); ++at) {
        if (tokens[at].kind != Token::Word)
            continue;
        const Token &name = tokens[at];
        // Python's tables stand at the start of their lines; the lookup's statements are indented.
        const auto offset = static_cast<std::size_t>(name.text.data() - stripped.code.data());
        // The token's text is a view into stripped.code, so the difference of the two pointers is
        // its offset there, and the character before it tells whether the line starts with it.
        const bool lineStart = offset == 0 || stripped.code[offset - 1] == '\n';
        std::size_t next = at + 1;
        char close = 0;
        if (IsSymbol(tokens, next, '[')) {
            ++next;
            // NAME[] and NAME[12] are both taken. A word between the brackets, as in table[i], is
            // a use of an array and not its declaration, and fails the next test.
            if (next < tokens.size() && tokens[next].kind == Token::Number)
                ++next;
            if (!IsSymbol(tokens, next, ']'))
                continue;
            ++next;
            if (IsWordAt(tokens, next, "PROGMEM"))
                ++next;
            // The brace tells a table from an assignment to one element, such as buffer[0] = 1,
            // which has the same tokens up to here.
            if (!IsSymbol(tokens, next, '=') || !IsSymbol(tokens, next + 1, '{'))
                continue;
            next += 2;
            close = '}';
        } else if (python && lineStart && IsSymbol(tokens, next, '=')) {
            ++next;
            // Takes in both parentheses of bytearray((. ReadValues stops at the first ')' and the
            // outer one is then skipped by the main loop, since it is not a word.
            if (IsWordAt(tokens, next, "bytearray") && IsSymbol(tokens, next + 1, '(') &&
                IsSymbol(tokens, next + 2, '('))
                next += 3;
            else if (IsSymbol(tokens, next, '('))
                ++next;
            else
                continue;
            close = ')';
        } else {
            continue;
        }
        Table table = ReadValues(tokens, next, close, name.line);
        // emplace keeps the first table when the name is already there and reports false, so a
        // repeated name is refused rather than silently merged.
        if (!arrays.emplace(std::string(name.text), std::move(table)).second)
            Fail(name.line, "a tabela " + std::string(name.text) + " já veio antes no código");
        // The loop's own step then lands on the token after the closing symbol, and the values are
        // not gone over again in search of names.
        at = next - 1;
    }
    return arrays;
}

// Each label's values, in assembler: a page-safe table's NAME_dados goes on its NAME.
std::map<std::string, Table, std::less<>> ReadAssemblerTables(std::string_view text) {
    const StrippedText stripped = StripComments(text, Language::Assembler);
    const std::vector<Line> lines = Tokenize(stripped, false);
    std::map<std::string, Table, std::less<>> tables;
    Table *current = nullptr;
    bool closed = true;
    // Tokenize gives one list per line of text, so the list at position i belongs to line i + 1.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const AsmLine line = ReadAsmLine(lines[i], static_cast<int>(i + 1));
        switch (line.kind) {
        case AsmLine::Empty:
        case AsmLine::TableInstruction:
            break;
        case AsmLine::Label:
            // With a table F_1 known, the label F_1_dados opens no table of its own: values after
            // it go on into the current one. The 6 is the length of _dados. Without a table of the
            // shorter name, the label counts as an ordinary one.
            if (current && EndsWith(line.label, "_dados") &&
                tables.count(line.label.substr(0, line.label.size() - 6)) != 0)
                break;
            if (!tables.emplace(line.label, Table{line.line, {}}).second)
                Fail(line.line, "o rótulo " + line.label + " já veio antes no código");
            // A std::map does not move its elements when others are added, so the pointer stays
            // good while later labels are inserted.
            current = &tables[line.label];
            closed = false;
            break;
        case AsmLine::Value:
            if (!current)
                Fail(line.line, "um valor antes do primeiro rótulo");
            // The bare RETLW 00 after the values closes the table.
            if (line.bare) {
                closed = true;
                break;
            }
            if (closed)
                Fail(line.line, "um valor depois do RETLW 00 que fecha a tabela");
            current->values.push_back(line.value);
            // The longest table expected is the index, with 256 entries; the others hold one value
            // per glyph.
            if (current->values.size() > kLargestGlyphCount)
                Fail(line.line, "a tabela tem mais valores que uma fonte");
            break;
        }
    }
    return tables;
}

// The comment's words joined by single spaces, without the marks that start its lines, so that a
// phrase is found wherever the wrapping broke it.
std::string CommentWords(std::string_view text) {
    std::string words;
    while (!text.empty()) {
        // A last line without a line end gives npos, which min turns into the rest of the text.
        // The same guard below keeps remove_prefix from going past the end, and so ends the loop.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        for (const std::string_view mark : {"/*", "//", "*/", "*", ";", "#"})
            if (line.substr(0, mark.size()) == mark) {
                line.remove_prefix(mark.size());
                break;
            }
        for (std::size_t at = 0; at < line.size();) {
            // '\r' counts as a blank here, so text with Windows line ends gives the same words.
            const std::size_t start = line.find_first_not_of(" \t\r", at);
            if (start == std::string_view::npos)
                break;
            const std::size_t stop = std::min(line.find_first_of(" \t\r", start), line.size());
            words += std::string(words.empty() ? "" : " ") +
                     std::string(line.substr(start, stop - start));
            at = stop;
        }
    }
    return words;
}

// The number that starts at `at`, or -1.
int NumberAt(std::string_view text, std::size_t at) {
    // Reads up to four digits: "16 pixels" gives 16. A fifth digit makes the answer -1, as does
    // having none, so a longer number is refused whole rather than cut short, and the int cannot
    // overflow.
    int value = 0;
    std::size_t length = 0;
    while (at + length < text.size() && length < 5 &&
           std::isdigit(static_cast<unsigned char>(text[at + length])))
        value = value * 10 + (text[at + length++] - '0');
    return length == 0 || length == 5 ? -1 : value;
}

// What the comment says of the cell: its width (fixed fonts) and height, each -1 when unsaid.
struct StatedCell {
    int width = -1;
    int height = -1;
    std::string name;
};

StatedCell CellInComment(std::string_view text) {
    // The comment comes first; the values after it say nothing of this.
    const std::string words =
        CommentWords(text.substr(0, std::min<std::size_t>(text.size(), 4096)));
    StatedCell cell;
    const std::string_view cellWords = "célula de ";
    // From "célula de 8 × 16 pixels" come the width 8 and the height 16. The × has to start within
    // five bytes of the width's first digit; one further on belongs to some other phrase, and the
    // height stays unsaid.
    if (const std::size_t at = words.find(cellWords); at != std::string::npos) {
        const std::size_t w = at + cellWords.size();
        cell.width = NumberAt(words, w);
        const std::size_t times = words.find(" × ", w);
        if (cell.width >= 0 && times != std::string::npos && times <= w + 5)
            cell.height = NumberAt(words, times + std::string_view(" × ").size());
    }
    const std::string_view heightWords = " pixels de altura";
    if (const std::size_t at = words.find(heightWords);
        cell.height < 0 && at != std::string::npos) {
        // Finds the space before the number, so "com 12 pixels de altura" gives 12. `at` cannot be
        // 0 here, since CommentWords does not begin its result with a space and the phrase does.
        const std::size_t start = words.rfind(' ', at - 1);
        if (start != std::string::npos)
            cell.height = NumberAt(words, start + 1);
    }
    const std::string_view nameWords = "Fonte \"";
    if (const std::size_t at = words.find(nameWords); at != std::string::npos) {
        // The name ends at a quote followed by \" de \", not at the first quote, so a name may
        // hold quotes itself. Runs of blanks in it have already become single spaces. An end 200
        // bytes or more away is not taken as the name's.
        const std::size_t end = words.find("\" de ", at + nameWords.size());
        if (end != std::string::npos && end - at < 200)
            cell.name = words.substr(at + nameWords.size(), end - at - nameWords.size());
    }
    return cell;
}

// The glyph's height that `bytes` bytes at `width` columns make: a bank count for pages (the
// comment's height within the last bank), a row count for rows. -1 when none does.
int HeightOf(const DisplayDescription &display, std::size_t bytes, int width, int stated) {
    // A glyph with no columns says nothing of the height. BuildFont skips this -1, but takes the
    // -2 below, for bytes that do not fill whole rows or banks, as a failure.
    if (width == 0)
        return -1;
    // In pages a byte is eight rows of one column, so a bank 10 columns wide takes 10 bytes. In
    // rows a byte is eight columns, so a row of 10 takes (10 + 7) / 8 = 2.
    const std::size_t across = InPages(display.run) ? static_cast<std::size_t>(width)
                                                    : (static_cast<std::size_t>(width) + 7) / 8;
    if (bytes % across != 0)
        return -2;
    const std::size_t count = bytes / across;
    if (!InPages(display.run))
        return static_cast<int>(count);
    // In pages the bytes tell the height only to a multiple of 8. With 20 bytes at 10 columns
    // there are 2 banks: a stated height of 12 also needs 2 and is believed, while without it the
    // answer is 16.
    if (stated > 0 && static_cast<std::size_t>((stated + 7) / 8) == count)
        return stated;
    return static_cast<int>(count * 8);
}

// `width` is the columns the glyph keeps and `cellWidth` the columns its bytes fill. They are
// equal except in assembler fonts with a table of widths, where the cells are as wide as the
// widest glyph.
struct GlyphPlan {
    char32_t code;
    int width;
    std::vector<std::uint8_t> bytes; // in a cell `cellWidth` wide
    int cellWidth;
};

GlyphFont BuildFont(const DisplayDescription &display, bool invert, const StatedCell &stated,
                    std::vector<GlyphPlan> plans, int line) {
    // Every glyph's bytes must make the same height.
    int height = -1;
    for (const GlyphPlan &plan : plans) {
        const int glyphHeight = HeightOf(display, plan.bytes.size(), plan.cellWidth, stated.height);
        if (glyphHeight == -1)
            continue;
        if (glyphHeight == -2 || (height >= 0 && glyphHeight != height))
            Fail(line, "os bytes dos glifos não dão a todos a mesma altura: as tabelas não "
                       "combinam");
        height = glyphHeight;
    }
    // Reached with no height when every glyph has zero width; the comment's height, if stated, is
    // then the one source left.
    if (height < 0)
        height = std::max(stated.height, 0);
    // HeightOf has already taken the stated height where it fits the last bank, so what differs
    // here is a real conflict, such as 12 stated over 3 banks, which give 24.
    if (stated.height > 0 && stated.height != height)
        Fail(line, "o comentário diz " + std::to_string(stated.height) +
                       " pixels de altura, e os bytes dos glifos dão " + std::to_string(height));
    if (height > kLargestDisplaySide)
        Fail(line, "os glifos são mais altos que qualquer display");
    GlyphFont font;
    font.name = stated.name;
    font.height = height;
    // The tables hold no baseline, so the ascent is the whole height.
    font.ascent = height;
    for (const GlyphPlan &plan : plans) {
        // Checked before the pixels are decoded, since the copying below dereferences the cell
        // that DisplayFromBytes gives.
        if (plan.cellWidth > 0 &&
            plan.bytes.size() != DisplayByteCount(GlyphDisplay(display, plan.cellWidth, height)))
            Fail(line, "os bytes de um glifo não são os de uma célula de " +
                           std::to_string(plan.cellWidth) + " × " + std::to_string(height));
        Glyph glyph{plan.code, DisplayPixels(plan.width, height)};
        if (plan.cellWidth > 0) {
            const auto cell =
                DisplayFromBytes(GlyphDisplay(display, plan.cellWidth, height), plan.bytes, invert);
            // Copies the glyph's own columns from the left of the cell and drops the padding to
            // their right. Both readers keep width at or below cellWidth, so x stays inside the
            // cell.
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < plan.width; ++x)
                    glyph.pixels.setDark(x, y, cell->dark(x, y));
        }
        font.glyphs.push_back(std::move(glyph));
    }
    return font;
}

// The name whose codes' table or index the text holds: the tables' common name.
std::string FontName(const std::map<std::string, Table, std::less<>> &tables,
                     std::string_view suffix) {
    // A name counts when its base has a table too: F_codigos needs F, as in C and Python, or F_1,
    // as in assembler. An unrelated array that happens to end in the suffix is thus ignored.
    std::string found;
    for (const auto &[name, table] : tables)
        if (EndsWith(name, suffix) && name.size() > suffix.size() &&
            tables.count(name.substr(0, name.size() - suffix.size())) +
                    tables.count(name.substr(0, name.size() - suffix.size()) + "_1") !=
                0) {
            if (!found.empty())
                Fail(table.line, "o código tem mais de uma fonte");
            found = name.substr(0, name.size() - suffix.size());
        }
    if (found.empty())
        Fail(0, "o código não tem as tabelas de uma fonte (os códigos dos caracteres)");
    return found;
}

// Refusing an empty list matters beyond the message: the readers later divide by the number of
// codes and take the largest of as many widths. The order must be strict, so a repeated code fails
// like one out of place.
void CheckCodes(const std::vector<char32_t> &codes, int line) {
    if (codes.empty() || codes.size() > kLargestGlyphCount)
        Fail(line, "uma fonte tem de 1 a " + std::to_string(kLargestGlyphCount) +
                       " glifos, e a "
                       "tabela tem " +
                       std::to_string(codes.size()));
    for (std::size_t i = 1; i < codes.size(); ++i)
        if (codes[i] <= codes[i - 1])
            Fail(line, "os códigos dos caracteres não estão em ordem crescente");
}

GlyphFont ReadArraysFont(std::string_view text, const DisplayDescription &display, bool invert,
                         bool python) {
    const auto arrays = ReadArrays(text, python);
    const std::string name = FontName(arrays, kCodes);
    const Table &codesTable = arrays.find(name + std::string(kCodes))->second;
    const auto bytesTable = arrays.find(name);
    // FontName is also content with NAME_1, so finding the codes does not yet prove that the table
    // NAME exists.
    if (bytesTable == arrays.end())
        Fail(codesTable.line, "o código não tem a tabela dos glifos, " + name);
    std::vector<char32_t> codes(codesTable.values.begin(), codesTable.values.end());
    CheckCodes(codes, codesTable.line);
    const std::vector<std::uint32_t> &bytes = bytesTable->second.values;
    for (const std::uint32_t byte : bytes)
        if (byte > 0xFF)
            Fail(bytesTable->second.line,
                 "os glifos são bytes, e a tabela tem " + std::to_string(byte));
    const auto widths = arrays.find(name + std::string(kWidths));
    const auto starts = arrays.find(name + std::string(kStarts));
    if ((widths == arrays.end()) != (starts == arrays.end()))
        Fail(0, "uma fonte de larguras diferentes tem as tabelas " + name + std::string(kWidths) +
                    " e " + name + std::string(kStarts) + ", e o código tem só uma");
    const StatedCell stated = CellInComment(text);
    std::vector<GlyphPlan> plans;
    if (widths == arrays.end()) {
        if (stated.width < 0)
            Fail(0, "o comentário não diz o tamanho da célula (\"célula de L × A pixels\"), e "
                    "uma fonte de largura fixa não tem outra tabela que o diga");
        if (bytes.size() % codes.size() != 0)
            Fail(bytesTable->second.line, "os " + std::to_string(bytes.size()) +
                                              " bytes não se dividem pelos " +
                                              std::to_string(codes.size()) + " glifos");
        // With 96 bytes and 6 glyphs each has 16, and the glyph at position 2 takes bytes 32 to
        // 47. BuildFont later checks that 16 bytes suit the stated cell.
        const std::size_t each = bytes.size() / codes.size();
        for (std::size_t i = 0; i < codes.size(); ++i)
            plans.push_back({codes[i],
                             stated.width,
                             {bytes.begin() + static_cast<std::ptrdiff_t>(i * each),
                              bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * each)},
                             stated.width});
        return BuildFont(display, invert, stated, std::move(plans), bytesTable->second.line);
    }
    if (widths->second.values.size() != codes.size() ||
        starts->second.values.size() != codes.size())
        Fail(widths->second.line, "as tabelas de larguras e de inícios têm de ter um valor para "
                                  "cada um dos " +
                                      std::to_string(codes.size()) + " glifos");
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::uint32_t width = widths->second.values[i];
        const std::uint32_t start = starts->second.values[i];
        // A glyph ends where the next one starts, and the last at the end of the table: starts of
        // 0, 8 and 20 in 30 bytes give glyphs of 8, 12 and 10 bytes.
        const std::uint32_t end = i + 1 < codes.size() ? starts->second.values[i + 1]
                                                       : static_cast<std::uint32_t>(bytes.size());
        // Has to come before the iterators are made. Falling starts show as start > end, and a
        // start past the table shows as an end beyond its size, either of which would make a range
        // outside the bytes.
        if (width > 255 || start > end || end > bytes.size())
            Fail(starts->second.line,
                 "o glifo número " + std::to_string(i) +
                     " não cabe na tabela dos glifos: as tabelas não combinam");
        plans.push_back({codes[i],
                         static_cast<int>(width),
                         {bytes.begin() + start, bytes.begin() + end},
                         static_cast<int>(width)});
    }
    // As each glyph ends where the next starts, a first start of 0 means that the glyphs cover the
    // whole table, with no bytes left over.
    if (!codes.empty() && starts->second.values[0] != 0)
        Fail(starts->second.line, "o primeiro glifo começa no byte 0");
    return BuildFont(display, invert, stated, std::move(plans), bytesTable->second.line);
}

GlyphFont ReadAssemblerFont(std::string_view text, const DisplayDescription &display, bool invert) {
    const auto tables = ReadAssemblerTables(text);
    const std::string name = FontName(tables, kIndex);
    const Table &index = tables.find(name + std::string(kIndex))->second;
    if (index.values.size() != 256)
        Fail(index.line, "o índice tem de ter 256 valores, um para cada código de um byte, e "
                         "tem " +
                             std::to_string(index.values.size()));
    std::vector<char32_t> codes;
    std::vector<bool> seen(kLargestGlyphCount, false);
    for (std::size_t code = 0; code < 256; ++code) {
        const std::uint32_t glyph = index.values[code];
        if (glyph == kMissingGlyph)
            continue;
        // The entries that are not 0xFF must count up from 0: if code 65 holds 0, the next code
        // with a glyph must hold 1. A glyph's number is then also its position in `codes`, which
        // the loops below rely on.
        if (glyph != codes.size())
            Fail(index.line, "o índice deve numerar os glifos pela ordem dos códigos, de 0 em "
                             "diante");
        codes.push_back(static_cast<char32_t>(code));
    }
    // The codes are in rising order by the way they were gathered, so what this can still refuse
    // is an index without a single glyph.
    CheckCodes(codes, index.line);
    std::vector<std::vector<std::uint8_t>> cells(codes.size());
    // The glyphs' bytes are spread across the tables: NAME_1 has the first byte of each glyph,
    // NAME_2 the second. Reading them in turn puts each cell together in order, and the first
    // number without a table ends the search.
    for (std::size_t byte = 1;; ++byte) {
        const auto table = tables.find(name + "_" + std::to_string(byte));
        if (table == tables.end())
            break;
        if (table->second.values.size() != codes.size())
            Fail(table->second.line, "a tabela " + table->first + " tem " +
                                         Values(table->second.values.size()) + ", e o índice " +
                                         std::to_string(codes.size()) + " glifos");
        for (std::size_t i = 0; i < codes.size(); ++i)
            cells[i].push_back(static_cast<std::uint8_t>(table->second.values[i]));
    }
    const StatedCell stated = CellInComment(text);
    const auto widths = tables.find(name + std::string(kWidths));
    int cellWidth = stated.width;
    if (widths != tables.end()) {
        if (widths->second.values.size() != codes.size())
            Fail(widths->second.line, "a tabela de larguras tem " +
                                          Values(widths->second.values.size()) + ", e o índice " +
                                          std::to_string(codes.size()) + " glifos");
        // The table of widths decides the cell, and a width in the comment is only compared with
        // it. Widths of 3, 7 and 5 mean cells of 7 columns, the shorter glyphs being padded.
        // CheckCodes made sure there is a largest value to take.
        const int widest = static_cast<int>(
            *std::max_element(widths->second.values.begin(), widths->second.values.end()));
        if (cellWidth >= 0 && cellWidth != widest)
            Fail(widths->second.line, "o comentário diz células de " + std::to_string(cellWidth) +
                                          " colunas, e o glifo mais largo tem " +
                                          std::to_string(widest));
        cellWidth = widest;
    }
    if (cellWidth < 0)
        Fail(0, "o comentário não diz o tamanho da célula (\"célula de L × A pixels\"), e uma "
                "fonte de largura fixa não tem outra tabela que o diga");
    std::vector<GlyphPlan> plans;
    for (std::size_t i = 0; i < codes.size(); ++i)
        plans.push_back(
            {codes[i],
             widths != tables.end() ? static_cast<int>(widths->second.values[i]) : cellWidth,
             std::move(cells[i]), cellWidth});
    return BuildFont(display, invert, stated, std::move(plans), index.line);
}

} // namespace

FontReading ReadFontCode(std::string_view text, std::optional<DisplayDescription> display,
                         bool invert) {
    FontReading reading;
    // Comes before any scan of the text, so an oversized one costs nothing more than this test.
    if (text.size() > kCodeSizeLimit) {
        reading.reason = kCodeTooLargeReason;
        return reading;
    }
    // Takes off the UTF-8 byte order mark, which would otherwise stand before the first line's
    // first character. It holds no line end, so line numbers do not change.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        // The line of the zero byte is one more than the line ends before it.
        reading.line = static_cast<int>(std::count(text.begin(), text.begin() + zero, '\n') + 1);
        reading.notText = true;
        reading.reason = "o arquivo não é texto";
        return reading;
    }
    // The caller's display comes first, then one that the code names, then the default. It decides
    // how BuildFont reads the bytes, so a wrong choice gives wrong pixels or a mismatch of sizes.
    const DisplayDescription shown =
        display ? *display : DisplayNamedInCode(text).value_or(kLph7xxxDisplay);
    try {
        // Python's first: its comments start with '#', which C reads as a directive and the
        // assembler as a value.
        const bool python = LooksLikeMicroPython(text);
        reading.font = !python && LooksLikeAssembler(text)
                           ? ReadAssemblerFont(text, shown, invert)
                           : ReadArraysFont(text, shown, invert, python);
    } catch (const CodeError &error) {
        // The font is assigned once a reader has returned, so after a failure the reading carries
        // the line and the reason without a font half built.
        reading.line = error.line;
        reading.reason = error.reason;
    }
    return reading;
}

bool LooksLikeFontCode(std::string_view text) {
    for (std::size_t at = text.find(kCodes); at != std::string_view::npos;
         at = text.find(kCodes, at + 1)) {
        // Looks for a declaration, F_codigos[ or F_codigos =, and goes on to the next place when
        // the name is merely mentioned, as in a call's arguments. No values are read, so
        // ReadFontCode may still refuse a text accepted here.
        const std::size_t next = text.find_first_not_of(" \t", at + kCodes.size());
        if (next != std::string_view::npos && (text[next] == '[' || text[next] == '='))
            return true;
    }
    // An assembler index table's label stands alone on its line.
    for (std::size_t at = text.find(kIndex); at != std::string_view::npos;
         at = text.find(kIndex, at + 1)) {
        const std::size_t end = at + kIndex.size();
        // The label is taken from the start of its line, so an indented one or an instruction that
        // names it, such as GOTO F_indice, holds a blank and fails the test below.
        const std::size_t start =
            text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
        const std::string_view label = text.substr(start, end - start);
        if ((end == text.size() || text[end] == '\r' || text[end] == '\n') &&
            std::all_of(label.begin(), label.end(), [](char c) {
                return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
            }))
            return true;
    }
    return false;
}

} // namespace velabrin
