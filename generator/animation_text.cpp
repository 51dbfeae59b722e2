/*
 * Writes an animation as source code or raw bytes, gathering the frames' values as they come and
 * wrapping them in declarations at the end. AnimationProblem settles whether a request can be
 * written. AnimationText's add then appends each frame to one growing text, or to one text per
 * bank for the tables in C, and text() puts the comment, the sizes and the delays around it. With
 * delta, add keeps the first and the previous frame, so that each new frame becomes a step and
 * text() can close the loop with a last one. Reserve, if used, comes before the frames, and
 * problem() must be empty before text() is called.
 */
#include "animation_text.h"

#include "animation_assembler.h"
#include "animation_delta.h"
#include "code_forms.h"
#include "code_text.h"
#include "display_catalog.h"
#include "display_tables.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace velabrin {
namespace {

// Names the animation's own code uses beside those FormNameProblem keeps out.
constexpr std::string_view kAnimationReservedNames[] = {
    "bytes", "pgm_read_dword", "pgm_read_word", "time", "uint16_t", "uint32_t",
};

// A delay in C takes 16 bits up to this.
constexpr int kLongestShortDelay = 65535;

// The default name stands in for an empty one, so the name checks and the written code must both
// go through here to agree.
std::string NameOf(const ConversionRequest &request) {
    return request.name.empty() ? std::string(kAnimationName) : request.name;
}

// The language counts only together with the tables form; in any other form a request is not
// assembler here, whatever its language says.
bool IsAssembler(const ConversionRequest &request) {
    return request.form == CodeForm::Tables && request.language == Language::Assembler;
}

bool IsCTables(const ConversionRequest &request) {
    return request.form == CodeForm::Tables && request.language == Language::C;
}

std::string Frames(std::size_t frames) {
    return std::to_string(frames) + (frames == 1 ? " quadro" : " quadros");
}

// Splits a frame of zeros and counts the pieces, so the number agrees with what DisplayBanks later
// gives for real frames.
std::size_t BankCount(const DisplayDescription &display) {
    return DisplayBanks(display, std::vector<std::uint8_t>(DisplayByteCount(display))).size();
}

// What the frames are and how their bytes run: every comment's opening.
std::string Opening(const DisplayDescription &display, std::size_t frames) {
    return "Animação de " + Frames(frames) + " de " + std::to_string(display.width) + " × " +
           std::to_string(display.height) + " pixels para o " + DisplayTitle(display) +
           ", gerada pelo Velabrin. " + LayoutFacts(display, frames);
}

// How to play the frames kept whole: `frame` and `delay` say how the form reads frame k's.
std::string PlayFrames(const std::string &frame, const std::string &delay,
                       const std::string &last) {
    return " Para tocar, em laço: mostre " + frame + " e espere " + delay + ", de k = 0 a " + last +
           ", e recomece do 0.";
}

// The stream of changes, in the display's own words for a line, and how to play it.
// `firstDelay` and `delay` say how long frame 0 and frame k stay, as the form reads them.
std::string DeltaFacts(const DisplayDescription &display, const std::string &stream,
                       const std::string &firstDelay, const std::string &delay) {
    // The ranges in the text come from the same lines the encoder uses: 6 lines of 84 bytes read
    // as 0 to 5 and 0 to 83, and the byte's place as B × 84 + C.
    const DeltaLines lines = DeltaLinesOf(display);
    const std::string bytes = std::to_string(DisplayByteCount(display));
    const bool pages = InPages(display.run);
    const std::string line = pages ? "banco" : "linha";
    return " " + stream + " traz o primeiro quadro inteiro (os " + bytes +
           " primeiros bytes), depois um passo para cada quadro seguinte e um último que volta ao "
           "primeiro. Um passo é uma série de trechos e termina com 0xFF. Um trecho são 3 bytes, " +
           (pages ? "o banco (0 a " : "a linha (0 a ") + std::to_string(lines.count - 1) +
           "), a coluna do primeiro byte (0 a " + std::to_string(lines.bytes - 1) +
           ") e quantos bytes seguem (1 a 255), e então esses bytes, que vão para " +
           (pages ? "esse banco" : "essa linha") +
           " a partir dessa coluna: " + (pages ? "no banco B, coluna C" : "na linha L, coluna C") +
           ", fica o byte " + (pages ? "B" : "L") + " × " + std::to_string(lines.bytes) +
           " + C do quadro. Para tocar: mostre o primeiro quadro e espere " + firstDelay +
           "; então, para k de 1 em diante, aplique um passo, mostre o quadro e espere " + delay +
           "; depois do passo que volta ao primeiro quadro (k = 0), recomece do byte " + bytes +
           ".";
}

// The separator goes only between values, so the callers add what their language wants after the
// last: nothing in C, a comma in Python when there is one delay.
std::string DelayList(const std::vector<int> &delays, std::string_view separator) {
    std::string list;
    for (const int delay : delays) {
        if (!list.empty())
            list += separator;
        list += std::to_string(delay);
    }
    return list;
}

// One delay past the limit widens the whole array, since its elements share a type: 65535 still
// fits in 16 bits, 65536 does not.
bool NeedsLongDelays(const std::vector<int> &delays) {
    return std::any_of(delays.begin(), delays.end(),
                       [](int delay) { return delay > kLongestShortDelay; });
}

// What a step of the stream is, for the comment before its values.
std::string StepName(std::size_t frame, std::size_t frames) {
    // Frames count from 1 here. Add passes the frame's own number for both arguments, so it gets
    // the first or the last wording. Text() passes one past the last to name the closing step: 4
    // of 3 reads "do quadro 3 de volta ao quadro 1".
    if (frame == 1)
        return "quadro 1, inteiro";
    if (frame > frames)
        return "do quadro " + std::to_string(frames) + " de volta ao quadro 1";
    return "do quadro " + std::to_string(frame - 1) + " ao quadro " + std::to_string(frame);
}

// Where the macro is not defined already, a plain read through the pointer takes its place, so the
// same generated code also compiles on boards without it.
const char *const kFlashWordBlock = "#ifndef pgm_read_word\r\n"
                                    "#define pgm_read_word(address) (*(const uint16_t "
                                    "*)(address))\r\n"
                                    "#endif\r\n";
// The 32-bit counterpart, written instead of the word block when a delay needs uint32_t.
const char *const kFlashDwordBlock = "#ifndef pgm_read_dword\r\n"
                                     "#define pgm_read_dword(address) (*(const uint32_t "
                                     "*)(address))\r\n"
                                     "#endif\r\n";

} // namespace

