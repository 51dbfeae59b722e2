#pragma once

#include "file_failure.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace velabrin {

// Writes the whole of `data` to `target`; nothing on success.
//
// A regular file or a new name is replaced through a temporary file in the same folder and a
// rename, so that a reader sees the old file or the new one, never a part, and a power cut
// loses neither. A symbolic link stays a link: the file it leads to is replaced in that file's
// own folder, keeping its permissions. A pipe, a terminal or a device such as /dev/null is
// written into as it is; opening a named pipe waits for its reader. A name for one of the
// program's own descriptors (/dev/stdout, /dev/fd/N) is written through that descriptor, as
// the shell opened it. A folder is refused.
//
// On failure the old file is untouched, no temporary file is left, and the reason names the
// system's cause in Portuguese, without the path.
std::optional<FileFailure> WriteOutputFile(const std::filesystem::path &target,
                                           std::string_view data);

} // namespace velabrin
