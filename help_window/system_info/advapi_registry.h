#pragma once

#include "system_info.h"

#include <memory>
#include <string>

namespace velabrin {

// The registry through RegOpenKeyExA, RegQueryValueExA and RegCloseKey, looked up by name in
// `library` when called for: a Windows without advapi32, or with a copy that lacks them, then
// answers every call with the loader's error instead of refusing to start the program.
std::unique_ptr<Registry> AdvapiRegistry(const std::string &library);

} // namespace velabrin