// These checks need no frame, so a request can be refused before any picture is converted. The
// first problem found is the one reported.
std::optional<std::string> AnimationProblem(const ConversionRequest &request, bool delta) {
    if (request.form == CodeForm::Xbm || request.form == CodeForm::Gfx)
        return "o formato " + std::string(ChoiceOf(request.form, request.language).word) +
               " é uma imagem só; uma animação vai em c, asm, stdint, arduino, micropython ou raw";
    // Values alone would drop the arrays' bounds and the delays, and the code could not be played.
    if (request.imageOnly)
        return std::string("só os valores, sem as declarações, não dizem onde começa cada quadro "
                           "nem quanto tempo ele fica");
    if (delta) {
        const DeltaLines lines = DeltaLinesOf(request.display);
        const bool pages = InPages(request.display.run);
        // 255 lines are numbered 0 to 254, which leaves 0xFF free to end a step. A 256th line
        // would have the number 255 and read as the end.
        if (lines.count > kMostDeltaLines || lines.bytes > kMostDeltaLineBytes)
            return "as mudanças dão " + std::string(pages ? "o banco" : "a linha") +
                   " e a coluna em um byte cada, até " + std::to_string(kMostDeltaLines) +
                   (pages ? " bancos" : " linhas") + " de " + std::to_string(kMostDeltaLineBytes) +
                   " bytes, e o " + DisplayTitle(request.display) + " tem " +
                   std::to_string(lines.count) + (pages ? " bancos" : " linhas") + " de " +
                   std::to_string(lines.bytes) + " bytes";
    }
    // The default name is tested like a given one. The comparison is exact, case included.
    const std::string name = NameOf(request);
    if (std::find(std::begin(kAnimationReservedNames), std::end(kAnimationReservedNames), name) !=
        std::end(kAnimationReservedNames))
        return "\"" + name + "\" não serve: é um nome que o código da animação já usa";
    // Assembler has labels of its own built from the name, so it has the last word; the other
    // forms have nothing left to check.
    if (IsAssembler(request))
        return AssemblerAnimationNameProblem(name, request.display);
    return std::nullopt;
}

