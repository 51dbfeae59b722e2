#pragma once

#include "byte_source.h"

#include <cstdint>
#include <vector>

namespace velabrin::testing {

// Counts what a decoder reads, to show what it leaves unread.
class CountingSource final : public ByteSource {
public:
    explicit CountingSource(const std::vector<std::uint8_t> &bytes)
        : m_source(bytes.data(), bytes.size()) {}

    std::uint64_t size() const override { return m_source.size(); }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override {
        m_read += count;
        return m_source.read(offset, destination, count);
    }

    std::uint64_t bytesRead() const { return m_read; }

private:
    MemoryByteSource m_source;
    std::uint64_t m_read = 0;
};

// Fails to read past `limit`, though the file is longer: a disk that fails under the decoder.
class FailingSource final : public ByteSource {
public:
    FailingSource(const std::vector<std::uint8_t> &bytes, std::uint64_t limit)
        : m_source(bytes.data(), bytes.size()), m_limit(limit) {}

    std::uint64_t size() const override { return m_source.size(); }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override {
        return offset + count <= m_limit && m_source.read(offset, destination, count);
    }

private:
    MemoryByteSource m_source;
    std::uint64_t m_limit;
};

} // namespace velabrin::testing
