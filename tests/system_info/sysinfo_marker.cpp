// The program the launcher starts in the Windows tests, under whatever name the test gives it:
// it proves that it ran, and how it was asked to show its window, in "<its own path>.started".
#include <windows.h>

#include <cstdio>

int main() {
    char self[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
    if (length == 0 || length >= sizeof self - sizeof ".started")
        return 1;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    char text[64];
    const int size = std::snprintf(text, sizeof text, "flags=%lu show=%u",
                                   static_cast<unsigned long>(startup.dwFlags),
                                   static_cast<unsigned>(startup.wShowWindow));
    // Written under another name and then renamed, so that the test never reads half of it.
    char partial[MAX_PATH + 16];
    char marker[MAX_PATH + 16];
    std::snprintf(partial, sizeof partial, "%s.partial", self);
    std::snprintf(marker, sizeof marker, "%s.started", self);
    const HANDLE file = CreateFileA(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text, static_cast<DWORD>(size), &written, nullptr);
    CloseHandle(file);
    return ok && MoveFileA(partial, marker) ? 0 : 1;
}
