#include "lcd_report.h"

namespace velabrin {

LcdReport ReportOn(const Pcd8544 &lcd) {
    LcdReport report;
    report.errors = lcd.problems();
    if (!lcd.wasReset())
        report.errors.push_back("o LCD não recebeu um pulso de reset (RES em 0 e de volta a 1)");
    if (lcd.unwrittenBytes() != 0)
        report.warnings.push_back(std::to_string(lcd.unwrittenBytes()) +
                                  " dos 504 bytes da RAM do LCD não foram escritos");
    if (!lcd.powerDown() && lcd.mode() != Pcd8544::Mode::Blank && lcd.vop() == 0)
        report.warnings.push_back("Vop = 0, o vidro fica sem tensão e nada aparece");
    return report;
}

} // namespace velabrin