// Adds the limits that depend on the frames. The longest delay stands for them all: if it fits, so
// do the others.
std::optional<std::string> AnimationProblem(const ConversionRequest &request, bool delta,
                                            std::size_t frames, int longestDelayMs) {
    if (auto problem = AnimationProblem(request, delta))
        return problem;
    // This also protects text(), which takes 1 from the frame count: with none, the unsigned value
    // would wrap to a huge last index.
    if (frames == 0)
        return std::string("a animação não tem nenhum quadro");
    // The C forms and MicroPython have no such limit here; for them a long delay only widens the
    // type or the tuple's numbers.
    if (IsAssembler(request) && frames > kMostAssemblerFrames)
        return "em Assembler, o registrador quadro alcança " +
               std::to_string(kMostAssemblerFrames) + " quadros, e a animação tem " +
               std::to_string(frames);
    if (IsAssembler(request) && longestDelayMs > kLongestShortDelay)
        return "em Assembler, um atraso tem dois bytes (até " + std::to_string(kLongestShortDelay) +
               " ms), e a animação tem um de " + std::to_string(longestDelayMs) + " ms";
    return std::nullopt;
}

// Only the tables in C with whole frames fill one text per bank, because each bank is an array of
// its own holding all the frames. The other forms leave m_banks empty and write to m_text, and add
// and text() choose by the same two conditions.
AnimationText::AnimationText(ConversionRequest request, bool delta)
    : m_request(std::move(request)), m_delta(delta) {
    if (IsCTables(m_request) && !m_delta)
        m_banks.resize(BankCount(m_request.display));
}

namespace {

// The stream's values in the form's own layout: the tables' C on one line, a RETLW each in
// assembler, lines of the display's width with a comma after each value otherwise (the steps
// follow one another, and C and Python take a comma after the last).
void AppendStreamValues(std::string &text, const ConversionRequest &request,
                        const std::vector<std::uint8_t> &values, const std::string &step) {
    // Every value leaves a comma behind it, so the next step can follow at once; text() takes the
    // very last comma off.
    if (IsCTables(request)) {
        for (const std::uint8_t value : values) {
            AppendTableValue(text, value, request.base);
            text += ',';
        }
        return;
    }
    // The step's name gets a comment line of its own, and the RETLW lines under it need no
    // separators.
    if (IsAssembler(request)) {
        text += "; " + step + "\r\n";
        for (const std::uint8_t value : values)
            AppendRetlw(text, value, request.base);
        return;
    }
    // The language's own comment sign: a // in the MicroPython tuple would be read as an operator.
    text += (request.form == CodeForm::MicroPython ? "    # " : "    // ") + step + "\r\n";
    AppendValues(text, values, ValuesPerLine(request.display), request.base);
    // AppendValues ends with CR LF, so two characters from the end is just after the last value:
    // "0x00" and its line end become "0x00," and the line end. Without that comma the next step's
    // first value would run into this one.
    text.insert(text.size() - 2, ",");
}

} // namespace

