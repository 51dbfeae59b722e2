#pragma once

#include "display_description.h"
#include "display_layout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velabrin {

// A picture as a display's pixels, row by row from the top: true where it is dark. Whether the
// display turns a dark pixel on depends on the conversion's inversion and on the display.
class DisplayPixels {
public:
    DisplayPixels() : DisplayPixels(kDisplayWidth, kDisplayHeight) {}
    DisplayPixels(int width, int height)
        : m_width(width), m_height(height),
          m_dark(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool dark(int x, int y) const { return m_dark[index(x, y)] != 0; }
    void setDark(int x, int y, bool dark) { m_dark[index(x, y)] = dark; }

    bool operator==(const DisplayPixels &other) const {
        return m_width == other.m_width && m_dark == other.m_dark;
    }
    bool operator!=(const DisplayPixels &other) const { return !(*this == other); }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_dark;
};

// The pixels a display's bytes stand for, read as a conversion with or without inversion wrote
// them; nothing when there are not exactly the display's count of bytes.
std::optional<DisplayPixels> DisplayFromBytes(const DisplayDescription &display,
                                              const std::vector<std::uint8_t> &bytes, bool invert);
// The same for the LPH7XXX: six banks of 84 column bytes.
std::optional<DisplayPixels> DisplayFromBytes(const std::vector<std::uint8_t> &bytes, bool invert);

// The bytes a display receives for these pixels (of the display's size): a dark pixel turns its
// pixel on, unless inverted; an e-paper panel's "on" is its 0 bit. Bits outside the glass are 0.
std::vector<std::uint8_t> DisplayBytesOf(const DisplayDescription &display,
                                         const DisplayPixels &pixels, bool invert);

// The picture whose conversion gives these pixels: an 84 × 49 1-bit bitmap, black on white.
// The conversion skips the picture's row 8, so display rows 8..47 sit one row lower and row 8
// is left white.
std::vector<std::uint8_t> EncodeDisplayBitmap(const DisplayPixels &pixels);
// The same for a display whose picture is read pixel for pixel: a bitmap of the pixels' size.
std::vector<std::uint8_t> EncodePixelsBitmap(const DisplayPixels &pixels);
// The bitmap whose conversion for `display` gives these pixels, by the display's mapping.
std::vector<std::uint8_t> EncodePictureFor(const DisplayDescription &display,
                                           const DisplayPixels &pixels);

// What the glass shows for a display's bytes: a line of `width` characters for each row, '#' for
// a pixel turned on (a 1 bit, or an e-paper panel's black 0 bit), '.' for off, each line ended by
// LF.
std::string PreviewText(const DisplayDescription &display, const std::vector<std::uint8_t> &bytes);
} // namespace velabrin
