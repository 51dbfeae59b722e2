#pragma once

#include "load_result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velabrin {

// For removal: the old entry points, kept until convert_command.cpp calls WriteOutputFile and
// ReadSmallFile (file_system/) itself.
bool WriteFileAtomically(const std::filesystem::path &target, std::string_view data,
                         std::string &reason);
std::optional<LoadFailure> CheckOrdinaryFile(const std::filesystem::path &path);

} // namespace velabrin
