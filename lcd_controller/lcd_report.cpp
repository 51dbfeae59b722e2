/*
 * Turns the final state of an LCD or OLED model into errors and warnings, starting from the
 * problems the model noted while it ran and adding what only shows at the end of a run, so it is
 * to be called after the last pin change.
 */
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
    // In power-down or blank mode nothing shows whatever Vop is, so the warning would only mislead
    // there.
    if (!lcd.powerDown() && lcd.mode() != Pcd8544::Mode::Blank && lcd.vop() == 0)
        report.warnings.push_back("Vop = 0, o vidro fica sem tensão e nada aparece");
    return report;
}

LcdReport ReportOn(const Ssd1306 &oled) {
    LcdReport report;
    report.errors = oled.problems();
    if (!oled.wasReset())
        report.errors.push_back("o OLED não recebeu um pulso de reset (RES em 0 e de volta a 1)");
    const OledGlass &glass = oled.glass();
    // A byte of RAM holds eight rows, so the height rounds up to whole pages: a glass of 128 × 64
    // gives 128 × 8 = 1024 bytes.
    if (oled.unwrittenBytes() != 0)
        report.warnings.push_back(std::to_string(oled.unwrittenBytes()) + " dos " +
                                  std::to_string(glass.width * ((glass.height + 7) / 8)) +
                                  " bytes da RAM sob o vidro não foram escritos");
    if (!oled.displayOn())
        report.warnings.push_back("a tela ficou desligada (falta o comando 0xAF)");
    else if (!oled.supplyOn())
        report.warnings.push_back(oled.chip() == Ssd1306::Chip::Sh1106
                                      ? "o conversor DC-DC ficou desligado (0xAD 0x8B o liga): "
                                        "o vidro fica apagado"
                                      : "a bomba de carga ficou desligada (0x8D 0x14 a liga): o "
                                        "vidro fica apagado");
    return report;
}

} // namespace velabrin
