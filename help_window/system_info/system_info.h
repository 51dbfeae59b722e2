#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace velabrin {

// A registry key handle as the Windows API passes it: pointer-sized, with the predefined roots
// sign-extended from their 32-bit values, as <winreg.h> defines them.
using RegistryKey = std::uintptr_t;
inline const RegistryKey kHkeyLocalMachine =
    static_cast<RegistryKey>(static_cast<std::intptr_t>(static_cast<std::int32_t>(0x80000002)));

// The Windows error codes the launcher's registries answer with.
inline constexpr long kErrorSuccess = 0;
inline constexpr long kErrorFileNotFound = 2;
inline constexpr long kErrorInvalidHandle = 6;
inline constexpr long kErrorMoreData = 234;

// Value types as the registry records them.
enum RegistryValueType : std::uint32_t {
    kRegNone = 0,
    kRegSz = 1,
    kRegExpandSz = 2,
    kRegBinary = 3,
    kRegDword = 4,
    kRegMultiSz = 7,
};

// The three registry calls the launcher makes, with the ANSI functions' contracts: a result
// of 0 is success; any other is a Windows error code (ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA...).
class Registry {
public:
    virtual ~Registry() = default;

    // RegOpenKeyExA(root, keyName, 0, KEY_READ, &key).
    virtual long OpenKey(RegistryKey root, const std::string &keyName, RegistryKey &key) = 0;
    // RegQueryValueExA(key, valueName, nullptr, &type, buffer, &length): on entry length is
    // the buffer's size; on return it is the value's size in bytes, a string's NUL included.
    virtual long QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                            unsigned char *buffer, std::uint32_t &length) = 0;
    // RegCloseKey(key).
    virtual long CloseKey(RegistryKey key) = 0;
};

// What the launcher does besides reading the registry.
class SystemInfoDesktop {
public:
    virtual ~SystemInfoDesktop() = default;

    // An empty or unreadable path is no file.
    virtual bool FileExists(const std::string &path) = 0;
    // Starts the program in a normal window with the focus; false when it could not start.
    virtual bool StartProgram(const std::string &path) = 0;
    // A text with one OK button, modal until dismissed.
    virtual void ShowMessage(const std::string &text) = 0;
};

inline constexpr const char *kSysInfoUnavailable = "System Information Is Unavailable At This Time";

// Reads value SubKeyRef of key KeyName below KeyRoot into KeyVal; true when it was read.
bool GetKeyValue(Registry &registry, RegistryKey KeyRoot, const std::string &KeyName,
                 const std::string &SubKeyRef, std::string &KeyVal);

// Starts the system-information program the registry names, or shows kSysInfoUnavailable.
void StartSysInfo(Registry &registry, SystemInfoDesktop &desktop);

// This system's registry: advapi32's functions, looked up at run time, on Windows; elsewhere
// our own layer that records where this desktop's system-information program is.
std::unique_ptr<Registry> SystemRegistry();

// This system's file test and program start; ShowMessage goes to `showMessage`, so that the
// window that asks can show it in its own toolkit.
class SystemDesktop : public SystemInfoDesktop {
public:
    using MessageFunction = std::function<void(const std::string &text)>;
    explicit SystemDesktop(MessageFunction showMessage) : m_showMessage(std::move(showMessage)) {}

    bool FileExists(const std::string &path) override;
    bool StartProgram(const std::string &path) override;
    void ShowMessage(const std::string &text) override { m_showMessage(text); }

private:
    MessageFunction m_showMessage;
};

} // namespace velabrin