// Only an estimate: a wrong one costs copies or memory, never content.
void AnimationText::reserve(std::size_t frames) {
    // "0x00, " is six characters a byte, a RETLW line twenty; the stream of changes is shorter.
    const std::size_t perByte = IsAssembler(m_request) ? 20 : 6;
    // Ten frames of 504 bytes are 5040 values, about 30240 characters at six each. The tables in C
    // split that among six banks, 5040 each; the other text forms add 64 a frame for its comment
    // and braces.
    const std::size_t bytes = frames * DisplayByteCount(m_request.display);
    if (m_request.form == CodeForm::Raw)
        m_text.reserve(bytes);
    else if (IsCTables(m_request) && !m_delta)
        for (std::string &bank : m_banks)
            bank.reserve(bytes * perByte / m_banks.size());
    else
        m_text.reserve(bytes * perByte + 64 * frames);
    m_delays.reserve(frames);
}

// Frames must come in playing order, since a delta step is measured from the frame added just
// before. Each call appends its values in their final layout, so nothing is formatted again later.
void AnimationText::add(const std::vector<std::uint8_t> &displayBytes, int delayMs) {
    // Raised before use, so the first frame is number 1 in the comments and in the assembler's
    // table names, while the C and Python indexes start at 0.
    ++m_frames;
    m_delays.push_back(delayMs);
    const std::string index = std::to_string(m_frames);
    if (m_delta) {
        // The first frame goes in whole, as there is nothing to change yet, and is kept for the
        // closing step. Later ones hold only the step from m_previous.
        std::vector<std::uint8_t> values;
        if (m_frames == 1)
            m_first = values = displayBytes;
        else
            AppendDeltaStep(values, m_request.display, m_previous, displayBytes);
        // Must follow the encoding above: set earlier, the frame would be compared with itself and
        // each step would be a lone 0xFF.
        m_previous = displayBytes;
        // Counts bytes of the stream, not characters of text, because the C arrays declare their
        // size from it.
        m_streamBytes += values.size();
        if (m_request.form == CodeForm::Raw)
            m_text.append(values.begin(), values.end());
        else
            AppendStreamValues(m_text, m_request, values, StepName(m_frames, m_frames));
        return;
    }
    switch (m_request.form) {
    case CodeForm::Raw:
        m_text.append(displayBytes.begin(), displayBytes.end());
        return;
    // The two table languages part here: assembler gets separate tables for each frame, C gets one
    // more row in each bank's array.
    case CodeForm::Tables:
        if (m_request.language == Language::Assembler) {
            m_text += AssemblerFrameTables(m_request, NameOf(m_request), m_frames, displayBytes);
            return;
        }
        {
            // Two frames of two-byte banks leave "{1,2},{3,4}" in each bank's text. The outer
            // braces and the declaration wait for text(), when the number of rows is known.
            const auto banks = DisplayBanks(m_request.display, displayBytes);
            for (std::size_t bank = 0; bank < banks.size(); ++bank) {
                std::string &table = m_banks[bank];
                // The comma comes before every row but the first, so a bank's text never ends in
                // one and can be closed after any frame.
                table += m_frames == 1 ? "{" : ",{";
                for (std::size_t i = 0; i < banks[bank].size(); ++i) {
                    if (i > 0)
                        table += ',';
                    AppendTableValue(table, banks[bank][i], m_request.base);
                }
                table += '}';
            }
        }
        return;
    // One element of the outer array or list for each frame. Xbm and Gfx are listed to complete
    // the switch; AnimationProblem refuses them before a frame gets here.
    case CodeForm::MicroPython:
    case CodeForm::Stdint:
    case CodeForm::Arduino:
    case CodeForm::Xbm:
    case CodeForm::Gfx: {
        const bool python = m_request.form == CodeForm::MicroPython;
        m_text += (python ? "    # quadro " : "    // quadro ") + index +
                  (python ? "\r\n    bytearray((\r\n" : "\r\n    {\r\n");
        // The values go one level deeper than the frame's braces. No comma is added after the last
        // value, since the frame closes right after it.
        AppendValues(m_text, displayBytes, ValuesPerLine(m_request.display), m_request.base,
                     "        ");
        m_text += python ? "    )),\r\n" : "    },\r\n";
        return;
    }
    }
}

