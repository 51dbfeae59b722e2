#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velabrin {

// Writes the whole of `data` to `target` through a temporary file in the same folder and a
// rename, so a reader sees the old file or the new one, never a partial one. On failure the
// target is untouched and `reason` says why, in Portuguese.
bool WriteFileAtomically(const std::filesystem::path &target, std::string_view data,
                         std::string &reason);

} // namespace velabrin
