#include "output_file.h"

#include "path_kind.h"

#include <cerrno>
#include <random>
#include <string>
#include <utility>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velabrin {
namespace fs = std::filesystem;
namespace {

// Linux's own bound on links followed in one lookup (MAXSYMLINKS).
constexpr int kLinkHops = 40;

// The file that was there when the output was opened, so that it is the one replaced.
struct ExistingFile {
    dev_t device;
    ino_t inode;
    mode_t mode;
};

ExistingFile Existing(const struct stat &status) {
    return {status.st_dev, status.st_ino, status.st_mode};
}

FileFailure Changed() {
    return {FileProblem::Changed, 0, "o arquivo mudou enquanto era gravado"};
}

FileFailure FolderRefused() {
    return {FileProblem::Folder, EISDIR, "é uma pasta, não um arquivo"};
}

FileFailure NotOrdinary() {
    return {FileProblem::NotOrdinary, 0, "não é um arquivo comum"};
}

std::optional<FileFailure> WriteAll(int descriptor, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = write(descriptor, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return SystemFailure(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

// The descriptor that /dev/fd/N, /proc/self/fd/N or /proc/<this program>/fd/N stands for.
std::optional<int> OwnDescriptor(const fs::path &path) {
    const std::string name = path.lexically_normal().string();
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (const std::string &folder :
         {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own}) {
        const std::string number =
            name.rfind(folder, 0) == 0 ? name.substr(folder.size()) : std::string();
        if (!number.empty() && number.size() < 10 &&
            number.find_first_not_of("0123456789") == std::string::npos)
            return std::stoi(number);
    }
    return std::nullopt;
}

// Where a chain of symbolic links ends, followed by hand because the file is replaced in its
// own folder: a rename in the link's folder would replace the link with a file. A chain through
// one of the program's own descriptors (/dev/stdout leads to /proc/self/fd/1) ends there: the
// shell opened it, perhaps to append (">>"), and opening the name anew would start a second
// write at the file's beginning, while replacing the file would take it from under the
// descriptor.
struct LinkEnd {
    fs::path path;
    std::optional<int> descriptor;
};

std::variant<LinkEnd, FileFailure> FollowLinks(fs::path path) {
    for (int hop = 0; hop <= kLinkHops; ++hop) {
        if (const std::optional<int> descriptor = OwnDescriptor(path))
            return LinkEnd{path, descriptor};
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) {
            // A link that leads nowhere: its end is the name to create.
            if (errno == ENOENT)
                return LinkEnd{path, std::nullopt};
            return SystemFailure(errno);
        }
        if (!S_ISLNK(status.st_mode))
            return LinkEnd{path, std::nullopt};
        std::string link(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1,
                         '\0');
        ssize_t length;
        // The link may have grown since lstat; a full buffer may be a cut one.
        while ((length = readlink(path.c_str(), link.data(), link.size())) >= 0 &&
               static_cast<std::size_t>(length) == link.size())
            link.resize(link.size() * 2);
        if (length < 0)
            return SystemFailure(errno);
        link.resize(static_cast<std::size_t>(length));
        const fs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return SystemFailure(ELOOP);
}

// Nothing when renaming onto `path` replaces what was opened, or creates a new name.
std::optional<FileFailure> CheckReplaceable(const fs::path &path,
                                            const std::optional<ExistingFile> &existing) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0)
        return errno == ENOENT ? std::nullopt : std::optional(SystemFailure(errno));
    if (S_ISDIR(status.st_mode))
        return FolderRefused();
    // A link or a pipe that someone put there meanwhile would be replaced by a plain file.
    if (!S_ISREG(status.st_mode))
        return Changed();
    if (existing && (status.st_dev != existing->device || status.st_ino != existing->inode))
        return Changed();
    return std::nullopt;
}

char RandomNameCharacter(std::mt19937 &random) {
    static constexpr char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    return kCharacters[std::uniform_int_distribution<std::size_t>(0,
                                                                  sizeof kCharacters - 2)(random)];
}

// Removed on destruction unless it has been renamed onto the target.
class TemporaryFile {
public:
    TemporaryFile(fs::path path, int descriptor)
        : m_path(std::move(path)), m_descriptor(descriptor) {}
    TemporaryFile(TemporaryFile &&other) noexcept
        : m_path(std::move(other.m_path)), m_descriptor(std::exchange(other.m_descriptor, -1)),
          m_renamed(std::exchange(other.m_renamed, true)) {}
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    TemporaryFile &operator=(TemporaryFile &&) = delete;
    ~TemporaryFile() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        if (!m_renamed)
            unlink(m_path.c_str());
    }

    const fs::path &path() const { return m_path; }
    int descriptor() const { return m_descriptor; }

    // Close reports the last write errors of some file systems (NFS), so it is checked.
    std::optional<FileFailure> close() {
        const int descriptor = std::exchange(m_descriptor, -1);
        if (::close(descriptor) != 0)
            return SystemFailure(errno);
        return std::nullopt;
    }

    std::optional<FileFailure> renameOnto(const fs::path &target) {
        if (rename(m_path.c_str(), target.c_str()) != 0)
            return SystemFailure(errno);
        m_renamed = true;
        return std::nullopt;
    }

private:
    fs::path m_path;
    int m_descriptor;
    bool m_renamed = false;
};

// The name is short on purpose: the target's own name may already be near the file system's
// 255-byte limit.
std::variant<TemporaryFile, FileFailure> CreateTemporary(const fs::path &folder, mode_t mode) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".vlb";
        for (int i = 0; i < 6; ++i)
            name += RandomNameCharacter(random);
        fs::path path = folder / name;
        // O_EXCL: never take over a name that someone else created meanwhile.
        const int descriptor =
            open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (descriptor >= 0)
            return TemporaryFile(std::move(path), descriptor);
        const int error = errno;
        if (error == EEXIST)
            continue;
        // The caller names the target; here the fault is its folder's.
        if (error == ENOENT)
            return FileFailure{FileProblem::Missing, error, "a pasta não existe"};
        if (error == EACCES || error == EPERM)
            return FileFailure{FileProblem::System, error, "sem permissão de escrita na pasta"};
        return SystemFailure(error);
    }
    return SystemFailure(EEXIST);
}

