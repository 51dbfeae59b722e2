// Reads the pin log of a gpsim run of the demo firmware and prints what the LCD would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte.

#include "lcd_report.h"
#include "pcd8544.h"
#include "pin_trace.h"

#include <cstring>
#include <fstream>
#include <iostream>

int main(int argc, char **argv) {
    using velabrin::Pcd8544;
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::cerr << "Uso: velabrin-lcd-trace LOG\n\n"
                     "Lê o log que o gpsim gravou com \"log w portb\" e \"log w trisb\" ao rodar\n"
                     "firmware/demo.asm (o LCD em RB0 RES, RB1 SCE, RB2 D/C, RB3 SDIN, RB4\n"
                     "SCLK) e mostra o que o LCD exibe (# aceso, . apagado), como\n"
                     "velabrin-convert --preview.\n\n"
                     "Saída: 0 o LCD recebeu tudo como o controlador espera, 1 log ilegível ou\n"
                     "problemas no que o firmware mandou (listados na saída de erros).\n";
        return argc == 2 ? 0 : 2;
    }
    std::ifstream log(argv[1]);
    if (!log) {
        std::cerr << "velabrin-lcd-trace: não consegui abrir " << argv[1] << '\n';
        return 1;
    }
    const velabrin::PinTrace trace = velabrin::ReadGpsimLog(log);
    if (!trace.error.empty()) {
        std::cerr << "velabrin-lcd-trace: " << trace.error << '\n';
        return 1;
    }
    Pcd8544 lcd;
    lcd.apply(trace.changes);
    std::cout << lcd.preview();

    const velabrin::LcdReport report = velabrin::ReportOn(lcd);
    for (const std::string &error : report.errors)
        std::cerr << "velabrin-lcd-trace: " << error << '\n';
    for (const std::string &warning : report.warnings)
        std::cerr << "velabrin-lcd-trace: aviso: " << warning << '\n';
    const bool fine = report.errors.empty();
    return fine ? 0 : 1;
}
