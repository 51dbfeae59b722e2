/*
 * Adapts the file-writing and file-opening calls to two plainer results, a success flag with a
 * reason and an optional load failure.
 */
#include "atomic_file.h"

#include "input_file.h"
#include "output_file.h"

#include <variant>

namespace velabrin {

bool WriteFileAtomically(const std::filesystem::path &target, std::string_view data,
                         std::string &reason) {
    // `reason` is written on failure alone; after a success it keeps whatever the caller had in
    // it.
    if (auto failure = WriteOutputFile(target, data)) {
        reason = std::move(failure->reason);
        return false;
    }
    return true;
}

std::optional<LoadFailure> CheckOrdinaryFile(const std::filesystem::path &path) {
    auto opened = InputFile::Open(path);
    if (auto *failure = std::get_if<FileFailure>(&opened))
        return LoadFailure{BitmapError::CannotOpen, std::move(failure->reason)};
    return std::nullopt;
}

} // namespace velabrin
