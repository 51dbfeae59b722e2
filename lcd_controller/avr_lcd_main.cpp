// Runs an AVR demo firmware on simavr's ATmega328P and prints what its display would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte: the LCD of
// firmware/avr/demo.c, or with --display an OLED of firmware/avr/oled.c; with --quadros, what
// the LCD showed at each frame's end mark of firmware/avr/animacao.c, checked against --frames
// --preview.

#include "avr_simulation.h"
#include "display_catalog.h"
#include "frame_capture.h"
#include "lcd_report.h"
#include "ssd1306.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The OLEDs of the display list the model takes, by their --display word.
std::optional<velabrin::Ssd1306> OledNamed(std::string_view word) {
    using velabrin::Ssd1306;
    // Both tests must pass: the word is in the display catalogue and starts with one of the two
    // controller prefixes. A catalogue display with another prefix gives nullopt, just as an
    // unknown word does.
    const auto display = velabrin::DisplayNamed(word);
    const bool sh1106 = word.rfind("sh1106-", 0) == 0;
    if (!display || (!sh1106 && word.rfind("ssd1306-", 0) != 0))
        return std::nullopt;
    // The size and column offset come from the catalogue entry; only the chip is told from the
    // word's prefix.
    return Ssd1306(sh1106 ? Ssd1306::Chip::Sh1106 : Ssd1306::Chip::Ssd1306,
                   {display->width, display->height, display->columnOffset});
}

// Filters the catalogue through OledNamed itself, so the names listed in the help and in the error
// message are exactly those --display accepts.
std::string OledWords() {
    std::string words;
    for (const velabrin::DisplayDescription &display : velabrin::kDisplays)
        if (OledNamed(display.word))
            words += std::string(words.empty() ? "" : ", ") + display.word;
    return words;
}

// firmware/avr/animacao.c: F_CPU 8 MHz, the mark on PB4.
constexpr std::uint64_t kAvrCyclesPerMs = 8000;
constexpr int kMarkBit = 4;

// Prints the reader's problem here, so the caller has only to turn nullopt into exit status 1.
std::optional<std::vector<velabrin::FramePreview>> ReadPreviews(const char *path) {
    std::vector<velabrin::FramePreview> frames;
    if (const auto problem = velabrin::ReadFramePreviewFile(path, frames)) {
        std::cerr << "velabrin-avr-lcd: " << *problem << '\n';
        return std::nullopt;
    }
    return frames;
}

} // namespace

