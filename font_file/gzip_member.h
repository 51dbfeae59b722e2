#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velabrin {

// X11's bitmap fonts come as .pcf.gz, and FreeType would inflate them itself, as a stream of
// unknown length read on demand: a small file could then make it inflate gigabytes to reach an
// offset a table claims. So the loader inflates them first, bounded, and hands FreeType plain
// bytes whose length it knows.
bool StartsAsGzip(const std::vector<std::uint8_t> &bytes);

// The magic of compress's .Z, which FreeType would likewise inflate on demand.
bool StartsAsCompress(const std::vector<std::uint8_t> &bytes);

enum class GzipOutcome {
    Inflated,
    Damaged, // not a gzip member, or one that ends early
    TooLarge // inflates past the bound
};

// The first gzip member of `bytes`, inflated into `inflated`, at most `largest` bytes of it.
[[nodiscard]] GzipOutcome InflateGzip(const std::vector<std::uint8_t> &bytes, std::size_t largest,
                                      std::vector<std::uint8_t> &inflated);

} // namespace velabrin
