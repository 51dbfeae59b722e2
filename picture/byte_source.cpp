#include "byte_source.h"

#include <algorithm>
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

FileByteSource::FileByteSource(const std::filesystem::path &path) {
    // Unbuffered: the block below does the buffering, so the stream would only copy twice.
    m_stream.rdbuf()->pubsetbuf(nullptr, 0);
    m_stream.open(path, std::ios::binary);
    if (!m_stream)
        return;
    m_stream.seekg(0, std::ios::end);
    const std::streamoff end = m_stream.tellg();
    if (end < 0)
        return;
    m_size = static_cast<std::uint64_t>(end);
    m_open = true;
}

bool FileByteSource::readDirect(std::uint64_t offset, void *destination, std::size_t count) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max()))
        return false;
    m_stream.clear();
    m_stream.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    m_stream.read(static_cast<char *>(destination), static_cast<std::streamsize>(count));
    return m_stream.gcount() == static_cast<std::streamsize>(count);
}

bool FileByteSource::read(std::uint64_t offset, void *destination, std::size_t count) {
    constexpr std::size_t kBlock = 16 * 1024;
    if (!m_open || offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    const bool cached =
        m_blockSize > 0 && offset >= m_blockOffset && offset - m_blockOffset + count <= m_blockSize;
    if (!cached) {
        if (count >= kBlock)
            return readDirect(offset, destination, count);
        m_block.resize(kBlock);
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, m_size - offset));
        m_blockSize = 0;
        if (!readDirect(offset, m_block.data(), size))
            return false;
        m_blockOffset = offset;
        m_blockSize = size;
    }
    std::memcpy(destination, m_block.data() + (offset - m_blockOffset), count);
    return true;
}

} // namespace velabrin