// Some file systems cannot flush a folder; the new file is in place by then in any case.
void FlushFolder(const fs::path &folder) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    fsync(descriptor);
    close(descriptor);
}

std::optional<FileFailure> Replace(const fs::path &target,
                                   const std::optional<ExistingFile> &existing,
                                   std::string_view data) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A replaced file keeps its permissions; until they are copied the temporary file is
    // private, so that not even for a moment can others read what the old file hid from them.
    auto created = CreateTemporary(folder, existing ? 0600 : 0666);
    if (auto *failure = std::get_if<FileFailure>(&created))
        return std::move(*failure);
    TemporaryFile &temporary = std::get<TemporaryFile>(created);
    if (existing && fchmod(temporary.descriptor(), existing->mode & 0777) != 0)
        return SystemFailure(errno);
    if (auto failure = WriteAll(temporary.descriptor(), data))
        return failure;
    // Flushed before the rename, so that after a power cut the name holds the old text or the
    // whole new one, never an empty file.
    if (fsync(temporary.descriptor()) != 0)
        return SystemFailure(errno);
    if (auto failure = temporary.close())
        return failure;
    if (auto failure = CheckReplaceable(target, existing))
        return failure;
    if (auto failure = temporary.renameOnto(target))
        return failure;
    FlushFolder(folder);
    return std::nullopt;
}

} // namespace

std::optional<FileFailure> WriteOutputFile(const fs::path &target, std::string_view data) {
    auto followed = FollowLinks(target);
    if (auto *failure = std::get_if<FileFailure>(&followed))
        return std::move(*failure);
    const LinkEnd &end = std::get<LinkEnd>(followed);
    if (end.descriptor)
        return WriteAll(*end.descriptor, data);

    // Without O_CREAT and O_TRUNC the open changes nothing: a regular file is only looked at
    // here and replaced below. O_NOCTTY: naming a terminal must not make it the program's own.
    // Opening a named pipe waits for its reader, which is what writing to one means.
    std::optional<ExistingFile> existing;
    const int descriptor = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        struct stat status;
        const int statusError = fstat(descriptor, &status) == 0 ? 0 : errno;
        std::optional<FileFailure> failure;
        if (statusError != 0)
            failure = SystemFailure(statusError);
        else if (KindOfMode(status.st_mode) == PathKind::Stream)
            failure = WriteAll(descriptor, data);
        else if (KindOfMode(status.st_mode) == PathKind::Regular)
            existing = Existing(status);
        else
            failure = NotOrdinary();
        close(descriptor);
        if (!existing)
            return failure;
    } else {
        const int error = errno;
        struct stat status;
        switch (error) {
        case ENOENT: // a new name, or a link to one
            break;
        case EISDIR:
            return FolderRefused();
        case EACCES:
        case EPERM:
        case ETXTBSY:
            // A file that may not be written into may still be replaced where its folder allows
            // it, as compilers replace their output; nothing is opened to find out.
            if (stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
                existing = Existing(status);
                break;
            }
            return SystemFailure(error);
        default:
            return SystemFailure(error);
        }
    }

    // The chain's end must be the file that was opened: a descriptor's name under /proc that
    // stands for a deleted file, say, cannot be replaced.
    if (auto failure = CheckReplaceable(end.path, existing))
        return failure;
    return Replace(end.path, existing, data);
}

} // namespace velabrin
