// Runs an AVR demo firmware on simavr's ATmega328P and prints what its display would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte: the LCD of
// firmware/avr/demo.c, or with --display an OLED of firmware/avr/oled.c.

#include "avr_simulation.h"
#include "display_catalog.h"
#include "lcd_report.h"
#include "ssd1306.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The OLEDs of the display list the model takes, by their --display word.
std::optional<velabrin::Ssd1306> OledNamed(std::string_view word) {
    using velabrin::Ssd1306;
    const auto display = velabrin::DisplayNamed(word);
    const bool sh1106 = word.rfind("sh1106-", 0) == 0;
    if (!display || (!sh1106 && word.rfind("ssd1306-", 0) != 0))
        return std::nullopt;
    return Ssd1306(sh1106 ? Ssd1306::Chip::Sh1106 : Ssd1306::Chip::Ssd1306,
                   {display->width, display->height, display->columnOffset});
}

std::string OledWords() {
    std::string words;
    for (const velabrin::DisplayDescription &display : velabrin::kDisplays)
        if (OledNamed(display.word))
            words += std::string(words.empty() ? "" : ", ") + display.word;
    return words;
}

} // namespace

int main(int argc, char **argv) {
    using velabrin::AvrEnd;
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    const bool withDisplay = argc == 4 && std::strcmp(argv[1], "--display") == 0;
    if (help || (argc != 2 && !withDisplay)) {
        std::cerr << "Uso: velabrin-avr-lcd [--display NOME] PROGRAMA.elf\n\n"
                     "Roda no ATmega328P simulado pelo simavr o programa que o avr-gcc compilou\n"
                     "de firmware/avr/demo.c (o LCD em PB0 RES, PB1 SCE, PB2 D/C, PB3 SDIN, PB5\n"
                     "SCLK) ou, com --display, de firmware/avr/oled.c (o OLED em PB0 RES, PB1 CS,\n"
                     "PB2 DC, PB3 D1, PB5 D0), e mostra o que o display exibe (# aceso, .\n"
                     "apagado), como velabrin-convert --preview.\n\n"
                     "  --display NOME  o OLED: "
                  << OledWords()
                  << "\n\n"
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
    const velabrin::AvrRun run = velabrin::RunAvrFirmware(argv[argc - 1]);
    if (!run.error.empty()) {
        std::cerr << "velabrin-avr-lcd: " << run.error << '\n';
        return 1;
    }
    if (oled)
        oled->apply(run.changes);
    std::cout << (oled ? oled->preview() : run.lcd.preview());

    for (const std::string &message : run.simulatorMessages)
        std::cerr << "velabrin-avr-lcd: simavr: " << message << '\n';
    bool fine = true;
    switch (run.end) {
    case AvrEnd::Slept:
        break;
    case AvrEnd::CycleLimit:
        std::cerr << "velabrin-avr-lcd: o programa não terminou em " << run.cycles
                  << " ciclos (não dormiu com as interrupções desligadas)\n";
        fine = false;
        break;
    case AvrEnd::Crashed:
        std::cerr << "velabrin-avr-lcd: o programa travou no ciclo " << run.cycles << '\n';
        fine = false;
        break;
    }
    const velabrin::LcdReport report =
        oled ? velabrin::ReportOn(*oled) : velabrin::ReportOn(run.lcd);
    for (const std::string &error : report.errors)
        std::cerr << "velabrin-avr-lcd: " << error << '\n';
    for (const std::string &warning : report.warnings)
        std::cerr << "velabrin-avr-lcd: aviso: " << warning << '\n';
    fine = fine && report.errors.empty();
    return fine ? 0 : 1;
}
