#include "byte_source.h"

#include <cstring>
#include <limits>

namespace velabrin {

bool MemoryByteSource::read(std::uint64_t offset, void *destination, std::size_t count) {
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count > 0)
        std::memcpy(destination, m_data + offset, count);
    return true;
}

FileByteSource::FileByteSource(const std::filesystem::path &path)
    : m_stream(path, std::ios::binary) {
    if (!m_stream)
        return;
    m_stream.seekg(0, std::ios::end);
    const std::streamoff end = m_stream.tellg();
    if (end < 0)
        return;
    m_size = static_cast<std::uint64_t>(end);
    m_open = true;
}

bool FileByteSource::read(std::uint64_t offset, void *destination, std::size_t count) {
    if (!m_open || offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
        return false;
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    m_stream.read(static_cast<char *>(destination), static_cast<std::streamsize>(count));
    return m_stream.gcount() == static_cast<std::streamsize>(count);
}

} // namespace velabrin
