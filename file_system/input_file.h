#pragma once

#include "file_failure.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace velabrin {

// A regular file open for reading. The kind is judged on the open descriptor, so nothing can
// be swapped in between the check and the reads.
class InputFile {
public:
    // The file, or why the path is no file to read: missing, a folder, a pipe or a device
    // (neither ends where a picture does), or the system's refusal.
    static std::variant<InputFile, FileFailure> Open(const std::filesystem::path &path);

    InputFile() = default;
    InputFile(InputFile &&other) noexcept;
    InputFile &operator=(InputFile &&other) noexcept;
    InputFile(const InputFile &) = delete;
    InputFile &operator=(const InputFile &) = delete;
    ~InputFile();

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    // As it was when the file was opened.
    std::uint64_t size() const { return m_size; }

    // Reads exactly `count` bytes at `offset`; nothing on success. A file that has shrunk since
    // it was opened gives Changed.
    std::optional<FileFailure> readAt(std::uint64_t offset, void *destination,
                                      std::size_t count) const;

private:
    explicit InputFile(int descriptor, std::uint64_t size)
        : m_descriptor(descriptor), m_size(size) {}

    int m_descriptor = -1;
    std::uint64_t m_size = 0;
};

// The whole of a small file, such as a code text. Larger than `limit` bytes gives TooLarge.
std::variant<std::string, FileFailure> ReadSmallFile(const std::filesystem::path &path,
                                                     std::uint64_t limit);

// "1 MiB", "64 MiB", "512 KiB" or "1000 bytes", for the messages that name a limit.
std::string SizeText(std::uint64_t bytes);

} // namespace velabrin
