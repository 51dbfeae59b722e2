#include "spooled_input.h"

#include <array>
#include <cstring>
#include <limits>

namespace velabrin {

bool SpooledInput::fill(std::istream &in) {
    std::array<char, 64 * 1024> block;
    for (;;) {
        in.read(block.data(), block.size());
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) {
            if (!m_file && m_memory.size() + got > kMemoryLimit) {
                m_file.reset(std::tmpfile());
                if (!m_file || std::fwrite(m_memory.data(), 1, m_memory.size(), m_file.get()) !=
                                   m_memory.size())
                    return false;
                m_memory = {};
            }
            if (m_file) {
                if (std::fwrite(block.data(), 1, got, m_file.get()) != got)
                    return false;
            } else {
                m_memory.insert(m_memory.end(), block.begin(), block.begin() + got);
            }
            m_size += got;
        }
        if (in.eof())
            return !in.bad();
        if (!in)
            return false;
    }
}

bool SpooledInput::read(std::uint64_t offset, void *destination, std::size_t count) {
    if (offset > m_size || count > m_size - offset)
        return false;
    if (count == 0)
        return true;
    if (!m_file) {
        std::memcpy(destination, m_memory.data() + offset, count);
        return true;
    }
    // A file of more than 2 GiB needs a seek offset wider than long on some systems.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max()))
        return false;
    return std::fseek(m_file.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(destination, 1, count, m_file.get()) == count;
}

} // namespace velabrin
