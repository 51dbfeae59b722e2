#include "system_info.h"

#include <array>
#include <cstddef>

namespace velabrin {
namespace {

// Where Windows setups record the system-information program: its full path, or else the
// folder that holds MSINFO32.EXE.
constexpr const char *kRegKeySysInfo = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char *kRegValSysInfo = "PATH";
constexpr const char *kRegKeySysInfoLoc = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr const char *kRegValSysInfoLoc = "MSINFO";

constexpr std::uint32_t kValueBufferSize = 1024;

// The number in Basic's &h notation: upper-case digits, no leading zeros. The registry keeps a
// DWORD little-endian; the NUL trimmed from its top byte was a zero digit pair anyway.
std::string DwordText(const unsigned char *bytes, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count < 4 ? count : 4; i > 0; --i)
        value = value << 8 | bytes[i - 1];
    static const char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return "&h" + digits;
}

} // namespace

bool GetKeyValue(Registry &registry, RegistryKey KeyRoot, const std::string &KeyName,
                 const std::string &SubKeyRef, std::string &KeyVal) {
    KeyVal.clear();
    RegistryKey hKey = 0;
    if (registry.OpenKey(KeyRoot, KeyName, hKey) != kErrorSuccess)
        return false;

    std::array<unsigned char, kValueBufferSize> tmpVal{};
    std::uint32_t KeyValSize = kValueBufferSize;
    std::uint32_t KeyValType = kRegNone;
    const long rc = registry.QueryValue(hKey, SubKeyRef, KeyValType, tmpVal.data(), KeyValSize);
    // A length of 0 has no last byte to look at, and one past the buffer was never written: a
    // registry that answers so has not given us the value.
    if (rc != kErrorSuccess || KeyValSize == 0 || KeyValSize > kValueBufferSize) {
        registry.CloseKey(hKey);
        return false;
    }

    const std::size_t kept = tmpVal[KeyValSize - 1] == 0 ? KeyValSize - 1 : KeyValSize;
    switch (KeyValType) {
    case kRegSz:
        KeyVal.assign(reinterpret_cast<const char *>(tmpVal.data()), kept);
        break;
    case kRegDword:
        KeyVal = DwordText(tmpVal.data(), kept);
        break;
    default:
        // Expandable strings, lists and binary data are not read as a path.
        break;
    }
    registry.CloseKey(hKey);
    return true;
}

void StartSysInfo(Registry &registry, SystemInfoDesktop &desktop) {
    std::string SysInfoPath;
    if (GetKeyValue(registry, kHkeyLocalMachine, kRegKeySysInfo, kRegValSysInfo, SysInfoPath)) {
        // A recorded path is trusted as it is: when it cannot start, the folder of the other
        // value is not tried instead.
        if (desktop.StartProgram(SysInfoPath))
            return;
    } else if (GetKeyValue(registry, kHkeyLocalMachine, kRegKeySysInfoLoc, kRegValSysInfoLoc,
                           SysInfoPath)) {
        const std::string program = SysInfoPath + "\\MSINFO32.EXE";
        if (desktop.FileExists(program) && desktop.StartProgram(program))
            return;
    }
    desktop.ShowMessage(kSysInfoUnavailable);
}

} // namespace velabrin
