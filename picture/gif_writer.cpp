#include "gif_writer.h"

namespace velabrin {

GifWriter::GifWriter(std::int32_t width, std::int32_t height) : m_width(width), m_height(height) {}

void GifWriter::add(const Picture &, int) {}

std::vector<std::uint8_t> GifWriter::bytes() const {
    return {};
}

} // namespace velabrin
