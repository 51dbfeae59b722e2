// Runs the AVR demo firmware on simavr's ATmega328P and prints what the LCD would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte.

#include "avr_simulation.h"
#include "lcd_report.h"

#include <cstring>
#include <iostream>

int main(int argc, char **argv) {
    using velabrin::AvrEnd;
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "Uso: velabrin-avr-lcd PROGRAMA.elf\n\n"
                     "Roda no ATmega328P simulado pelo simavr o programa que o avr-gcc compilou\n"
                     "de firmware/avr/demo.c (o LCD em PB0 RES, PB1 SCE, PB2 D/C, PB3 SDIN, PB5\n"
                     "SCLK) e mostra o que o LCD exibe (# aceso, . apagado), como\n"
                     "velabrin-convert --preview.\n\n"
                     "Saída: 0 o programa terminou e o LCD recebeu tudo como o controlador\n"
                     "espera, 1 programa ilegível, que não terminou ou problemas no que ele\n"
                     "mandou ao LCD (listados na saída de erros).\n";
        return argc == 2 ? 0 : 2;
    }
    const velabrin::AvrRun run = velabrin::RunAvrFirmware(argv[1]);
    if (!run.error.empty()) {
        std::cerr << "velabrin-avr-lcd: " << run.error << '\n';
        return 1;
    }
    std::cout << run.lcd.preview();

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
    const velabrin::LcdReport report = velabrin::ReportOn(run.lcd);
    for (const std::string &error : report.errors)
        std::cerr << "velabrin-avr-lcd: " << error << '\n';
    for (const std::string &warning : report.warnings)
        std::cerr << "velabrin-avr-lcd: aviso: " << warning << '\n';
    fine = fine && report.errors.empty();
    return fine ? 0 : 1;
}
