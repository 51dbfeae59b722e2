#ifndef _WIN32

#include "desktop_registry.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velabrin {
namespace {

constexpr const char *kMsinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char *kMsinfoPathValue = "PATH";

// Each desktop's own viewer comes first: it looks like the rest of the desktop and is what its
// users know. GNOME ships no stand-alone system-information program, so its system monitor,
// which shows the machine's processors, memory and disks, stands in; Xfce's About window and
// MATE's system monitor each have a System tab with the release, kernel, processor and memory.
struct DesktopProgram {
    const char *desktop;
    const char *program;
};
constexpr DesktopProgram kDesktopPrograms[] = {
    {"KDE", "kinfocenter"},
    {"GNOME", "gnome-system-monitor"},
    {"XFCE", "xfce4-about"},
    {"MATE", "mate-system-monitor"},
};

// Then the profilers that, like MSINFO32, list the hardware and the system on any desktop: the
// maintained fork first, then the program it continues.
constexpr const char *kNeutralPrograms[] = {"hardinfo2", "hardinfo"};

bool EqualsNoCase(const std::string &a, const std::string &b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
               return lower(static_cast<unsigned char>(x)) == lower(static_cast<unsigned char>(y));
           });
}

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool IsExecutableFile(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// After fork, in the child that is to become the program: only async-signal-safe calls here.
// Signals the caller ignores or blocks would stay so across exec.
void ResetSignals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            action.sa_handler = SIG_DFL;
            sigaction(signal, &action, nullptr);
        }
    }
}

// The window's descriptors (display connection, event queues, open files) are not the
// program's business; only stdio and the report pipe, moved to 3 and closed by exec, remain.
// The loop is for kernels without close_range, bounded so that a huge descriptor limit does
// not stall the start.
constexpr int kReportFd = 3;
bool KeepOnlyStdioAndReport(int reportFd, long openMax) {
    if (reportFd != kReportFd && dup2(reportFd, kReportFd) != kReportFd)
        return false;
    if (fcntl(kReportFd, F_SETFD, FD_CLOEXEC) != 0)
        return false;
#if defined(__linux__) && defined(SYS_close_range)
    if (syscall(SYS_close_range, kReportFd + 1u, ~0u, 0u) == 0)
        return true;
#elif defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__) || defined(__DragonFly__)
    closefrom(kReportFd + 1);
    return true;
#endif
    const long last = std::min(openMax, 65536L);
    for (long fd = kReportFd + 1; fd < last; ++fd)
        close(static_cast<int>(fd));
    return true;
}

// How long the caller may wait for exec to succeed or fail; a program on a slow disk that
// takes longer is taken to have started.
constexpr int kExecReportMilliseconds = 5000;

} // namespace

std::vector<std::string> SystemInfoCandidates(const std::string &desktopNames) {
    std::vector<std::string> candidates;
    auto add = [&candidates](const std::string &program) {
        if (std::find(candidates.begin(), candidates.end(), program) == candidates.end())
            candidates.push_back(program);
    };
    for (const std::string &desktop : Split(desktopNames, ':'))
        for (const DesktopProgram &entry : kDesktopPrograms)
            if (EqualsNoCase(desktop, entry.desktop))
                add(entry.program);
    for (const char *program : kNeutralPrograms)
        add(program);
    // Another desktop's viewer is still better than none: it runs anywhere it is installed.
    for (const DesktopProgram &entry : kDesktopPrograms)
        add(entry.program);
    return candidates;
}

std::string FindSystemInfoProgram(const std::string &pathVariable,
                                  const std::string &desktopNames) {
    const std::vector<std::string> folders = Split(pathVariable, ':');
    for (const std::string &program : SystemInfoCandidates(desktopNames)) {
        for (const std::string &folder : folders) {
            // An empty or relative entry would mean the working directory, which a window
            // does not choose and which could hold anything; the value must be absolute too.
            if (folder.empty() || folder.front() != '/')
                continue;
            const std::string path =
                folder.back() == '/' ? folder + program : folder + '/' + program;
            if (IsExecutableFile(path))
                return path;
        }
    }
    return {};
}

