#include "input_file.h"

#include "path_kind.h"

#include <cerrno>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velabrin {

std::variant<InputFile, FileFailure> InputFile::Open(const std::filesystem::path &path) {
    // O_NONBLOCK: opening a named pipe would otherwise wait for a writer. O_NOCTTY: a terminal
    // must not become the program's controlling terminal just by being named.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        const int error = errno;
        if (error == ENOENT)
            return FileFailure{FileProblem::Missing, error, "o arquivo não existe"};
        return SystemFailure(error);
    }
    InputFile file(descriptor, 0);
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return SystemFailure(errno);
    switch (KindOfMode(status.st_mode)) {
    case PathKind::Regular:
        break;
    case PathKind::Folder:
        return FileFailure{FileProblem::Folder, EISDIR, "é uma pasta, não um arquivo"};
    default:
        // A pipe or a device never ends where a picture does, if it ends at all.
        return FileFailure{FileProblem::NotOrdinary, 0, "não é um arquivo comum"};
    }
    // The flag was for the open alone: reads should wait for a slow disk, not fail with EAGAIN
    // where a file system honours it for regular files.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return SystemFailure(errno);
    file.m_size = static_cast<std::uint64_t>(status.st_size);
    return file;
}

InputFile::InputFile(InputFile &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_size(other.m_size) {}

InputFile &InputFile::operator=(InputFile &&other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0)
            close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = other.m_size;
    }
    return *this;
}

InputFile::~InputFile() {
    if (m_descriptor >= 0)
        close(m_descriptor);
}

std::optional<FileFailure> InputFile::readAt(std::uint64_t offset, void *destination,
                                             std::size_t count) const {
    auto *at = static_cast<char *>(destination);
    while (count > 0) {
        if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            return FileFailure{FileProblem::Changed, 0, "o arquivo terminou antes do esperado"};
        const ssize_t got = pread(m_descriptor, at, count, static_cast<off_t>(offset));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SystemFailure(errno);
        }
        if (got == 0)
            return FileFailure{FileProblem::Changed, 0, "o arquivo terminou antes do esperado"};
        at += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return std::nullopt;
}

std::variant<std::string, FileFailure> ReadSmallFile(const std::filesystem::path &path,
                                                     std::uint64_t limit) {
    auto opened = InputFile::Open(path);
    if (auto *failure = std::get_if<FileFailure>(&opened))
        return std::move(*failure);
    const InputFile &file = std::get<InputFile>(opened);
    const auto tooLarge = [&] {
        return FileFailure{FileProblem::TooLarge, 0, "o arquivo passa de " + SizeText(limit)};
    };
    if (file.size() > limit)
        return tooLarge();
    // The size is only what it was at the open: a file still being written may have grown, so
    // the reads go on to the end, one byte past the limit at most.
    std::string text;
    char block[64 * 1024];
    for (;;) {
        const ssize_t got = read(file.descriptor(), block, sizeof block);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SystemFailure(errno);
        }
        if (got == 0)
            return text;
        text.append(block, static_cast<std::size_t>(got));
        if (text.size() > limit)
            return tooLarge();
    }
}

std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = 1024 * kKiB;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0)
        return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

} // namespace velabrin
