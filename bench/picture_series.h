#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velabrin::bench {

// Writes `count` different 85 × 49 bitmaps, f0000.bmp, f0001.bmp, ..., into the folder, the
// same ones on every run, and returns their paths in order; nothing when one cannot be written.
// Half are 1-bit, as drawings for the display are; the rest are 4-, 8- and 24-bit. Their
// colours fall on both sides of each threshold the conversion applies, so two programs that
// compute the banks agree on them only if they agree on every rule.
std::vector<std::string> WritePictureSeries(const std::filesystem::path &folder, int count);

} // namespace velabrin::bench
