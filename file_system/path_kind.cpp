/*
 * Sorts files into kinds by the type bits of their mode, asked of the system afresh on each call,
 * and tells whether two names, or a descriptor and a name, reach one file.
 */
#include "path_kind.h"

#include <cerrno>

#include <sys/stat.h>

namespace velabrin {

PathKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return PathKind::Regular;
    if (S_ISDIR(mode))
        return PathKind::Folder;
    if (S_ISFIFO(mode) || S_ISCHR(mode) || S_ISSOCK(mode))
        return PathKind::Stream;
    return PathKind::Other;
}

PathKind KindOfDescriptor(int descriptor) {
    struct stat status;
    // A failed fstat, as on a closed descriptor, gives Other, never Missing.
    if (fstat(descriptor, &status) != 0)
        return PathKind::Other;
    return KindOfMode(status.st_mode);
}

PathKind KindOfPath(const std::filesystem::path &path) {
    struct stat status;
    // ENOTDIR also means Missing: a/b cannot exist when a is a regular file. Other errors, such as
    // EACCES, leave existence unknown.
    if (stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Other;
    return KindOfMode(status.st_mode);
}

namespace {

// Inode numbers are unique only within a device, so both must match; two hard links to one file
// compare equal.
bool SameFile(const struct stat &first, const struct stat &second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b) {
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && SameFile(first, second);
}

bool IsSameFile(int descriptor, const std::filesystem::path &path) {
    struct stat open, named;
    return fstat(descriptor, &open) == 0 && stat(path.c_str(), &named) == 0 &&
           SameFile(open, named);
}

} // namespace velabrin