long DesktopRegistry::OpenKey(RegistryKey root, const std::string &keyName, RegistryKey &key) {
    if (root != kHkeyLocalMachine || !EqualsNoCase(keyName, kMsinfoKey))
        return kErrorFileNotFound;
    std::string program = FindSystemInfoProgram(m_pathVariable, m_desktopNames);
    if (program.empty())
        return kErrorFileNotFound;
    key = m_nextKey++;
    m_openKeys.emplace(key, std::move(program));
    return kErrorSuccess;
}

long DesktopRegistry::QueryValue(RegistryKey key, const std::string &valueName, std::uint32_t &type,
                                 unsigned char *buffer, std::uint32_t &length) {
    const auto open = m_openKeys.find(key);
    if (open == m_openKeys.end())
        return kErrorInvalidHandle;
    if (!EqualsNoCase(valueName, kMsinfoPathValue))
        return kErrorFileNotFound;
    const std::string &program = open->second;
    const auto needed = static_cast<std::uint32_t>(program.size() + 1);
    type = kRegSz;
    // As RegQueryValueExA: without a buffer only the size is asked; a buffer too small is left
    // as it is and told the size it needs.
    if (buffer == nullptr) {
        length = needed;
        return kErrorSuccess;
    }
    if (length < needed) {
        length = needed;
        return kErrorMoreData;
    }
    std::memcpy(buffer, program.c_str(), needed);
    length = needed;
    return kErrorSuccess;
}

long DesktopRegistry::CloseKey(RegistryKey key) {
    return m_openKeys.erase(key) == 1 ? kErrorSuccess : kErrorInvalidHandle;
}

std::unique_ptr<Registry> SystemRegistry() {
    std::string pathVariable;
    if (const char *path = std::getenv("PATH")) {
        pathVariable = path;
    } else {
        // What execvp searches when PATH is unset.
        const std::size_t size = confstr(_CS_PATH, nullptr, 0);
        if (size > 0) {
            pathVariable.resize(size);
            confstr(_CS_PATH, &pathVariable[0], size);
            pathVariable.resize(size - 1);
        }
    }
    const char *desktop = std::getenv("XDG_CURRENT_DESKTOP");
    return std::make_unique<DesktopRegistry>(std::move(pathVariable), desktop ? desktop : "");
}

bool SystemDesktop::FileExists(const std::string &path) {
    struct stat status {};
    return !path.empty() && path.find('\0') == std::string::npos &&
           stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Started with no shell, as the path's own program, by a child that forks it and exits at
// once: the program, orphaned, is reaped by init, and the caller reaps the short-lived child
// straight away, so no zombie is left behind. A close-on-exec pipe tells whether exec worked.
bool SystemDesktop::StartProgram(const std::string &path) {
    // exec would read the path only up to its first NUL, which is another file.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    // Everything the children need is ready before fork: they may not allocate.
    const char *file = path.c_str();
    char *const arguments[] = {const_cast<char *>(file), nullptr};
    const long openMax = sysconf(_SC_OPEN_MAX);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;

    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        // A session of its own, so that the program is not ended with the caller's terminal.
        setsid();
        const pid_t program = fork();
        if (program != 0)
            _exit(program < 0 ? 1 : 0);
        ResetSignals();
        if (KeepOnlyStdioAndReport(report[1], openMax))
            execv(file, arguments);
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(kReportFd, &error, sizeof error);
        _exit(127);
    }

    close(report[1]);
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(middle, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // ECHILD: the caller ignores SIGCHLD and the child was reaped for it; the pipe still tells.
    bool started = waited != middle || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!started) {
        close(report[0]);
        return false;
    }

    pollfd ready{report[0], POLLIN, 0};
    int polled;
    do {
        polled = poll(&ready, 1, kExecReportMilliseconds);
    } while (polled < 0 && errno == EINTR);
    if (polled > 0) {
        int error = 0;
        ssize_t got;
        do {
            got = read(report[0], &error, sizeof error);
        } while (got < 0 && errno == EINTR);
        // End of file: exec closed the pipe, so the program runs. A number: exec failed.
        started = got == 0;
    }
    close(report[0]);
    return started;
}

} // namespace velabrin

#endif