// Standard output carries only the preview, so that it can be compared byte for byte; help,
// errors, warnings and simulator messages go to standard error. Bad usage exits with 2, a failed
// run or check with 1.
int main(int argc, char **argv) {
    using velabrin::AvrEnd;
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    const bool withDisplay = argc == 4 && std::strcmp(argv[1], "--display") == 0;
    const bool frames = argc == 4 && std::strcmp(argv[1], "--quadros") == 0;
    // Each mode takes exactly one operand before the program, so only argc 2 and argc 4 are valid.
    // A lone "--help" also has argc 2 and has to be told apart before it is taken for a file name.
    if (help || (argc != 2 && !withDisplay && !frames)) {
        std::cerr << "Uso: velabrin-avr-lcd [--display NOME] PROGRAMA.elf\n"
                     "     velabrin-avr-lcd --quadros PREVIA PROGRAMA.elf\n\n"
                     "Roda no ATmega328P simulado pelo simavr o programa que o avr-gcc compilou\n"
                     "de firmware/avr/demo.c (o LCD em PB0 RES, PB1 SCE, PB2 D/C, PB3 SDIN, PB5\n"
                     "SCLK) ou, com --display, de firmware/avr/oled.c (o OLED em PB0 RES, PB1 CS,\n"
                     "PB2 DC, PB3 D1, PB5 D0), e mostra o que o display exibe (# aceso, .\n"
                     "apagado), como velabrin-convert --preview.\n\n"
                     "  --display NOME    o OLED: "
                  << OledWords()
                  << "\n"
                     "  --quadros PREVIA  o programa de firmware/avr/animacao.c: mostra o LCD a\n"
                     "                    cada pulso de PB4 (o fim de um quadro), e cada um deve\n"
                     "                    ser o quadro seguinte de PREVIA (de velabrin-convert\n"
                     "                    --frames --preview), ter esperado o tempo dele (2 % e\n"
                     "                    1 ms de folga) e voltar ao primeiro depois do último\n\n"
                     "Saída: 0 o programa terminou e o display recebeu tudo como o controlador\n"
                     "espera, 1 programa ilegível, que não terminou ou problemas no que ele\n"
                     "mandou ao display (listados na saída de erros).\n";
        return help ? 0 : 2;
    }
    std::optional<velabrin::Ssd1306> oled;
    if (withDisplay) {
        oled = OledNamed(argv[2]);
        if (!oled) {
            std::cerr << "velabrin-avr-lcd: --display " << argv[2]
                      << " não é um OLED que o simulador conheça (" << OledWords() << ")\n";
            return 2;
        }
    }
    std::optional<std::vector<velabrin::FramePreview>> previews;
    velabrin::AvrRunOptions options;
    if (frames) {
        previews = ReadPreviews(argv[2]);
        if (!previews)
            return 1;
        // Set only for --quadros. Otherwise the mark stays at -1 and marksToStop at 0, and the run
        // ends by sleep, crash or cycle limit.
        options.wiring.mark = kMarkBit;
        options.marksToStop = velabrin::MarksToPlay(previews->size());
        // The limit is worked out from the previews, because an animation does not end by itself
        // and its length depends on the frames to be played.
        options.cycleLimit = velabrin::AnimationCycleLimit(*previews, kAvrCyclesPerMs);
    }
    // The last argument is the ELF file in every accepted form: argv[1] alone, or argv[3] after an
    // option and its operand.
    const velabrin::AvrRun run = velabrin::RunAvrFirmware(argv[argc - 1], options);
    if (!run.error.empty()) {
        std::cerr << "velabrin-avr-lcd: " << run.error << '\n';
        return 1;
    }
    std::vector<std::string> errors;
    if (frames) {
        // A new LCD model, because run.lcd has already taken every change and holds the final
        // state; the capture needs one to replay the changes up to each mark.
        velabrin::Pcd8544 lcd;
        const velabrin::AnimationCheck check = velabrin::CheckAnimation(
            *previews, velabrin::CaptureFrames(run.changes, run.marks, lcd), kAvrCyclesPerMs);
        std::cout << check.shown;
        errors = check.errors;
    } else {
        // The run fed its changes to an LCD model only. The OLED takes the same recorded changes
        // now, before its preview and its report are asked for.
        if (oled)
            oled->apply(run.changes);
        std::cout << (oled ? oled->preview() : run.lcd.preview());
    }

    // These are shown but do not affect the exit status.
    for (const std::string &message : run.simulatorMessages)
        std::cerr << "velabrin-avr-lcd: simavr: " << message << '\n';
    bool fine = true;
    switch (run.end) {
    case AvrEnd::Slept:
        // Sleeping with interrupts off is how the demos finish, but in an animation it means that
        // playback stopped before the wanted marks.
        if (frames) {
            std::cerr << "velabrin-avr-lcd: o programa dormiu no ciclo " << run.cycles
                      << ", e uma animação toca sem parar\n";
            fine = false;
        }
        break;
    case AvrEnd::Marked:
        break;
    case AvrEnd::CycleLimit:
        if (frames)
            std::cerr << "velabrin-avr-lcd: a simulação parou no limite de " << run.cycles
                      << " ciclos\n";
        else
            std::cerr << "velabrin-avr-lcd: o programa não terminou em " << run.cycles
                      << " ciclos (não dormiu com as interrupções desligadas)\n";
        fine = false;
        break;
    case AvrEnd::Crashed:
        std::cerr << "velabrin-avr-lcd: o programa travou no ciclo " << run.cycles << '\n';
        fine = false;
        break;
    }
    // With --quadros this reports on run.lcd, which saw the whole run, and not on the model used
    // for the capture.
    const velabrin::LcdReport report =
        oled ? velabrin::ReportOn(*oled) : velabrin::ReportOn(run.lcd);
    // Appended to what the animation check found, so either source makes the exit status 1.
    // Warnings are printed but not counted.
    errors.insert(errors.end(), report.errors.begin(), report.errors.end());
    for (const std::string &error : errors)
        std::cerr << "velabrin-avr-lcd: " << error << '\n';
    for (const std::string &warning : report.warnings)
        std::cerr << "velabrin-avr-lcd: aviso: " << warning << '\n';
    fine = fine && errors.empty();
    return fine ? 0 : 1;
}
