#pragma once

#include <filesystem>

#include <sys/types.h>

namespace velabrin {

enum class PathKind {
    Missing,
    Regular,
    Folder,
    Stream, // a named pipe, a character device (a terminal, /dev/null), a socket
    Other,  // a block device, or what the system would not describe
};

PathKind KindOfMode(mode_t mode);
PathKind KindOfDescriptor(int descriptor);

// Follows symbolic links: a link that leads nowhere is Missing.
PathKind KindOfPath(const std::filesystem::path &path);

// Whether both paths lead, through any links, to the same file; false when either leads
// nowhere.
bool IsSameFile(const std::filesystem::path &a, const std::filesystem::path &b);
// Whether `path` leads to the file open as `descriptor`.
bool IsSameFile(int descriptor, const std::filesystem::path &path);

} // namespace velabrin
