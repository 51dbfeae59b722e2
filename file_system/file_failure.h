#pragma once

#include <string>

namespace velabrin {

// What went wrong with a path, for the program; the errno and a Portuguese phrase say the rest.
enum class FileProblem {
    Missing,     // nothing at the path; for a file to write, its folder is missing
    Folder,      // a folder where a file was meant
    NotOrdinary, // a pipe, a device or a socket where a file to read or replace was meant
    TooLarge,    // larger than the caller's limit
    Changed,     // the path came to name something else while it was in use
    System,      // any other refusal of the system, with its errno
};

// The reason leaves out the path, which the caller knows and puts in front.
struct FileFailure {
    FileProblem problem = FileProblem::System;
    int error = 0; // errno, 0 when the system did not refuse anything
    std::string reason;
};

// The system's reason for an errno, short and in lower case ("permissão negada", "disco
// cheio"). ENOENT gives a bare "não existe": only the caller knows whether the file or its
// folder is missing, and says so itself.
std::string SystemReason(int error);

// The failure for an errno, with SystemReason as its reason.
FileFailure SystemFailure(int error);

} // namespace velabrin
