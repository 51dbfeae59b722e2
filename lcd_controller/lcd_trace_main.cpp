// Reads the pin log of a gpsim run of the demo firmware and prints what the LCD would show, in
// velabrin-convert --preview's form, so that the two can be compared byte for byte.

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

    bool fine = lcd.problems().empty();
    for (const std::string &problem : lcd.problems())
        std::cerr << "velabrin-lcd-trace: " << problem << '\n';
    if (!lcd.wasReset()) {
        std::cerr << "velabrin-lcd-trace: o LCD não recebeu um pulso de reset (RES em 0 e "
                     "de volta a 1)\n";
        fine = false;
    }
    if (lcd.unwrittenBytes() != 0)
        std::cerr << "velabrin-lcd-trace: aviso: " << lcd.unwrittenBytes()
                  << " dos 504 bytes da RAM do LCD não foram escritos\n";
    if (!lcd.powerDown() && lcd.mode() != Pcd8544::Mode::Blank && lcd.vop() == 0)
        std::cerr << "velabrin-lcd-trace: aviso: Vop = 0, o vidro fica sem tensão e nada "
                     "aparece\n";
    return fine ? 0 : 1;
}