// With no frames the longest delay is taken as 0, because max_element would give the end iterator,
// which must not be read. The frame count then brings its own message.
std::optional<std::string> AnimationText::problem() const {
    const int longest = m_delays.empty() ? 0 : *std::max_element(m_delays.begin(), m_delays.end());
    return AnimationProblem(m_request, m_delta, m_frames, longest);
}

namespace {

// The C forms' and MicroPython's comment, the form's own sentences after the layout.
std::string Comment(const ConversionRequest &request, std::size_t frames, const std::string &rest) {
    // The block comment of the stdint and arduino forms is opened here but not closed: text() may
    // still add sample lines to it and then writes the closing mark. The other forms mark each
    // line by itself and need no end.
    const char *first = request.form == CodeForm::MicroPython ? "# "
                        : IsCTables(request)                  ? "// "
                        : IsAssembler(request)                ? "; "
                                                              : "/* ";
    const char *next = request.form == CodeForm::MicroPython ? "# "
                       : IsCTables(request)                  ? "// "
                       : IsAssembler(request)                ? "; "
                                                             : " * ";
    return Wrapped(first, next, Opening(request.display, frames) + rest);
}

} // namespace

// Changes no member, so calling it twice gives the same code. The parts it makes itself, the
// closing step above all, stay in locals and never join m_text.
std::string AnimationText::text() const {
    const ConversionRequest &request = m_request;
    const DisplayDescription &display = request.display;
    const std::string name = NameOf(request);
    const std::string frames = std::to_string(m_frames);
    // A constant as C and assembler write constants, whatever the case of the name.
    std::string count = name;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char may hold.
    for (char &c : count)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    count += "_QUADROS";
    const std::string bytes = std::to_string(DisplayByteCount(display));
    const std::string last = std::to_string(m_frames - 1);
    // Decided once for all forms, so the array's type, the flash macro and the comment that names
    // it agree.
    const bool longDelays = NeedsLongDelays(m_delays);
    const std::string delayType = longDelays ? "uint32_t" : "uint16_t";

    // The delta stream's last step, back to the first frame, and its size.
    std::vector<std::uint8_t> loop;
    // After the last add, m_previous is the last frame, so this step leads from it to the first.
    // With a single frame both are the same and the step is just 0xFF.
    if (m_delta)
        AppendDeltaStep(loop, display, m_previous, m_first);
    // Raw leaves before the line-end change at the bottom, which would damage picture bytes that
    // happen to equal CR LF. It has no comment and no delays either.
    if (request.form == CodeForm::Raw)
        return m_text + std::string(loop.begin(), loop.end());
    // The frames' values are most of the text: they are copied once, into it.
    std::string loopValues;
    // The number is one past the last frame, which StepName reads as the way back.
    if (m_delta)
        AppendStreamValues(loopValues, request, loop, StepName(m_frames + 1, m_frames));
    // Without delta loopValues is empty, so the same call serves both layouts.
    const auto appendStream = [&](std::string &text) {
        text += m_text;
        text += loopValues;
    };
    // Two frames of 504 bytes that differ in one byte give 504 + 5 + 5 = 514: each step is three
    // bytes of run, the changed byte and the 0xFF.
    const std::string streamSize = std::to_string(m_streamBytes + loop.size());
    const std::string changes = name + "_mudancas";

    std::string text;
    // The extra 16 KB leaves room for the comment and the declarations around the values.
    text.reserve(m_text.size() + loopValues.size() + 16 * 1024);
    switch (request.form) {
    case CodeForm::Stdint:
    case CodeForm::Arduino:
    case CodeForm::Xbm:
    case CodeForm::Gfx: {
        const bool flash = request.form == CodeForm::Arduino;
        const std::string flashWord = flash ? " PROGMEM" : "";
        std::string rest =
            m_delta ? DeltaFacts(display, changes, name + "_atrasos[0] milissegundos",
                                 name + "_atrasos[k] milissegundos")
                    : PlayFrames(name + "[k]", name + "_atrasos[k] milissegundos", count + " - 1");
        // The sentence ends in a colon because the sample lines follow it, and it names the macro
        // that matches the delays' width.
        if (flash)
            rest += " Fica na memória de programa (flash): leia cada byte com pgm_read_byte e "
                    "cada atraso com " +
                    std::string(longDelays ? "pgm_read_dword" : "pgm_read_word") +
                    ", e não direto (no AVR, " + name +
                    "_atrasos[k] leria a RAM no mesmo endereço):";
        text += Comment(request, m_frames, rest);
        // These lines are added after Comment has wrapped its text, so the code in them keeps its
        // own line breaks.
        if (flash)
            text += (m_delta ? " *     uint8_t valor = pgm_read_byte(&" + changes + "[i]);\r\n"
                             : " *     uint8_t coluna = pgm_read_byte(&" + name + "[k][i]);\r\n") +
                    " *     " + delayType +
                    " atraso = " + (longDelays ? "pgm_read_dword(&" : "pgm_read_word(&") + name +
                    "_atrasos[k]);\r\n";
        // Closes the comment that Comment left open, in both forms.
        text += " */\r\n";
        text += flash ? std::string(kFlashBlock) + (longDelays ? kFlashDwordBlock : kFlashWordBlock)
                      : std::string("#include <stdint.h>\r\n");
        text += "\r\n#define " + count + " " + frames + "\r\n\r\n";
        // The stream has one dimension and a size in bytes; whole frames have one row for each
        // frame, its length the display's byte count.
        if (m_delta)
            text += "const uint8_t " + changes + "[" + streamSize + "]" + flashWord + " = {\r\n";
        else
            text +=
                "const uint8_t " + name + "[" + count + "][" + bytes + "]" + flashWord + " = {\r\n";
        appendStream(text);
        text += "};\r\n";
        // The delays have one entry for each frame even with delta: the closing step has none,
        // because it shows frame 0 again with frame 0's delay.
        text += "\r\n" + Wrapped("", "    ",
                                 "const " + delayType + " " + name + "_atrasos[" + count + "]" +
                                     flashWord + " = {" + DelayList(m_delays, ", ") + "};");
        break;
    }
    case CodeForm::MicroPython: {
        const std::string format = FramebufFormat(display.run);
        const std::string size =
            std::to_string(display.width) + ", " + std::to_string(display.height);
        // Both branches write a sample player that matches the data below it, so a change in the
        // stream's layout has to be made in the sample too.
        if (m_delta) {
            const DeltaLines lines = DeltaLinesOf(display);
            const std::string lineBytes = std::to_string(lines.bytes);
            // The sample shows the first frame, then applies one step before each next. It starts
            // p after the first frame's bytes and computes a run's place as line × line bytes +
            // column, as ApplyDeltaStep does. When k comes back to 0 the closing step has just
            // restored the first frame, so p returns to the first step.
            text += Comment(request, m_frames,
                            DeltaFacts(display, changes, name + "_atrasos[0] milissegundos",
                                       name + "_atrasos[k] milissegundos") +
                                " É o formato framebuf." + format +
                                " (tela é o framebuf do seu "
                                "display):") +
                    "#     import framebuf, time\r\n"
                    "#     quadro = bytearray(" +
                    changes + "[:" + bytes +
                    "])\r\n"
                    "#     fb = framebuf.FrameBuffer(quadro, " +
                    size + ", framebuf." + format +
                    ")\r\n"
                    "#     p, k = " +
                    bytes +
                    ", 0\r\n"
                    "#     while True:\r\n"
                    "#         tela.blit(fb, 0, 0)\r\n"
                    "#         tela.show()\r\n"
                    "#         time.sleep_ms(" +
                    name +
                    "_atrasos[k])\r\n"
                    "#         while " +
                    changes +
                    "[p] != 0xFF:\r\n"
                    "#             i = " +
                    changes + "[p] * " + lineBytes + " + " + changes +
                    "[p + 1]\r\n"
                    "#             n = " +
                    changes +
                    "[p + 2]\r\n"
                    "#             quadro[i:i + n] = " +
                    changes +
                    "[p + 3:p + 3 + n]\r\n"
                    "#             p += 3 + n\r\n"
                    "#         p, k = p + 1, (k + 1) % len(" +
                    name +
                    "_atrasos)\r\n"
                    "#         if k == 0:\r\n"
                    "#             p = " +
                    bytes +
                    "\r\n"
                    "\r\n" +
                    changes + " = bytes((\r\n";
            // The double parentheses make one tuple for bytes() to take, and the comma after the
            // last value is allowed there.
            appendStream(text);
            text += "))\r\n";
        } else {
            // The player wraps each bytearray in a FrameBuffer once, before the loop, and the
            // frames are then only drawn, not copied or rebuilt.
            text += Comment(request, m_frames,
                            " Cada quadro é um bytearray no formato framebuf." + format + "." +
                                PlayFrames(name + "[k]", name + "_atrasos[k] milissegundos",
                                           "len(" + name + ") - 1") +
                                " Com tela, o framebuf do seu display:") +
                    "#     import framebuf, time\r\n"
                    "#     quadros = [framebuf.FrameBuffer(q, " +
                    size + ", framebuf." + format + ") for q in " + name +
                    "]\r\n"
                    "#     while True:\r\n"
                    "#         for k in range(len(quadros)):\r\n"
                    "#             tela.blit(quadros[k], 0, 0)\r\n"
                    "#             tela.show()\r\n"
                    "#             time.sleep_ms(" +
                    name +
                    "_atrasos[k])\r\n"
                    "\r\n" +
                    name + " = [\r\n";
            appendStream(text);
            text += "]\r\n";
        }
        // A tuple of one value needs its comma.
        text += "\r\n" + Wrapped("", "    ",
                                 name + "_atrasos = (" + DelayList(m_delays, ", ") +
                                     (m_frames == 1 ? ",)" : ")"));
        break;
    }
    case CodeForm::Tables: {
        // Counted from the display rather than from m_banks, which is empty for assembler and for
        // delta.
        const std::size_t banks = BankCount(display);
        const std::string bankWords = InPages(display.run) ? "banco" : "grupo de 8 linhas";
        if (IsAssembler(request)) {
            // The bank register counts from 0 while the table names count from 1: with six banks
            // the range reads 0 to 5 and the names end in _1 to _6.
            const std::string range = "(0 a " + std::to_string(banks - 1) + ")";
            std::string rest;
            if (m_delta)
                rest = " A tabela " + changes + " é lida um byte por vez pela rotina " + name +
                       "_le, que dá em W o byte na posição de 16 bits em \"posicao_alta\" e "
                       "\"posicao_baixa\", onde quer que a tabela fique, e volta com PCLATH na "
                       "sua própria página; ela usa também \"salto_baixo\": declare os três "
                       "registradores no firmware." +
                       DeltaFacts(display, changes, "o atraso do quadro 0", "o do quadro k");
            else
                rest = " As tabelas " + name + "_K_1 a " + name + "_K_" + std::to_string(banks) +
                       " são as do quadro K (1 a " + frames + "), uma por " + bankWords +
                       ", de cima para baixo. A rotina " + name +
                       " dá em W o byte do quadro em \"quadro\" (0 a " + last + "), do " +
                       bankWords + " em \"banco\" " + range +
                       " e da coluna em \"coluna\", onde quer que as tabelas fiquem, e volta "
                       "com PCLATH na sua própria página; ela usa também \"salto_alto\" e "
                       "\"salto_baixo\": declare os cinco registradores no firmware." +
                       PlayFrames("o quadro com k em \"quadro\"", "os milissegundos do seu atraso",
                                  last);
            // Common to both layouts, because the delay tables are the same with and without
            // delta.
            rest += " O atraso do quadro em \"quadro\", em milissegundos, tem o byte alto em " +
                    name + "_atraso_alto e o baixo em " + name +
                    "_atraso_baixo (PCLATH fica com a página da tabela).";
            text +=
                Comment(request, m_frames, rest) + "\r\n" + count + " EQU ." + frames + "\r\n\r\n";
            // The stream is one long table, written right after its reader and closed before the
            // delay tables start. Whole frames are many separate tables, so they come last, after
            // the dispatch and the delays.
            if (m_delta) {
                text += AssemblerStreamReader(name);
                appendStream(text);
                text += kAssemblerTableEnd;
                text += AssemblerDelayTables(name, m_delays);
            } else {
                text += AssemblerFrameDispatch(name, m_frames, banks);
                text += AssemblerDelayTables(name, m_delays);
                appendStream(text);
            }
            break;
        }
        // Hides the outer delayType for this form, whose C uses plain types: unsigned int is sure
        // to hold 65535, and a longer delay needs unsigned long.
        const std::string delayType = longDelays ? "unsigned long" : "unsigned int";
        // The sample index shows the order of the dimensions: the frame first, then the column,
        // with the bank in the table's name.
        std::string rest =
            m_delta ? DeltaFacts(display, changes, name + "_atrasos[0] milissegundos",
                                 name + "_atrasos[k] milissegundos")
                    : " Uma tabela por " + bankWords + ", de cima para baixo (" + name + "1 a " +
                          name + std::to_string(banks) + "), com uma linha por quadro: " + name +
                          "1[k][c] é o byte da coluna c do " + bankWords +
                          " de cima no quadro de índice k." +
                          PlayFrames(name + "1[k] a " + name + std::to_string(banks) + "[k]",
                                     name + "_atrasos[k] milissegundos", count + " - 1");
        text +=
            Comment(request, m_frames, rest) + "\r\n#define " + count + " " + frames + "\r\n\r\n";
        // The closing step holds at least its 0xFF, so there is always a comma to take off. It
        // must go before appendStream copies loopValues.
        if (m_delta) {
            // The tables' values end with a comma, which the last one does without.
            loopValues.pop_back();
            text += "char const " + changes + "[" + streamSize + "]={";
            appendStream(text);
            text += "};\r\n\r\n";
        } else {
            // The width of each bank comes from splitting a frame of zeros, by the same call that
            // split the real frames in add, so bounds and rows agree.
            const auto sizes =
                DisplayBanks(display, std::vector<std::uint8_t>(DisplayByteCount(display)));
            for (std::size_t bank = 0; bank < banks; ++bank)
                text += "char const " + name + std::to_string(bank + 1) + "[" + frames + "][" +
                        std::to_string(sizes[bank].size()) + "]={" + m_banks[bank] + "};\r\n\r\n";
        }
        // Follows the tables in either layout, with one delay for each frame in the order they
        // were added.
        text += delayType + " const " + name + "_atrasos[" + frames + "]={" +
                DelayList(m_delays, ",") + "};\r\n";
        break;
    }
    // Raw has returned above; the case only completes the switch.
    case CodeForm::Raw:
        break;
    }
    // Everything is built with CR LF and changed once here, so no branch has to know which line
    // end was asked for.
    if (request.lfLineEnds)
        return WithLfLineEnds(text);
    return text;
}

// The frame number is printed as given, so the caller counts from 1. The line ends with LF
// whatever line ends the request asks for.
std::string FramePreviewHeading(std::size_t frame, std::size_t frames, int delayMs) {
    return "quadro " + std::to_string(frame) + " de " + std::to_string(frames) + ": " +
           std::to_string(delayMs) + " ms\n";
}

} // namespace velabrin
