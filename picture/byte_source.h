#pragma once

#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace velabrin {

// Random access to a file's bytes. For the surface's corner the decoder reads only the few rows
// it shows, so a picture of any size costs the same; even a whole picture never needs the whole
// file in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    virtual std::uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset`; false when they are not all there.
    virtual bool read(std::uint64_t offset, void *destination, std::size_t count) = 0;
};

class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override;

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
};

// Part of another source: bytes [offset, offset + size) of it, as if they were all there is.
class SliceByteSource final : public ByteSource {
public:
    SliceByteSource(ByteSource &source, std::uint64_t offset, std::uint64_t size)
        : m_source(source), m_offset(offset), m_size(size) {}

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override {
        if (offset > m_size || count > m_size - offset)
            return false;
        return m_source.read(m_offset + offset, destination, count);
    }

private:
    ByteSource &m_source;
    std::uint64_t m_offset;
    std::uint64_t m_size;
};

class FileByteSource final : public ByteSource {
public:
    explicit FileByteSource(InputFile file) : m_file(std::move(file)) {}

    // As it was when the file was opened: a file that shrinks meanwhile fails its reads.
    std::uint64_t size() const override { return m_file.size(); }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override;

private:
    InputFile m_file;
    // The decoder reads a header, a palette and a few dozen short rows; one block read serves
    // many of them, where each would otherwise be a system call of its own.
    std::vector<std::uint8_t> m_block;
    std::uint64_t m_blockOffset = 0;
    std::size_t m_blockSize = 0;
};

} // namespace velabrin
