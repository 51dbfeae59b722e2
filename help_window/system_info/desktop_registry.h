#pragma once

#include "system_info.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velabrin {

// The system-information programs worth starting on a desktop named by XDG_CURRENT_DESKTOP
// (a colon-separated list, in order of preference), best first.
std::vector<std::string> SystemInfoCandidates(const std::string &desktopNames);

// The absolute path of the first candidate found as an executable regular file in a folder of
// `pathVariable` (PATH's layout); empty when there is none.
std::string FindSystemInfoProgram(const std::string &pathVariable, const std::string &desktopNames);

// Systems without a registry: answers the launcher's two values as a Windows setup would record
// them. The MSINFO key exists while a system-information program is found, its PATH value
// naming it; the "Shared Tools Location" key, and every other key or value, is absent.
class DesktopRegistry final : public Registry {
public:
    DesktopRegistry(std::string pathVariable, std::string desktopNames)
        : m_pathVariable(std::move(pathVariable)), m_desktopNames(std::move(desktopNames)) {}

    long OpenKey(RegistryKey root, const std::string &keyName, RegistryKey &key) override;
    long QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                    unsigned char *buffer, std::uint32_t &length) override;
    long CloseKey(RegistryKey key) override;

private:
    std::string m_pathVariable;
    std::string m_desktopNames;
    // Each open key with the program found when it was opened, as a real key keeps its values
    // while it is open.
    std::map<RegistryKey, std::string> m_openKeys;
    RegistryKey m_nextKey = 1;
};

} // namespace velabrin
