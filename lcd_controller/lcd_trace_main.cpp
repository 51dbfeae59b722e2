// Reads the pin log of a gpsim run of the demo firmware and prints what the LCD would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte; with
// --quadros, what it showed at each frame's end mark of firmware/animacao.asm, checked against
// --frames --preview.

#include "frame_capture.h"
#include "lcd_report.h"
#include "pcd8544.h"
#include "pin_trace.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

// firmware/animacao.asm's crystal of 4 MHz: an instruction cycle a microsecond.
constexpr std::uint64_t kPicCyclesPerMs = 1000;
constexpr int kMarkBit = 5; // RB5

// Prints the reason itself, so the caller only has to turn an empty result into exit code 1; a
// result that is present holds at least one frame, which AnimationCycleLimit needs for its modulo.
std::optional<std::vector<velabrin::FramePreview>> ReadPreviews(const char *path) {
    std::vector<velabrin::FramePreview> frames;
    if (const auto problem = velabrin::ReadFramePreviewFile(path, frames)) {
        std::cerr << "velabrin-lcd-trace: " << *problem << '\n';
        return std::nullopt;
    }
    return frames;
}

} // namespace

int main(int argc, char **argv) {
    using velabrin::Pcd8544;
    // Both options count only with their exact number of arguments; a single argument is taken as
    // the log's path unless it is --help.
    const bool frames = argc == 4 && std::strcmp(argv[1], "--quadros") == 0;
    const bool limit = argc == 3 && std::strcmp(argv[1], "--limite") == 0;
    // The argc test has to stand first: with no arguments argv[1] is a null pointer, and strcmp
    // must not see it.
    if ((argc != 2 && !frames && !limit) || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "Uso: velabrin-lcd-trace LOG\n"
                     "     velabrin-lcd-trace --quadros PREVIA LOG\n"
                     "     velabrin-lcd-trace --limite PREVIA\n\n"
                     "Lê o log que o gpsim gravou com \"log w portb\" e \"log w trisb\" ao rodar\n"
                     "firmware/demo.asm (o LCD em RB0 RES, RB1 SCE, RB2 D/C, RB3 SDIN, RB4\n"
                     "SCLK) e mostra o que o LCD exibe (# aceso, . apagado), como\n"
                     "velabrin-convert --preview.\n\n"
                     "  --quadros PREVIA  o log de firmware/animacao.asm: mostra o LCD a cada\n"
                     "                    pulso de RB5 (o fim de um quadro), e cada um deve ser o\n"
                     "                    quadro seguinte de PREVIA (de velabrin-convert --frames\n"
                     "                    --preview), ter esperado o tempo dele (2 % e 1 ms de\n"
                     "                    folga) e voltar ao primeiro depois do último\n"
                     "  --limite PREVIA   os ciclos em que essa simulação deve terminar\n\n"
                     "Saída: 0 o LCD recebeu tudo como o controlador espera, 1 log ilegível ou\n"
                     "problemas no que o firmware mandou (listados na saída de erros).\n";
        // With a single argument only --help gets here, and that is a success; every other way in
        // is a usage mistake.
        return argc == 2 ? 0 : 2;
    }
    std::optional<std::vector<velabrin::FramePreview>> previews;
    if (frames || limit) {
        previews = ReadPreviews(argv[2]);
        if (!previews)
            return 1;
    }
    if (limit) {
        std::cout << velabrin::AnimationCycleLimit(*previews, kPicCyclesPerMs) << '\n';
        return 0;
    }
    // The log is the last argument in both remaining forms, LOG alone and --quadros PREVIA LOG.
    const char *const path = argv[argc - 1];
    std::ifstream log(path);
    if (!log) {
        std::cerr << "velabrin-lcd-trace: não consegui abrir " << path << '\n';
        return 1;
    }
    velabrin::LcdWiring wiring;
    // Without --quadros the mark stays -1 and the trace collects no marks.
    if (frames)
        wiring.mark = kMarkBit;
    const velabrin::PinTrace trace = velabrin::ReadGpsimLog(log, wiring);
    // A trace that failed may still hold the changes read before the bad line, so the error
    // decides, not the contents.
    if (!trace.error.empty()) {
        std::cerr << "velabrin-lcd-trace: " << trace.error << '\n';
        return 1;
    }
    Pcd8544 lcd;
    std::vector<std::string> errors;
    // CaptureFrames runs while CheckAnimation's arguments are evaluated, and it feeds lcd the
    // whole trace; the report further down therefore sees the same final state as after the plain
    // branch.
    if (frames) {
        const velabrin::AnimationCheck check = velabrin::CheckAnimation(
            *previews, velabrin::CaptureFrames(trace.changes, trace.marks, lcd), kPicCyclesPerMs);
        std::cout << check.shown;
        errors = check.errors;
    } else {
        lcd.apply(trace.changes);
        std::cout << lcd.preview();
    }

    const velabrin::LcdReport report = velabrin::ReportOn(lcd);
    errors.insert(errors.end(), report.errors.begin(), report.errors.end());
    for (const std::string &error : errors)
        std::cerr << "velabrin-lcd-trace: " << error << '\n';
    for (const std::string &warning : report.warnings)
        std::cerr << "velabrin-lcd-trace: aviso: " << warning << '\n';
    // Animation errors and LCD errors weigh the same here; warnings alone were printed but leave
    // the exit code at 0.
    return errors.empty() ? 0 : 1;
}
