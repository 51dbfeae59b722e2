#include "browser_copy.h"

#include "byte_source.h"
#include "exif_orientation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace velabrin {
namespace {

constexpr std::array<std::uint8_t, 6> kExifHeader = {'E', 'x', 'i', 'f', 0, 0};

bool StartsWithExifHeader(const std::vector<std::uint8_t> &bytes, std::size_t at, std::size_t end) {
    return end - at >= kExifHeader.size() &&
           std::memcmp(bytes.data() + at, kExifHeader.data(), kExifHeader.size()) == 0;
}

// Sets the orientation of the TIFF structure at [start, end) to upright; what it was, if the
// structure states one.
std::optional<Orientation> SetUpright(std::vector<std::uint8_t> &bytes, std::size_t start,
                                      std::size_t end) {
    MemoryByteSource source(bytes.data(), bytes.size());
    const auto found = FindExifOrientation(source, start, end - start);
    if (!found)
        return std::nullopt;
    std::uint8_t *value = bytes.data() + found->offset;
    const std::size_t width = found->fourBytes ? 4 : 2;
    std::memset(value, 0, width);
    value[found->bigEndian ? width - 1 : 0] = 1;
    return found->orientation;
}

std::uint16_t BigEndian16(const std::uint8_t *p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Start of frame: every SOFn but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool StartsFrame(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The segments before the first scan, as a decoder meets them; the marker walk stops at
// anything it cannot follow, leaving the rest as it is.
Orientation UprightJpeg(std::vector<std::uint8_t> &bytes, BrowserCopy &copy) {
    std::optional<Orientation> first;
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && bytes[at] == 0xFF) {
        const std::uint8_t marker = bytes[at + 1];
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        // Markers that stand alone, without a length.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        const std::size_t length = BigEndian16(&bytes[at + 2]);
        if (length < 2)
            break;
        const std::size_t start = at + 4;
        const std::size_t end = std::min(bytes.size(), at + 2 + length);
        // Precision, then the height and the width.
        if (StartsFrame(marker) && end - start >= 5 && copy.declaredWidth == 0) {
            copy.declaredHeight = BigEndian16(&bytes[start + 1]);
            copy.declaredWidth = BigEndian16(&bytes[start + 3]);
        }
        if (marker == 0xE1 && end - start > kExifHeader.size() &&
            StartsWithExifHeader(bytes, start, end)) {
            const auto was = SetUpright(bytes, start + kExifHeader.size(), end);
            // Our decoder reads the first Exif segment only, whatever it holds.
            if (!first)
                first = was.value_or(Orientation::Upright);
        }
        at += 2 + length;
    }
    return first.value_or(Orientation::Upright);
}

} // namespace

BrowserCopy MakeBrowserCopy(const std::uint8_t *data, std::size_t size, PictureKind kind) {
    BrowserCopy copy;
    copy.bytes.assign(data, data + size);
    const std::vector<std::uint8_t> &bytes = copy.bytes;
    if (kind == PictureKind::Jpeg) {
        copy.orientation = UprightJpeg(copy.bytes, copy);
    } else if (kind == PictureKind::Gif && bytes.size() >= 10) {
        // The logical screen, which the first frame is drawn on.
        copy.declaredWidth = bytes[6] | bytes[7] << 8;
        copy.declaredHeight = bytes[8] | bytes[9] << 8;
    }
    return copy;
}

} // namespace velabrin
