#ifdef _WIN32

#include "advapi_registry.h"

#include <windows.h>

#include <vector>

namespace velabrin {
namespace {

using RegOpenKeyExAFunction = decltype(&RegOpenKeyExA);
using RegQueryValueExAFunction = decltype(&RegQueryValueExA);
using RegCloseKeyFunction = decltype(&RegCloseKey);

// GetProcAddress gives every export one type; a function of no arguments is the cast g++
// accepts without a warning on the way to the real one.
template <typename Function> Function Lookup(HMODULE library, const char *name) {
    const FARPROC found = GetProcAddress(library, name);
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

HKEY Handle(RegistryKey key) {
    return reinterpret_cast<HKEY>(key);
}

class LoadedRegistry final : public Registry {
public:
    explicit LoadedRegistry(const std::string &library) {
        m_library = LoadLibraryA(library.c_str());
        if (!m_library) {
            const DWORD error = GetLastError();
            m_loadError = error != ERROR_SUCCESS ? static_cast<long>(error) : ERROR_MOD_NOT_FOUND;
            return;
        }
        m_openKey = Lookup<RegOpenKeyExAFunction>(m_library, "RegOpenKeyExA");
        m_queryValue = Lookup<RegQueryValueExAFunction>(m_library, "RegQueryValueExA");
        m_closeKey = Lookup<RegCloseKeyFunction>(m_library, "RegCloseKey");
        if (!m_openKey || !m_queryValue || !m_closeKey) {
            m_loadError = ERROR_PROC_NOT_FOUND;
            m_openKey = nullptr;
            m_queryValue = nullptr;
            m_closeKey = nullptr;
        }
    }
    ~LoadedRegistry() override {
        if (m_library)
            FreeLibrary(m_library);
    }
    LoadedRegistry(const LoadedRegistry &) = delete;
    LoadedRegistry &operator=(const LoadedRegistry &) = delete;

    long OpenKey(RegistryKey root, const std::string &keyName, RegistryKey &key) override {
        if (!m_openKey)
            return m_loadError;
        HKEY opened = nullptr;
        const LONG result = m_openKey(Handle(root), keyName.c_str(), 0, KEY_READ, &opened);
        if (result == ERROR_SUCCESS)
            key = reinterpret_cast<RegistryKey>(opened);
        return result;
    }

    long QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                    unsigned char *buffer, std::uint32_t &length) override {
        if (!m_queryValue)
            return m_loadError;
        DWORD valueType = type;
        DWORD size = length;
        const LONG result =
            m_queryValue(Handle(key), valueName.c_str(), nullptr, &valueType, buffer, &size);
        type = valueType;
        length = size;
        return result;
    }

    long CloseKey(RegistryKey key) override {
        if (!m_closeKey)
            return m_loadError;
        return m_closeKey(Handle(key));
    }

private:
    HMODULE m_library = nullptr;
    long m_loadError = ERROR_SUCCESS;
    RegOpenKeyExAFunction m_openKey = nullptr;
    RegQueryValueExAFunction m_queryValue = nullptr;
    RegCloseKeyFunction m_closeKey = nullptr;
};

} // namespace

std::unique_ptr<Registry> AdvapiRegistry(const std::string &library) {
    return std::make_unique<LoadedRegistry>(library);
}

// Looked up at run time rather than linked, so that the program starts on any Windows and only
// the System Info button depends on advapi32.
std::unique_ptr<Registry> SystemRegistry() {
    return AdvapiRegistry("advapi32.dll");
}

bool SystemDesktop::FileExists(const std::string &path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool SystemDesktop::StartProgram(const std::string &path) {
    // The API would read the path only up to its first NUL, which is another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // The path is the program itself, never searched for; quoted as the command line, a path
    // with spaces reaches the program as one argv[0]. CreateProcessA may write into it.
    std::string quoted = '"' + path + '"';
    std::vector<char> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

} // namespace velabrin

#endif
