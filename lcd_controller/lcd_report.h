#pragma once

#include "pcd8544.h"
#include "ssd1306.h"

#include <string>
#include <vector>

namespace velabrin {

// What a demo firmware's run left the LCD with, as velabrin-lcd-trace and velabrin-avr-lcd say
// it: an error means the picture showed by chance or not at all; a warning is worth a look.
struct LcdReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

[[nodiscard]] LcdReport ReportOn(const Pcd8544 &lcd);
[[nodiscard]] LcdReport ReportOn(const Ssd1306 &oled);

} // namespace velabrin
