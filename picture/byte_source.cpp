/*
 * Copies bounded byte ranges from memory or an open file; file reads under 16 KiB go through one
 * cached block, refilled from the requested offset on a miss.
 */
#include "byte_source.h"

#include <algorithm>
#include <cstring>

namespace velabrin {

bool MemoryByteSource::read(std::uint64_t offset, void *destination, std::size_t count) {
    // Subtracting only after the offset check keeps a huge count from wrapping around the bound.
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count > 0)
        std::memcpy(destination, m_data + offset, count);
    return true;
}

bool FileByteSource::read(std::uint64_t offset, void *destination, std::size_t count) {
    constexpr std::size_t kBlock = 16 * 1024;
    const std::uint64_t size = m_file.size();
    if (!m_file.isOpen() || offset > size || count > size - offset)
        return false;
    if (count == 0)
        return true;
    const bool cached =
        m_blockSize > 0 && offset >= m_blockOffset && offset - m_blockOffset + count <= m_blockSize;
    if (!cached) {
        if (count >= kBlock)
            return !m_file.readAt(offset, destination, count);
        m_block.resize(kBlock);
        // Shorter near the file's end, yet never below count: size 20000, offset 19000 gives 1000.
        const auto filled =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size - offset));
        // A failed refill may leave the block partly overwritten, so it must already count as
        // empty.
        m_blockSize = 0;
        if (m_file.readAt(offset, m_block.data(), filled))
            return false;
        m_blockOffset = offset;
        m_blockSize = filled;
    }
    std::memcpy(destination, m_block.data() + (offset - m_blockOffset), count);
    return true;
}

} // namespace velabrin
