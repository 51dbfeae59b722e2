/*
 * Writes the PIC assembler text that picks a frame's table for one bank, reads a byte of the
 * change stream and looks up a frame's delay. The generated dispatch and stream reader share one
 * path: a wrapper sets PCLATH and calls, computed jumps lead to a RETLW, and that returns through
 * the wrapper to restore the page. The dispatch and the wrappers share salto_alto and salto_baixo
 * as scratch, so neither register keeps a value across a call. The name check measures the labels
 * that the other functions form, so the two must change together.
 */
#include "animation_assembler.h"

#include "display_tables.h"
#include "table_names.h"

#include <algorithm>
#include <cctype>

namespace velabrin {
namespace {

// The registers and symbols the code reads, and the instructions: a label of one of these
// names would not assemble.
constexpr std::string_view kAssemblerReservedNames[] = {
    "addlw",
    "addwf",
    "andlw",
    "andwf",
    "banco",
    "bcf",
    "bsf",
    "btfsc",
    "btfss",
    "c",
    "call",
    "clrf",
    "clrw",
    "clrwdt",
    "coluna",
    "comf",
    "decf",
    "decfsz",
    "f",
    "goto",
    "high",
    "incf",
    "incfsz",
    "iorlw",
    "iorwf",
    "low",
    "movf",
    "movlw",
    "movwf",
    "nop",
    "pcl",
    "pclath",
    "posicao_alta",
    "posicao_baixa",
    "quadro",
    "retfie",
    "retlw",
    "return",
    "rlf",
    "rrf",
    "salto_alto",
    "salto_baixo",
    "sleep",
    "status",
    "sublw",
    "subwf",
    "swapf",
    "w",
    "xorlw",
    "xorwf",
};

std::string Lowercase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // accented bytes can be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Splits a zeroed buffer of the display's size just to count the banks, so the count follows
// DisplayBanks itself.
std::size_t BankCount(const DisplayDescription &display) {
    return DisplayBanks(display, std::vector<std::uint8_t>(DisplayByteCount(display))).size();
}

// Both the frame tables and the dispatch take their labels from here, so they cannot drift apart.
std::string FrameName(const std::string &name, std::size_t frame) {
    return name + "_" + std::to_string(frame);
}

std::string BankLabel(const std::string &name, std::size_t bank) {
    return name + "_banco_" + std::to_string(bank);
}

// Jumps to `table` plus four words for each step of the register `index`: "salto_alto" and
// "salto_baixo" hold the address, PCLATH takes its high byte, and the write to PCL goes there
// whatever page it lies in.
std::string JumpByFours(const std::string &index, const std::string &table) {
    // Clearing the carry once is enough: salto_alto starts at zero, so its first RLF shifts a zero
    // out for the second doubling. Index 200 becomes 800, which is 3 in salto_alto and 32 in
    // salto_baixo. PCLATH must be loaded before PCL, whose write makes the jump. The text ends
    // with the table's label, so the caller must append the entries at once, index 0 first.
    return "    CLRF    salto_alto\r\n"
           "    MOVF    " +
           index +
           ",W\r\n"
           "    MOVWF   salto_baixo\r\n"
           "    BCF     STATUS,C\r\n"
           "    RLF     salto_baixo,F\r\n"
           "    RLF     salto_alto,F\r\n"
           "    RLF     salto_baixo,F\r\n"
           "    RLF     salto_alto,F\r\n"
           "    MOVLW   LOW " +
           table +
           "\r\n"
           "    ADDWF   salto_baixo,F\r\n"
           "    BTFSC   STATUS,C\r\n"
           "    INCF    salto_alto,F\r\n"
           "    MOVLW   HIGH " +
           table +
           "\r\n"
           "    ADDWF   salto_alto,W\r\n"
           "    MOVWF   PCLATH\r\n"
           "    MOVF    salto_baixo,W\r\n"
           "    MOVWF   PCL\r\n"
           "\r\n" +
           table + "\r\n";
}

// Four words that go to `label` on any page: a GOTO takes only the page bits of PCLATH, a write
// to PCL all of them.
std::string FarJump(const std::string &label) {
    // The length must stay four words, since JumpByFours multiplies its index by four. W is lost
    // on the way.
    return "    MOVLW   HIGH " + label + "\r\n    MOVWF   PCLATH\r\n    MOVLW   LOW " + label +
           "\r\n    MOVWF   PCL\r\n";
}

// Calls `routine`, whose RETLW comes back here with PCLATH on another page, and returns its W
// with PCLATH set to `label`'s own page, as the caller's next CALL needs it.
std::string CallKeepingPage(const std::string &label, const std::string &routine) {
    // The value waits in salto_baixo because loading PCLATH needs W; the jump that used that
    // register is over by then.
    return label + "\r\n    MOVLW   HIGH " + routine + "\r\n    MOVWF   PCLATH\r\n    CALL    " +
           routine +
           "\r\n"
           "    MOVWF   salto_baixo\r\n"
           "    MOVLW   HIGH " +
           label +
           "\r\n"
           "    MOVWF   PCLATH\r\n"
           "    MOVF    salto_baixo,W\r\n"
           "    RETURN\r\n"
           "\r\n";
}

} // namespace

std::optional<std::string> AssemblerAnimationNameProblem(const std::string &name,
                                                         const DisplayDescription &display) {
    // The list is in lower case, so a name such as "Status" is caught too.
    if (std::find(std::begin(kAssemblerReservedNames), std::end(kAssemblerReservedNames),
                  Lowercase(name)) != std::end(kAssemblerReservedNames))
        return "\"" + name +
               "\" não serve em Assembler: é um registrador, um símbolo ou uma instrução que o "
               "código da animação usa";
    const std::string banks = std::to_string(BankCount(display));
    // One suffix for each long family of labels, with the highest frame and bank numbers because
    // they have the most digits. A longer label added elsewhere needs its suffix here.
    const std::string suffixes[] = {
        "_" + std::to_string(kMostAssemblerFrames) + "_" + banks + "_dados",
        "_banco_" + banks + "_quadros",
        "_atraso_baixo_dados",
        "_mudancas_dados",
    };
    const std::string &longest = *std::max_element(
        std::begin(suffixes), std::end(suffixes),
        [](const std::string &a, const std::string &b) { return a.size() < b.size(); });
    // With a one-digit bank count the longest suffix is "_atraso_baixo_dados", 19 characters,
    // which leaves 13 of the 32 for the name.
    if (name.size() + longest.size() <= kLongestAssemblerLabel)
        return std::nullopt;
    return "\"" + name + "\" não serve para uma animação em Assembler: com \"" + longest +
           "\", os rótulos passariam de " + std::to_string(kLongestAssemblerLabel) +
           " letras; use um nome de até " + std::to_string(kLongestAssemblerLabel - longest.size());
}

std::string AssemblerFrameTables(const ConversionRequest &request, const std::string &name,
                                 std::size_t frame, const std::vector<std::uint8_t> &bytes) {
    const FixedCodeOptions options(Language::Assembler, request.base, false, false);
    return "; quadro " + std::to_string(frame) + "\r\n" +
           DisplayTablesText(request.display, bytes, options, {FrameName(name, frame), true});
}

std::string AssemblerFrameDispatch(const std::string &name, std::size_t frames, std::size_t banks) {
    const std::string search = name + "_busca";
    // The code at NAME_busca only jumps, so the final RETLW pops the address pushed by the
    // wrapper's CALL. The registers count from 0 and the labels from 1: banco 1 and quadro 2 reach
    // bank 2 of frame 3. Nothing checks the range, so banco must stay below `banks` and quadro
    // below `frames`.
    std::string text =
        CallKeepingPage(name, search) + search + "\r\n" + JumpByFours("banco", name + "_bancos");
    for (std::size_t bank = 1; bank <= banks; ++bank)
        text += FarJump(BankLabel(name, bank));
    text += "\r\n";
    // Each bank has its own list of frame jumps, in frame order, because quadro indexes it
    // directly.
    for (std::size_t bank = 1; bank <= banks; ++bank) {
        text += BankLabel(name, bank) + "\r\n" +
                JumpByFours("quadro", BankLabel(name, bank) + "_quadros");
        for (std::size_t frame = 1; frame <= frames; ++frame)
            text += FarJump(
                TableName(Language::Assembler, FrameName(name, frame), static_cast<int>(bank)));
        text += "\r\n";
    }
    return text;
}

std::string AssemblerStreamReader(const std::string &name) {
    const std::string table = name + "_mudancas", values = table + "_dados";
    // Each value is one word, so the position is added unscaled, and the sums stay in W to leave
    // the position registers as they were. With values at 0x0AF0 and position 0x0120, the low
    // bytes add to 0x110, the carry raises PCLATH from 0x0B to 0x0C, and the jump lands on 0x0C10.
    return CallKeepingPage(name + "_le", table) + table +
           "\r\n"
           "    MOVLW   HIGH " +
           values +
           "\r\n"
           "    ADDWF   posicao_alta,W\r\n"
           "    MOVWF   PCLATH\r\n"
           "    MOVLW   LOW " +
           values +
           "\r\n"
           "    ADDWF   posicao_baixa,W\r\n"
           "    BTFSC   STATUS,C\r\n"
           "    INCF    PCLATH,F\r\n"
           "    MOVWF   PCL\r\n"
           "\r\n" +
           values + "\r\n";
}

std::string AssemblerDelayTables(const std::string &name, const std::vector<int> &delays) {
    std::string text;
    // Two tables of bytes hold each delay, in the same order so that one quadro value finds both
    // halves: 300 gives 1 in the high table and 44 in the low one. Delays must fit 16 bits.
    for (const char *half : {"HIGH", "LOW"}) {
        text += AssemblerTableHeader(name + (half[0] == 'H' ? "_atraso_alto" : "_atraso_baixo"),
                                     true, "quadro");
        for (const int delay : delays)
            text += std::string("    RETLW   ") + half + " ." + std::to_string(delay) + "\r\n";
        text += kAssemblerTableEnd;
    }
    return text;
}

} // namespace velabrin
