#include "exif_orientation.h"

#include <array>
#include <optional>

namespace velabrin {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;
constexpr std::uint64_t kEntrySize = 12;

// TIFF states its byte order in its first two bytes, "II" (Intel, little-endian) or "MM"
// (Motorola, big-endian); every later number follows it.
class TiffNumbers {
public:
    explicit TiffNumbers(bool bigEndian) : m_bigEndian(bigEndian) {}

    std::uint16_t u16(const std::uint8_t *p) const {
        return static_cast<std::uint16_t>(m_bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    }
    std::uint32_t u32(const std::uint8_t *p) const {
        const std::uint32_t high = u16(m_bigEndian ? p : p + 2);
        const std::uint32_t low = u16(m_bigEndian ? p + 2 : p);
        return high << 16 | low;
    }

private:
    bool m_bigEndian;
};

} // namespace

std::optional<ExifOrientationValue> FindExifOrientation(ByteSource &source, std::uint64_t offset,
                                                        std::uint64_t size) {
    std::array<std::uint8_t, 8> header{};
    if (size < header.size() || !source.read(offset, header.data(), header.size()))
        return std::nullopt;
    const bool bigEndian = header[0] == 'M' && header[1] == 'M';
    if (!bigEndian && !(header[0] == 'I' && header[1] == 'I'))
        return std::nullopt;
    const TiffNumbers numbers(bigEndian);
    if (numbers.u16(&header[2]) != 42)
        return std::nullopt;

    // The first image directory: a count, then that many 12-byte entries of tag, type, count and
    // a value that fits four bytes or else the offset of one. All of it must lie inside `size`.
    const std::uint64_t directory = numbers.u32(&header[4]);
    std::array<std::uint8_t, 2> countBytes{};
    if (directory > size - countBytes.size() ||
        !source.read(offset + directory, countBytes.data(), countBytes.size()))
        return std::nullopt;
    const std::uint64_t entries = numbers.u16(countBytes.data());
    const std::uint64_t first = directory + countBytes.size();
    for (std::uint64_t i = 0; i < entries && first + (i + 1) * kEntrySize <= size; ++i) {
        const std::uint64_t at = offset + first + i * kEntrySize;
        std::array<std::uint8_t, kEntrySize> entry{};
        if (!source.read(at, entry.data(), entry.size()))
            return std::nullopt;
        if (numbers.u16(&entry[0]) != kOrientationTag)
            continue;
        const std::uint16_t type = numbers.u16(&entry[2]);
        if (numbers.u32(&entry[4]) < 1 || (type != kShort && type != kLong))
            return std::nullopt;
        const std::uint32_t value =
            type == kShort ? numbers.u16(&entry[8]) : numbers.u32(&entry[8]);
        if (value < 1 || value > 8)
            return std::nullopt;
        return ExifOrientationValue{static_cast<Orientation>(value), at + 8, bigEndian,
                                    type == kLong};
    }
    return std::nullopt;
}

Orientation ReadExifOrientation(ByteSource &source, std::uint64_t offset, std::uint64_t size) {
    const auto found = FindExifOrientation(source, offset, size);
    return found ? found->orientation : Orientation::Upright;
}

} // namespace velabrin
