#pragma once

#include "byte_source.h"

#include <cstdio>
#include <istream>
#include <memory>
#include <vector>

namespace velabrin {

// A picture read from a stream that cannot seek (a pipe). Small inputs stay in memory; past a
// couple of megabytes the rest goes to an anonymous temporary file, so a huge picture on standard
// input costs disk, not memory, and the decoder still reads only the rows it needs.
class SpooledInput final : public ByteSource {
public:
    static constexpr std::size_t kMemoryLimit = 2 * 1024 * 1024;

    // False when the stream or the temporary file fails; the input is then unusable.
    bool fill(std::istream &in);

    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, void *destination, std::size_t count) override;

private:
    struct FileCloser {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };

    std::vector<std::uint8_t> m_memory;
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::uint64_t m_size = 0;
};

} // namespace velabrin
